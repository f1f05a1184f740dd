/*
 * Implements URLExtend. trim cuts the text to its first and last characters outside the
 * white-space set. stringByEncodeUrl unescapes before escaping, so escapes are not doubled.
 * Reading the URL pairs is handed on unchanged to PimWebViewKit.
 */
#include "sdk/PimApi/URLExtend.h"

#include "platform/foundation/percent_escape.h"
#include "sdk/PimApi/PimWebViewKit.h"

namespace talvenor {

namespace {

constexpr std::string_view kWhiteSpaceAndLineEnds = " \t\n\r\v\f";
constexpr std::string_view kAlsoEscaped = "!*'();:@&=+$,/?%#[]";

}  // namespace

std::string URLExtend::trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kWhiteSpaceAndLineEnds);
  // Empty text or text of only white space gives an empty string; this return also keeps `last`
  // below from being npos.
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kWhiteSpaceAndLineEnds);
  return std::string(text.substr(first, last - first + 1));
}

std::string URLExtend::stringByEncodeUrl(std::string_view text) {
  // Unescaping first makes "a%20b" come back as "a%20b" rather than "a%2520b"; text that does not
  // unescape is escaped as given.
  const std::optional<std::string> unescaped = platform::removingPercentEscapes(text);
  return platform::addingPercentEscapes(unescaped ? std::string_view(*unescaped) : text, {}, kAlsoEscaped);
}

platform::DictionaryRef URLExtend::dictionaryByParseUrlFromSeparator(std::string_view text,
                                                                     std::string_view separator) {
  return PimWebViewKit::dictionaryByParseUrlFromSeparator(text, separator);
}

}  // namespace talvenor
