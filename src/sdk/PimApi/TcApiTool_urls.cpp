// URLs with a query and the URL schemes of the application's Info
// dictionary.
#include "platform/foundation/bundle.h"
#include "platform/foundation/percent_escape.h"
#include "sdk/PimApi/TcApiTool.h"

namespace talvenor {

namespace {

// The reserved set of these URLs: the quote is U+2019 (so the plain
// apostrophe stays) and "@" is not among them.
constexpr std::string_view kReservedCharacters = "!*\u2019();:&=+$,/?%#[]";

// Read from the main bundle on each call.
const platform::DictionaryRef& infoDictionary() { return platform::Bundle::mainBundle()->infoDictionary(); }

}  // namespace

std::optional<std::string> TcApiTool::GetURLWithParam(const std::optional<std::string>& baseUrl,
                                                      const platform::DictionaryRef& params) {
  // A missing base wins over any parameters.
  if (!baseUrl) return std::nullopt;
  // Both a null and an empty dictionary leave the base without a "?".
  if (!params || params->empty()) return baseUrl;
  std::string pairs;
  params->forEach([&pairs](const std::string& key, const platform::Value& value) {
    if (!pairs.empty()) pairs += '&';
    // Non-string values are written through their description text.
    const std::string text = value.isString() ? *value.asString() : value.description();
    // Only the value is escaped. For example, "a/b" becomes "a%2Fb" because "/" is in the reserved
    // set, while a key containing "&" would split the query.
    pairs += key + "=" + platform::addingPercentEscapes(text, {}, kReservedCharacters);
  });
  return *baseUrl + "?" + pairs;
}

platform::DictionaryRef TcApiTool::getAppDefinePath() {
  return infoDictionary()->objectForKey("iraveziSDKResource").asDictionary();
}

bool TcApiTool::isRegistSchemeInfoPlistFile(const std::optional<std::string>& scheme) {
  if (!scheme) return false;
  const platform::ArrayRef types = infoDictionary()->objectForKey("CFBundleURLTypes").asArray();
  if (!types) return false;
  for (const platform::Value& type : *types) {
    const platform::DictionaryRef entry = type.asDictionary();
    // Entries that are not dictionaries are skipped, not treated as a broken list.
    if (!entry) continue;
    const platform::ArrayRef schemes = entry->objectForKey("CFBundleURLSchemes").asArray();
    // The scheme is matched as a whole value, so a scheme that differs from the listed one only by
    // letter case does not match.
    if (schemes && schemes->containsObject(platform::Value(*scheme))) return true;
  }
  return false;
}

std::optional<std::string> TcApiTool::jsIsRegistSchemeInfoPlistFile(const platform::DictionaryRef& params) {
  // A null dictionary reads as an absent key, which gives none.
  const platform::Value scheme = params ? params->objectForKey("appSchema") : platform::Value();
  if (scheme.isAbsent()) return std::nullopt;
  const std::string* text = scheme.asString();
  // A value that is present but not a string still answers "NO", not none.
  return isRegistSchemeInfoPlistFile(text ? std::optional<std::string>(*text) : std::nullopt) ? "YES" : "NO";
}

}  // namespace talvenor
