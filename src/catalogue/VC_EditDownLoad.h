// VC_EditDownLoad: the edit mode of the user's banks tab. The user's banks
// (read from the database when the screen loads) as rows with a select
// button each; a tap on a row toggles it, "全选" selects every row, "删除"
// asks for confirmation and then deletes the chosen banks: their database
// rows, folders and per-bank records (the parts an update left to fetch
// again among them), for the user and for the signed-out state. The
// deleted rows become the deleted-banks record ("delete0") that the tab's
// rebuild consults, and "DELETEEXAM" tells the tab which rows went, after
// which the tab goes back to its root, closing this screen. Deleting is
// refused while the downloader fetches anything, a list or a part.
//
// A bank id that is no safe path component is left out of every folder
// and record operation.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/CustomAlertView.h"
#include "catalogue/CustomLoadView.h"
#include "catalogue/ScreenChrome.h"
#include "catalogue/ScreenTabButtons.h"
#include "platform/foundation/collections.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

class VC_DownLoad;

// The confirmation alert's tag.
inline constexpr int kDeleteConfirmationTag = 1;

class VC_EditDownLoad final : public platform::ViewController,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate,
                              public CustomAlertViewDelegate {
 public:
  // "VC_EditDownLoad", or "VC_EditDownLoad-4" for screens under 568
  // points, whose list is shorter.
  explicit VC_EditDownLoad(std::string nibName = "VC_EditDownLoad");
  ~VC_EditDownLoad() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The tab; held weakly.
  void setDelegate(const std::shared_ptr<VC_DownLoad>& delegate) { delegate_ = delegate; }
  // The tab's row views, handed in and kept.
  void setMArr_dataView(std::vector<std::shared_ptr<CustomLoadView>> views) { mArr_dataView_ = std::move(views); }

  // The tab refreshes, then this screen closes.
  void back();
  void btn_selectAll();
  void btn_deleteSelect();
  void btn_tabSelected(int tag);
  // CustomAlertViewDelegate.
  void btn_Sure_Clicked(platform::Button& button, CustomAlertView& alert) override;
  void btn_Cancel_Clicked(platform::Button& button, CustomAlertView& alert) override;

  long tableViewNumberOfRowsInSection(platform::TableView& table, long section) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView& table,
                                                                          const platform::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView& table,
                                                         const platform::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& path) override;

  // The database rows and their edit rows, in database order.
  const std::vector<platform::DictionaryRef>& mArr_datascore() const { return mArr_datascore_; }
  const std::vector<std::shared_ptr<CustomLoadView>>& mArr_dataView1() const { return mArr_dataView1_; }
  const std::shared_ptr<platform::TableView>& tableView() const { return table_; }
  const ScreenTabButtons& tabButtons() const { return tabButtons_; }

 private:
  void buildViews();
  // Removes the bank's folders, records and database rows for the user
  // and, when signed in, for the signed-out state.
  static void deleteBank(const std::string& examId);

  std::string nibName_;
  std::weak_ptr<VC_DownLoad> delegate_;
  std::vector<std::shared_ptr<CustomLoadView>> mArr_dataView_;
  std::vector<platform::DictionaryRef> mArr_datascore_;
  std::vector<std::shared_ptr<CustomLoadView>> mArr_dataView1_;
  std::vector<platform::DictionaryRef> mArr_dataSelect_;
  std::shared_ptr<platform::TableView> table_;
  ScreenTabButtons tabButtons_;
};

}  // namespace talvenor
