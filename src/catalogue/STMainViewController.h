// STMainViewController: the home tab's root controller, the catalogue's
// start page. A title strip of five buttons sits over a horizontally
// paging area whose pages are the recommended, newest and popular bank
// lists, the all-categories page and the search page; the pages wrap
// around (right from the recommended page reaches the search page, left
// from the search page the recommended one). A tapped strip button moves
// the pages; a finished swipe moves the strip's selection silently. The
// tab is its lists' delegate and opens a bank's detail page for them.
//
// On the first start (while the user default "isFirstLoading" is not
// "NOT") it lays the followed-category chooser over the whole application
// and takes it away, fading, when the choice is finished.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "shell/BaseViewController.h"
#include "catalogue/STBookTableView.h"
#include "catalogue/FollowedChooserOverlay.h"
#include "catalogue/STTitleTabView.h"
#include "platform/ui/image_view.h"
#include "platform/ui/scroll_view.h"

namespace talvenor {

class AllClassityView;
class FirstPageSeletedAttentionClassViewController;
class SearchResultViewNew;

// The user default that reads "NOT" once the chooser has been shown.
inline constexpr const char* kIsFirstLoadingDefaultsKey = "isFirstLoading";
inline constexpr const char* kChooserShownValue = "NOT";
inline constexpr int kTitleTabViewTag = 999;
inline constexpr double kPageWidth = 320;

class STMainViewController final : public BaseViewController,
                                   public STTitleTabViewDelegate,
                                   public STBookTableViewDelegate,
                                   public platform::ScrollViewDelegate {
 public:
  STMainViewController();
  ~STMainViewController() override;

  void viewDidLoad() override;
  // Also restarts the marquee labels shown in the tab's views.
  void viewWillAppear(bool animated) override;
  bool shouldAutorotate() const override { return true; }
  unsigned supportedInterfaceOrientations() const override { return platform::kInterfaceOrientationMaskPortrait; }

  // The choice is finished: stop observing; the chooser fades out over
  // 0.3 s and is then removed and released.
  void haveSelectedAttentionClassesComplete();

  // ---- Title strip ----
  // Tab 1 to 5: "hideTheSearchViewKeyBoard", then the pages move to 320 x i.
  void titleTabSeleteIndex(int index) override;
  // Pushes the search screen with the tab as its delegate; nothing of the
  // application sends it (the runner's `open search` does).
  void searchPressed() override;
  void gotoSearchViewController() { searchPressed(); }
  bool isGoingToSearchViewController() const { return isGoingToSearchViewController_; }
  void setIsGoingToSearchViewController(bool on) { isGoingToSearchViewController_ = on; }

  // ---- Lists ----
  // Kinds 1 to 3 open the bank's detail page; other kinds nothing.
  void SeleteItem(const std::shared_ptr<STBookTableItem>& item, int type) override;
  void freeBookClicked(const std::shared_ptr<ST_Book_List_Item>& item) override;
  // Fetches tomorrow's offer under the loading overlay (tag 1) and pushes
  // the free-banks screen with it; a failure shows a message.
  void gotoTommorowFreeBooksController() override;
  // Pushes the topic's page.
  void gotoTopicController(const platform::DictionaryRef& topic) override;
  // A list was pulled down: the all-categories page reloads too.
  void pullDownRefresh() override;

  // ---- Paging ----
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

  // ---- Operations nothing sends ----
  // The all-categories page loads its list (when it has none yet).
  void getPageData();
  // An image view 320 points wide at `y` with `height` on baseView,
  // animating the bundle's "sun-1" to "sun-21" over 2 s. Answers it.
  std::shared_ptr<platform::ImageView> addDynamicWallPaperUseY(double y, double height);
  // Page `page` and its neighbour (the next when `direction` is 0, else
  // the previous; nothing unless both are among the three lists): while
  // the neighbour is fully opaque the page becomes opaque and the
  // neighbour half transparent, and an unscaled neighbour shrinks to 0.8.
  void addBgView(int page, int direction);
  // Every page back to full size and full opacity.
  void removeBgView(int page, int direction);

  std::shared_ptr<platform::ScrollView> getMainScrollView() const { return mainScrollView_; }
  std::shared_ptr<STTitleTabView> getTitleTabView() const { return titleTabView_; }
  const std::vector<std::shared_ptr<platform::View>>& scrollViewAllViews() const { return scrollViewAllViews_; }
  std::shared_ptr<STBookTableView> myRecommecdView() const { return myRecommecdView_; }
  std::shared_ptr<STBookTableView> myNewDateView() const { return myNewDateView_; }
  std::shared_ptr<STBookTableView> myHumanView() const { return myHumanView_; }
  std::shared_ptr<AllClassityView> myAllClassityView() const { return myAllClassityView_; }
  std::shared_ptr<SearchResultViewNew> searchView() const { return searchView_; }
  int currTabIndex() const { return currTabIndex_; }
  // The chooser while it is shown on the first start, else nullptr.
  std::shared_ptr<FirstPageSeletedAttentionClassViewController> fpacc() const { return chooser_.chooser(); }

 private:
  // Marks the chooser shown (saved at once, so an interrupted first start
  // does not show it again) and lays it over the root controller's view.
  void showChooserOnFirstStart();
  void addMainScrollView(double height);
  void addMainScrollViewContents(double height);
  void openBank(const std::string& name, const std::string& id);
  void movePage(const std::shared_ptr<platform::View>& page, double x);

  std::shared_ptr<STBookTableView> myRecommecdView_;
  std::shared_ptr<STBookTableView> myNewDateView_;
  std::shared_ptr<STBookTableView> myHumanView_;
  std::shared_ptr<AllClassityView> myAllClassityView_;
  std::shared_ptr<SearchResultViewNew> searchView_;
  std::shared_ptr<platform::ScrollView> mainScrollView_;
  std::shared_ptr<STTitleTabView> titleTabView_;
  std::vector<std::shared_ptr<platform::View>> scrollViewAllViews_;
  int currTabIndex_ = 0;
  int currentPage_ = 0;
  bool isFirst_ = false;
  bool isGoingToSearchViewController_ = false;  // set by the search screen
  FollowedChooserOverlay chooser_;
};

}  // namespace talvenor
