/*
 * Builds proxy settings dictionaries and turns them into the ordered proxy list for a URL.
 * copySystemProxySettings returns a copy of the settings stored by setSystemProxySettings when
 * there are any, and otherwise builds settings from the http_proxy, https_proxy and no_proxy
 * variables. copyProxiesForURL reads the same keys that proxySettingsFromEnvironment writes: the
 * enable flags, the hosts, the ports and the exceptions list. A proxy auto-configuration request
 * in the settings overrides everything else, and evaluating a script always fails with a PAC
 * error.
 */
#include "platform/net/network_proxies.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/collections.h"
#include "platform/net/loopback_host.h"
#include "platform/net/network_errors.h"
#include "platform/net/url_parts.h"

namespace talvenor::platform {
namespace {

std::mutex settingsMutex;
// Null means the settings come from the environment; it is read and written only with
// settingsMutex held.
DictionaryRef explicitSettings;  // guarded by settingsMutex

// The lower-case variable wins unless it is unset or empty. For example, http_proxy="" with
// HTTP_PROXY set gives HTTP_PROXY's value, and "" comes back when neither is set.
std::string environment(const char* lowerName, const char* upperName) {
  const char* value = std::getenv(lowerName);
  if (!value || !*value) value = std::getenv(upperName);
  return value ? value : "";
}

// "http://host:port/", "host:port" or "host" as host and port.
bool parseProxy(const std::string& text, std::string* host, int* port) {
  if (text.empty()) return false;
  std::string withScheme = text.find("://") == std::string::npos ? "http://" + text : text;
  auto parts = URLParts::parse(withScheme);
  if (!parts || parts->host.empty()) return false;
  *host = parts->host;
  *port = parts->port.value_or(parts->scheme == "https" ? 443 : (parts->scheme.rfind("socks", 0) == 0 ? 1080 : 80));
  return true;
}

void addProxy(Dictionary& settings, std::string_view enable, std::string_view hostKey, std::string_view portKey,
              const std::string& text) {
  std::string host;
  int port = 0;
  // Empty or unparsable text leaves the enable key unset, so URLs of that scheme get no proxy of
  // that kind.
  if (!parseProxy(text, &host, &port)) return;
  settings.setObject(1, enable);
  settings.setObject(host, hostKey);
  settings.setObject(port, portKey);
}

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// no_proxy patterns: "*", a host, ".domain" or "domain" (its subdomains too).
bool isException(const std::string& host, const Dictionary& settings) {
  // This machine is always reached directly, however its name is spelt.
  if (isLoopbackHost(host)) return true;
  auto list = settings.objectForKey(kCFNetworkProxiesExceptionsList).asArray();
  if (!list) return false;
  std::string h = lower(host);
  for (const auto& item : *list) {
    std::string pattern = lower(item.stringValue());
    // Skipping empty patterns also keeps pattern[0] below in range.
    if (pattern.empty()) continue;
    if (pattern == "*") return true;
    // "*.example.com" becomes ".example.com" here.
    if (pattern.rfind("*.", 0) == 0) pattern = pattern.substr(1);
    // The leading dot is dropped, so ".example.com" matches example.com itself as well as its
    // subdomains.
    std::string bare = pattern[0] == '.' ? pattern.substr(1) : pattern;
    if (h == bare) return true;
    std::string suffix = "." + bare;
    // The match needs a dot boundary and a strictly longer host. "a.example.com" matches
    // "example.com", but "badexample.com" does not.
    if (h.size() > suffix.size() && h.compare(h.size() - suffix.size(), suffix.size(), suffix) == 0) return true;
  }
  return false;
}

// Only a given host adds the host and port keys; "none" and auto-configuration entries carry just
// their type.
DictionaryRef entry(std::string_view type, const std::string& host = {}, int port = 0) {
  auto out = Dictionary::make();
  out->setObject(std::string(type), kCFProxyTypeKey);
  if (!host.empty()) {
    out->setObject(host, kCFProxyHostNameKey);
    out->setObject(port, kCFProxyPortNumberKey);
  }
  return out;
}

}  // namespace

DictionaryRef proxySettingsFromEnvironment(const std::string& httpProxy, const std::string& httpsProxy,
                                           const std::string& noProxy) {
  auto settings = Dictionary::make();
  addProxy(*settings, kCFNetworkProxiesHTTPEnable, kCFNetworkProxiesHTTPProxy, kCFNetworkProxiesHTTPPort, httpProxy);
  addProxy(*settings, kCFNetworkProxiesHTTPSEnable, kCFNetworkProxiesHTTPSProxy, kCFNetworkProxiesHTTPSPort,
           httpsProxy);
  auto exceptions = Array::make();
  std::size_t start = 0;
  // no_proxy is split at commas and only spaces are trimmed. For example, " a.com, ,.b.org" gives
  // ["a.com", ".b.org"].
  while (start < noProxy.size()) {
    std::size_t comma = noProxy.find(',', start);
    std::string item = noProxy.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    if (!item.empty()) exceptions->addObject(item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The exceptions key is left out when no item survives.
  if (!exceptions->empty()) settings->setObject(exceptions, kCFNetworkProxiesExceptionsList);
  return settings;
}

DictionaryRef copySystemProxySettings() {
  {
    std::lock_guard lock(settingsMutex);
    // Each call gets its own mutable copy, so callers can edit it without touching the stored
    // settings.
    if (explicitSettings) return explicitSettings->mutableCopy();
  }
  return proxySettingsFromEnvironment(environment("http_proxy", "HTTP_PROXY"), environment("https_proxy", "HTTPS_PROXY"),
                                      environment("no_proxy", "NO_PROXY"));
}

void setSystemProxySettings(DictionaryRef settings) {
  std::lock_guard lock(settingsMutex);
  // Passing nullptr clears the stored settings, so later reads go back to the environment.
  explicitSettings = settings ? settings->copy() : nullptr;
}

ArrayRef copyProxiesForURL(const URL& url, const Dictionary& settings) {
  auto proxies = Array::make();
  // When auto-configuration is enabled, its URL entry is the only answer, with no scheme or
  // exception checks.
  if (settings.objectForKey(kCFNetworkProxiesProxyAutoConfigEnable).boolValue()) {
    auto pac = entry(kCFProxyTypeAutoConfigurationURL);
    pac->setObject(settings.stringForKey(kCFNetworkProxiesProxyAutoConfigURLString), kCFProxyAutoConfigurationURLKey);
    proxies->addObject(pac);
    return proxies;
  }
  std::string scheme = url.scheme() ? lower(*url.scheme()) : "";
  std::string host = url.host().value_or("");
  if (!host.empty() && !isException(host, settings)) {
    bool https = scheme == "https";
    auto enable = https ? kCFNetworkProxiesHTTPSEnable : kCFNetworkProxiesHTTPEnable;
    // Only http and https URLs get an HTTP or HTTPS proxy; any other scheme can at most get SOCKS.
    if ((scheme == "http" || https) && settings.objectForKey(enable).boolValue()) {
      proxies->addObject(entry(https ? kCFProxyTypeHTTPS : kCFProxyTypeHTTP,
                               settings.stringForKey(https ? kCFNetworkProxiesHTTPSProxy : kCFNetworkProxiesHTTPProxy),
                               settings.objectForKey(https ? kCFNetworkProxiesHTTPSPort : kCFNetworkProxiesHTTPPort).intValue()));
    }
    // SOCKS applies to any scheme and is added after the HTTP or HTTPS entry, so it ranks second.
    if (settings.objectForKey(kCFNetworkProxiesSOCKSEnable).boolValue()) {
      proxies->addObject(entry(kCFProxyTypeSOCKS, settings.stringForKey(kCFNetworkProxiesSOCKSProxy),
                               settings.objectForKey(kCFNetworkProxiesSOCKSPort).intValue()));
    }
  }
  // An exempt host, a URL without a host, or no enabled proxy gives the single "none" entry.
  if (proxies->empty()) proxies->addObject(entry(kCFProxyTypeNone));
  return proxies;
}

ArrayRef copyProxiesForAutoConfigurationScript(const std::string& script, const URL& url, ErrorRef* error) {
  (void)script, (void)url;
  if (error) {
    *error = Error::make(std::string(kCFErrorDomainCFNetwork), kCFErrorPACFileError,
                         "proxy auto-configuration scripts are not evaluated");
  }
  return nullptr;
}

}  // namespace talvenor::platform
