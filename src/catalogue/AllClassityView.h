// AllClassityView: the home tab's all-categories page. Over a vertical
// scroll view its header lists the categories the user follows (from the
// followed-category file) with "[修改]" to change them, and below it a grid
// of two columns holds every top-level category of the question-bank
// service ("ShowName（TikuNum）"); an odd count ends with a blank grey
// cell. A category opens its second level on the home tab; "[修改]" lays
// the chooser over the whole application until the choice ends.
//
// The category list is asked for at creation, under loading overlay 11,
// and again on a pull-down of the home tab only while it has not been
// loaded (nor is being loaded); after one success it is never asked for
// again. The header follows every change of the followed list.
//
// Creating the view also starts the update scan of the user's downloaded
// banks, once.
//
// Made by `create` (the poster and the notifications hold it weakly).
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "catalogue/BankUpdateScan.h"
#include "catalogue/FollowedChooserOverlay.h"
#include "net/MyPost.h"
#include "platform/foundation/collections.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"

namespace talvenor {

inline constexpr int kAllCategoriesFlag = 1;
inline constexpr int kAllCategoriesOverlayTag = 11;
inline constexpr int kAllCategoriesFirstButtonTag = 1000;
inline constexpr double kAllCategoriesRowHeight = 30;
inline constexpr double kAllCategoriesTitleHeight = 35;
inline constexpr double kNothingFollowedHeight = 25;
// Before system 7: the file whose presence says the page was made before.
inline constexpr const char* kFirstInClassViewFile = "isFirstInClassView.txt";

class AllClassityView final : public platform::View, public getDataWithPostDelegate {
 public:
  static std::shared_ptr<AllClassityView> create(platform::Rect frame);
  explicit AllClassityView(platform::Rect frame);
  ~AllClassityView() override;

  // The home tab was pulled down: asks for the list again when it is
  // neither loaded nor being loaded.
  void refreshTheView();

  // ---- Category list (flag 1) ----
  void getDataWithPostFromServer(const std::optional<std::string>& text, int flag) override;
  void getDataWithPostFromServerFailed(int flag) override;

  // ---- Actions ----
  // A grid button (tag 1000 + index): the category's second level.
  void classBtnClicked(int tag);
  // "[修改]": the chooser over the root controller's view.
  void modifyAttentionClasses();
  // The followed list changed: the header is built again.
  void refreshHeaderViewAccordingTheAttentionClasses();
  // The choice ended: the chooser fades out and goes.
  void haveSelectedAttentionClassesComplete();

  // ---- Building ----
  // The header from the followed records {"title", "id", "num"}.
  void refreshContentTohaveSelectedClassesView(const platform::ArrayRef& followed);
  // The grid from `dataArr`; nothing when it is empty.
  void addContentToMainScrollView();
  // The three-column layout of category pages (from `mArr_showPages`, which
  // nothing fills); nothing sends it.
  void loadListContent();
  // A button of that layout: its tag is the category id.
  void selected(int tag);

  // ---- State ----
  const std::shared_ptr<platform::ScrollView>& myScrollView() const { return myScrollView_; }
  const std::shared_ptr<platform::View>& haveSelectedClassesView() const { return haveSelectedClassesView_; }
  const std::shared_ptr<platform::View>& contentClassView() const { return contentClassView_; }
  double classListYValue() const { return classListYValue_; }
  platform::Rect contentClassViewFrame() const { return contentClassViewFrame_; }
  const platform::ArrayRef& dataArr() const { return dataArr_; }
  const platform::ArrayRef& mArr_showPages() const { return mArr_showPages_; }
  bool isSucceedLoading() const { return isSucceedLoading_; }
  bool isRequestingTheData() const { return isRequestingTheData_; }
  bool isFirstInThisClass() const { return isFirstInThisClass_; }
  // The update scan started at creation.
  const std::shared_ptr<BankUpdateScan>& updateScan() const { return updateScan_; }
  // The chooser while "[修改]" shows it, else nullptr.
  std::shared_ptr<FirstPageSeletedAttentionClassViewController> fpacc() const { return chooser_.chooser(); }

 private:
  void build();
  void requestCategoryList();
  void requestEnded();
  void decideFirstInThisClass();
  void moveGridBelowHeader();
  void openSecondLevel(const platform::Value& typeId, const std::string& name);

  std::shared_ptr<platform::ScrollView> myScrollView_;
  std::shared_ptr<platform::View> haveSelectedClassesView_;
  std::shared_ptr<platform::View> contentClassView_;
  double classListYValue_ = 0;
  platform::Rect contentClassViewFrame_;
  platform::ArrayRef dataArr_ = platform::Array::make();        // the top-level categories
  platform::ArrayRef displayArray_ = platform::Array::make();   // held, not shown
  platform::ArrayRef mArr_showPages_ = platform::Array::make(); // never filled
  bool isSucceedLoading_ = false;
  bool isRequestingTheData_ = false;
  bool isFirstInThisClass_ = false;
  std::shared_ptr<MyPost> listPost_;
  FollowedChooserOverlay chooser_;
  std::shared_ptr<BankUpdateScan> updateScan_;  // from the first bank, once
};

}  // namespace talvenor
