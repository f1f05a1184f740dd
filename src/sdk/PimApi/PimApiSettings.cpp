#include "sdk/PimApi/PimApiSettings.h"

#include <cctype>
#include <cstdlib>
#include <optional>

#include "net/ServiceHosts.h"
#include "platform/foundation/url.h"

namespace talvenor {

namespace {

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Letters, digits, "-" and "." only: what may stand between "://" and the
// rest of a reply URL.
bool isHostName(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (!(std::isalnum(c) || c == '-' || c == '.')) return false;
  }
  return true;
}

bool isWebAddress(const std::string& text) {
  auto url = platform::URL::URLWithString(text);
  return url && (url->scheme() == "http" || url->scheme() == "https") && url->host() && !url->host()->empty();
}

// Printable ASCII without blank, "?" or "#": an address the page can put
// after "auth://" and recognise again.
bool isRedirectAddress(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (c <= ' ' || c >= 0x7F || c == '?' || c == '#') return false;
  }
  return true;
}

}  // namespace

std::string PimApiSettings::redirectURI() {
  auto value = environmentValue(kRedirectURIVariable);
  return value && isRedirectAddress(*value) ? *value : kDefaultRedirectURI;
}

std::string PimApiSettings::replyHostName() {
  auto value = environmentValue(kReplyHostNameVariable);
  return value && isHostName(*value) ? *value : kDefaultReplyHostName;
}

std::string PimApiSettings::storePageURL() {
  auto value = environmentValue(kStorePageURLVariable);
  return value && isWebAddress(*value) ? *value : kDefaultStorePageURL;
}

std::string PimApiSettings::scriptURL() {
  auto value = environmentValue(kScriptHostVariable);
  auto origin = value ? ServiceHosts::normalizedOrigin(*value) : std::nullopt;
  const bool http = origin && origin->rfind("http://", 0) == 0;
  return (http ? *origin : std::string(kDefaultScriptHost)) + "/jssdk.js";
}

}  // namespace talvenor
