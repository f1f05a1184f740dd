// Ending a set on the question screen: leaving, ending an exercise and
// handing in, each confirmed first; the save of the answer list with the
// paper's times; results review after an exam paper is handed in, which
// ends without saving again; and the way to the display settings.
#include <string_view>

#include "shell/AppShellHost.h"
#include "shell/Unity.h"
#include "platform/media/audio_player.h"
#include "platform/ui/button.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/window.h"
#include "practice/VC_Question.h"
#include "practice/VC_Set.h"
#include "store/MangerCache.h"
#include "store/Question.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor {

namespace {

constexpr double kAlertFadeSeconds = 0.3;
constexpr const char* kReviewContext = "成绩统计";
constexpr const char* kConfirmationTitle = "温馨提示";

// The question of the back confirmation, by module name.
std::string leaveQuestionFor(std::string_view module) {
  if (module == "Practicetest" || module == "MenuLittle" || module == "Examtest") return "确认要交卷吗？";
  if (module == "Chapter" || module == "MenuAdd" || module == "Homework" || module.starts_with("我的收藏") ||
      module.starts_with("错题重做")) {
    return "确认要结束练习吗？";
  }
  return "确认要退出吗？";
}

}  // namespace

void VC_Question::showTabBar() {
  if (auto host = AppShellHost::current()) {
    if (auto tabBar = host->myCustomTabBar()) tabBar->setHidden(false);
  }
}

void VC_Question::confirm(int tag, const std::string& message) {
  auto alert = CustomAlertView::create();
  alert->setDelegate(std::static_pointer_cast<CustomAlertViewDelegate>(self()));
  alert->setTag(tag);
  alert->showMessageWithTittle(kConfirmationTitle, message, "确定", "取消");
  // The root view leaves the window while this screen is presented over it,
  // so the confirmation goes in front of the screen, on its window; without
  // one, onto the root view.
  if (auto window = view()->window()) {
    window->addSubview(alert);
  } else if (auto root = AppShellHost::overlayHostView()) {
    root->addSubview(alert);
  }
}

void VC_Question::back() {
  collectPageAnswers();
  if (str_MenuName == "Statistics") {
    // A finished paper opened from its list closes without asking.
    showTabBar();
    dismissViewControllerAnimated(true);
    if (auto cache = MangerCache::getMangerCache()) cache->setMArr_answers(nullptr);
  } else {
    confirm(kLeaveConfirmationTag, leaveQuestionFor(str_MenuName));
  }
  if (isOnline()) {
    if (newplayer) newplayer->pause();
  } else if (avplayer) {
    avplayer->stop();
  }
  if (auto host = AppShellHost::current()) {
    if (auto pages = host->pageScrollView()) pages->setScrollEnabled(false);
  }
}

void VC_Question::btn_exerciseEnd() {
  collectPageAnswers();
  confirm(kLeaveConfirmationTag, "确认要结束练习吗!");
}

void VC_Question::btn_submitQuestions() {
  collectPageAnswers();
  // A paper with nothing answered has nothing to hand in and no score.
  if (!hasAnyAnswer()) {
    TalvenorClient::showTheMessage(kNothingAnsweredMessage);
    return;
  }
  confirm(kHandInConfirmationTag, "确认要提交答卷吗!");
}

bool VC_Question::isRevisit() const { return str_MenuName == "Wronredo" || str_MenuName == "FileManager"; }

bool VC_Question::storeAnswerRecords(TalvenorDB& database, const std::shared_ptr<MangerCache>& cache) {
  const auto kind = isRevisit() ? TalvenorDB::AnswerWrite::Revisit : TalvenorDB::AnswerWrite::HandIn;
  return isOnline() ? database.updateTab_question_onlineWithExam(cache, kind) : database.updateTab_offlineWith(cache, kind);
}

bool VC_Question::hasAnyAnswer() {
  auto cache = MangerCache::getMangerCache();
  if (QuestionListRef answers = cache ? cache->mArr_answers() : nullptr) {
    for (const auto& record : *answers) {
      if (record && (record->str_isright() == TalvenorDB::kRight || record->str_isright() == TalvenorDB::kWrong)) {
        return true;
      }
    }
  }
  TalvenorDB::clearDataBase();
  auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  return database && database->hasAnsweredQuestion(bankId(), paperId(), str_isonline);
}

void VC_Question::btn_Sure_Clicked(platform::Button&, CustomAlertView& alert) {
  const int tag = static_cast<int>(alert.tag());
  if (tag == kLeaveConfirmationTag || tag == kHandInConfirmationTag) {
    // A save the database did not take keeps the screen, and the answers,
    // as they were; the message says so.
    if (!saveMakeQuestions() || (tag == kHandInConfirmationTag && analysis)) {
      dimissAlertViewAnimation(alert);
      return;
    }
    if (auto cache = MangerCache::getMangerCache()) cache->setMArr_answers(nullptr);
    showTabBar();
    dismissViewControllerAnimated(true);
  }
  dimissAlertViewAnimation(alert);
}

void VC_Question::btn_Cancel_Clicked(platform::Button&, CustomAlertView& alert) {
  dimissAlertViewAnimation(alert);
}

void VC_Question::dimissAlertViewAnimation(CustomAlertView& alert) {
  auto shown = std::static_pointer_cast<CustomAlertView>(alert.shared_from_this());
  platform::View::animateWithDuration(
      kAlertFadeSeconds, [shown] { shown->setAlpha(0); }, [shown](bool) { shown->removeFromSuperview(); });
}

bool VC_Question::saveMakeQuestions() {
  auto cache = MangerCache::getMangerCache();
  // A paper under review was stored when it was handed in (or before the
  // screen opened): its times, score and answers stay as they were then,
  // however long the review lasts and however it ends.
  if (!analysis) {
    TalvenorDB::clearDataBase();
    auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
    if (cache) cache->setStr_endTime(TalvenorClient::getNowTime());
    const bool saved = database && cache && storeAnswerRecords(*database, cache);
    if (!saved) {
      TalvenorClient::showTheMessage(kSaveFailedMessage);
      return false;
    }
  }
  if (cache && cache->mArr_answers()) cache->setMArr_answers(nullptr);
  if (btn_subMit->isHidden()) return true;
  // An exam paper handed in: every page now shows its answer, and the
  // choices come from the database.
  analysis = true;
  str_fromWhere = kReviewContext;
  str_menuType = kReviewContext;
  if (mArr_allKeys && !mArr_allKeys->empty()) {
    selectQuestionWithType("1." + mArr_allKeys->objectAtIndex(0).stringValue(), 0);
  }
  return true;
}

void VC_Question::btn_set() {
  auto settings = std::make_shared<VC_Set>();
  settings->delegate = std::static_pointer_cast<platform::ViewController>(self());
  Unity::pushToViewControllerCurrentViewController(self(), settings, true, nullptr);
}

}  // namespace talvenor
