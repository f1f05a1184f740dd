// SearchViewController: the search as a full screen: the search box on
// top, the result list below. The home tab opens it (searchPressed, though
// no control of the application sends that); a result opens the bank's
// detail page at once; the back control and the swipes on the list leave
// it, a right swipe to the home tab's all-categories page, a left one to
// the recommended page.
//
// The home tab is held weakly: it outlives the screen.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "shell/BaseViewController.h"
#include "catalogue/SearchResultView.h"
#include "catalogue/SearchViewNew.h"
#include "platform/ui/gesture_recognizer.h"

namespace talvenor {

class STMainViewController;

// The pattern colour of the search box's background ("pdf_header_bg.png").
platform::Color searchBoxBackground();
inline constexpr const char* kSearchPlaceholder = "请输入关键字";

class SearchViewController final : public BaseViewController,
                                   public SearchViewNewDelegate,
                                   public SearchResultViewDelegate {
 public:
  SearchViewController() = default;
  ~SearchViewController() override;

  void viewDidLoad() override;
  void setDelegate(std::weak_ptr<STMainViewController> delegate) { delegate_ = std::move(delegate); }

  void addSearchView();
  void searchFiledBecomFirstResponder();
  void hideTheSearchViewKeyBoard();
  // A right (1) or left (2) swipe on the list.
  void swipeGestureExecute(unsigned direction);
  // Opens the detail page of the row, whatever its kind.
  void getNextData(const std::shared_ptr<STBookTableItem>& item, int type);

  // ---- Box ----
  // A non-empty reply is the list's first page; an empty one is ignored.
  void SearchFinish(const std::string& keyword, const std::string& replyText) override;
  void SearchCancle() override {}
  void backBtnClicked() override;

  // ---- List ----
  // Kind 4 opens the detail page at once; other kinds nothing.
  void SeleteItem(const std::shared_ptr<STBookTableItem>& item, int type) override;

  const std::shared_ptr<SearchViewNew>& tempsearchview() const { return tempsearchview_; }
  const std::shared_ptr<SearchResultView>& mySearchResultView() const { return mySearchResultView_; }

 private:
  void openDetailPage(const std::shared_ptr<STBookTableItem>& item);
  void leaveHomeTabSearch();

  std::shared_ptr<SearchViewNew> tempsearchview_;
  std::shared_ptr<SearchResultView> mySearchResultView_;
  std::weak_ptr<STMainViewController> delegate_;
};

}  // namespace talvenor
