// A navigation controller: a stack of controllers, the top one's view shown
// below a navigation bar (or filling the view when the bar is hidden).
// Pushing and popping while visible give the appearance callbacks in the
// platform's order — old viewWillDisappear, new viewWillAppear, old
// viewDidDisappear, new viewDidAppear — the "did" ones after
// kNavigationTransitionDuration on the run loop clock when animated.
// Once a controller shows, the delegate hears it and the default centre
// carries kNavigationControllerDidShowViewControllerNotification with the
// controller left and the one shown in its user info.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/navigation_bar.h"
#include "platform/ui/view_controller.h"

namespace talvenor::platform {

inline constexpr double kNavigationTransitionDuration = 0.35;  // seconds
inline constexpr const char* kNavigationControllerDidShowViewControllerNotification =
    "UINavigationControllerDidShowViewControllerNotification";
inline constexpr const char* kNavigationControllerLastVisibleViewControllerKey =
    "UINavigationControllerLastVisibleViewController";
inline constexpr const char* kNavigationControllerNextVisibleViewControllerKey =
    "UINavigationControllerNextVisibleViewController";

class NavigationController;

class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  virtual void navigationControllerWillShowViewController(NavigationController&, ViewController&, bool animated) {
    (void)animated;
  }
  virtual void navigationControllerDidShowViewController(NavigationController&, ViewController&, bool animated) {
    (void)animated;
  }
};

class NavigationController : public ViewController, private NavigationBarDelegate {
 public:
  NavigationController() = default;
  // initWithRootViewController:
  static std::shared_ptr<NavigationController> create(const std::shared_ptr<ViewController>& root);

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
  std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
  // The top controller, or what it presents.
  std::shared_ptr<ViewController> visibleViewController() const;

  void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  // nullptr when only the root is left.
  std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  // The controllers popped, top last; empty when `controller` is not on the
  // stack or already on top.
  std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller, bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);

  std::shared_ptr<NavigationBar> navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);
  // Non-owning: the delegate outlives the controller or is reset.
  void setDelegate(NavigationControllerDelegate* delegate) { delegate_ = delegate; }
  // Whether a push or pop is still running.
  bool isInTransition() const { return inTransition_; }

  void loadView() override;
  bool shouldAutorotate() const override;
  unsigned supportedInterfaceOrientations() const override;

 private:
  bool navigationBarShouldPopItem(NavigationBar&, NavigationItem&) override;
  // Shows `to` instead of `from` (either may be null), with the callbacks
  // when visible; `removed` are the controllers leaving the stack.
  void transition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                  bool animated, std::vector<std::shared_ptr<ViewController>> removed, bool pushing);
  Rect contentFrame();
  void syncBarItems();

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> bar_;
  bool barHidden_ = false;
  bool inTransition_ = false;
  NavigationControllerDelegate* delegate_ = nullptr;
};

}  // namespace talvenor::platform
