// Pieces shared by the authentication, proxy and dialog tests: routes that
// demand credentials, a request maker and a fixture that starts every test
// with an empty session and no system proxy.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "net/WireHTTPRequest.h"
#include "platform/net/network_proxies.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"

namespace talvenor::test {

inline constexpr const char* kRealm = "Exams";
inline constexpr const char* kNonce = "5f1e0c";

enum class Scheme { Basic, Digest };

inline const char* schemeName(Scheme scheme) { return scheme == Scheme::Basic ? "Basic" : "Digest"; }

// A handler that answers "ok" to these credentials and challenges anything
// else, as a server (401) or a proxy (407).
inline TestHttpServer::Handler guarded(Scheme scheme, std::string user, std::string password,
                                       AuthParty party = AuthParty::Server) {
  return [=](const RecordedRequest& request) {
    const bool accepted = scheme == Scheme::Basic ? carriesBasic(request, user, password, party)
                                                  : carriesDigest(request, user, password, kRealm, kNonce, party);
    if (accepted) return TestResponse::text("ok");
    return scheme == Scheme::Basic ? basicChallenge(kRealm, party) : digestChallenge(kRealm, kNonce, "MD5", party);
  };
}

inline WireHTTPRequestRef requestTo(const std::string& url) {
  return WireHTTPRequest::requestWithURL(platform::URL::URLWithString(url));
}

inline bool runUntilComplete(const WireHTTPRequestRef& request) {
  return testing::runUntil([&] { return request->isFinished(); });
}

inline long errorCode(const WireHTTPRequestRef& request) { return request->error() ? request->error()->code() : 0; }

class WireAuthTest : public ::testing::Test {
 protected:
  WireAuthTest() {
    WireHTTPRequest::clearSession();
    // Whatever this machine's environment says, tests start without proxies.
    platform::setSystemProxySettings(platform::proxySettingsFromEnvironment("", "", ""));
  }
  ~WireAuthTest() override {
    EXPECT_TRUE(testing::runUntil([] { return WireHTTPRequest::sharedQueue()->operationCount() == 0; }));
    WireHTTPRequest::clearSession();
    platform::setSystemProxySettings(nullptr);
  }
};

}  // namespace talvenor::test
