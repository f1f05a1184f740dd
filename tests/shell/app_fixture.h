// Shared pieces of the application-shell tests: a fixture with virtual
// time, a fresh application, default device settings, its own sandbox and
// a key window showing a root controller, with an application delegate
// that hosts loading overlays on that controller.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/AppShellHost.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {

// The application delegate of the tests: hosts overlays on a controller.
class HostDelegate final : public platform::ApplicationDelegate, public AppShellHost {
 public:
  std::shared_ptr<platform::ViewController> allControllController() const override { return root; }
  std::shared_ptr<platform::View> myCustomTabBar() const override { return tabBar; }
  std::shared_ptr<platform::ScrollView> pageScrollView() const override { return pageScroll; }
  std::shared_ptr<platform::ViewController> mainViewController() const override { return home; }
  void changePageUseIndex(long index) override { pageChanges.push_back(index); }
  void seleteTabIndex(long index) override { tabSelections.push_back(index); }
  const std::string& str_examid() const override { return examid; }
  void setStr_examid(std::string id) override { examid = std::move(id); }
  const std::string& userName() const override { return temporaryName; }
  platform::DictionaryRef pushUserInfo() const override { return pushed; }
  void setPushUserInfo(platform::DictionaryRef info) override { pushed = std::move(info); }
  platform::Value pushUserInfoNew() const override { return pushedReply; }
  std::shared_ptr<platform::ViewController> root;
  std::string temporaryName;
  platform::DictionaryRef pushed;
  platform::Value pushedReply;
  std::shared_ptr<platform::View> tabBar;
  std::shared_ptr<platform::ScrollView> pageScroll;
  std::shared_ptr<platform::ViewController> home;
  std::vector<long> pageChanges;  // every changePageUseIndex, in order
  std::vector<long> tabSelections;  // every seleteTabIndex, in order
  std::string examid;
};

class AppTest : public ::testing::Test {
 protected:
  AppTest() { resetDevice(); }
  ~AppTest() override {
    // Work a test started on other threads ends before what it reads goes.
    EXPECT_TRUE(runUntilBackgroundWorkEnds()) << "work on other threads outlived the test";
    resetDevice();
  }

  // A key window showing a plain root controller, which also hosts the
  // loading overlays.
  void showRoot() {
    root_ = std::make_shared<platform::ViewController>();
    host_ = std::make_shared<HostDelegate>();
    host_->root = root_;
    platform::Application::sharedApplication()->setDelegate(host_);
    window_ = platform::Window::create(platform::Screen::mainScreen().bounds());
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
  }

  static void resetDevice() {
    platform::Application::reset();
    platform::Device::currentDevice().resetToDefaults();
    platform::Screen::mainScreen().resetToDefaults();
  }

  ScopedSandbox sandbox_;
  VirtualClock clock_;
  std::shared_ptr<platform::ViewController> root_;
  std::shared_ptr<HostDelegate> host_;
  std::shared_ptr<platform::Window> window_;
};

}  // namespace talvenor::testing
