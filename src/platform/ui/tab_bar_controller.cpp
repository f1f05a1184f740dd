/*
 * Keeps a list of child view controllers, a selected index and a lazily made tab bar whose items
 * are the children's tab bar items. Selection changes go through show, which puts the chosen
 * child's view above the bar's region and wraps the swap in appearance transitions only while this
 * controller has appeared and is in a window. The controller is its bar's delegate, so a tap
 * reaches tabBarDidSelectItem, which consults its own delegate before calling setSelectedIndex. An
 * index equal to the number of controllers stands for nothing shown, since selectedViewController
 * answers null for it.
 */
#include "platform/ui/tab_bar_controller.h"

#include <algorithm>

#include "platform/ui/device.h"
#include "platform/ui/view.h"

namespace talvenor::platform {

std::shared_ptr<TabBar> TabBarController::tabBar() {
  if (!tabBar_) {
    Rect screen = Screen::mainScreen().bounds();
    // The bar spans the main screen's width along its bottom edge: on a 320 by 480 screen it sits
    // at y 431, 49 high; the mask keeps it pinned there as the superview resizes.
    tabBar_ = std::make_shared<TabBar>(Rect(0, screen.height() - kTabBarHeight, screen.width(), kTabBarHeight));
    tabBar_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleTopMargin);
    tabBar_->setDelegate(this);
  }
  return tabBar_;
}

Rect TabBarController::contentFrame() {
  Rect b = view()->bounds();
  // Clamped at zero, so a view shorter than the bar gives an empty frame instead of a negative
  // height.
  return Rect(0, 0, b.width(), std::max(0.0, b.height() - kTabBarHeight));
}

void TabBarController::loadView() {
  auto view = std::make_shared<View>(Screen::mainScreen().bounds());
  setView(view);
  view->addSubview(tabBar());
  if (auto selected = selectedViewController()) {
    selected->view()->setFrame(contentFrame());
    // Index 0 puts the child's view under the tab bar, which was added first.
    view->insertSubviewAtIndex(selected->view(), 0);
  }
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  return selectedIndex_ < controllers_.size() ? controllers_[selectedIndex_] : nullptr;
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool) {
  auto old = selectedViewController();
  for (auto& c : controllers_) {
    if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) {
      c->willMoveToParentViewController(nullptr);
      // Only the shown child has its view in the hierarchy, and it gets disappear callbacks only
      // while this controller is on screen.
      if (c == old && c->isViewLoaded()) {
        bool visible = appearanceState() == AppearanceState::Appeared;
        if (visible) c->beginAppearanceTransition(false, false);
        c->view()->removeFromSuperview();
        if (visible) c->endAppearanceTransition();
      }
      c->removeFromParentViewController();
    }
  }
  for (auto& c : controllers) {
    if (c->parentViewController().get() != this) {
      addChildViewController(c);
      c->didMoveToParentViewController(this);
    }
  }
  controllers_ = std::move(controllers);
  std::vector<std::shared_ptr<TabBarItem>> items;
  for (auto& c : controllers_) items.push_back(c->tabBarItem());
  tabBar()->setItems(items);
  std::size_t index = selectedIndex_ < controllers_.size() ? selectedIndex_ : 0;
  // Resetting to the past-the-end value makes show treat nothing as currently shown.
  selectedIndex_ = controllers_.size();  // nothing shown yet
  // The old selection is kept only if it sits at the same index: an old child at index 1 that is
  // still at index 1 stays, but if the list shrinks to one entry, index 1 falls back to 0 and
  // show(0) runs.
  if (old && index < controllers_.size() && controllers_[index] == old) {
    selectedIndex_ = index;
    tabBar()->setSelectedItem(old->tabBarItem());
    return;
  }
  if (!controllers_.empty()) show(index);
}

void TabBarController::setSelectedIndex(std::size_t index) {
  if (index >= controllers_.size() || index == selectedIndex_) return;
  show(index);
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& controller) {
  auto it = std::find(controllers_.begin(), controllers_.end(), controller);
  if (it != controllers_.end()) setSelectedIndex(static_cast<std::size_t>(it - controllers_.begin()));
}

void TabBarController::show(std::size_t index) {
  auto keep = self<TabBarController>();
  auto from = selectedViewController();
  auto to = controllers_[index];
  selectedIndex_ = index;
  // Loads the child's view before the bar changes, but only when this controller's view exists;
  // otherwise show only records the selection for loadView.
  if (isViewLoaded()) to->view();
  tabBar()->setSelectedItem(to->tabBarItem());
  if (!isViewLoaded()) return;
  bool visible = appearanceState() == AppearanceState::Appeared && view()->window();
  if (visible) {
    if (from) from->beginAppearanceTransition(false, false);
    to->beginAppearanceTransition(true, false);
  }
  to->view()->setFrame(contentFrame());
  view()->insertSubviewBelowSubview(to->view(), tabBar().get());
  if (from && from != to && from->isViewLoaded()) from->view()->removeFromSuperview();
  if (visible) {
    if (from) from->endAppearanceTransition();
    to->endAppearanceTransition();
  }
}

void TabBarController::tabBarDidSelectItem(TabBar&, TabBarItem& item) {
  auto it = std::find_if(controllers_.begin(), controllers_.end(),
                         [&](auto& c) { return c->tabBarItem().get() == &item; });
  if (it == controllers_.end()) return;
  auto controller = *it;
  if (delegate_ && !delegate_->tabBarControllerShouldSelectViewController(*this, *controller)) {
    // Put the bar's selection back.
    if (auto selected = selectedViewController()) tabBar()->setSelectedItem(selected->tabBarItem());
    return;
  }
  setSelectedIndex(static_cast<std::size_t>(it - controllers_.begin()));
  // The delegate hears of the selection even when the tapped tab was already selected and
  // setSelectedIndex did nothing.
  if (delegate_) delegate_->tabBarControllerDidSelectViewController(*this, *controller);
}

}  // namespace talvenor::platform
