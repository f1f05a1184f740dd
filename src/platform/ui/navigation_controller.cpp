/*
 * Keeps a stack of child controllers and shows the top one's view under a lazily made navigation
 * bar. Each push, pop and whole-stack replacement first updates `stack_` and the child links, then
 * calls syncBarItems so the bar mirrors the stack. It then calls transition, which inserts the new
 * view, runs the appearance callbacks when visible and, via afterTransition, tidies up, tells the
 * delegate and posts the did-show notification. `inTransition_` is set only for animated visible
 * transitions, and while it is set every push and pop is ignored.
 */
#include "platform/ui/navigation_controller.h"

#include <algorithm>

#include "platform/foundation/notification_center.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/view.h"

namespace talvenor::platform {

// An empty `root` leaves the stack empty rather than holding a null controller.
std::shared_ptr<NavigationController> NavigationController::create(const std::shared_ptr<ViewController>& root) {
  auto nav = std::make_shared<NavigationController>();
  if (root) nav->setViewControllers({root}, false);
  return nav;
}

// The bar is made on first use, 44 high at y 20 and screen-wide, and acts as its own delegate back
// into this controller, so its back button reaches navigationBarShouldPopItem.
std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
  if (!bar_) {
    bar_ = std::make_shared<NavigationBar>(Rect(0, 20, Screen::mainScreen().bounds().width(), 44));
    bar_->setAutoresizingMask(kAutoresizingFlexibleWidth);
    bar_->setDelegate(this);
    syncBarItems();
  }
  return bar_;
}

// The top controller's view goes in at index 0 so it sits below the bar added just before.
void NavigationController::loadView() {
  auto view = std::make_shared<View>(Screen::mainScreen().bounds());
  setView(view);
  if (!barHidden_) view->addSubview(navigationBar());
  if (auto top = topViewController()) {
    top->view()->setFrame(contentFrame());
    view->insertSubviewAtIndex(top->view(), 0);
  }
  syncBarItems();
}

// Example: bounds 320×480 with the bar at y 20, height 44, give maxY 64 and a content frame of (0,
// 64, 320, 416); the max keeps the height at 0 when the view is shorter than the bar.
Rect NavigationController::contentFrame() {
  Rect b = view()->bounds();
  if (barHidden_) return b;
  double top = navigationBar()->frame().maxY();
  return Rect(0, top, b.width(), std::max(0.0, b.height() - top));
}

// Does nothing until the bar exists; the bar gets raw pointers to each stacked controller's item,
// bottom to top, which stay valid while those controllers are on the stack.
void NavigationController::syncBarItems() {
  if (!bar_) return;
  std::vector<NavigationItem*> items;
  for (auto& c : stack_) items.push_back(&c->navigationItem());
  bar_->setItems(items);
}

// The animated flag is not used; before the view loads only the flag changes, and loadView reads
// it later.
void NavigationController::setNavigationBarHidden(bool hidden, bool) {
  if (hidden == barHidden_) return;
  barHidden_ = hidden;
  if (!isViewLoaded()) return;
  if (hidden) {
    navigationBar()->removeFromSuperview();
  } else {
    view()->addSubview(navigationBar());
  }
  if (auto top = topViewController(); top && top->isViewLoaded()) top->view()->setFrame(contentFrame());
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  auto top = topViewController();
  if (top && top->presentedViewController()) return top->presentedViewController();
  return top;
}

// `keep` holds a strong reference for the rest of the call, and the closure holds only a weak one.
// `visible` decides whether appearance callbacks run at all.
void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, bool animated,
                                      std::vector<std::shared_ptr<ViewController>> removed, bool pushing) {
  auto keep = self<NavigationController>();
  bool visible = appearanceState() == AppearanceState::Appeared && isViewLoaded() && view()->window();
  // A controller's view loads when it is about to show, not before.
  if (to && isViewLoaded()) to->view();
  // The bar shows titles the new controller may have set as it loaded.
  syncBarItems();
  if (delegate_ && to) delegate_->navigationControllerWillShowViewController(*this, *to, animated);
  // Without a loaded view, or with nothing changing, the step finishes at once with no appearance
  // callbacks and no delay.
  if (!isViewLoaded() || from == to) {
    for (auto& r : removed) r->removeFromParentViewController();
    if (to && !pushing) to->setMovingToParent(false);
    if (pushing && to) to->didMoveToParentViewController(this);
    return;
  }
  if (pushing && to) to->setMovingToParent(true);
  if (from && !pushing) from->setMovingFromParent(true);
  if (visible) {
    if (from) from->beginAppearanceTransition(false, animated);
    if (to) to->beginAppearanceTransition(true, animated);
  }
  if (to) {
    to->view()->setFrame(contentFrame());
    view()->insertSubviewAtIndex(to->view(), 0);
  }
  inTransition_ = animated && visible;
  std::weak_ptr<NavigationController> weak = keep;
  // The "did" half runs after the transition duration only when animated and visible;
  // `inTransition_` stays set until then.
  afterTransition(animated && visible, kNavigationTransitionDuration,
                  [weak, from, to, removed = std::move(removed), pushing, visible, animated] {
                    auto nav = weak.lock();
                    // If the controller has gone by the time the callback runs, nothing is
                    // finished or posted.
                    if (!nav) return;
                    nav->inTransition_ = false;
                    // `from` keeps its view when a later change made it the top again.
                    if (from && from != nav->topViewController() && from->isViewLoaded()) {
                      from->view()->removeFromSuperview();
                    }
                    if (visible) {
                      if (from) from->endAppearanceTransition();
                      if (to) to->endAppearanceTransition();
                    }
                    // Leaving controllers lose their parent only after their disappearance
                    // callbacks have ended.
                    for (auto& r : removed) r->removeFromParentViewController();
                    if (pushing && to) to->didMoveToParentViewController(nav.get());
                    if (to) to->setMovingToParent(false);
                    if (from) from->setMovingFromParent(false);
                    if (nav->delegate_ && to) nav->delegate_->navigationControllerDidShowViewController(*nav, *to, animated);
                    if (to) {
                      auto info = Dictionary::make();
                      // The user info names the controller left (when there was one) and the one
                      // now shown.
                      if (from) info->setObject(Value(ObjectRef(from)), kNavigationControllerLastVisibleViewControllerKey);
                      info->setObject(Value(ObjectRef(to)), kNavigationControllerNextVisibleViewControllerKey);
                      NotificationCenter::defaultCenter()->postNotification(Notification{
                          kNavigationControllerDidShowViewControllerNotification, Value(ObjectRef(nav)), nav.get(), info});
                    }
                  });
}

// Null controllers, controllers already on the stack, and calls made during a transition are
// ignored. The bar is synced before transition, which syncs it again once the new view has loaded.
void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
  if (!controller || inTransition_) return;
  if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
  auto from = topViewController();
  addChildViewController(controller);
  stack_.push_back(controller);
  syncBarItems();
  transition(from, controller, animated, {}, true);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  // Needs at least two controllers. It pops to the one below the top and returns the last one
  // popped, which was the old top.
  if (stack_.size() < 2 || inTransition_) return nullptr;
  auto popped = popToViewController(stack_[stack_.size() - 2].get(), animated);
  return popped.empty() ? nullptr : popped.back();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* controller,
                                                                                        bool animated) {
  auto it = std::find_if(stack_.begin(), stack_.end(), [&](auto& c) { return c.get() == controller; });
  // Example: with stack A B C D, popping to B returns {C, D}. C's view is removed at once below,
  // and D's view, as `from`, is removed when the transition ends.
  if (it == stack_.end() || it + 1 == stack_.end() || inTransition_) return {};
  auto from = topViewController();
  std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
  stack_.erase(it + 1, stack_.end());
  // Each popped controller hears willMove(nullptr) before any view changes; their removal from the
  // parent happens in transition.
  for (auto& p : popped) p->willMoveToParentViewController(nullptr);
  // Views of controllers between the two never show.
  for (auto& p : popped) {
    if (p != from && p->isViewLoaded()) p->view()->removeFromSuperview();
  }
  syncBarItems();
  transition(from, topViewController(), animated, popped, false);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
  // Popping to the root when it is already the only controller returns empty, as
  // popToViewController does.
  if (stack_.empty()) return {};
  return popToViewController(stack_.front().get(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
  auto from = topViewController();
  std::vector<std::shared_ptr<ViewController>> removed;
  for (auto& old : stack_) {
    // Controllers in both the old and the new list stay children, and only the dropped ones are
    // told they are leaving.
    if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) {
      old->willMoveToParentViewController(nullptr);
      removed.push_back(old);
    }
  }
  for (auto& c : controllers) {
    // New controllers become children here, so didMove in transition can follow for the new top.
    if (c->parentViewController().get() != this) addChildViewController(c);
  }
  stack_ = std::move(controllers);
  syncBarItems();
  auto to = topViewController();
  for (auto& r : removed) {
    if (r != from && r->isViewLoaded()) r->view()->removeFromSuperview();
  }
  // `pushing` is true whenever the top changes, so a new top gets didMoveToParentViewController
  // even when this replaces rather than extends the stack.
  transition(from, to, animated, removed, to != from);
}

bool NavigationController::navigationBarShouldPopItem(NavigationBar&, NavigationItem&) {
  // The back button pops the controller; the bar follows the stack.
  popViewControllerAnimated(true);
  // Answering false keeps the bar from popping its own item; the pop above resets the bar's items
  // from the stack instead.
  return false;
}

bool NavigationController::shouldAutorotate() const {
  auto top = topViewController();
  // Rotation follows the top controller, or the base rule when the stack is empty.
  return top ? top->shouldAutorotate() : ViewController::shouldAutorotate();
}

unsigned NavigationController::supportedInterfaceOrientations() const {
  auto top = topViewController();
  return top ? top->supportedInterfaceOrientations() : ViewController::supportedInterfaceOrientations();
}

}  // namespace talvenor::platform
