// Proxy settings from the environment and the proxies chosen for a URL.
#include "platform/net/network_proxies.h"

#include <gtest/gtest.h>

#include "platform/foundation/collections.h"
#include "platform/net/network_errors.h"

namespace talvenor::platform {
namespace {

// Takes the http proxy, https proxy and no-proxy values in that order. A scheme and trailing slash
// are stripped from the host; an explicit port is kept, and a missing one becomes 80, even for the
// HTTPS entry. The exception list is split on commas and trimmed, giving three entries.
TEST(NetworkProxiesTest, ReadsTheEnvironmentsForm) {
  auto settings = proxySettingsFromEnvironment("http://proxy.local:3128/", "secure.local", " .internal, example.org ,*.corp");
  EXPECT_EQ(settings->objectForKey(kCFNetworkProxiesHTTPEnable).intValue(), 1);
  EXPECT_EQ(settings->stringForKey(kCFNetworkProxiesHTTPProxy), "proxy.local");
  EXPECT_EQ(settings->objectForKey(kCFNetworkProxiesHTTPPort).intValue(), 3128);
  EXPECT_EQ(settings->stringForKey(kCFNetworkProxiesHTTPSProxy), "secure.local");
  EXPECT_EQ(settings->objectForKey(kCFNetworkProxiesHTTPSPort).intValue(), 80);
  auto exceptions = settings->objectForKey(kCFNetworkProxiesExceptionsList).asArray();
  ASSERT_TRUE(exceptions);
  EXPECT_EQ(exceptions->count(), 3u);

  // When all values are empty, the HTTP enable key is left out altogether rather than set to 0.
  auto empty = proxySettingsFromEnvironment("", "", "");
  EXPECT_FALSE(empty->containsKey(kCFNetworkProxiesHTTPEnable));
}

TEST(NetworkProxiesTest, ChoosesTheProxyForAURL) {
  auto settings = proxySettingsFromEnvironment("proxy.local:3128", "https://secure.local:8443", ".internal,example.org");
  struct Case {
    const char* url;
    std::string_view type;
    std::string host;
    int port;
  };
  const Case cases[] = {
      {"http://www.site.com/a", kCFProxyTypeHTTP, "proxy.local", 3128},
      {"https://www.site.com/a", kCFProxyTypeHTTPS, "secure.local", 8443},
      {"http://api.internal/x", kCFProxyTypeNone, "", 0},
      {"http://internal/x", kCFProxyTypeNone, "", 0},
      {"http://example.org/", kCFProxyTypeNone, "", 0},
      {"http://www.example.org/", kCFProxyTypeNone, "", 0},
      {"http://notexample.org/", kCFProxyTypeHTTP, "proxy.local", 3128},
      {"http://127.0.0.1:8080/", kCFProxyTypeNone, "", 0},
      {"http://localhost/", kCFProxyTypeNone, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // The answer is a list that here always has one entry; a direct connection is an entry of type
    // None, not an empty list.
    auto proxies = copyProxiesForURL(*URL::URLWithString(c.url), *settings);
    ASSERT_EQ(proxies->count(), 1u);
    auto first = proxies->firstObject().asDictionary();
    EXPECT_EQ(first->stringForKey(kCFProxyTypeKey), c.type);
    EXPECT_EQ(first->stringForKey(kCFProxyHostNameKey), c.host);
    // Direct entries carry no port, so the port is checked only where one is expected.
    if (c.port) {
      EXPECT_EQ(first->objectForKey(kCFProxyPortNumberKey).intValue(), c.port);
    }
  }
  // Without any settings there is still one entry: no proxy.
  auto none = copyProxiesForURL(*URL::URLWithString("http://a.b/"), *Dictionary::make());
  ASSERT_EQ(none->count(), 1u);
  EXPECT_EQ(none->firstObject().asDictionary()->stringForKey(kCFProxyTypeKey), kCFProxyTypeNone);
}

TEST(NetworkProxiesTest, EverySpellingOfLoopbackIsReachedDirectly) {
  // A proxy for everything and no exceptions: only loopback goes direct.
  auto settings = proxySettingsFromEnvironment("proxy.local:3128", "proxy.local:3128", "");
  struct Case {
    const char* url;
    bool direct;
  };
  const Case cases[] = {
      {"http://localhost/", true},
      {"http://localhost./", true},
      {"https://LOCALHOST.:8443/", true},
      {"http://LocalHost:8080/a", true},
      {"http://127.0.0.1:18930/", true},
      {"http://127.255.255.254/", true},
      {"http://127.1/", true},
      {"http://2130706433/", true},
      {"http://[::1]:8080/", true},
      {"http://[0:0:0:0:0:0:0:1]/", true},
      {"http://[::ffff:127.0.0.1]/", true},
      // Names that only look like loopback are other hosts.
      {"http://localhost../", false},
      {"http://localhost.example/", false},
      {"http://mylocalhost/", false},
      {"http://127.example.org/", false},
      {"http://128.0.0.1/", false},
      {"http://[::2]/", false},
      {"http://[::ffff:10.0.0.1]/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto url = URL::URLWithString(c.url);
    ASSERT_TRUE(url);
    auto proxies = copyProxiesForURL(*url, *settings);
    ASSERT_EQ(proxies->count(), 1u);
    const std::string type = proxies->firstObject().asDictionary()->stringForKey(kCFProxyTypeKey);
    EXPECT_EQ(type == kCFProxyTypeNone, c.direct) << type;
  }
}

// An auto-configuration URL in the settings is passed through as an entry of that type naming the
// URL. Evaluating a script is refused with a PAC file error, whatever the script says.
TEST(NetworkProxiesTest, NamesAnAutoConfigurationFileButNeverRunsTheScript) {
  auto settings = Dictionary::make();
  settings->setObject(1, kCFNetworkProxiesProxyAutoConfigEnable);
  settings->setObject("http://config.local/proxy.pac", kCFNetworkProxiesProxyAutoConfigURLString);
  // The system settings are shared by the whole process, so they are cleared with nullptr once
  // read; otherwise later tests would see this configuration.
  setSystemProxySettings(settings);
  auto proxies = copyProxiesForURL(*URL::URLWithString("http://a.b/"), *copySystemProxySettings());
  auto first = proxies->firstObject().asDictionary();
  EXPECT_EQ(first->stringForKey(kCFProxyTypeKey), kCFProxyTypeAutoConfigurationURL);
  EXPECT_EQ(first->stringForKey(kCFProxyAutoConfigurationURLKey), "http://config.local/proxy.pac");
  setSystemProxySettings(nullptr);

  ErrorRef error;
  EXPECT_FALSE(copyProxiesForAutoConfigurationScript("function FindProxyForURL(u, h) { return \"DIRECT\"; }",
                                                     *URL::URLWithString("http://a.b/"), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), kCFErrorDomainCFNetwork);
  EXPECT_EQ(error->code(), kCFErrorPACFileError);
}

}  // namespace
}  // namespace talvenor::platform
