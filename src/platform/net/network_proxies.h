// The system's proxy settings and the proxies to use for a URL.
//
// Settings come from the environment (http_proxy, https_proxy, no_proxy
// and their upper-case forms), unless the program (or a test) has set them
// explicitly. Proxies for a URL always hold at least one entry: the one to
// use, or "no proxy"; this machine's own addresses (loopback_host.h: localhost,
// 127.0.0.0/8, ::1, in any spelling) are always reached directly. A proxy auto-configuration file is named in the
// answer when the settings ask for one, but scripts are not evaluated:
// copyProxiesForAutoConfigurationScript answers a script error, and callers
// go on with the settings they had.
//
// Thread safety: every function may be called from any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

// Keys of the system settings dictionary.
inline constexpr std::string_view kCFNetworkProxiesHTTPEnable = "HTTPEnable";
inline constexpr std::string_view kCFNetworkProxiesHTTPProxy = "HTTPProxy";
inline constexpr std::string_view kCFNetworkProxiesHTTPPort = "HTTPPort";
inline constexpr std::string_view kCFNetworkProxiesHTTPSEnable = "HTTPSEnable";
inline constexpr std::string_view kCFNetworkProxiesHTTPSProxy = "HTTPSProxy";
inline constexpr std::string_view kCFNetworkProxiesHTTPSPort = "HTTPSPort";
inline constexpr std::string_view kCFNetworkProxiesSOCKSEnable = "SOCKSEnable";
inline constexpr std::string_view kCFNetworkProxiesSOCKSProxy = "SOCKSProxy";
inline constexpr std::string_view kCFNetworkProxiesSOCKSPort = "SOCKSPort";
inline constexpr std::string_view kCFNetworkProxiesExceptionsList = "ExceptionsList";
inline constexpr std::string_view kCFNetworkProxiesProxyAutoConfigEnable = "ProxyAutoConfigEnable";
inline constexpr std::string_view kCFNetworkProxiesProxyAutoConfigURLString = "ProxyAutoConfigURLString";

// Keys and values of one proxy entry.
inline constexpr std::string_view kCFProxyTypeKey = "kCFProxyTypeKey";
inline constexpr std::string_view kCFProxyHostNameKey = "kCFProxyHostNameKey";
inline constexpr std::string_view kCFProxyPortNumberKey = "kCFProxyPortNumberKey";
inline constexpr std::string_view kCFProxyAutoConfigurationURLKey = "kCFProxyAutoConfigurationURLKey";
inline constexpr std::string_view kCFProxyTypeNone = "kCFProxyTypeNone";
inline constexpr std::string_view kCFProxyTypeHTTP = "kCFProxyTypeHTTP";
inline constexpr std::string_view kCFProxyTypeHTTPS = "kCFProxyTypeHTTPS";
inline constexpr std::string_view kCFProxyTypeSOCKS = "kCFProxyTypeSOCKS";
inline constexpr std::string_view kCFProxyTypeAutoConfigurationURL = "kCFProxyTypeAutoConfigurationURL";

// The error a proxy auto-configuration script answers.
inline constexpr long kCFErrorPACFileError = 308;

// The current settings (a new dictionary each call).
DictionaryRef copySystemProxySettings();
// Replaces the settings read from the environment; nullptr goes back to
// the environment.
void setSystemProxySettings(DictionaryRef settings);
// The settings that an environment with these variables gives (names as
// in the environment; absent ones are empty).
DictionaryRef proxySettingsFromEnvironment(const std::string& httpProxy, const std::string& httpsProxy,
                                           const std::string& noProxy);

// The proxies for the URL under the settings, best first; never empty.
ArrayRef copyProxiesForURL(const URL& url, const Dictionary& settings);
// Scripts are not evaluated here: always nullptr with a script error.
ArrayRef copyProxiesForAutoConfigurationScript(const std::string& script, const URL& url, ErrorRef* error);

}  // namespace talvenor::platform
