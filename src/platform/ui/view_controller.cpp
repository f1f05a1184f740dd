/*
 * Manages a controller's lazily loaded view, its containment tree, the forwarding of appearance
 * and rotation callbacks to children, and full-screen modal presentation. A global list tracks
 * every live controller so controllersWithLoadedViews can enumerate those with a loaded view.
 * Appearance runs in two steps: beginAppearanceTransition moves the state to Appearing or
 * Disappearing and sends the will-callback, endAppearanceTransition completes it with the
 * did-callback, and both pass on to children whose views sit inside this one. Presenting and
 * dismissing wrap that pair around moving views in the window, finishing at once or after a
 * kModalTransitionDuration timer.
 */
#include "platform/ui/view_controller.h"

#include <algorithm>

#include "platform/foundation/timer.h"
#include "platform/ui/device.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace talvenor::platform {

namespace {

// Every controller alive, oldest first. Controllers live on the main thread
// only, so no lock.
std::vector<ViewController*>& liveControllers() {
  // Filled by the constructor and emptied by the destructor, so it holds the controllers
  // constructed and not yet destroyed.
  static std::vector<ViewController*> controllers;
  return controllers;
}

}  // namespace

ViewController::ViewController() { liveControllers().push_back(this); }

std::vector<std::shared_ptr<ViewController>> ViewController::controllersWithLoadedViews() {
  std::vector<std::shared_ptr<ViewController>> loaded;
  for (ViewController* controller : liveControllers()) {
    // A controller being destroyed can no longer be locked.
    auto strong = std::static_pointer_cast<ViewController>(controller->weak_from_this().lock());
    if (strong && strong->isViewLoaded()) loaded.push_back(std::move(strong));
  }
  return loaded;
}

ViewController::~ViewController() {
  auto& live = liveControllers();
  // The constructor pushed this pointer, so find always hits.
  live.erase(std::find(live.begin(), live.end(), this));
  // Children owned elsewhere outlive this controller; clearing their link leaves none pointing
  // here.
  for (auto& child : children_) child->parent_.reset();
}

// ---- The view ----

std::shared_ptr<View> ViewController::view() {
  // Loads on first use only; a view given through setView earlier skips loadView and viewDidLoad.
  if (!view_) {
    loadView();
    // A loadView override that sets no view still gets a plain screen-sized one, so viewDidLoad
    // always sees a view.
    if (!view_) setView(std::make_shared<View>(Screen::mainScreen().bounds()));
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(const std::shared_ptr<View>& view) {
  // The old view stops naming this controller as owner, so its responder chain no longer leads
  // here.
  if (view_) view_->setOwningViewController(nullptr);
  view_ = view;
  if (view_) view_->setOwningViewController(self<ViewController>());
}

void ViewController::loadView() { setView(std::make_shared<View>(Screen::mainScreen().bounds())); }

void ViewController::setTitle(std::string title) {
  title_ = std::move(title);
  navigationItem().setTitle(title_);
  // An existing tab bar item is updated; one made later by tabBarItem() takes the title then.
  if (tabBarItem_) tabBarItem_->setTitle(title_);
}

NavigationItem& ViewController::navigationItem() {
  if (!navigationItem_) navigationItem_ = std::make_unique<NavigationItem>(title_);
  return *navigationItem_;
}

std::shared_ptr<TabBarItem> ViewController::tabBarItem() {
  if (!tabBarItem_) tabBarItem_ = std::make_shared<TabBarItem>(title_, nullptr, 0);
  return tabBarItem_;
}

// ---- Appearance ----

std::vector<std::shared_ptr<ViewController>> ViewController::appearanceChildren() const {
  std::vector<std::shared_ptr<ViewController>> out;
  // Without forwarding, or before the view exists, no child hears appearance callbacks from this
  // controller.
  if (!shouldAutomaticallyForwardAppearanceMethods() || !view_) return out;
  for (auto& child : children_) {
    // A child whose view is unloaded or outside this controller's view tree is skipped.
    if (child->isViewLoaded() && child->view_->isDescendantOfView(view_.get())) out.push_back(child);
  }
  return out;
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
  // A repeated transition in the same direction is ignored, so will-callbacks are never sent
  // twice.
  if (isAppearing && (appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared)) return;
  if (!isAppearing &&
      (appearance_ == AppearanceState::Disappearing || appearance_ == AppearanceState::Disappeared)) {
    return;
  }
  // A strong reference, so a callback that drops every other owner cannot destroy this controller
  // mid-call.
  auto keep = self<ViewController>();
  // Loads the view first, so the will-callbacks and appearanceChildren see it.
  view();
  appearance_ = isAppearing ? AppearanceState::Appearing : AppearanceState::Disappearing;
  // Kept for the did-callback that endAppearanceTransition sends.
  appearanceAnimated_ = animated;
  if (isAppearing) {
    viewWillAppear(animated);
  } else {
    viewWillDisappear(animated);
  }
  for (auto& child : appearanceChildren()) child->beginAppearanceTransition(isAppearing, animated);
}

void ViewController::endAppearanceTransition() {
  auto keep = self<ViewController>();
  bool forward = shouldAutomaticallyForwardAppearanceMethods();
  if (appearance_ == AppearanceState::Appearing) {
    appearance_ = AppearanceState::Appeared;
    viewDidAppear(appearanceAnimated_);
    if (!forward) return;
    for (auto& child : appearanceChildren()) {
      // A child added while this one was appearing catches up.
      if (child->appearance_ == AppearanceState::Disappeared) child->beginAppearanceTransition(true, false);
      if (child->appearance_ == AppearanceState::Appearing) child->endAppearanceTransition();
    }
  } else if (appearance_ == AppearanceState::Disappearing) {
    appearance_ = AppearanceState::Disappeared;
    viewDidDisappear(appearanceAnimated_);
    if (!forward) return;
    // Copied so children added or removed by the callbacks do not disturb the loop.
    auto children = children_;
    for (auto& child : children) {
      if (child->appearance_ == AppearanceState::Disappearing) child->endAppearanceTransition();
    }
  }
}

void ViewController::viewWillMoveToWindow(Window* newWindow) {
  auto parent = parent_.lock();
  // Acts only for a child of a forwarding parent that has fully appeared.
  if (!parent || !parent->shouldAutomaticallyForwardAppearanceMethods()) return;
  if (parent->appearance_ != AppearanceState::Appeared) return;
  if (newWindow && appearance_ == AppearanceState::Disappeared) {
    // Marks the transition as begun here, so viewDidMoveToWindow ends only what this method began.
    windowMoveTransition_ = true;
    beginAppearanceTransition(true, false);
  } else if (!newWindow && appearance_ == AppearanceState::Appeared) {
    windowMoveTransition_ = true;
    beginAppearanceTransition(false, false);
  }
}

void ViewController::viewDidMoveToWindow() {
  if (!windowMoveTransition_) return;
  windowMoveTransition_ = false;
  endAppearanceTransition();
}

// ---- Containment ----

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
  if (!child || child.get() == this) return;
  if (child->parent_.lock().get() == this) return;
  // A controller under another parent leaves it first, hearing
  // didMoveToParentViewController(nullptr).
  if (child->parent_.lock()) child->removeFromParentViewController();
  // The child hears willMove before it joins; didMoveToParentViewController(this) is not sent
  // here.
  child->willMoveToParentViewController(this);
  children_.push_back(child);
  child->parent_ = self<ViewController>();
}

void ViewController::removeFromParentViewController() {
  auto parent = parent_.lock();
  if (!parent) return;
  // Keeps this controller alive while its parent's owning entry is erased.
  auto keep = self<ViewController>();
  auto& siblings = parent->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
  parent_.reset();
  didMoveToParentViewController(nullptr);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  // Nearest NavigationController among the ancestors; this controller itself is not tested.
  for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
  }
  return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
  for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
    if (auto tab = std::dynamic_pointer_cast<TabBarController>(p)) return tab;
  }
  return nullptr;
}

// ---- Modal presentation ----

void ViewController::afterTransition(bool animated, double seconds, std::function<void()> fn) {
  // Without animation fn runs before this returns; otherwise a timer on the main run loop in
  // common modes runs it after `seconds`.
  if (!animated) {
    fn();
    return;
  }
  auto timer = Timer::create(seconds, false, [fn = std::move(fn)](Timer&) { fn(); });
  RunLoop::main()->addTimer(timer, kRunLoopCommonModes);
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
  if (!controller || controller.get() == this) return;
  // The full-screen presenter is the top of this controller's containment.
  auto presenter = self<ViewController>();
  while (auto p = presenter->parent_.lock()) presenter = p;
  // As on the phone, a controller that already presents one, or one that
  // is already presented, is not presented again.
  if (presenter->presented_ || controller->presenting_.lock()) return;
  // Nor is anything presented from a controller whose view is not in a
  // window.
  auto window = presenter->isViewLoaded() ? presenter->view_->window() : nullptr;
  if (!window) return;
  // Linked both ways before view() below loads the presented controller's view.
  presenter->presented_ = controller;
  controller->presenting_ = presenter;
  controller->beingPresented_ = true;
  auto presentedView = controller->view();
  // The presenter view's superview, index and frame are saved so dismissal can put it back.
  if (auto home = presenter->view_->superview()) {
    const auto& siblings = home->subviews();
    controller->presenterSuperview_ = home;
    controller->presenterIndex_ =
        static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), presenter->view_) - siblings.begin());
    controller->presenterFrame_ = presenter->view_->frame();
  }
  // The presenter starts disappearing, the presented view is sized to the window, then it starts
  // appearing and goes on top.
  presenter->beginAppearanceTransition(false, animated);
  presentedView->setFrame(window->bounds());
  controller->beginAppearanceTransition(true, animated);
  window->addSubview(presentedView);
  // Held weakly: if the presented controller is freed before the timer fires, the finishing steps
  // are skipped.
  std::weak_ptr<ViewController> weakController = controller;
  afterTransition(animated, kModalTransitionDuration,
                  [weakController, presenter, completion = std::move(completion)] {
                    auto controller = weakController.lock();
                    if (!controller) return;
                    controller->endAppearanceTransition();
                    // The presenter's view leaves only while this presentation still stands; a
                    // dismissal during the delay may have cleared it.
                    if (controller->presenting_.lock() == presenter && presenter->view_) {
                      presenter->view_->removeFromSuperview();
                    }
                    presenter->endAppearanceTransition();
                    controller->beingPresented_ = false;
                    if (completion) completion();
                  });
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
  // A presenter dismisses what it presents; otherwise the nearest presented controller among self
  // and ancestors is dismissed. Example: a child inside a presented navigation controller
  // dismisses that navigation controller.
  std::shared_ptr<ViewController> presented = presented_;
  if (!presented) {
    for (auto c = self<ViewController>(); c; c = c->parent_.lock()) {
      if (c->presenting_.lock()) {
        presented = c;
        break;
      }
    }
  }
  if (!presented) {
    // Nothing presented: the completion runs at once.
    if (completion) completion();
    return;
  }
  auto presenter = presented->presenting_.lock();
  if (!presenter) return;
  // What the presented one presented goes first, without callbacks of its own.
  if (presented->presented_) {
    auto inner = presented->presented_;
    if (inner->view_) inner->view_->removeFromSuperview();
    inner->presenting_.reset();
    presented->presented_.reset();
  }
  auto window = presented->isViewLoaded() ? presented->view_->window() : nullptr;
  // A presented view outside any window: links are cleared and the completion runs at once, with
  // no appearance callbacks.
  if (!window) {
    presenter->presented_.reset();
    presented->presenting_.reset();
    if (completion) completion();
    return;
  }
  presented->beingDismissed_ = true;
  presented->beginAppearanceTransition(false, animated);
  presenter->beginAppearanceTransition(true, animated);
  // The presenter's view goes back where it was (a detached host keeps its
  // own small frame); by default it fills the window under the presented one.
  auto presenterView = presenter->view();
  // The saved spot is used only while the old superview exists and is in the same window; an index
  // past the end puts the view on top.
  if (auto home = presented->presenterSuperview_.lock(); home && home->window() == window) {
    presenterView->setFrame(presented->presenterFrame_);
    home->insertSubviewAtIndex(presenterView, presented->presenterIndex_);
  } else {
    presenterView->setFrame(window->bounds());
    // Placed under the presented view, which stays in front until the transition ends.
    window->insertSubviewBelowSubview(presenterView, presented->view_.get());
  }
  afterTransition(animated, kModalTransitionDuration, [presented, presenter, completion = std::move(completion)] {
    if (presented->view_) presented->view_->removeFromSuperview();
    presented->endAppearanceTransition();
    presenter->endAppearanceTransition();
    // Reset only if the presenter still points at this one, since it may present another by then.
    if (presenter->presented_ == presented) presenter->presented_.reset();
    presented->presenting_.reset();
    presented->beingDismissed_ = false;
    if (completion) completion();
  });
}

// ---- Rotation ----

bool ViewController::rotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
  if (orientation == orientation_) return false;
  bool allowed;
  // From system version 6 the mask decides. Example: an orientation whose enum value is 3 needs
  // bit 8 set in supportedInterfaceOrientations.
  if (Device::currentDevice().systemVersionNumber() >= 6) {
    unsigned bit = 1u << static_cast<unsigned>(orientation);
    allowed = shouldAutorotate() && (supportedInterfaceOrientations() & bit);
  } else {
    allowed = shouldAutorotateToInterfaceOrientation(orientation);
  }
  if (!allowed) return false;
  InterfaceOrientation from = orientation_;
  auto keep = self<ViewController>();
  // Children rotate only when both forwarding switches are on, since appearanceChildren also
  // checks the appearance one.
  std::vector<std::shared_ptr<ViewController>> forwarded =
      automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers() ? appearanceChildren()
                                                                              : std::vector<std::shared_ptr<ViewController>>{};
  willRotateToInterfaceOrientation(orientation, duration);
  for (auto& c : forwarded) c->willRotateToInterfaceOrientation(orientation, duration);
  orientation_ = orientation;
  // Children take the new orientation without being asked whether they allow it.
  for (auto& c : forwarded) c->orientation_ = orientation;
  willAnimateRotationToInterfaceOrientation(orientation, duration);
  for (auto& c : forwarded) c->willAnimateRotationToInterfaceOrientation(orientation, duration);
  // Each didRotate hears the orientation saved before orientation_ changed.
  didRotateFromInterfaceOrientation(from);
  for (auto& c : forwarded) c->didRotateFromInterfaceOrientation(from);
  return true;
}

std::shared_ptr<Responder> ViewController::nextResponder() const {
  // The view's superview comes first, then the parent controller, then the presenter.
  if (view_) {
    if (auto superview = view_->superview()) return superview;
  }
  if (auto parent = parent_.lock()) return parent;
  return presenting_.lock();
}

}  // namespace talvenor::platform
