// VC_Introduction: the first-run introduction, one full-screen page per
// image fetched at launch, with a page indicator. Pulling past the last
// page builds the three tabs inside this controller, once.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/foundation/collections.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/small_controls.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

class PagerViewController;

class VC_Introduction final : public platform::ViewController, public platform::ScrollViewDelegate {
 public:
  VC_Introduction();
  ~VC_Introduction() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // Moves the platform tab bar off screen (YES) or back, and sizes the
  // other subviews of the tab-bar controller's view to match.
  void hideTabBar(bool hide);
  // Builds the tabs inside this controller; nothing after the first time.
  void gotoOnlinePage();
  // Scrolls to the page the indicator shows.
  void scrollToCurrntPage(platform::PageControl& sender);

  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

  std::shared_ptr<platform::ScrollView> scr_instroduction() const { return scr_instroduction_; }
  std::shared_ptr<platform::PageControl> pctl_showpages() const { return pctl_showpages_; }
  bool isOnce() const { return isOnce_; }
  std::shared_ptr<PagerViewController> myPageViewController() const { return myPageViewController_; }

 private:
  static double pageHeightForScreen();

  std::shared_ptr<platform::ScrollView> scr_instroduction_;
  std::shared_ptr<platform::PageControl> pctl_showpages_;
  platform::ArrayRef mArr_showPages_;
  bool isOnce_ = false;
  std::shared_ptr<PagerViewController> myPageViewController_;
};

}  // namespace talvenor
