#include "sdk/social/TribUtility.h"

#include "platform/foundation/percent_escape.h"

namespace talvenor {

namespace {

constexpr std::string_view kAlsoEscaped = "!*'();:@&=+$,/?%#[]";

}  // namespace

std::string TribUtility::serializeURL(const std::string& base, const TribQuery& params) {
  std::string pairs;
  for (const auto& [key, value] : params) {
    if (!pairs.empty()) pairs += '&';
    pairs += key + "=" + platform::addingPercentEscapes(value, {}, kAlsoEscaped);
  }
  const bool hasQuery = base.find('?') != std::string::npos;
  return base + (hasQuery ? "&" : "?") + pairs;
}

TribQuery TribUtility::parseURLParams(std::string_view query) {
  TribQuery params;
  size_t start = 0;
  while (start <= query.size()) {
    const size_t end = std::min(query.find('&', start), query.size());
    const std::string_view piece = query.substr(start, end - start);
    start = end + 1;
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
    std::erase_if(params, [&key](const auto& pair) { return pair.first == key; });
    params.emplace_back(key, std::move(*value));
  }
  return params;
}

std::optional<std::string> TribUtility::getParamValueFromUrl(std::string_view url, std::string name) {
  if (name.empty() || name.back() != '=') name += '=';
  const size_t at = url.find(name);
  if (at == std::string_view::npos) return std::nullopt;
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
