// A fresh sandbox and a peer stand-in for the older Tribu client's tests,
// with delegates that record what they hear as text and helpers that
// store a session for one of the stand-in's accounts.
//
// Thread safety: main thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peers/peers_server.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/user_defaults.h"
#include "platform/security/keychain.h"
#include "platform/security/trust.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/window.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/tribuold/ROError.h"
#include "sdk/tribuold/RORequest.h"
#include "sdk/tribuold/ROWebDialogViewController.h"
#include "sdk/tribuold/ROWebNavigationViewController.h"
#include "sdk/tribuold/Tribu.h"
#include "sdk/tribuold/TribuPay.h"
#include "sdk/tribuold/TribuSessionStore.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"
#include "support/stored_secrets.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {

// An account of servers/data/peers/tribu_rest.json.
struct RestAccount {
  // storeSession reads only accessToken, sessionKey and sessionSecret; the payment fixture's
  // linOrder copies uid as the order's user.
  const char* username;
  const char* password;
  const char* uid;
  const char* accessToken;
  const char* sessionKey;
  const char* sessionSecret;
};

// The only account defined here; tests use this constant instead of repeating its strings, which
// have to agree with the peer server's data file named above.
inline const RestAccount kLin{"lin.tian@tribu.test", "garden-7412", "700001",
                              "195342|6.5c2e9f0a7b1d4e83a6f0c2d9b7e1a4f3.2592000.1765000000-700001",
                              "6.5c2e9f0a7b1d4e83a6f0c2d9b7e1a4f3.2592000.1765000000-700001",
                              "e41a9c07d2b85f36a1c9e04d7b2f8a65"};

// "domain code message" of an error: the reply's "error_msg" when its user
// info has one, else the description ROError gives.
inline std::string errorText(const platform::ErrorRef& error) {
  // A null error gives the fixed text "no error", so a callback handed no error still records a
  // readable event.
  if (!error) return "no error";
  // Null when the user info holds no string under "error_msg", which sends the text below to
  // ROError's description instead.
  const auto* message = error->userInfo()->objectForKey("error_msg").asString();
  // For example, domain D, code 7 and an error_msg of "bad" give "D 7 bad".
  return error->domain() + " " + std::to_string(error->code()) + " " +
         (message ? *message : ROError::localizedDescription(*error));
}

// Turns each RORequest callback into a short string appended to events in the order received, and
// sets ended on a load or failure callback so a test can run until it is true.
class RecordingRequestDelegate : public RORequestDelegate {
 public:
  // Each flag makes one optional callback look unimplemented to RORequest, so a test can see how
  // the request behaves when that callback is missing.
  bool respondsToMethod(RORequestDelegateMethod method) const override {
    switch (method) {
      case RORequestDelegateMethod::DidLoad: return answersLoad;
      case RORequestDelegateMethod::DidFailWithError: return answersFail;
      case RORequestDelegateMethod::DidFailWithROError: return answersROFail;
    }
    return false;
  }
  void requestLoading(RORequest&) override { events.push_back("loading"); }
  void requestDidReceiveResponse(RORequest&, const platform::URLResponseRef&) override { events.push_back("response"); }
  // Only the size is kept, e.g. "raw 42" for a 42-byte body, so events stay short and comparable.
  void requestDidLoadRawResponse(RORequest&, const platform::Data& data) override {
    events.push_back("raw " + std::to_string(data.size()));
  }
  void requestDidLoad(RORequest&, const platform::Value& result) override {
    // Binary results become "load bytes" rather than their description; any other value is
    // recorded with its description.
    events.push_back(result.isData() ? "load bytes" : "load " + result.description());
    ended = true;
  }
  void requestDidFailWithError(RORequest&, const platform::ErrorRef& error) override {
    events.push_back("fail " + errorText(error));
    ended = true;
  }
  void requestDidFailWithROError(RORequest&, const platform::ErrorRef& error) override {
    events.push_back("ROfail " + errorText(error));
    ended = true;
  }

  // All three default to true, so every optional callback is answered unless a test clears its
  // flag.
  bool answersLoad = true;
  bool answersFail = true;
  bool answersROFail = true;
  std::vector<std::string> events;
  // Set by the load and both failure callbacks only; loading, response and raw events leave it
  // false.
  bool ended = false;
};

class RecordingTribuDelegate : public TribuDelegate {
 public:
  bool respondsToMethod(TribuDelegateMethod method) const override {
    // Only the request failure callback is optional; every other method is always reported as
    // answered.
    return method != TribuDelegateMethod::RequestFailWithError || answersRequestFailure;
  }
  void tribuRequestDidReturnResponse(Tribu&, const ROResponseRef& response) override {
    const platform::Value root = response ? response->rootObject() : platform::Value();
    // Objects are recorded by class name, e.g. "response Foo"; other roots, including the empty
    // Value of a null response, by their description.
    events.push_back("response " + (root.isObject() ? root.asObject()->className() : root.description()));
    lastResponse = response;
  }
  void tribuRequestFailWithError(Tribu&, const platform::ErrorRef& error) override {
    events.push_back("request failed " + errorText(error));
  }
  void tribuDialogDidCancel(Tribu&) override { events.push_back("cancelled"); }
  void tribuDidLogin(Tribu&) override { events.push_back("login"); }
  void tribuDidLogout(Tribu&) override { events.push_back("logout"); }
  void tribuLoginFailWithError(Tribu&, const platform::ErrorRef& error) override {
    events.push_back("login failed " + errorText(error));
  }

  bool answersRequestFailure = true;
  std::vector<std::string> events;
  ROResponseRef lastResponse;
};

// Per-test setup: fresh application state, a running peer server reached through the environment,
// and a key window; TearDown undoes these in roughly the reverse order.
class TribuOldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Application::reset();
    // The payment status is held by TribuPay as a whole, not per object, so it is cleared here and
    // in TearDown to keep one test's answer from reaching the next.
    TribuPay::resetPayStatus();
    std::string error;
    // On failure the server pointer is empty and error says why; the assertion below ends SetUp
    // and prints it.
    server_ = peers::PeersServer::start(peers::PeersOptions{}, &error);
    ASSERT_TRUE(server_) << error;
    // Code that reads this variable reaches the peer server's origin instead of any other host.
    environment_.set(PeerHosts::kPeerHostVariable, server_->origin());
    // The pay pages and the password grant go over https.
    environment_.set(platform::Trust::kTrustAnchorsVariable, peers::defaultPeerTrustAnchorsPath());
    // A visible key window sized to the main screen gives presented screens somewhere to appear.
    window_ = platform::Window::create(platform::Screen::mainScreen().bounds());
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    // Shown controller lists are emptied before the server stops, so no screen from this test is
    // still listed when the next one starts.
    ROWebDialogViewController::shownControllers().clear();
    ROWebNavigationViewController::shownControllers().clear();
    TribuPay::resetPayStatus();
    server_->stop();
    window_.reset();
    platform::Application::reset();
  }

  std::string host() const { return PeerHosts::hostAndPort(server_->origin()); }

  // A session for the account that expires in an hour.
  static void storeSession(const RestAccount& account, std::optional<std::string> secret = std::nullopt) {
    // Expiry is one hour after now, so the session stays current for the whole test; passing
    // secret replaces only the session secret, leaving token and key as in the account.
    TribuSessionStore::save(TribuSession{account.accessToken,
                                         platform::Date::now().dateByAddingTimeInterval(3600), account.sessionKey,
                                         secret.value_or(account.sessionSecret)});
  }

  static std::shared_ptr<platform::UserDefaults> defaults() { return platform::UserDefaults::standardUserDefaults(); }

  // The session's keychain items as "account=secret".
  static std::vector<std::string> keychainSecrets() {
    return talvenor::testing::keychainSecrets(TribuSessionStore::kKeychainService);
  }

  // Everything written to disk in the defaults and the keychain.
  static std::string storedBytes() { return talvenor::testing::storedBytes(*defaults()); }

  // Adds a knob for requests whose path begins with path, so "/pay" also catches "/payment",
  // answering body as text/html with the given status, 200 by default.
  void cannedReply(const std::string& path, std::string body, int status = 200) {
    peers::Knob knob;
    knob.pathPrefix = path;
    knob.reply = peers::CannedReply{status, "text/html", std::move(body)};
    server_->knobs().add(knob);
  }

  // The form fields of the REST calls the stand-in received, by name.
  std::vector<serving::RecordedRequest> restCalls() const { return server_->requests().to("/restserver.do"); }

  // Declared first, so it is built before the other members and destroyed after them.
  ScopedSandbox sandbox_;
  ScopedEnvironment environment_;
  std::unique_ptr<peers::PeersServer> server_;
  std::shared_ptr<platform::Window> window_;
};

}  // namespace talvenor::testing
