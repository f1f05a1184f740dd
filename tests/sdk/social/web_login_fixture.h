// A fresh sandbox and application for the web authorize dialogs: a key
// window to show them on, the peer stand-in (its authorize pages and APIs
// over HTTPS, trusted through the build's test CA) as every peer host,
// helpers that run the dialog's page to its links, and a delegate that
// records what the Tarra Chirp client and its requests report.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "peers/peers_server.h"
#include "platform/security/trust.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/window.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/social/TarraChirpDelegates.h"
#include "sdk/social/WebAuthorizeDialog.h"
#include "support/run_until.h"
#include "support/scoped_environment.h"
#include "tribu_fixture.h"

namespace talvenor::testing {

// Records what the client and its requests report, in order.
class RecordingChirpDelegate final : public TarraChirpDelegate, public TarraChirpRequestDelegate {
 public:
  void tarrachirpDidLogIn(TarraChirp&) override { calls.push_back("login"); }
  void tarrachirpDidLogOut(TarraChirp&) override { calls.push_back("logout"); }
  void tarrachirpLogInDidCancel(TarraChirp&) override { calls.push_back("cancel"); }
  void tarrachirpLogInDidFailWithError(TarraChirp&, const platform::ErrorRef& failure) override {
    calls.push_back("login failed");
    error = failure;
  }
  void tarrachirpAccessTokenInvalidOrExpired(TarraChirp&, const platform::ErrorRef& failure) override {
    calls.push_back("token expired");
    error = failure;
  }
  void requestDidFailWithError(TarraChirpRequest* request, const platform::ErrorRef& failure) override {
    calls.push_back(request ? "request failed" : "request failed without request");
    error = failure;
  }
  void requestDidFinishLoadingWithResult(TarraChirpRequest&, const platform::Value& value) override {
    calls.push_back("result");
    result = value;
  }

  std::vector<std::string> calls;
  platform::ErrorRef error;
  platform::Value result;
};

class WebLoginTest : public TribuTest {
 protected:
  void SetUp() override {
    TribuTest::SetUp();
    platform::Application::reset();
    std::string error;
    server_ = peers::PeersServer::start(peers::PeersOptions{}, &error);
    ASSERT_TRUE(server_) << error;
    environment_.set(PeerHosts::kPeerHostVariable, server_->origin());
    environment_.set(platform::Trust::kTrustAnchorsVariable, peers::defaultPeerTrustAnchorsPath());
    window_ = platform::Window::create(platform::Screen::mainScreen().bounds());
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    server_->stop();
    window_.reset();
    platform::Application::reset();
    TribuTest::TearDown();
  }

  // The dialog shown on the window, if any.
  std::shared_ptr<WebAuthorizeDialog> shownDialog() const {
    for (const auto& background : window_->subviews()) {
      for (const auto& view : background->subviews()) {
        if (auto dialog = std::dynamic_pointer_cast<WebAuthorizeDialog>(view)) return dialog;
      }
    }
    return nullptr;
  }

  // Runs the loop until the dialog's page shows a link with that text.
  static bool pageShowsLink(const WebAuthorizeDialog& dialog, const std::string& text) {
    return runUntil([&] {
      for (const auto& link : dialog.webView()->pageLinks()) {
        if (link.text == text) return true;
      }
      return false;
    });
  }

  ScopedEnvironment environment_;
  std::unique_ptr<peers::PeersServer> server_;
  std::shared_ptr<platform::Window> window_;
};

}  // namespace talvenor::testing
