// VC_ExamPaperInfo: the chapter and paper list a tile of the tile menu
// opens; it works like the bank menu's sub-menu: a chapter's sub-chapters
// (`Status` "1", pushing a deeper level) or papers (`Status` "2", opening
// the question screen). Online the rows come from "Question/getTemp"
// through a poster (flag 1, overlay 11); offline from the downloaded bank
// by `level`, `class_id` and `str_flag`. Rows wrap by characters.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "net/MyPost.h"
#include "platform/foundation/collections.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

inline constexpr const char* kListLoadFailedMessage = "加载失败，请重新加载";

class VC_ExamPaperInfo final : public platform::ViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate,
                               public getDataWithPostDelegate {
 public:
  VC_ExamPaperInfo() = default;
  ~VC_ExamPaperInfo() override;
  VC_ExamPaperInfo(const VC_ExamPaperInfo&) = delete;
  VC_ExamPaperInfo& operator=(const VC_ExamPaperInfo&) = delete;

  std::string ModuleName;
  std::string Status;  // "1" sub-chapters, "2" papers
  bool isJUmp = false;  // kept, not read
  long index = 0;       // kept, not read
  std::string level;    // non-zero: class_id selects the chapter
  std::string class_id;
  std::string str_name;
  std::string str_isonline;  // "talvenor" online
  std::string str_tittle;
  std::string str_flag;
  std::string str_menuID;

  platform::ArrayRef Marr_datasource;  // the rows shown
  std::shared_ptr<MyPost> poster;

  std::shared_ptr<platform::View> v_navbar;
  std::shared_ptr<platform::Label> lab_tittle;
  std::shared_ptr<platform::TableView> tab_showlist;

  bool isOnline() const { return str_isonline == "talvenor"; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void updateUIWithIOS7();
  // Asks the administrative API's path for the rows.
  void getQUestionInfo(const std::string& path);
  // The row's label text and its height.
  std::string rowText(long row) const;
  double getTheHeightWith(long row) const;
  void back();

  void getDataWithPostFromServer(const std::optional<std::string>& text, int flag) override;
  void getDataWithPostFromServerFailed(int flag) override;

  long tableViewNumberOfRowsInSection(platform::TableView&, long section) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                         const platform::IndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

 private:
  std::shared_ptr<VC_ExamPaperInfo> self();
  void releasePoster();
};

}  // namespace talvenor
