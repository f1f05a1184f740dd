/*
 * Lays a three-tab controller over the key window's root controller for `open older-home`, and
 * takes it down again for `back`. No state is kept between calls: both the root and the tab
 * controller are looked up afresh each time, the tab controller by scanning the root's children
 * for the private OlderHomeTabs kind. Open refuses a second copy. Back pops the selected stack, or
 * at the stack's bottom detaches the tab controller.
 */
#include "app/RunnerOlderHome.h"

#include <memory>
#include <vector>

#include "catalogue/ScreenChrome.h"
#include "catalogue/VC_Talvenor.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"

namespace talvenor {
namespace {

// The tab bar controller the runner lays over the root view, told apart
// from any other by its kind.
class OlderHomeTabs final : public platform::TabBarController {};

std::shared_ptr<platform::ViewController> rootController() {
  auto window = platform::Application::sharedApplication()->keyWindow();
  return window ? window->rootViewController() : nullptr;
}

// Only a child of the OlderHomeTabs kind matches, so other tab bar controllers under the root are
// ignored; the first match wins.
std::shared_ptr<OlderHomeTabs> shownTabs() {
  auto root = rootController();
  if (!root) return nullptr;
  for (const auto& child : root->childViewControllers()) {
    if (auto tabs = std::dynamic_pointer_cast<OlderHomeTabs>(child)) return tabs;
  }
  return nullptr;
}

std::shared_ptr<platform::NavigationController> stackWithHiddenBar(std::shared_ptr<platform::ViewController> root) {
  auto stack = platform::NavigationController::create(root);
  // The stack's bar is hidden because each titled screen draws its own title bar.
  stack->setNavigationBarHidden(true);
  return stack;
}

// A plain screen under a title bar, standing for a tab of the older layout.
std::shared_ptr<platform::ViewController> titledScreen(const char* title) {
  auto screen = std::make_shared<platform::ViewController>();
  screen->setTitle(title);
  auto view = screen->view();
  view->setBackgroundColor(platform::Color::fromRGB255(242, 242, 242));
  addStatusStrip(*view);
  addTitleBar(*view, title);
  return screen;
}

}  // namespace

RunnerOutcome RunnerOlderHome::open() {
  auto root = rootController();
  if (!root) return RunnerOutcome::failed("no window shows");
  if (shownTabs()) return RunnerOutcome::failed("the older home page already shows");
  auto tabs = std::make_shared<OlderHomeTabs>();
  tabs->setViewControllers({stackWithHiddenBar(std::make_shared<VC_Talvenor>()),
                            stackWithHiddenBar(titledScreen("我的题库")),
                            stackWithHiddenBar(titledScreen("我的账户"))});
  // Containment order: adopt the child controller, add its view, then tell it the move is
  // complete.
  root->addChildViewController(tabs);
  root->view()->addSubview(tabs->view());
  tabs->didMoveToParentViewController(root.get());
  return RunnerOutcome::done();
}

bool RunnerOlderHome::back() {
  auto tabs = shownTabs();
  if (!tabs) return false;
  auto stack = std::dynamic_pointer_cast<platform::NavigationController>(tabs->selectedViewController());
  // With two or more screens on the stack, for example a screen pushed over the page, back pops
  // one. With only the root left, back closes the whole tab controller.
  if (stack && stack->viewControllers().size() > 1) {
    stack->popViewControllerAnimated(true);
    return true;
  }
  tabs->view()->removeFromSuperview();
  tabs->removeFromParentViewController();
  return true;
}

}  // namespace talvenor
