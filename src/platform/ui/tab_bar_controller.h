// A tab-bar controller: its controllers' tab items on a tab bar at the
// bottom and the selected one's view above it. Changing the selection while
// visible gives old viewWillDisappear, new viewWillAppear, old
// viewDidDisappear, new viewDidAppear. A tap on a tab asks the delegate
// whether to select it and tells it afterwards.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/tab_bar.h"
#include "platform/ui/view_controller.h"

namespace talvenor::platform {

class TabBarController;

class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  virtual bool tabBarControllerShouldSelectViewController(TabBarController&, ViewController&) { return true; }
  virtual void tabBarControllerDidSelectViewController(TabBarController&, ViewController&) {}
};

inline constexpr double kTabBarHeight = 49;

class TabBarController : public ViewController, private TabBarDelegate {
 public:
  TabBarController() = default;

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return controllers_; }
  // Replaces the controllers; the selection stays at its index when it can,
  // else goes to the first.
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
  std::size_t selectedIndex() const { return selectedIndex_; }
  // An index past the end is ignored.
  void setSelectedIndex(std::size_t index);
  std::shared_ptr<ViewController> selectedViewController() const;
  void setSelectedViewController(const std::shared_ptr<ViewController>& controller);
  std::shared_ptr<TabBar> tabBar();
  // Non-owning: the delegate outlives the controller or is reset.
  void setDelegate(TabBarControllerDelegate* delegate) { delegate_ = delegate; }

  void loadView() override;

 private:
  void tabBarDidSelectItem(TabBar&, TabBarItem&) override;
  void show(std::size_t index);
  Rect contentFrame();

  std::vector<std::shared_ptr<ViewController>> controllers_;
  std::size_t selectedIndex_ = 0;
  std::shared_ptr<TabBar> tabBar_;
  TabBarControllerDelegate* delegate_ = nullptr;
};

}  // namespace talvenor::platform
