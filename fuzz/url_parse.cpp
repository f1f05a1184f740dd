// Feeds arbitrary bytes to the URL parser, to relative resolution and to
// the date reader: none may crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/date_formatter.h"
#include "platform/foundation/percent_escape.h"
#include "platform/foundation/url.h"

using talvenor::platform::DateFormatter;
using talvenor::platform::Locale;
using talvenor::platform::TimeZone;
using talvenor::platform::URL;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Parsed once per process; the dereference relies on this fixed text parsing, and its path,
  // parameter and query give relative inputs parts to replace or keep.
  static const URL base = *URL::URLWithString("http://a/b/c/d;p?q");
  if (auto url = URL::URLWithString(text)) {
    (void)url->path();
    (void)url->user();
    (void)url->password();
    (void)url->parameterString();
    (void)url->standardizedURL();
    (void)url->URLByAppendingPathComponent("x");
  }
  // Parsing the absolute text of the resolved URL again sends text built by resolution back
  // through the parser.
  if (auto resolved = URL::URLWithString(text, base)) {
    (void)URL::URLWithString(resolved->absoluteString());
  }
  (void)URL::fileURLWithPath(text);
  (void)talvenor::platform::removingPercentEscapes(text);

  // Static so each formatter is built once; both fix GMT so results do not depend on the machine's
  // zone.
  static const DateFormatter rfc1123("EEE, dd MMM yyyy HH:mm:ss zzz", Locale("en_US_POSIX"), TimeZone::GMT());
  static const DateFormatter local("yyyy-MM-dd HH:mm:ss", Locale("en_US"), TimeZone::GMT());
  (void)rfc1123.dateFromString(text);
  (void)local.dateFromString(text);
  return 0;
}
