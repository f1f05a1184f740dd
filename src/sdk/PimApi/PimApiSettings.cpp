#include "sdk/PimApi/PimApiSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "net/ServiceHosts.h"
#include "platform/foundation/text.h"
#include "platform/foundation/url.h"

namespace talvenor {

namespace {

// The setting's usable value, or `fallback` when it is unset or has the
// wrong form.
std::string settingOr(const char* name, std::optional<std::string> (*parse)(std::string_view), const char* fallback) {
  const char* value = std::getenv(name);
  return (value ? parse(value) : std::nullopt).value_or(fallback);
}

}  // namespace

std::optional<std::string> PimApiSettings::parseRedirectURI(std::string_view text) {
  // An address the page can put after "auth://" and recognise again.
  const bool usable = !text.empty() && std::none_of(text.begin(), text.end(), [](unsigned char c) {
    return c <= ' ' || c >= 0x7F || c == '?' || c == '#';
  });
  return usable ? std::optional<std::string>(text) : std::nullopt;
}

std::optional<std::string> PimApiSettings::parseReplyHostName(std::string_view text) {
  // What may stand between "://" and the rest of a reply URL.
  const bool usable = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.';
  });
  return usable ? std::optional<std::string>(platform::lowercaseString(text)) : std::nullopt;
}

std::optional<std::string> PimApiSettings::parseStorePageURL(std::string_view text) {
  const auto url = platform::URL::URLWithString(text);
  if (!url || !url->scheme() || !url->host() || url->host()->empty()) return std::nullopt;
  const std::string scheme = platform::lowercaseString(*url->scheme());
  if (scheme != "http" && scheme != "https") return std::nullopt;
  // The host runs from after a user part ("user@") to the end of the
  // authority; its port's digits have no case.
  const std::size_t authority = scheme.size() + 3;  // after "://"
  const std::size_t end = std::min(text.find_first_of("/?#", authority), text.size());
  const std::size_t at = text.substr(0, end).rfind('@');
  const std::size_t host = at == std::string_view::npos || at < authority ? authority : at + 1;
  return scheme + std::string(text.substr(scheme.size(), host - scheme.size())) +
         platform::lowercaseString(text.substr(host, end - host)) + std::string(text.substr(end));
}

std::optional<std::string> PimApiSettings::parseScriptHost(std::string_view text) {
  auto origin = ServiceHosts::normalizedOrigin(text);
  return origin && origin->starts_with("http://") ? origin : std::nullopt;
}

std::string PimApiSettings::redirectURI() {
  return settingOr(kRedirectURIVariable, parseRedirectURI, kDefaultRedirectURI);
}

std::string PimApiSettings::replyHostName() {
  return settingOr(kReplyHostNameVariable, parseReplyHostName, kDefaultReplyHostName);
}

std::string PimApiSettings::storePageURL() {
  return settingOr(kStorePageURLVariable, parseStorePageURL, kDefaultStorePageURL);
}

std::string PimApiSettings::scriptURL() {
  return settingOr(kScriptHostVariable, parseScriptHost, kDefaultScriptHost) + "/jssdk.js";
}

}  // namespace talvenor
