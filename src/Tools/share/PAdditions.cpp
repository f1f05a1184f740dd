/*
 * Parses query strings into immutable dictionaries and turns typed text into web URLs, both
 * through the platform's text and percent-escape helpers, with no state kept between calls.
 */
#include "Tools/share/PAdditions.h"

#include <string>

#include "platform/foundation/format.h"
#include "platform/foundation/percent_escape.h"
#include "platform/foundation/text.h"

namespace talvenor {

using platform::Dictionary;
using platform::DictionaryRef;
using platform::URL;

DictionaryRef parseURLQueryString(std::string_view query) {
  DictionaryRef pairs = Dictionary::make(true);
  for (const std::string& piece : platform::componentsSeparatedByString(query, "&")) {
    const auto keyAndValue = platform::componentsSeparatedByString(piece, "=");
    // The piece is split on every "=", so "a=b=c" gives three parts and a bare "flag" gives one,
    // and both are dropped.
    if (keyAndValue.size() != 2) continue;
    std::optional<std::string> value = platform::removingPercentEscapes(keyAndValue[1]);
    if (!value) continue;
    pairs->setObject(std::move(*value), keyAndValue[0]);
  }
  return pairs->copy();
}

std::optional<URL> smartURLForString(std::string_view text) {
  const std::string trimmed = platform::stringByTrimmingCharactersInSet(text, platform::CharacterSet::Whitespace);
  if (trimmed.empty()) return std::nullopt;
  const platform::Range separator = platform::rangeOfString(trimmed, "://");
  if (!separator.found()) return URL::URLWithString(platform::format("http://%@", trimmed));
  const std::string scheme = platform::substringToIndex(trimmed, separator.location);
  if (platform::caseInsensitiveCompare(scheme, "http") != 0 && platform::caseInsensitiveCompare(scheme, "https") != 0) {
    return std::nullopt;
  }
  return URL::URLWithString(trimmed);
}

}  // namespace talvenor
