// The answer records of the open set: answering, marking and favouriting
// the question on screen, the short hint those taps show, and the mark and
// favourite controls read back from the records or the per-user database.
//
// A record starts from the question's stored row (its answer, right flag,
// favourite and status), so saving a record made by a mark or a favourite
// keeps what the row held. Statuses move by these rules, where a question
// with no status counts as untouched ("2"):
//   answering: 1, 2 -> 1; 3, 4 -> 4 (an answer keeps the mark)
//   marking:   1 -> 4; 2 -> 3       unmarking: 3 -> 2; 4 -> 1
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/foundation/timer.h"
#include "practice/VC_Question.h"
#include "store/MangerCache.h"
#include "store/Question.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"

namespace talvenor {

namespace {

using Text = std::optional<std::string>;

// Untouched when there is no status at all.
std::string statusOrUntouched(const Text& status) { return status && !status->empty() ? *status : "2"; }

std::string answeredStatus(const Text& status) {
  const std::string from = statusOrUntouched(status);
  return from == "3" || from == "4" ? "4" : "1";
}

std::string markedStatus(const Text& status) {
  const std::string from = statusOrUntouched(status);
  if (from == "1") return "4";
  if (from == "2") return "3";
  return from;
}

std::string unmarkedStatus(const Text& status) {
  const std::string from = statusOrUntouched(status);
  if (from == "3") return "2";
  if (from == "4") return "1";
  return from;
}

Text storedText(const platform::DictionaryRef& row, const char* column) {
  if (!row) return std::nullopt;
  const platform::Value& value = row->objectForKey(column);
  if (value.isAbsent() || value.isNull()) return std::nullopt;
  return value.stringValue();
}

}  // namespace

std::shared_ptr<Question> VC_Question::recordFor(const std::string& questionId) const {
  auto cache = MangerCache::getMangerCache();
  QuestionListRef answers = cache ? cache->mArr_answers() : nullptr;
  if (!answers) return nullptr;
  for (const auto& record : *answers) {
    if (record && record->str_qid() == questionId) return record;
  }
  return nullptr;
}

platform::DictionaryRef VC_Question::storedAnswer(const std::string& questionId) {
  TalvenorDB::clearDataBase();
  auto db = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  return db ? db->getStoredAnswerWith(questionId, str_isonline, bankId(), paperId()) : nullptr;
}

std::shared_ptr<Question> VC_Question::appendRecord(const std::string& questionId) {
  auto cache = MangerCache::sampleMangerCacheWith(TalvenorClient::getUserID());
  QuestionListRef answers = cache->mArr_answers();
  if (!answers) {
    answers = std::make_shared<QuestionList>();
    cache->setMArr_answers(answers);
  }
  auto record = std::make_shared<Question>();
  record->setStr_qid(questionId);
  record->setStr_fenshu(dict_curQuestion ? dict_curQuestion->stringForKey("QuestionScore") : "");
  answers->push_back(record);
  return record;
}

namespace {

// A new record carries what the question's stored row holds.
void seedFromStoredRow(Question& record, const platform::DictionaryRef& row) {
  record.setStr_choooseAnswer(storedText(row, "answer_choose"));
  const Text right = storedText(row, "isright");
  record.setStr_isright(right && !right->empty() ? *right : "0");
  record.setStr_iscollect(storedText(row, "iscollect") == "1" ? "1" : "0");
  record.setStr_status(statusOrUntouched(storedText(row, "status")));
}

}  // namespace

void VC_Question::saveTheChoose(const std::string& answer) {
  const std::string id = currentQuestionId();
  const platform::DictionaryRef row = storedAnswer(id);
  const std::string right = answer == field("answer", "StandardAnswer") ? "1" : "2";
  auto record = recordFor(id);
  if (!record) {
    record = appendRecord(id);
    seedFromStoredRow(*record, row);
  }
  record->setStr_choooseAnswer(answer);
  record->setStr_status(answeredStatus(record->str_status()));
  record->setStr_isright(right);
}

void VC_Question::btn_mark(platform::Button& button) {
  btn_answerCard->setSelected(false);
  v_answerCard->setHidden(true);

  const std::string id = currentQuestionId();
  const platform::DictionaryRef row = storedAnswer(id);
  const bool marking = !button.isSelected();
  button.setSelected(marking);
  button.setTitle(marking ? "取消标记" : "标记", platform::kControlStateNormal);
  startHint(marking ? "标记成功！" : "取消标记成功！");

  auto record = recordFor(id);
  if (!record) {
    record = appendRecord(id);
    seedFromStoredRow(*record, row);
  }
  record->setStr_status(marking ? markedStatus(record->str_status()) : unmarkedStatus(record->str_status()));
}

void VC_Question::btn_collected(platform::Button& button) {
  const bool collecting = !button.isSelected();
  startHint(collecting ? "收藏成功！" : "取消收藏成功！");
  setCollectControls(collecting);

  const std::string id = currentQuestionId();
  auto record = recordFor(id);
  if (!record) {
    record = appendRecord(id);
    seedFromStoredRow(*record, storedAnswer(id));
  }
  record->setStr_iscollect(collecting ? "1" : "0");
}

void VC_Question::startHint(const std::string& text) {
  // One hint at a time: a new tap replaces the hint still showing.
  CacleTheAlert();
  showTheAlertForTheMessage(text);
  // The timer ends this hint even when the screen has closed and gone
  // before it fires; otherwise the hint would stay on screen for good.
  std::weak_ptr<VC_Question> weak = self();
  timer = platform::Timer::scheduledTimer(kQuestionHintSeconds, false, [weak, hint = alertview](platform::Timer&) {
    if (auto screen = weak.lock()) {
      screen->CacleTheAlert();
    } else {
      hint->dismissWithClickedButtonIndex(0, false);
    }
  });
}

void VC_Question::showTheAlertForTheMessage(const std::string& text) {
  const std::weak_ptr<platform::AlertViewDelegate> hintDelegate =
      std::static_pointer_cast<platform::AlertViewDelegate>(self());
  alertview = std::make_shared<platform::AlertView>(text, "", hintDelegate, std::nullopt);
  alertview->show();
}

void VC_Question::CacleTheAlert() {
  if (alertview) alertview->dismissWithClickedButtonIndex(0, false);
  alertview = nullptr;
  if (timer) timer->invalidate();
  timer = nullptr;
}

void VC_Question::TheQuestionisCollected(const std::string& questionId) {
  TalvenorDB::clearDataBase();
  auto db = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  if (!db) return;
  setCollectControls(db->getTheQuestionCollected(questionId, paperId(), bankId(), str_isonline));
  const Text status = db->getTheQuestion_offlineMark(questionId, str_isonline, bankId(), paperId());
  setMarkControls(status == "3" || status == "4");
}

void VC_Question::backMarkAndCollect() {
  btn_collect->setSelected(false);
  collectionLabel->setText("收藏");
  auto record = recordFor(currentQuestionId());
  if (!record) {
    setMarkControls(false);
    return;
  }
  const std::string status = record->str_status().value_or("");
  setMarkControls(status == "3" || status == "4");
  setCollectControls(record->str_iscollect() == "1");
}

}  // namespace talvenor
