// SearchResultViewNew: the home tab's search page: the search box without
// its back control and the result list below it, hidden until the first
// reply. While the list is hidden a tap anywhere on the page searches (when
// the field holds text). A tapped result first asks the e-book service for
// the bank ("/book_detail.php") and opens its detail page, pushed from the
// home tab, only when the service found it. The clear button empties and
// hides the list, so the next tap searches again.
//
// The home tab (the delegate) is held weakly: it owns the page.
//
// Thread safety: main thread only (request callbacks arrive there).
#pragma once

#include <memory>
#include <string>

#include "catalogue/SearchResultView.h"
#include "catalogue/SearchViewNew.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

// The page's own tag, by which the runner taps it.
inline constexpr int kSearchPageTag = 4601;
inline constexpr const char* kSearchEmptyReplyMessage = "搜索数据返回出错！请稍后重试！";

class SearchResultViewNew final : public platform::View,
                                  public platform::GestureRecognizerDelegate,
                                  public SearchViewNewDelegate,
                                  public SearchResultViewDelegate {
 public:
  static std::shared_ptr<SearchResultViewNew> create(platform::Rect frame);
  explicit SearchResultViewNew(platform::Rect frame) : View(frame) {}
  ~SearchResultViewNew() override;

  // The screen that pushes the detail page (the home tab).
  void setDelegate(std::weak_ptr<platform::ViewController> delegate) { delegate_ = std::move(delegate); }

  void searchFiledBecomFirstResponder();
  void hideTheSearchViewKeyBoard();
  // Hides the keyboard; searches when the field holds text and the list is
  // hidden.
  void tapBeginSearch();
  // The page's tap counts only while the list is hidden.
  bool gestureRecognizerShouldBegin(platform::GestureRecognizer&) override;
  // Overlay 1 "正在加载，请稍后...", the detail check, and the detail page
  // for a "run_number" of 1; a failure shows nothing.
  void getSearchNextData(const std::shared_ptr<STBookTableItem>& item, int type);

  // ---- Box ----
  // Shows the list; an empty reply alerts "搜索数据返回出错！请稍后重试！".
  void SearchFinish(const std::string& keyword, const std::string& replyText) override;
  // Empties and hides the list.
  void SearchCancle() override;
  void backBtnClicked() override {}

  // ---- List ----
  void SeleteItem(const std::shared_ptr<STBookTableItem>& item, int type) override;

  const std::shared_ptr<SearchViewNew>& tempsearchview() const { return tempsearchview_; }
  const std::shared_ptr<SearchResultView>& mySearchResultView() const { return mySearchResultView_; }

 private:
  void build();
  void addSearchView();
  void openDetailPage(const std::string& name, const std::string& id);

  std::shared_ptr<SearchViewNew> tempsearchview_;
  std::shared_ptr<SearchResultView> mySearchResultView_;
  std::shared_ptr<platform::TapGestureRecognizer> pageTap_;
  std::weak_ptr<platform::ViewController> delegate_;
};

}  // namespace talvenor
