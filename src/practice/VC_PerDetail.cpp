/*
 * Shows a finished paper's result and, on demand, a report per question type, and opens the answer
 * review. The record dict supplies the menu type, paper name, start and end times and
 * testpaper_id. viewDidLoad sizes the title to its wrapped height and places the time, duration
 * and score labels below it. The report panel and its dark backdrop are built in loadView but stay
 * hidden until btn_LookSporet fills the scroll view with one row per type read from TalvenorDB.
 * btn_closeAchievement fades both out and hides them again. btn_LookAnswer opens VC_Question in
 * analysis mode for the same paper.
 */
#include <cstdlib>

#include "shell/Unity.h"
#include "platform/foundation/format.h"
#include "platform/ui/device.h"
#include "platform/ui/string_drawing.h"
#include "practice/PracticeChrome.h"
#include "practice/VC_Performance.h"
#include "practice/VC_Question.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor {

using platform::Rect;

namespace {

// Each report row is 270 wide and 30 high; the scroll content height is 30 times the number of
// entries.
constexpr double kReportRowWidth = 270;
constexpr double kReportRowHeight = 30;
// Length of the close fade that runs before the panel is hidden.
constexpr double kReportFadeSeconds = 0.3;

// The row's text for a key, "" when absent or null.
std::string textOf(const platform::Dictionary& row, const std::string& key) {
  const auto value = row.objectForKey(key);
  return value.isNilOrNull() ? "" : value.stringValue();
}

// Whole seconds of a stored time; 0 for text that is not a number.
long long secondsOf(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// Builds one report column at x with the given width, using transparent background and dark grey
// 13-point Arial; customViewWith places five of these side by side.
std::shared_ptr<platform::Label> reportLabel(double x, double width, const std::string& text) {
  auto label = platform::Label::create(Rect(x, 0, width, kReportRowHeight));
  label->setBackgroundColor(platform::Color::clearColor());
  label->setTextColor(platform::Color::darkGrayColor());
  label->setFont(platform::Font::fontWithName("Arial", 13));
  label->setText(text);
  return label;
}

// An info row at y spanning most of the width; the caption goes only to the accessibility label,
// and the visible text is set later in viewDidLoad.
std::shared_ptr<platform::Label> infoLabel(double y, const std::string& caption) {
  auto label = platform::Label::create(Rect(20, y, 280, 30));
  label->setAccessibilityLabel(caption);
  return label;
}

}  // namespace

std::shared_ptr<VC_PerDetail> VC_PerDetail::self() {
  return std::static_pointer_cast<VC_PerDetail>(platform::ViewController::shared_from_this());
}

// Paper id from the record, or "" without one; the report queries and the review both use it.
std::string VC_PerDetail::paperId() const { return dict ? textOf(*dict, "testpaper_id") : ""; }

void VC_PerDetail::loadView() {
  setView(platform::View::create(platform::Screen::mainScreen().bounds()));
  std::weak_ptr<VC_PerDetail> weak = self();
  // Wraps a member action in a closure that holds only a weak reference, so the buttons neither
  // keep the screen alive nor act once it is gone.
  auto run = [weak](void (VC_PerDetail::*action)()) {
    return [weak, action] {
      if (auto screen = weak.lock()) ((*screen).*action)();
    };
  };
  const auto chrome = addPracticeChrome(*view(), kResultsTitle, run(&VC_PerDetail::back));
  v_navbar = chrome.navbar;

  v_showmain = platform::View::create();
  lab_menu = platform::Label::create(Rect(0, 0, 320, 30));
  // Starts with zero height; viewDidLoad sizes it to the wrapped title.
  lab_titt = platform::Label::create(Rect(15, 35, 290, 0));
  v_main = platform::View::create(Rect(0, 0, 320, 188));
  lab_time = infoLabel(10, "开始时间");
  lab_timecount = infoLabel(50, "用时");
  lab_minute = infoLabel(90, "得分");
  btn_report = std::make_shared<platform::Button>(platform::ButtonType::Custom, Rect(20, 140, 130, 40));
  btn_report->setTitle("查看报告", platform::kControlStateNormal);
  onTap(*btn_report, run(&VC_PerDetail::btn_LookSporet));
  btn_review = std::make_shared<platform::Button>(platform::ButtonType::Custom, Rect(170, 140, 130, 40));
  btn_review->setTitle("查看答案", platform::kControlStateNormal);
  onTap(*btn_review, run(&VC_PerDetail::btn_LookAnswer));
  for (const auto& part : {std::static_pointer_cast<platform::View>(lab_time), std::static_pointer_cast<platform::View>(lab_timecount),
                           std::static_pointer_cast<platform::View>(lab_minute), std::static_pointer_cast<platform::View>(btn_report),
                           std::static_pointer_cast<platform::View>(btn_review)}) {
    v_main->addSubview(part);
  }
  for (const auto& part : {std::static_pointer_cast<platform::View>(lab_menu), std::static_pointer_cast<platform::View>(lab_titt),
                           v_main}) {
    v_showmain->addSubview(part);
  }
  view()->addSubview(v_showmain);

  // Full-screen black backdrop, added after the main content so it covers it when shown at 0.3
  // alpha.
  v_bgView = platform::View::create(platform::Screen::mainScreen().bounds());
  v_bgView->setBackgroundColor(platform::Color::blackColor());
  view()->addSubview(v_bgView);
  v_achievement = platform::View::create(Rect(11, 90, 298, 260));
  v_achievement->setBackgroundColor(platform::Color::whiteColor());
  // Scroll view that receives the report rows; it is exactly one row wide.
  scr_showAchievement = std::make_shared<platform::ScrollView>(Rect(14, 40, kReportRowWidth, 170));
  v_achievement->addSubview(scr_showAchievement);
  btn_close = std::make_shared<platform::Button>(platform::ButtonType::Custom, Rect(99, 215, 100, 40));
  btn_close->setTitle("关闭", platform::kControlStateNormal);
  onTap(*btn_close, run(&VC_PerDetail::btn_closeAchievement));
  v_achievement->addSubview(btn_close);
  // The panel is added last so it sits above the backdrop.
  view()->addSubview(v_achievement);
}

void VC_PerDetail::viewDidLoad() {
  const double height = TalvenorClient::getScreenHeight();
  // Content sits below the bar and uses the rest of the screen height.
  v_showmain->setFrame(Rect(0, TalvenorClient::getIOS7OriginY(kPracticeBarHeight), 320, height - kPracticeBarHeight));
  const auto size = v_achievement->frame().size;
  // Keeps the panel's size and only shifts its y by the same top offset the bar uses.
  v_achievement->setFrame(Rect(11, TalvenorClient::getIOS7OriginY(90), size.width, size.height));
  view()->setBackgroundColor(practiceListGrey());

  lab_menu->setBackgroundColor(platform::Color::fromWhite(247.0 / 255));
  lab_menu->setTextColor(platform::Color::fromRGB255(222, 101, 7));
  if (dict) lab_menu->setText(textOf(*dict, "menu_type"));

  const std::string title = dict ? textOf(*dict, "testpaper_name") : "";
  const platform::Font titleFont = platform::Font::systemFontOfSize(17);
  // Title height comes from word-wrapping at the label's 290 width; e.g. a title measuring 40 high
  // spans y 35 to 75 in the label.
  const double titleHeight =
      platform::sizeWithFont(title, titleFont, platform::Size{290, 10000}, platform::LineBreakMode::WordWrap).height;
  lab_titt->setFont(titleFont);
  lab_titt->setNumberOfLines(0);
  lab_titt->setText(title);
  lab_titt->setFrame(Rect(lab_titt->frame().origin.x, lab_titt->frame().origin.y, 290, titleHeight));
  // Places v_main 15 points below the title's bottom; with a 40-high title it lands at y 90.
  v_main->setFrame(Rect(v_main->frame().origin.x, titleHeight + 50, 320, 188));

  lab_time->setText(TalvenorClient::string_TimestampTransformToTime(dict ? textOf(*dict, "starttime") : ""));
  lab_timecount->setText(getNewTime());
  // str_score is parsed as a number and shown with two decimals; text that is not a number shows
  // as 0.00.
  lab_minute->setText(platform::format("%0.2f分", std::strtod(str_score.c_str(), nullptr)));

  // The report panel and backdrop stay hidden until btn_LookSporet shows them.
  v_achievement->setHidden(true);
  v_bgView->setHidden(true);
}

std::string VC_PerDetail::getNewTime() const {
  // Duration is endtime minus starttime in whole seconds, or 0 without a record; e.g. 3725 seconds
  // splits into 1 hour, 2 minutes and 5 seconds.
  const long long spent = dict ? secondsOf(textOf(*dict, "endtime")) - secondsOf(textOf(*dict, "starttime")) : 0;
  return platform::format("%d小时%d分钟%d秒", spent / 3600, spent % 3600 / 60, spent % 60);
}

void VC_PerDetail::btn_LookSporet() {
  // Shows the panel at full alpha and the backdrop at 0.3, undoing the fade that
  // btn_closeAchievement leaves behind.
  v_achievement->setHidden(false);
  v_bgView->setHidden(false);
  v_achievement->setAlpha(1);
  v_bgView->setAlpha(0.3);

  TalvenorDB::clearDataBase();
  auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  auto cache = MangerCache::getMangerCache();
  const std::string bank = cache ? cache->str_examid().value_or("") : "";
  platform::ArrayRef rows;
  if (database) {
    // Online reads the test information rows and offline the stored test report, both by current
    // bank and paper id; without a database, rows stays null and the list empty.
    rows = isOnline() ? database->getTestInfomationWith(bank, paperId()) : database->getTestReportWithExamid(bank, paperId());
  }
  mArr_dataScore = rows ? rows->mutableCopy() : platform::Array::make();
  // Old rows are removed first, so reopening the report does not stack a second set.
  const auto old = scr_showAchievement->subviews();
  for (const auto& subview : old) subview->removeFromSuperview();

  // Dictionary rows are stacked 30 points apart in order.
  double y = 0;
  for (const auto& value : *mArr_dataScore) {
    const auto row = value.asDictionary();
    if (!row) continue;
    auto view = customViewWith(*row);
    view->setFrame(Rect(0, y, kReportRowWidth, kReportRowHeight));
    scr_showAchievement->addSubview(view);
    y += kReportRowHeight;
  }
  // e.g. 4 types make the content 120 high; it only scrolls past the 170-point view once there are
  // 6 entries.
  scr_showAchievement->setContentSize(
      platform::Size{kReportRowWidth, kReportRowHeight * static_cast<double>(mArr_dataScore->count())});
}

std::shared_ptr<platform::View> VC_PerDetail::customViewWith(const platform::Dictionary& row) const {
  auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  auto cache = MangerCache::getMangerCache();
  const std::string bank = cache ? cache->str_examid().value_or("") : "";
  const std::string type = textOf(row, "question_type");
  std::string questions;
  long total = 0;
  // Sub-questions of a compose question left unanswered are neither right
  // nor wrong.
  long unanswered = 0;
  // Online the count comes from the row's question_count; offline it is tallied from the stored
  // answers by question type.
  if (isOnline()) {
    questions = platform::format("%@", row.objectForKey("question_count"));
    total = std::strtol(textOf(row, "question_count").c_str(), nullptr, 10);
  } else {
    const TalvenorDB::TypeTally tally =
        database ? database->answerableTallyOfType(bank, paperId(), type) : TalvenorDB::TypeTally{};
    total = tally.answerable;
    unanswered = tally.unansweredSubQuestions;
    questions = platform::format("%d", total);
  }
  // Right answers are counted by bank, paper, type and the online flag in both modes.
  const long right = database ? database->getisRightQuestionCount(bank, paperId(), type, str_isonline) : 0;
  // A type without questions has no rate of its own: it shows 0%.
  const double rate = total > 0 ? static_cast<double>(right) / static_cast<double>(total) * 100 : 0;

  auto view = platform::View::create(Rect(0, 0, kReportRowWidth, kReportRowHeight));
  // Columns from left to right: type, question count, right, wrong, rate.
  view->addSubview(reportLabel(10, 70, type));
  view->addSubview(reportLabel(80, 45, questions));
  view->addSubview(reportLabel(130, 45, platform::format("%d", right)));
  // Wrong counts what is neither right nor an unanswered compose sub-question; e.g. total 10,
  // right 6, unanswered 1 gives 3.
  view->addSubview(reportLabel(180, 45, platform::format("%d", total - right - unanswered)));
  // The rate is shown with no decimals followed by a percent sign.
  view->addSubview(reportLabel(230, 40, platform::format("%.f%@", rate, "%")));
  return view;
}

void VC_PerDetail::btn_closeAchievement() {
  // Copies the pointers into both closures so the animation holds the views for its whole run.
  auto achievement = v_achievement;
  auto background = v_bgView;
  platform::View::animateWithDuration(
      kReportFadeSeconds,
      [achievement, background] {
        achievement->setAlpha(0);
        background->setAlpha(0);
      },
      [achievement, background](bool) {
        // Hiding after the fade lets btn_LookSporet show them again by resetting their alpha.
        achievement->setHidden(true);
        background->setHidden(true);
      });
}

void VC_PerDetail::btn_LookAnswer() {
  auto screen = std::make_shared<VC_Question>();
  // Opens in analysis mode on this paper's id, with the results title as both origin and menu
  // type.
  screen->str_fromWhere = kResultsTitle;
  screen->str_issend = "question";
  screen->str_isonline = str_isonline;
  screen->str_menuType = kResultsTitle;
  screen->analysis = true;
  screen->str_MenuName = str_ModuleName;
  screen->str_questionID = paperId();
  // The stored answers the review shows are read by the current paper.
  if (auto cache = MangerCache::getMangerCache()) cache->setStr_testPaperID(paperId());
  presentQuestionScreen(*this, screen);
}

// Pops through Unity's helper.
void VC_PerDetail::back() { Unity::popViewController(self()); }

}  // namespace talvenor
