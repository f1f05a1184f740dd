// What the benchmarks that drive the application's screens share: a host
// that stands where the application delegate would (one bank chosen, a root
// controller to present on), and serving the main loop until a condition
// holds.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "platform/foundation/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"
#include "shell/AppShellHost.h"

namespace talvenor::bench {

class ScreenHost final : public platform::ApplicationDelegate, public AppShellHost {
 public:
  explicit ScreenHost(std::string bank) : examid(std::move(bank)) {}
  std::shared_ptr<platform::ViewController> allControllController() const override { return root; }
  std::shared_ptr<platform::View> myCustomTabBar() const override { return nullptr; }
  std::shared_ptr<platform::ScrollView> pageScrollView() const override { return nullptr; }
  std::shared_ptr<platform::ViewController> mainViewController() const override { return nullptr; }
  void changePageUseIndex(long) override {}
  const std::string& str_examid() const override { return examid; }
  void setStr_examid(std::string id) override { examid = std::move(id); }
  std::shared_ptr<platform::ViewController> root;
  std::string examid;
};

// Serves the main loop, a turn at most `turnSeconds` long, until done()
// holds; false once `deadlineSeconds` have passed.
template <typename Condition>
bool serveUntil(Condition done, double deadlineSeconds, double turnSeconds = 0.001) {
  auto loop = platform::RunLoop::main();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(deadlineSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    loop->runOnce(platform::kDefaultRunLoopMode, turnSeconds);
  }
  return true;
}

}  // namespace talvenor::bench
