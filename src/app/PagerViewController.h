// PagerViewController: the paging container that holds the three tab
// stacks side by side in a horizontal scroll view, page n showing child n.
// Pages change only by code (the tab bar); the container forwards the
// appearance callbacks to the child on screen itself, and on a change of
// tab tells the screens on top of the leaving and the coming stacks.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/scroll_view.h"
#include "platform/ui/small_controls.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

class PagerViewController final : public platform::ViewController, public platform::ScrollViewDelegate {
 public:
  PagerViewController();
  ~PagerViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers() const override { return false; }
  bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const override { return true; }
  void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
  void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
  void didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) override;

  // Switches to tab `index`, telling the children they disappear and appear.
  void changePageUseIndex(long index);
  // The same without the appearance callbacks.
  void changePageUseIndexNoRefreshTheView(long index);
  // Target of the page indicator.
  void changePage(platform::PageControl& sender);
  // Places child `page`'s view in the scroll view if it is not placed yet.
  void loadScrollViewWithPage(long page);

  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
  void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) override;

  std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_; }
  // Nothing sets the indicator, so its page and count read 0.
  std::shared_ptr<platform::PageControl> pageControl() const { return pageControl_; }
  unsigned page() const { return page_; }
  long currentIndex() const { return currentIndex_; }
  bool pageControlUsed() const { return pageControlUsed_; }
  bool rotating() const { return rotating_; }
  bool isTabBarSelected() const { return isTabBarSelected_; }

 private:
  std::shared_ptr<platform::ViewController> child(long index) const;
  // The screen a page shows: the top of its navigation stack (a stack
  // passes no appearance calls on by itself), else the child.
  std::shared_ptr<platform::ViewController> pageScreen(long index) const;
  long indicatorPage() const { return pageControl_ ? pageControl_->currentPage() : 0; }
  bool childShows(long index) const;
  void switchTo(long index, bool tellChildren);
  void dragEffect(platform::ScrollView& scrollView, long page);

  int beforeScrollContentSetX_ = 0;  // written, never read
  double beginDragContentOffX_ = 0;
  bool onlyOnceJustifyDirction_ = true;
  int myScrollDirection_ = 0;  // 0 toward the next page, 1 toward the previous one
  long currentIndex_ = 0;
  bool pageControlUsed_ = false;
  bool rotating_ = false;
  bool isTabBarSelected_ = false;
  std::shared_ptr<platform::ScrollView> scrollView_;
  std::shared_ptr<platform::PageControl> pageControl_;
  unsigned page_ = 0;
};

}  // namespace talvenor
