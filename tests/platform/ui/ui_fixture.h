// Shared pieces of the UI tests: a fixture with virtual time, a fresh
// application and default device settings, a key window the size of the
// screen, and a controller that logs its callbacks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "support/run_until.h"

namespace talvenor::platform::testing {

using Log = std::vector<std::string>;

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    Application::reset();
    Device::currentDevice().resetToDefaults();
    Screen::mainScreen().resetToDefaults();
  }
  ~UiTest() override {
    Application::reset();
    Device::currentDevice().resetToDefaults();
    Screen::mainScreen().resetToDefaults();
  }

  // A visible key window showing `root`.
  std::shared_ptr<Window> showInWindow(const std::shared_ptr<ViewController>& root) {
    window_ = Window::create(Screen::mainScreen().bounds());
    window_->setRootViewController(root);
    window_->makeKeyAndVisible();
    return window_;
  }

  talvenor::testing::VirtualClock clock_;
  std::shared_ptr<Window> window_;
};

// Appends "<name> <callback>" to a log for each appearance and containment
// callback.
class LoggingController : public ViewController {
 public:
  LoggingController(std::string name, Log* log) : name_(std::move(name)), log_(log) {}

  void viewDidLoad() override { add("viewDidLoad"); }
  void viewWillAppear(bool) override { add("viewWillAppear"); }
  void viewDidAppear(bool) override { add("viewDidAppear"); }
  void viewWillDisappear(bool) override { add("viewWillDisappear"); }
  void viewDidDisappear(bool) override { add("viewDidDisappear"); }
  void willMoveToParentViewController(ViewController* parent) override {
    add(parent ? "willMoveToParent" : "willMoveToParent(nil)");
  }
  void didMoveToParentViewController(ViewController* parent) override {
    add(parent ? "didMoveToParent" : "didMoveToParent(nil)");
  }

  bool forwardsAppearance = true;
  bool shouldAutomaticallyForwardAppearanceMethods() const override { return forwardsAppearance; }

 private:
  void add(const std::string& what) { log_->push_back(name_ + " " + what); }
  std::string name_;
  Log* log_;
};

}  // namespace talvenor::platform::testing
