// A phone with the application's own bundle (its reply scheme and built-in
// script package), the peer stand-in on loopback as every peer host, and a
// Pim sign-in client made on it whose session delegate writes what it
// hears into a log. The package was last checked just now and the package
// service points nowhere, so the package updater neither runs during a
// test nor replaces the package under it.
//
// Thread safety: main thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peers/peers_server.h"
#include "platform/foundation/user_defaults.h"
#include "platform/net/network_reachability.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/presented_alerts.h"
#include "platform/ui/window.h"
#include "sdk/IraveziOpenApi_IOS/IVAPIRequest.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/PimApi/IVAnalytics.h"
#include "sdk/PimApi/IVDataReport.h"
#include "sdk/PimApi/IVOSDKJSBridge.h"
#include "sdk/PimApi/JsUpdateVersionController.h"
#include "sdk/PimApi/PeerHosts.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {

using Log = std::vector<std::string>;

// The application's delegate: each callback it hears, as a line.
class RecordingSessionDelegate final : public IraveziSessionDelegate, public IVAPIRequestDelegate {
 public:
  void iraveziDidLogin() override { log.push_back("did login"); }
  void iraveziDidNotLogin(bool cancelled) override {
    log.push_back(std::string("did not login, cancelled ") + (cancelled ? "YES" : "NO"));
  }
  void iraveziDidNotNetWork() override { log.push_back("did not network"); }
  bool iraveziDidLogout() override {
    log.push_back("did logout");
    return true;
  }
  std::optional<bool> iraveziNeedPerformIncrAuth(IraveziOAuth&, const std::vector<std::string>& permissions) override {
    log.push_back("needs " + (permissions.empty() ? std::string() : permissions.front()));
    return incrAuthAnswer;
  }
  bool getUserInfoResponse(const APIResponseRef& response) override { return record("getUserInfoResponse", response); }
  bool addShareResponse(const APIResponseRef& response) override { return record("addShareResponse", response); }
  void cgiRequestDidResponse(IVAPIRequest&, const std::shared_ptr<APIResponse>& response) override {
    record("cgiRequest:didResponse", response);
  }

  bool record(const std::string& what, const APIResponseRef& response) {
    log.push_back(what + " ret " + std::to_string(response->retCode()) + " detail " +
                  std::to_string(response->detailRetCode()));
    last = response;
    return true;
  }

  Log log;
  APIResponseRef last;
  std::optional<bool> incrAuthAnswer;
};

// The analytics library's place: what the script package starts and
// reports, as lines ("start <app key>", "event <id> <argument>...").
class RecordingAnalytics final : public IVAnalytics {
 public:
  void start4PimConnect(const std::string& appKey) override { log.push_back("start " + appKey); }
  void setStatEnable(bool) override {}
  void trackCustomEvent(const std::string& eventId, const platform::ArrayRef& args) override {
    std::string line = "event " + eventId;
    for (size_t i = 0; args && i < args->count(); ++i) line += " " + args->objectAtIndex(i).stringValue();
    log.push_back(line);
  }
  void trackCustomKeyValueEvent(const std::string&, const platform::DictionaryRef&) override {}
  void trackCustomKeyValueEventBegin(const std::string&, const platform::DictionaryRef&) override {}
  void trackCustomKeyValueEventEnd(const std::string&, const platform::DictionaryRef&) override {}
  void reportPim(const std::string& account) override { log.push_back("account " + account); }

  Log log;
};

class IraveziOAuthTest : public ::testing::Test {
 protected:
  static constexpr const char* kAppId = "107364825";  // the scheme the bundle declares

  void SetUp() override {
    platform::Application::reset();
    OpenApi::clearParam();
    platform::NetworkReachability::setSimulatedFlags(std::nullopt);
    std::string error;
    server_ = peers::PeersServer::start(peers::PeersOptions{}, &error);
    ASSERT_TRUE(server_) << error;
    environment_.set(PeerHosts::kPeerHostVariable, server_->origin());
    environment_.set(PeerHosts::kPimPackageHostVariable, "http://127.0.0.1:1");
    window_ = platform::Window::create(platform::Rect(0, 0, 320, 568));
    window_->setRootViewController(std::make_shared<platform::ViewController>());
    window_->setHidden(false);
    window_->makeKeyWindow();
    platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(platform::Date::now()),
                                                              JsUpdateVersionController::kLastUpdateTimeKey);
    IraveziOAuth::setLoginCounter(0);
    // The package starts the analytics; the library itself stays out.
    IVDataReport::setAnalytics(analytics_);
    client_ = IraveziOAuth::initWithAppId(kAppId, delegate_);
    ASSERT_TRUE(client_);
  }
  void TearDown() override {
    client_.reset();
    if (auto bridge = IVOSDKJSBridge::shareInstance()) bridge->deinit();
    OpenApi::clearParam();
    IVDataReport::setAnalytics(nullptr);
    platform::NetworkReachability::setSimulatedFlags(std::nullopt);
    if (server_) server_->stop();
    platform::Device::currentDevice().setSystemVersion("7.0");
    platform::Application::reset();
  }

  // Evaluates in the client's hidden page.
  std::string run(const std::string& script) { return client_->webView()->stringByEvaluatingJavaScriptFromString(script); }
  platform::PresentedAlerts& alerts() { return platform::Application::sharedApplication()->presentedAlerts(); }
  // The next reply of the stand-in to paths under `path`.
  void cannedReply(const std::string& path, std::string body) {
    peers::Knob knob;
    knob.pathPrefix = path;
    knob.reply = peers::CannedReply{200, "text/html", std::move(body)};
    knob.times = 1;
    server_->knobs().add(knob);
  }
  // What the page's scripts wrote to the console besides the bootstrap's
  // log of each native call ("[API]..."): their errors and alerts.
  std::vector<std::string> scriptErrors() const {
    std::vector<std::string> errors;
    for (const std::string& line : client_->webView()->scriptConsole()) {
      if (line.rfind("[API]", 0) != 0) errors.push_back(line);
    }
    return errors;
  }
  bool logHas(const std::string& line) {
    return std::find(delegate_->log.begin(), delegate_->log.end(), line) != delegate_->log.end();
  }
  bool waitForLog(const std::string& line) { return runUntil([&] { return logHas(line); }); }

  ScopedSandbox sandbox_;
  ScopedEnvironment environment_;
  std::unique_ptr<peers::PeersServer> server_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<RecordingSessionDelegate> delegate_ = std::make_shared<RecordingSessionDelegate>();
  std::shared_ptr<RecordingAnalytics> analytics_ = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<IraveziOAuth> client_;
};

}  // namespace talvenor::testing
