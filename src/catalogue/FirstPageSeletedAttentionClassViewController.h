// FirstPageSeletedAttentionClassViewController, the chooser: the entry
// screen of the followed-category choice. Over a scroll view it shows the
// followed panel, a header with a (disabled) search field and its search
// button, and a grid of the top-level categories, two a row. A category
// button opens that category's sub-level; a top-level category is never
// followed itself. The close button and the bottom bar's finish button end
// the choice ("haveSelectedAttentionClassesComplete"); its opener removes
// it.
//
// Views and tags: the header (`headerView`) holds the search field, the
// search button and the two hints tagged 75 and 76, shown only while
// nothing is followed; grid buttons are tagged 1000 + index.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "catalogue/FollowedChoiceScreen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"

namespace talvenor {

inline constexpr int kNothingFollowedHintTag = 75;
inline constexpr int kNothingFollowedPictureTag = 76;
inline constexpr int kCategoryButtonFirstTag = 1000;
// The grid's top within the scroll view and the height of a grid row.
inline constexpr double kCategoryGridTop = 66;
inline constexpr double kCategoryGridRowHeight = 30;

class FirstPageSeletedAttentionClassViewController final : public FollowedChoiceScreen,
                                                           public platform::TextFieldDelegate {
 public:
  FirstPageSeletedAttentionClassViewController();
  ~FirstPageSeletedAttentionClassViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Sends the top-level request ("正在加载分类，请稍后...").
  void oneStepGetData();
  // Builds the grid from dataArr (nothing when it is empty).
  void addContentToMainScrollView();
  // A grid button: opens the category's sub-level.
  void classBtnClicked(int tag);
  // Opens the search over the chooser.
  void searchBtnClicked();
  // Hides the keyboard and finishes the choice.
  void closeBtnClicked();
  void hiddenTheKeyborad();

  bool textFieldShouldReturn(platform::TextField& textField) override;

  const platform::ArrayRef& dataArr() const { return dataArr_; }
  std::shared_ptr<platform::ScrollView> mainScrollView() const { return mainScrollView_; }
  std::shared_ptr<platform::View> contentClassView() const { return contentClassView_; }
  platform::Rect contentClassViewFrame() const { return contentClassViewFrame_; }
  std::shared_ptr<platform::TextField> searchTextField() const { return searchTextField_; }

 protected:
  void attachPanel(const std::shared_ptr<platform::View>& panel) override;
  void placeBelowPanel(double total) override;
  bool animatesPanelRefresh() const override { return true; }
  std::shared_ptr<platform::View> mainContentView() const override { return mainScrollView_; }
  void followedListShown(bool nonEmpty) override;

 private:
  void buildViews();
  void topLevelReplyArrived(const platform::Value* reply);

  platform::ArrayRef dataArr_;
  std::shared_ptr<platform::ScrollView> mainScrollView_;
  std::shared_ptr<platform::View> contentClassView_;
  platform::Rect contentClassViewFrame_;
  float classListYValue_ = 0;  // the grid's height while it is built
  std::shared_ptr<platform::TextField> searchTextField_;
};

}  // namespace talvenor
