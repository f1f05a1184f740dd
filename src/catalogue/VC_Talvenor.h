// VC_Talvenor: the older home page, shown as the first tab of a tab bar
// controller (nothing in the application opens it). Under the title bar a
// paged grid shows the top-level categories of the administration service
// ("Index/typeOne"), 18 to a page on screens at least 568 points high,
// else 15, three to a row; a page control and the previous and next
// buttons below move between the pages. A category opens its second level
// (VC_SecondType) on the page's navigation stack. Its own three tab
// buttons (tags 101 to 103) switch the tab bar controller, whose bar the
// page hides while it shows.
//
// The category list is asked for at every appearance, under loading
// overlay 11; a newer request replaces the one still on its way. Loading
// the view starts an update scan of the downloaded banks (BankUpdateScan),
// which the page keeps while it runs.
//
// Thread safety: main thread only (replies arrive there).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/BankUpdateScan.h"
#include "catalogue/ScreenTabButtons.h"
#include "net/MyPost.h"
#include "platform/foundation/collections.h"
#include "platform/ui/button.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/small_controls.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

inline constexpr int kOlderHomeFlag = 1;
inline constexpr int kOlderHomeOverlayTag = 11;
inline constexpr const char* kOlderHomeCategoriesPath = "Index/typeOne";
inline constexpr const char* kOlderHomeRefusedMessage = "加载失败，请重新进行加载";
inline constexpr const char* kOlderHomeFailedMessage = "网络请求超时，请检查网络....";
inline constexpr double kOlderGridButtonWidth = 84;
inline constexpr double kOlderGridButtonHeight = 40;
inline constexpr double kOlderPageWidth = 320;

class VC_Talvenor final : public platform::ViewController,
                          public getDataWithPostDelegate,
                          public platform::ScrollViewDelegate {
 public:
  VC_Talvenor() = default;
  ~VC_Talvenor() override;

  void viewDidLoad() override;
  // Hides the tab bar, marks the first tab button and asks for the list.
  void viewWillAppear(bool animated) override;

  // ---- Category list (flag 1) ----
  void getTheShowPages();
  void getDataWithPostFromServer(const std::optional<std::string>& text, int flag) override;
  void getDataWithPostFromServerFailed(int flag) override;

  // ---- Grid ----
  // Categories on one page: 18 on screens at least 568 points high, else 15.
  static int categoriesPerPage();
  // The frame of the button of `row` and `column` within its page.
  static platform::Rect gridButtonFrame(int row, int column);
  // Removes the old pages and lays out one page per `categoriesPerPage`.
  void initTheScrollView();
  // Page `page` of the grid, of `size`.
  void loadFacialView(int page, platform::Size size);
  // A grid button: the category whose "typeID" is `tag` opens its second
  // level on the navigation stack.
  void selected(int tag);

  // ---- Paging ----
  void prePage();
  void nextPage();
  // The page control's value changed: the grid shows its page.
  void pageControlChanged();
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;

  // ---- Tabs ----
  // Tags 101 to 103: the tab bar controller's tab 0 to 2, that button
  // alone marked; other tags nothing.
  void tabButtonClicked(int tag);
  // YES moves the tab bar to the screen's bottom edge and gives the other
  // views of the tab bar controller the screen's height; NO puts it back.
  void hideTabBar(bool hide);

  // ---- State ----
  const std::shared_ptr<platform::View>& v_navbar() const { return v_navbar_; }
  const ScreenTabButtons& tabButtons() const { return tabButtons_; }
  const std::shared_ptr<platform::ScrollView>& scr_showTypes() const { return scr_showTypes_; }
  const std::shared_ptr<platform::PageControl>& ptl_showTypes() const { return ptl_showTypes_; }
  const std::shared_ptr<platform::Button>& btn_prePage() const { return btn_prePage_; }
  const std::shared_ptr<platform::Button>& btn_nextPage() const { return btn_nextPage_; }
  const platform::ArrayRef& mArr_showPages() const { return mArr_showPages_; }
  // The grid's pages, in order.
  const std::vector<std::shared_ptr<platform::View>>& pages() const { return pages_; }
  bool isLoading() const { return getImages_post_ != nullptr; }
  // The scan started when the view was loaded.
  const std::shared_ptr<BankUpdateScan>& updateScan() const { return updateScan_; }

 private:
  void updateUIWithIOS7();
  void buildPaging(double gridBottom);
  void showPage(long page);
  void updatePagingButtons();
  void endRequest();

  std::shared_ptr<platform::View> v_navbar_;
  ScreenTabButtons tabButtons_;
  std::shared_ptr<platform::ScrollView> scr_showTypes_;
  std::shared_ptr<platform::PageControl> ptl_showTypes_;
  std::shared_ptr<platform::Button> btn_prePage_;
  std::shared_ptr<platform::Button> btn_nextPage_;
  platform::ArrayRef mArr_showPages_ = platform::Array::make();
  std::vector<std::shared_ptr<platform::View>> pages_;
  std::shared_ptr<MyPost> getImages_post_;
  std::shared_ptr<BankUpdateScan> updateScan_;
};

}  // namespace talvenor
