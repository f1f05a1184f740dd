// The results of the bank in use: VC_Performance lists every paper the
// user has finished with its score and start time; a row opens
// VC_PerDetail, the paper's result page with the score, start time, time
// spent, a report per question type (questions, right, wrong, rate) and a
// button that reopens the paper for review on the question screen.
//
// Both read the per-user database; online banks from tab_question_online,
// downloaded ones from tab_question_offline. The score shown on both pages
// is the sum of the scores of the paper's right answers, with two
// decimals in both modes.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

inline constexpr const char* kResultsTitle = "成绩统计";

// The paper's score sum as shown ("%.2f"), from the table of the mode.
std::string paperScoreText(const std::string& mode, const std::string& paperId);

class VC_Performance final : public platform::ViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate {
 public:
  std::string str_isonline;    // "talvenor" online, else a downloaded bank
  std::string str_ModuleName;  // passed on to the result page

  platform::ArrayRef mArr_dataScore;  // the finished papers

  std::shared_ptr<platform::View> v_navbar;
  std::shared_ptr<platform::Label> lab_tittle;
  std::shared_ptr<platform::TableView> tab_showPerformance;

  VC_Performance() = default;
  ~VC_Performance() override;
  VC_Performance(const VC_Performance&) = delete;
  VC_Performance& operator=(const VC_Performance&) = delete;

  bool isOnline() const { return str_isonline == "talvenor"; }

  void loadView() override;
  // Lays out and reads the finished papers, once.
  void viewDidLoad() override;
  // "[menu] paper" of the row.
  std::string rowText(long row) const;
  // The height of the row text within 280 points.
  double GetTheHeight(const platform::IndexPath& indexPath) const;
  void back();

  long tableViewNumberOfRowsInSection(platform::TableView&, long section) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                         const platform::IndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

 private:
  std::shared_ptr<VC_Performance> self();
};

class VC_PerDetail final : public platform::ViewController {
 public:
  platform::DictionaryRef dict;  // the paper's row
  std::string str_score;         // the score sum text
  std::string str_isonline;
  std::string str_ModuleName;

  platform::ArrayRef mArr_dataScore;  // the report rows

  std::shared_ptr<platform::View> v_navbar;
  std::shared_ptr<platform::View> v_showmain;
  std::shared_ptr<platform::Label> lab_menu;
  std::shared_ptr<platform::Label> lab_titt;
  std::shared_ptr<platform::View> v_main;
  std::shared_ptr<platform::Label> lab_time;
  std::shared_ptr<platform::Label> lab_timecount;
  std::shared_ptr<platform::Label> lab_minute;
  std::shared_ptr<platform::Button> btn_report;  // btn_LookSporet:
  std::shared_ptr<platform::Button> btn_review;  // btn_LookAnswer:
  std::shared_ptr<platform::View> v_achievement;
  std::shared_ptr<platform::ScrollView> scr_showAchievement;
  std::shared_ptr<platform::Button> btn_close;  // btn_closeAchievement:
  std::shared_ptr<platform::View> v_bgView;

  VC_PerDetail() = default;
  VC_PerDetail(const VC_PerDetail&) = delete;
  VC_PerDetail& operator=(const VC_PerDetail&) = delete;

  bool isOnline() const { return str_isonline == "talvenor"; }

  void loadView() override;
  void viewDidLoad() override;
  // "H小时M分钟S秒" of the time between the row's start and end.
  std::string getNewTime() const;
  // Shows the report, rebuilt from the database.
  void btn_LookSporet();
  void btn_closeAchievement();
  // Reopens the paper for review on the question screen.
  void btn_LookAnswer();
  // A 270 x 30 report row: type, questions, right, wrong, rate.
  std::shared_ptr<platform::View> customViewWith(const platform::Dictionary& row) const;
  void back();

 private:
  std::shared_ptr<VC_PerDetail> self();
  std::string paperId() const;
};

}  // namespace talvenor
