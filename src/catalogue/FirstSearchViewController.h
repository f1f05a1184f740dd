// FirstSearchViewController, the search of the followed-category choice:
// an overlay over the chooser with the followed panel above a search bar
// and a table of the categories found by keyword. A found category is
// followed when tapped. The big close button or a right swipe closes the
// search; the small close button empties the field and the results.
//
// Views and tags: the top bar (tag 100) holds the big close button; the
// table's header (`headerView`) holds the followed panel above
// `searchView`, which holds `searchField`, the search button and the small
// close button.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "catalogue/FollowedChoiceScreen.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"

namespace talvenor {

// The keyword field's tag, by which the runner types into it.
inline constexpr int kChoiceSearchFieldTag = 355;

class FirstSearchViewController final : public FollowedChoiceScreen,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate,
                                        public platform::TextFieldDelegate {
 public:
  FirstSearchViewController();
  ~FirstSearchViewController() override;

  // Shows the search over the chooser's view.
  void showOver(const std::shared_ptr<platform::View>& host) { showAsOverlay(host); }

  void viewDidLoad() override;

  // Hides the keyboard; an empty field shows "搜索关键字不能为空！" and sends
  // nothing; otherwise the search request ("正在搜索，请稍后...").
  void beginSearch();
  // Hides the keyboard, fades out and ends the search.
  void bigCloseBtnClicked();
  // Hides the keyboard, empties the field and the results and fades the
  // table out; a later successful search shows it again.
  void smallCloseBtnClicked();

  bool textFieldShouldReturn(platform::TextField& textField) override;
  void textFieldDidBeginEditing(platform::TextField& textField) override;

  long tableViewNumberOfRowsInSection(platform::TableView&, long section) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                          const platform::IndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
  void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;

  const platform::ArrayRef& searchResultDataArr() const { return searchResultDataArr_; }
  std::shared_ptr<platform::TableView> searchResultTableView() const { return searchResultTableView_; }
  std::shared_ptr<platform::TextField> searchField() const { return searchField_; }
  std::shared_ptr<platform::View> searchView() const { return searchView_; }

 protected:
  void attachPanel(const std::shared_ptr<platform::View>& panel) override;
  void placeBelowPanel(double total) override;
  std::shared_ptr<platform::View> mainContentView() const override { return searchResultTableView_; }

 private:
  void buildViews();
  void hideKeyboard();
  void searchReplyArrived(const platform::Value& reply);

  platform::ArrayRef searchResultDataArr_;
  std::shared_ptr<platform::TableView> searchResultTableView_;
  std::shared_ptr<platform::TextField> searchField_;
  std::shared_ptr<platform::View> searchView_;
};

}  // namespace talvenor
