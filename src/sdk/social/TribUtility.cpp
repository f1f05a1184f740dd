/*
 * Builds query strings for outgoing URLs and picks parameters out of incoming query or fragment
 * text, keeping pairs in ordered vectors.
 */
#include "sdk/social/TribUtility.h"

#include "platform/foundation/format.h"
#include "platform/foundation/percent_escape.h"
#include "platform/ui/image.h"

namespace talvenor {

namespace {

// Reserved URL characters escaped on top of the default set, so a value such as "a&b=c" cannot
// split into extra pairs.
constexpr std::string_view kAlsoEscaped = "!*'();:@&=+$,/?%#[]";

}  // namespace

std::string TribUtility::serializeURL(const std::string& base, const TribQuery& params) {
  std::string pairs;
  for (const auto& [key, value] : params) {
    if (!pairs.empty()) pairs += '&';
    pairs += key + "=" + platform::addingPercentEscapes(value, {}, kAlsoEscaped);
  }
  // Base "/v2/x?k=1" with {q:"a&b"} gives "/v2/x?k=1&q=a%26b". Base "/v2/x" with no pairs gives
  // "/v2/x?".
  const bool hasQuery = base.find('?') != std::string::npos;
  return base + (hasQuery ? "&" : "?") + pairs;
}

std::string TribUtility::serializeURL(const std::string& base, const platform::DictionaryRef& params) {
  TribQuery pairs;
  // A null dictionary is treated as empty, giving the base followed by "?".
  if (params) {
    params->forEach([&pairs](const std::string& key, const platform::Value& value) {
      const bool binary = value.isData() || value.asObjectOf<platform::Image>() != nullptr;
      if (!binary) pairs.emplace_back(key, platform::format("%@", value));
    });
  }
  return serializeURL(base, pairs);
}

std::vector<std::string_view> TribUtility::queryPieces(std::string_view query) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  // The <= lets the text after the last "&" count even when it is empty. "a&&b" gives "a", "",
  // "b"; "a&" gives "a", ""; "" gives one empty piece.
  while (start <= query.size()) {
    const size_t end = std::min(query.find('&', start), query.size());
    pieces.push_back(query.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

TribQuery TribUtility::parseURLParams(std::string_view query) {
  TribQuery params;
  for (const std::string_view piece : queryPieces(query)) {
    const size_t equals = piece.find('=');
    const std::string key(piece.substr(0, equals));
    if (key.empty()) continue;
    std::string_view rawValue;
    if (equals != std::string_view::npos) {
      rawValue = piece.substr(equals + 1);
      rawValue = rawValue.substr(0, rawValue.find('='));
    }
    auto value = platform::removingPercentEscapes(rawValue);
    if (!value) continue;
    // Drops any earlier pair with this key, so the later value wins and moves to the end.
    // "a=1&b=2&a=3" gives b=2, then a=3.
    std::erase_if(params, [&key](const auto& pair) { return pair.first == key; });
    params.emplace_back(key, std::move(*value));
  }
  return params;
}

std::optional<std::string> TribUtility::getParamValueFromUrl(std::string_view url, std::string name) {
  // A name that already ends in "=" is used as it is. An empty name becomes "=".
  if (name.empty() || name.back() != '=') name += '=';
  const size_t at = url.find(name);
  if (at == std::string_view::npos) return std::nullopt;
  // The match must begin a parameter. Only the first match is checked, so "x?xcode=1&code=2" with
  // name "code" returns nullopt.
  if (at > 0) {
    const char before = url[at - 1];
    if (before != '?' && before != '&' && before != '#') return std::nullopt;
  }
  const size_t valueStart = at + name.size();
  const size_t valueEnd = std::min(url.find('&', valueStart), url.size());
  return platform::removingPercentEscapes(url.substr(valueStart, valueEnd - valueStart));
}

std::optional<std::string> TribUtility::valueOf(const TribQuery& params, std::string_view key) {
  for (const auto& [name, value] : params) {
    if (name == key) return value;
  }
  return std::nullopt;
}

}  // namespace talvenor
