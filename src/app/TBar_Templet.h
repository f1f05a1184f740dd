// TBar_Templet: the window's root controller. At start it shows either the
// first-run introduction pages (VC_Introduction) or the three tab stacks —
// home, the user's banks and settings, each a navigation controller with a
// hidden bar — side by side in a PagerViewController under the custom
// bottom bar. It allows portrait only.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/graphics/geometry.h"
#include "platform/ui/tab_bar_controller.h"

namespace talvenor {

class CustomTabBarView;
class NavigationController;
class PagerViewController;

class TBar_Templet final : public platform::TabBarController {
 public:
  TBar_Templet();
  ~TBar_Templet() override;

  void viewDidLoad() override;
  bool shouldAutorotate() const override { return false; }
  unsigned supportedInterfaceOrientations() const override { return platform::kInterfaceOrientationMaskPortrait; }
  // Stops waiting for the followed categories; fades out the overlay pair
  // when one is set.
  void haveSelectedAttentionClassesComplete();

  std::shared_ptr<PagerViewController> myPageViewController() const { return myPageViewController_; }
  void setMyPageViewController(std::shared_ptr<PagerViewController> pager) { myPageViewController_ = std::move(pager); }

  // The three tab stacks in a new pager with the tab bar, added to `host`:
  // the pager's view at `pagerFrame` (or its own frame when null) and the
  // bar along the host's bottom. The application delegate learns the home
  // controller and the bar.
  struct Tabs {
    std::shared_ptr<PagerViewController> pager;
    std::shared_ptr<CustomTabBarView> bar;
  };
  static Tabs buildTabs(platform::View& host, const platform::Rect* pagerFrame);

 private:
  std::shared_ptr<platform::ViewController> fpacc_;
  std::shared_ptr<platform::NavigationController> fpaccNav_;
  std::shared_ptr<PagerViewController> myPageViewController_;
};

}  // namespace talvenor
