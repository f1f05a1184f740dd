// VC_ChapterExercices: a flat list of one menu's papers, shown on a
// navigation controller. Online the rows come from
// "Question/getQuestionChaptersList" (flag 1, overlay 11); offline from
// the downloaded bank by the menu's flag. A row pushes the question screen
// on the navigation controller; an online menu without papers says
// "暂无下级分类！" and the alert's button pops the screen. Unlike the bank
// menus, "MenuLittle" counts as a paper here (hand-in shown).
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "net/MyPost.h"
#include "platform/foundation/collections.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

inline constexpr const char* kNoSubCategoriesMessage = "暂无下级分类！";
inline constexpr int kNoSubCategoriesAlertTag = 1111;

class VC_ChapterExercices final : public platform::ViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate,
                                  public platform::AlertViewDelegate,
                                  public getDataWithPostDelegate {
 public:
  VC_ChapterExercices() = default;
  ~VC_ChapterExercices() override;
  VC_ChapterExercices(const VC_ChapterExercices&) = delete;
  VC_ChapterExercices& operator=(const VC_ChapterExercices&) = delete;

  std::string str_isonline;  // "talvenor" online
  std::string str_tittle;
  std::string str_flag;
  std::string str_menuID;
  std::string str_ModuleName;

  platform::ArrayRef mArr_dataScoure;  // the rows shown
  std::shared_ptr<MyPost> poster;

  std::shared_ptr<platform::View> v_navbar;
  std::shared_ptr<platform::Label> lab_tittle;
  std::shared_ptr<platform::TableView> tab_shoowChapterList;

  bool isOnline() const { return str_isonline == "talvenor"; }

  void loadView() override;
  void viewDidLoad() override;
  void updateUIWithIOS7();
  void getTypeList();
  std::string rowText(long row) const;
  double getTheHeightWith(long row) const;
  void back();

  void getDataWithPostFromServer(const std::optional<std::string>& text, int flag) override;
  void getDataWithPostFromServerFailed(int flag) override;
  void alertViewClickedButtonAtIndex(platform::AlertView& alertView, long buttonIndex) override;

  long tableViewNumberOfRowsInSection(platform::TableView&, long section) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                         const platform::IndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

 private:
  std::shared_ptr<VC_ChapterExercices> self();
  void releasePoster();
};

}  // namespace talvenor
