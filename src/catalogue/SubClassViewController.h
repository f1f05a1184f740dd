// SubClassViewController, the sub-level: an overlay over the chooser or
// over another sub-level, showing the followed panel above a title bar and
// a table of one category's sub-categories. A row with children opens a
// deeper sub-level; one without is followed. The back button or a right
// swipe closes this sub-level; the home button ("goToHome") closes every
// open sub-level, leaving the chooser.
//
// Views and tags: the top bar (tag 100) holds the back and home buttons
// and the title label (tag 354, `titleName`); the table's header
// (`headerView`) holds the followed panel above `titleView`.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "catalogue/FollowedChoiceScreen.h"
#include "platform/ui/table_view.h"

namespace talvenor {

inline constexpr int kChoiceTopBarTag = 100;
inline constexpr int kSubLevelTitleLabelTag = 354;
inline constexpr double kChoiceTopBarHeight = 44;

class SubClassViewController final : public FollowedChoiceScreen,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate {
 public:
  SubClassViewController();
  ~SubClassViewController() override;

  // Drilling from `from` (the chooser or a sub-level) into a category: the
  // sub-categories request ("正在加载，请稍后..." over `from`'s view); a
  // non-empty "data" opens a new sub-level over `from`'s view, an empty
  // one shows "数据出错，请稍后再试！", a failure "网络连接错误，请稍后再试。".
  static void drillInto(const std::shared_ptr<FollowedChoiceScreen>& from, const platform::Value& category);

  void viewDidLoad() override;

  // A copy of the sub-category records to show.
  void evaluateDataArr(const platform::ArrayRef& records);
  void setTitleName(std::string name) { titleName_ = std::move(name); }
  const std::string& titleName() const { return titleName_; }

  // Fades out and ends this sub-level.
  void backBtnClicked();
  // Posts "goToHome".
  void homeBtnClicked();

  long tableViewNumberOfRowsInSection(platform::TableView&, long section) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                          const platform::IndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

  const platform::ArrayRef& dataArr() const { return dataArr_; }
  std::shared_ptr<platform::TableView> myTableView() const { return myTableView_; }
  std::shared_ptr<platform::View> titleView() const { return titleView_; }

 protected:
  void attachPanel(const std::shared_ptr<platform::View>& panel) override;
  void placeBelowPanel(double total) override;
  std::shared_ptr<platform::View> mainContentView() const override { return myTableView_; }

 private:
  void buildViews();

  platform::ArrayRef dataArr_;
  std::shared_ptr<platform::TableView> myTableView_;
  std::shared_ptr<platform::View> titleView_;
  std::string titleName_;
};

}  // namespace talvenor
