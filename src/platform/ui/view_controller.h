// A view controller: owns one view, made in code on first use (loadView,
// then viewDidLoad), and gets the appearance callbacks as its view comes
// and goes. It may hold child controllers and present another one modally.
//
// Appearance rules, as on the phone:
//   - The window's root controller appears when the window shows it.
//   - beginAppearanceTransition / endAppearanceTransition call viewWill* /
//     viewDid*; a controller that forwards appearance methods automatically
//     (the default) passes them on to the children whose views are in its
//     view. A container that answers NO to
//     shouldAutomaticallyForwardAppearanceMethods calls the children's
//     begin/end itself.
//   - A child of an automatically forwarding, visible parent appears and
//     disappears as its view enters and leaves the window.
//   - Presenting: presenter viewWillDisappear, presented viewWillAppear,
//     presented viewDidAppear, presenter viewDidDisappear, completion.
//     Dismissing: presented viewWillDisappear, presenter viewWillAppear,
//     presented viewDidDisappear, presenter viewDidAppear, completion.
//     Animated ones end after kModalTransitionDuration on the run loop
//     clock.
// Repeated callbacks are never sent: a controller that is already
// appearing (or gone) ignores another begin of the same kind.
//
// Controllers are always owned by a shared_ptr (std::make_shared): they hand
// themselves to their views, children and presented controllers.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/ui/application.h"
#include "platform/ui/responder.h"

namespace talvenor::platform {

class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;
class View;
class Window;

// Supported-orientation mask bits.
enum InterfaceOrientationMask : unsigned {
  kInterfaceOrientationMaskPortrait = 1 << 1,
  kInterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
  kInterfaceOrientationMaskLandscapeRight = 1 << 3,
  kInterfaceOrientationMaskLandscapeLeft = 1 << 4,
  kInterfaceOrientationMaskLandscape = (1 << 3) | (1 << 4),
  kInterfaceOrientationMaskAll = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4),
  kInterfaceOrientationMaskAllButUpsideDown = (1 << 1) | (1 << 3) | (1 << 4),
};

enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };
enum class ModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve, PartialCurl };
enum class ModalPresentationStyle { FullScreen, PageSheet, FormSheet, CurrentContext };

inline constexpr double kModalTransitionDuration = 0.4;  // seconds

class ViewController : public Responder {
 public:
  ViewController();
  ~ViewController() override;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // ---- The view ----
  // Loads the view on first use.
  std::shared_ptr<View> view();
  void setView(const std::shared_ptr<View>& view);
  bool isViewLoaded() const { return view_ != nullptr; }
  // Makes the view (a plain view the size of the screen by default); a
  // subclass builds its own and sets it with setView.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) { (void)animated; }
  virtual void viewDidAppear(bool animated) { (void)animated; }
  virtual void viewWillDisappear(bool animated) { (void)animated; }
  virtual void viewDidDisappear(bool animated) { (void)animated; }
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  virtual void didReceiveMemoryWarning() {}
  // Every live controller whose view is loaded, oldest first (whom a
  // memory warning reaches).
  static std::vector<std::shared_ptr<ViewController>> controllersWithLoadedViews();

  const std::string& title() const { return title_; }
  virtual void setTitle(std::string title);
  NavigationItem& navigationItem();
  std::shared_ptr<TabBarItem> tabBarItem();
  void setTabBarItem(std::shared_ptr<TabBarItem> item) { tabBarItem_ = std::move(item); }

  // ---- Appearance ----
  void beginAppearanceTransition(bool isAppearing, bool animated);
  void endAppearanceTransition();
  AppearanceState appearanceState() const { return appearance_; }
  virtual bool shouldAutomaticallyForwardAppearanceMethods() const {
    return automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers();
  }
  virtual bool automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers() const { return true; }
  bool isMovingToParentViewController() const { return movingToParent_; }
  bool isMovingFromParentViewController() const { return movingFromParent_; }
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }

  // ---- Containment ----
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  // Adds the child (calling its willMoveToParentViewController(this)); the
  // container adds the child's view and calls didMoveToParentViewController.
  void addChildViewController(const std::shared_ptr<ViewController>& child);
  // Removes this controller from its parent (calling
  // didMoveToParentViewController(nullptr)); the container calls
  // willMoveToParentViewController(nullptr) first.
  void removeFromParentViewController();
  std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
  virtual void willMoveToParentViewController(ViewController* parent) { (void)parent; }
  virtual void didMoveToParentViewController(ViewController* parent) { (void)parent; }
  // The nearest navigation or tab-bar controller above, or nullptr.
  std::shared_ptr<NavigationController> navigationController() const;
  std::shared_ptr<TabBarController> tabBarController() const;

  // ---- Modal presentation ----
  // As on the phone, nothing happens (and the completion never runs) when
  // this controller's view is not in a window, or when it already presents
  // a controller.
  void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion = {});
  // Dismisses what this controller presented, or this controller when it is
  // the presented one.
  void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
  void presentModalViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
    presentViewController(controller, animated);
  }
  void dismissModalViewControllerAnimated(bool animated) { dismissViewControllerAnimated(animated); }
  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
  std::shared_ptr<ViewController> modalViewController() const { return presented_; }
  ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }
  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }

  // ---- Rotation ----
  virtual bool shouldAutorotate() const { return true; }
  virtual unsigned supportedInterfaceOrientations() const { return kInterfaceOrientationMaskAllButUpsideDown; }
  // The older question, asked on systems before 6.
  virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const {
    return orientation == InterfaceOrientation::Portrait;
  }
  virtual InterfaceOrientation preferredInterfaceOrientationForPresentation() const {
    return InterfaceOrientation::Portrait;
  }
  InterfaceOrientation interfaceOrientation() const { return orientation_; }
  virtual void willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
    (void)orientation;
    (void)duration;
  }
  virtual void willAnimateRotationToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
    (void)orientation;
    (void)duration;
  }
  virtual void didRotateFromInterfaceOrientation(InterfaceOrientation fromOrientation) { (void)fromOrientation; }
  // The device turned: asks whether to rotate (shouldAutorotate and the
  // supported mask from system 6, the older question before) and, if so,
  // calls the rotation callbacks here and on the children when forwarding
  // automatically. Answers whether it rotated.
  bool rotateToInterfaceOrientation(InterfaceOrientation orientation, double duration = 0.4);

  // ---- Layout flags kept for the screens that set them ----
  bool automaticallyAdjustsScrollViewInsets() const { return adjustsInsets_; }
  void setAutomaticallyAdjustsScrollViewInsets(bool on) { adjustsInsets_ = on; }
  bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
  void setWantsFullScreenLayout(bool on) { wantsFullScreenLayout_ = on; }
  bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool on) { hidesBottomBarWhenPushed_ = on; }
  unsigned edgesForExtendedLayout() const { return edgesForExtendedLayout_; }
  void setEdgesForExtendedLayout(unsigned edges) { edgesForExtendedLayout_ = edges; }

  // The view's superview (the controller comes right after its view in the
  // chain).
  std::shared_ptr<Responder> nextResponder() const override;

 protected:
  // Sets the moving-to/from-parent flags around a container's transition.
  void setMovingToParent(bool on) { movingToParent_ = on; }
  void setMovingFromParent(bool on) { movingFromParent_ = on; }
  // Runs fn now, or after `seconds` on the run loop clock when animated.
  void afterTransition(bool animated, double seconds, std::function<void()> fn);

 private:
  friend class View;
  friend class NavigationController;
  friend class TabBarController;
  // The view is entering or leaving a window.
  void viewWillMoveToWindow(Window* newWindow);
  void viewDidMoveToWindow();
  std::vector<std::shared_ptr<ViewController>> appearanceChildren() const;
  void finishPresentation(const std::shared_ptr<ViewController>& presenter, bool animated,
                          std::function<void()> completion);

  std::shared_ptr<View> view_;
  std::string title_;
  std::unique_ptr<NavigationItem> navigationItem_;
  std::shared_ptr<TabBarItem> tabBarItem_;
  AppearanceState appearance_ = AppearanceState::Disappeared;
  bool appearanceAnimated_ = false;
  bool windowMoveTransition_ = false;  // the running transition came from a window move
  bool movingToParent_ = false;
  bool movingFromParent_ = false;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::weak_ptr<ViewController> parent_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  // Where the presenter's view was, to put it back on dismissal.
  std::weak_ptr<View> presenterSuperview_;
  std::size_t presenterIndex_ = 0;
  Rect presenterFrame_;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
  InterfaceOrientation orientation_ = InterfaceOrientation::Portrait;
  bool adjustsInsets_ = true;
  bool wantsFullScreenLayout_ = false;
  bool hidesBottomBarWhenPushed_ = false;
  unsigned edgesForExtendedLayout_ = 15;
};

}  // namespace talvenor::platform
