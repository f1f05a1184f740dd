// VC_DownLoad: the user's banks tab ("我的题库"). One CustomLoadView row per
// bank the user has taken into the device, rebuilt from the user's
// database and the per-bank "Videoinfo" records (which keep a row's state
// across restarts), with banks deleted in the last edit left out and the
// signed-out user's banks merged in at sign-in. A bank handed over by the
// detail page (the current-bank cache's `mArr_Info`) is stored as a row in
// state 4 when the tab shows; a pull-down (and a sign-in) merges the
// user's order list from the question-bank service. A tap on a downloaded
// row opens the bank's menu; any other row goes to `buttonStatusClicked`,
// the package download (VC_DownLoad_download.cpp): one bank at a time is
// started, paused and resumed, its progress shown on its row and its end
// recorded. The edit button opens VC_EditDownLoad.
// With no bank only the empty view with "添加题库" shows.
//
// Ids from the order list, the records and the database become folder
// names: a row whose id is no safe path component is left out.
//
// The tab container makes the screen once; it lives as long as the
// process. Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue/CustomLoadView.h"
#include "catalogue/ScreenChrome.h"
#include "catalogue/ScreenTabButtons.h"
#include "net/MyPost.h"
#include "net/SignleDownLoad.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/button.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "ui/RefreshTableView.h"

namespace talvenor {

class WireFormDataRequest;

// The notifications the tab answers.
inline constexpr const char* kDeleteExamNotification = "DELETEEXAM";
inline constexpr const char* kBackToHomeNotification = "BACKTOHOME";
inline constexpr const char* kBackToHomeworkNotification = "BACKTOHOMEWORK";
inline constexpr const char* kLoginSuccessNotification = "LoginSuccess";
// The tag of the empty view's button.
inline constexpr int kAddBanksButtonTag = 86;
// The key of the record of the banks removed in the last deletion.
inline constexpr const char* kDeletedBanksRecordKey = "delete0";

class VC_DownLoad final : public platform::ViewController,
                          public platform::TableViewDataSource,
                          public platform::TableViewDelegate,
                          public RefreshTableViewDelegate,
                          public CustomLoadViewDelegate,
                          public getDataWithPostDelegate,
                          public SignleDownLoadDelegate,
                          public platform::AlertViewDelegate {
 public:
  // The screen's layout name is kept; the layout is built in code.
  explicit VC_DownLoad(std::string nibName = "VC_DownLoad");
  ~VC_DownLoad() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Takes the bank the detail page handed over, if any, into the user's
  // database (state 4), out of the deleted-banks record, then rebuilds.
  void fromWhere();
  // Rebuilds the rows from the database and the records (see the header).
  void getAllExams();
  // Fetches the user's order list; its banks join the database in state 4.
  void refreshBooks();
  // "BACKTOHOMEWORK": back to the tab's root screen.
  void BackToHOmeWork();
  // "DELETEEXAM": removes the rows at the indexes of "MARR", rebuilds and
  // goes back to the tab's root screen (closing the edit screen).
  void DeleteExam(const platform::DictionaryRef& userInfo);
  void btn_editLoadlist();
  void btn_gotoTalvenorQuestions();
  void btn_tabSelected(int tag);

  // ---- The package download (VC_DownLoad_download.cpp) ----

  // CustomLoadViewDelegate: a tap on the row whose status button this is
  // (its tag is the row index): starts, pauses or resumes the bank. A
  // start while another bank runs shows "请下载完当前试题后再进行下载".
  void buttonStatusClicked(const std::shared_ptr<platform::Button>& button) override;
  // Pauses the row's bank: the downloader stops (the part's bytes stay for
  // a range resume), the record becomes "4", the busy flag drops.
  void stopDownLoadWith(long index);
  // SignleDownLoadDelegate: the file list has arrived; its parts start
  // unless the row was paused meanwhile. A list without parts is removed
  // (the next tap fetches it again) and shows the failure alert (tag
  // 1011). The list of a bank no longer current only goes into its folder.
  void downLoadFinish(const std::string& path) override;
  // SignleDownLoadDelegate: a part or the list of the bank failed: the row
  // pauses ("下载暂停") and "下载失败，请重新下载" shows; the next tap
  // resumes at that part.
  void downLoadFailed(const std::string& examId) override;
  // SignleDownLoadDelegate: the byte progress (the downloader does not
  // send it): bar and byte-progress value = fraction x 0.2.
  void getProgress(float progress) override;
  // Start the bank's parts: all of them, or those an update left.
  void getDownload();
  void getTheUpdateDownload();
  // "ADDPROGRESS": the running row's bar grows by one part (capped at
  // 0.95) and its record is saved.
  void addProgress(const platform::Notification& note);
  // "SETPROGRESS": the running bank is downloaded (state 2).
  void UpdateTableViewProgress();
  // The list failure alert's button: the row shows "下载暂停".
  void alertViewClickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) override;
  // "BACKTOHOME" (a new sign-in): forgets the current bank's resume index
  // for the new user and pauses parts being fetched.
  void BackToHome();

  // Whether a download runs (the busy flag), and its bank.
  bool isDownloading() const { return isDownloading_; }
  const std::string& currentExamId() const { return currentExamId_; }

  // getDataWithPostDelegate, flag 1: status 1 rebuilds, otherwise the
  // reply's "info" shows; a failure shows the network message.
  void getDataWithPostFromServer(const std::optional<std::string>& text, int flag) override;
  void getDataWithPostFromServerFailed(int flag) override;

  // Table.
  long tableViewNumberOfRowsInSection(platform::TableView& table, long section) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView& table,
                                                                          const platform::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView& table,
                                                         const platform::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& path) override;
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool decelerate) override;
  // RefreshTableViewDelegate.
  void pullingTableViewDidStartRefreshing(RefreshTableView& table) override;
  std::optional<platform::Date> pullingTableViewRefreshingFinishedDate() override;

  // Row records ("exam_id", "exam_name", "exam_q_count", "exam_size",
  // "status", "progress", "isUpdate") and their row views, in row order.
  const std::vector<platform::DictionaryRef>& mArr_dataScore() const { return mArr_dataScore_; }
  const std::vector<std::shared_ptr<CustomLoadView>>& mArr_dataView() const { return mArr_dataView_; }
  const std::shared_ptr<RefreshTableView>& tableView() const { return table_; }
  const std::shared_ptr<platform::View>& emptyView() const { return emptyView_; }
  const std::shared_ptr<platform::Button>& editButton() const { return editButton_; }
  const ScreenTabButtons& tabButtons() const { return tabButtons_; }

  // The running download's row view and index (none while nothing runs);
  // the package download sets them, and a rebuild moves the view to its
  // bank's row.
  const std::shared_ptr<CustomLoadView>& runningRowView() const { return runningRowView_; }
  void setRunningRow(std::shared_ptr<CustomLoadView> view, long index) {
    runningRowView_ = std::move(view);
    runningRowIndex_ = index;
  }
  long runningRowIndex() const { return runningRowIndex_; }

 private:
  void buildViews();
  void observe();
  // Shows the list and the edit button, or the empty view alone.
  void showList(bool shown);
  // Closes every screen opened from the tab.
  void backToRoot();
  // Opens the downloaded bank of the row in its menu.
  void openDownloadedBank(const platform::DictionaryRef& record);
  // The order list's reply.
  void takeOrderList(const std::optional<std::string>& text);
  void endOrderList();

  // The package download's steps.
  void observeDownloads();
  std::shared_ptr<CustomLoadView> rowViewAt(long index) const;
  platform::DictionaryRef rowRecordAt(long index) const;
  // The row of the bank, -1 when it has none. Rows move whenever they are
  // rebuilt (a deletion, a sign-in, the order list), so what a fetch
  // brings finds its row by the bank's id, never by a kept index.
  long rowIndexOf(const std::string& examId) const;
  // Replaces the row's record with a copy holding the values.
  platform::DictionaryRef updateRecord(long index, std::initializer_list<std::pair<std::string, std::string>> values);
  void runRow(long index, const std::shared_ptr<CustomLoadView>& row);
  // Pauses as a tap on the running row does, with the subtitle.
  void pauseRow(long index, const std::shared_ptr<CustomLoadView>& row, const char* subtitle);
  void startBank(const std::string& examId, const char* listPackage);
  void startPartsLater(void (VC_DownLoad::*start)());
  void startParts(const std::vector<std::string>& parts);
  // The part or the list of the current bank failed.
  void takeFailure(const std::string& examId);
  // Saves the running row's record as the bank's "Videoinfo" record.
  void saveRunningRecord(const platform::DictionaryRef& record);

  std::string nibName_;
  ScreenTabButtons tabButtons_;
  std::shared_ptr<RefreshTableView> table_;
  std::shared_ptr<platform::View> emptyView_;
  std::shared_ptr<platform::Button> editButton_;
  std::vector<platform::DictionaryRef> mArr_dataScore_;
  std::vector<std::shared_ptr<CustomLoadView>> mArr_dataView_;
  std::shared_ptr<CustomLoadView> runningRowView_;
  long runningRowIndex_ = -1;
  bool isDownloading_ = false;       // the busy flag
  float downloadProgress_ = 0;       // the byte-progress value (only getProgress sets it)
  float partCount_ = 0;              // parts of the running download
  std::string currentExamId_;
  std::vector<std::string> mArr_parts_;        // from the file list, in order
  std::vector<std::string> mArr_versions_;     // their versions
  std::vector<std::string> mArr_updateParts_;  // parts an update left to fetch again
  std::string listURL_;                        // the file-list package fetched last
  std::shared_ptr<WireFormDataRequest> orderListRequest_;
};

}  // namespace talvenor
