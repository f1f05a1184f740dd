// Finding the proxy for a request: an environment proxy (a second test
// server acting as the proxy records what it was asked), and proxy
// auto-configuration files, which the network layer does not evaluate, so
// the request goes on without a proxy.
#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/sandbox.h"
#include "wire_auth_support.h"

namespace talvenor {
namespace {

using test::errorCode;
using test::requestTo;
using test::runUntilComplete;
using test::TestHttpServer;
using test::TestResponse;

using WireProxyTest = test::WireAuthTest;

// Builds proxy settings that only switch on auto-configuration and name the file's URL, with no
// host or port of their own, so whatever proxy the request ends up with can only come from that
// file.
platform::DictionaryRef autoConfigurationSettings(const std::string& url) {
  auto settings = platform::Dictionary::make();
  settings->setObject(true, platform::kCFNetworkProxiesProxyAutoConfigEnable);
  settings->setObject(url, platform::kCFNetworkProxiesProxyAutoConfigURLString);
  return settings;
}

// The proxy server's route is keyed by the full URL, because a request sent through an HTTP proxy
// carries the absolute URL as its target; a plain "/papers" route would not match.
TEST_F(WireProxyTest, AnEnvironmentProxyCarriesTheRequest) {
  TestHttpServer proxy;
  proxy.route("GET", "http://exams.example/papers", TestResponse::text("via proxy"));
  // Only the first of the three environment values is set; it points at the local proxy server's
  // own port.
  platform::setSystemProxySettings(
      platform::proxySettingsFromEnvironment("http://127.0.0.1:" + std::to_string(proxy.port()), "", ""));

  auto request = requestTo("http://exams.example/papers");
  request->startAsynchronous();
  ASSERT_TRUE(runUntilComplete(request));
  EXPECT_EQ(errorCode(request), 0);
  EXPECT_EQ(request->responseString(), "via proxy");
  EXPECT_EQ(request->proxyHost(), "127.0.0.1");
  EXPECT_EQ(request->proxyPort(), proxy.port());
  EXPECT_EQ(request->proxyType(), platform::kCFProxyTypeHTTP);
  // Asserted before lastRequest() is read, so a proxy that received nothing stops the test here
  // rather than leaving lastRequest() with nothing to return.
  ASSERT_EQ(proxy.requestCount(), 1u);
  EXPECT_EQ(proxy.lastRequest().target, "http://exams.example/papers");
}

// All three file locations end the same way: the request goes straight to the server, with no
// proxy host set.
TEST_F(WireProxyTest, AConfigurationFileThatCannotBeEvaluatedLeavesTheRequestWithoutAProxy) {
  TestHttpServer server;
  server.route("GET", "/papers", TestResponse::text("direct"));
  server.route("GET", "/proxy.pac",
               TestResponse::text("function FindProxyForURL(url, host) { return \"PROXY 10.0.0.1:3128\"; }",
                                  "application/x-ns-proxy-autoconfig"));
  const struct {
    const char* name;
    std::string pac;
  } cases[] = {
      {"fetched over HTTP", server.url("/proxy.pac")},
      {"missing on the server", server.url("/missing.pac")},
      {"a scheme that is not fetched", "ftp://127.0.0.1/proxy.pac"},
  };
  // Read before the loop; fetching a file raises the queue's limit while it runs, and each case
  // checks that the limit is back to this value.
  const int width = WireHTTPRequest::sharedQueue()->maxConcurrentOperationCount();
  for (const auto& c : cases) {
    // Replaced on every pass, so each case sees only its own file URL.
    platform::setSystemProxySettings(autoConfigurationSettings(c.pac));
    auto request = requestTo(server.url("/papers"));
    request->startAsynchronous();
    ASSERT_TRUE(runUntilComplete(request)) << c.name;
    EXPECT_EQ(errorCode(request), 0) << c.name;
    EXPECT_EQ(request->responseString(), "direct") << c.name;
    // PACurl() reports the configured file URL even though its script is never run.
    EXPECT_EQ(request->PACurl(), c.pac) << c.name;
    EXPECT_EQ(request->proxyHost(), "") << c.name;
    // The extra slot the file request had is given back.
    EXPECT_EQ(WireHTTPRequest::sharedQueue()->maxConcurrentOperationCount(), width) << c.name;
  }
  // Five requests: the first case fetches /proxy.pac and then /papers, the second fetches
  // /missing.pac (a 404) and then /papers, and the ftp case only fetches /papers, since that
  // scheme is not fetched: 2 + 2 + 1 = 5.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].path, "/proxy.pac");
  EXPECT_EQ(requests[1].path, "/papers");
  EXPECT_EQ(requests[2].path, "/missing.pac");
}

TEST_F(WireProxyTest, ALocalConfigurationFileIsReadWhateverItsBytes) {
  TestHttpServer server;
  server.route("GET", "/papers", TestResponse::text("direct"));
  const std::string path = platform::temporaryDirectory() + "/wire-proxy-test.pac";
  const platform::Data bytes = {0xff, 0xfe, 0x00, 0x81, 'P', 'R', 'O', 'X', 'Y'};  // not UTF-8
  ASSERT_TRUE(platform::FileManager::defaultManager().createFileAtPath(path, &bytes));
  platform::setSystemProxySettings(autoConfigurationSettings("file://" + path));

  auto request = requestTo(server.url("/papers"));
  request->startAsynchronous();
  ASSERT_TRUE(runUntilComplete(request));
  EXPECT_EQ(errorCode(request), 0);
  EXPECT_EQ(request->responseString(), "direct");
  EXPECT_EQ(request->proxyHost(), "");
  // Runs only if every ASSERT above passed; an earlier failure leaves the file in the temporary
  // directory.
  platform::FileManager::defaultManager().removeItemAtPath(path);
}

}  // namespace
}  // namespace talvenor
