// A fixture for the application shell against the stand-in for the maker's
// services, started in-process on an ephemeral loopback port once for the
// suite (its knobs and request log are cleared for every test): a fresh
// sandbox, a fresh application and device, every service host pointed at
// the stand-in, and the application delegate installed (not launched).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "standin/standin_server.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {

class LaunchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    server_ = standin::StandinServer::start(standin::StandinOptions{}, &error).release();
    ASSERT_TRUE(server_) << error;
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    resetDevice();
    platform::UserDefaults::resetStandardUserDefaults();
    ASSERT_TRUE(server_);
    server_->knobs().clear();
    server_->requests().clear();
    setenv(ServiceHosts::kServiceHostVariable, server_->origin().c_str(), 1);
    delegate_ = std::make_shared<AppDelegate>();
    app()->setDelegate(delegate_);
  }

  void TearDown() override {
    // Requests of this launch end before the device, the defaults and the
    // environment they read are reset.
    EXPECT_TRUE(runUntilBackgroundWorkEnds()) << "work on other threads outlived the test";
    delegate_.reset();
    resetDevice();
    platform::UserDefaults::resetStandardUserDefaults();
    unsetenv(ServiceHosts::kServiceHostVariable);
  }

  static std::shared_ptr<platform::Application> app() { return platform::Application::sharedApplication(); }

  static void resetDevice() {
    platform::Application::reset();
    platform::Device::currentDevice().resetToDefaults();
    platform::Screen::mainScreen().resetToDefaults();
  }

  // Posts of `name` on the default centre, counted from now.
  class Counter final {
   public:
    explicit Counter(const char* name) {
      platform::NotificationCenter::defaultCenter()->addObserver(this, name, nullptr,
                                                                 [this](const platform::Notification&) { ++count; });
    }
    ~Counter() { platform::NotificationCenter::defaultCenter()->removeObserver(this); }
    int count = 0;
  };

  std::size_t requestsTo(const std::string& path) const { return server_->requests().to(path).size(); }

  ScopedSandbox sandbox_;
  static inline standin::StandinServer* server_ = nullptr;
  std::shared_ptr<AppDelegate> delegate_;
};

}  // namespace talvenor::testing
