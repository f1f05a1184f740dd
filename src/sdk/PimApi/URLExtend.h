// The string operations of the web sign-in page: trimming, escaping a
// value for a query (without escaping an already escaped text twice) and
// reading the pairs of a URL after a separator.
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/collections.h"

namespace talvenor {

class URLExtend final {
 public:
  URLExtend() = delete;

  // The text without leading and trailing white space and line ends.
  static std::string trim(std::string_view text);
  // Replaces every percent escape first (when the text unescapes as UTF-8),
  // then escapes as UTF-8 with "!*'();:@&=+$,/?%#[]" escaped as well.
  static std::string stringByEncodeUrl(std::string_view text);
  // The pairs after the first `separator`: split at "&", each piece at
  // "="; a piece of exactly two parts with a non-empty key gives key and
  // value, both percent-unescaped (a piece that does not unescape is
  // skipped). Empty when the separator does not occur.
  static platform::DictionaryRef dictionaryByParseUrlFromSeparator(std::string_view text,
                                                                   std::string_view separator);
};

}  // namespace talvenor
