/*
 * Implements ROUtility's pure helpers: query parsing and building, the value lookup in a URL, MD5
 * hex, call ids, the REST signature built on the MD5 helper, form-value escaping and expiry dates.
 */
#include "sdk/tribuold/ROUtility.h"

#include <algorithm>
#include <array>
#include <strings.h>
#include <utility>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/format.h"
#include "platform/foundation/lenient_number.h"
#include "platform/foundation/percent_escape.h"
#include "platform/foundation/text.h"
#include "platform/security/digest.h"
#include "sdk/tribuold/RORequest.h"

namespace talvenor {

namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement is never searched again; with "&"
  // to "%26", "a&b" becomes "a%26b" in one pass.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

platform::DictionaryRef ROUtility::parseURLParams(std::string_view query) {
  auto params = platform::Dictionary::make();
  for (const std::string& piece : platform::componentsSeparatedByString(query, "&")) {
    const auto parts = platform::componentsSeparatedByString(piece, "=");
    // A piece such as "a=b=c" splits into three parts and is dropped whole.
    if (parts.size() != 2) continue;
    if (auto value = platform::removingPercentEscapes(parts[1])) params->setObject(*value, parts[0]);
  }
  return params;
}

std::string ROUtility::generateURL(const std::string& baseURL, const platform::DictionaryRef& params) {
  // No "?" is added when there is nothing to append.
  if (!params || params->empty()) return baseURL;
  std::string pairs;
  params->forEach([&pairs](const std::string& key, const platform::Value& value) {
    if (!pairs.empty()) pairs += '&';
    // Keys go out as they are; only values are escaped, and pairs follow the dictionary's own
    // iteration order.
    pairs += key + "=" + RORequest::escapedQueryValue(value);
  });
  return baseURL + "?" + pairs;
}

std::optional<std::string> ROUtility::getValueStringFromUrl(std::string_view url, std::string_view name) {
  const std::string marker = std::string(name) + "=";
  const size_t at = url.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t start = at + marker.size();
  // With no later "&", find gives npos and min clamps it to the end; for "x?code=12&s=1" and
  // "code" the slice is "12".
  const size_t end = std::min(url.find('&', start), url.size());
  return platform::removingPercentEscapes(url.substr(start, end - start));
}

std::string ROUtility::md5HexDigest(std::string_view text) {
  return platform::digestHex(platform::DigestAlgorithm::MD5, text, platform::HexCase::Lower);
}

std::string ROUtility::generateCallId() { return platform::format("%.0f", platform::Clock::now()); }

std::string ROUtility::generateSig(const platform::DictionaryRef& params, const std::string& secretKey) {
  // With a null dictionary the key list is empty, so only the secret is hashed.
  std::vector<std::string> keys = params ? params->allKeys() : std::vector<std::string>{};
  // Keys compare case-insensitively with byte order breaking ties, so "v", "call_id", "Api" sort
  // as "Api", "call_id", "v", and keys equal but for case get a fixed order.
  std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    const int order = strcasecmp(a.c_str(), b.c_str());
    return order != 0 ? order < 0 : a < b;
  });
  std::string text;
  for (const auto& key : keys) {
    const auto value = params->objectForKey(key).asStringView();
    if (!value) continue;
    text += key;
    text += '=';
    text += *value;
  }
  // The secret goes after all pairs, e.g. "Api=1call_id=2v=3" followed by the secret.
  text += secretKey;
  return md5HexDigest(text);
}

std::string ROUtility::encodeString(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kReplacements{{
      {"&", "%26"}, {"+", "%2B"}, {",", "%2C"}, {"/", "%2F"}, {":", "%3A"}, {";", "%3B"},
      {"=", "%3D"}, {"?", "%3F"}, {"@", "%40"}, {" ", "+"},   {"\t", "%09"}, {"#", "%23"},
      {"<", "%3C"}, {">", "%3E"}, {"\"", "%22"}, {"\n", "%0A"},
  }};
  std::string escaped = platform::addingPercentEscapes(text);
  // Replacements run in table order: "+" is escaped before spaces become "+", so those new "+"
  // signs survive.
  for (const auto& [from, to] : kReplacements) replaceAll(escaped, from, to);
  return escaped;
}

std::optional<platform::Date> ROUtility::getDateFromString(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const long long seconds = platform::lenientLongLong(*text);
  // A value of 0 means no expiry; "3600" instead gives one hour from now.
  if (seconds == 0) return platform::Date::distantFuture();
  return platform::Date::now().dateByAddingTimeInterval(static_cast<double>(seconds));
}

}  // namespace talvenor
