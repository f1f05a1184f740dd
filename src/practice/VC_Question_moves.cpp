// Moving between the questions of a set: previous and next in section
// order with sub-sections flattened, the guard against taps in quick
// succession, collecting a multiple-choice answer before moving on, the
// save on the last question, the reveal, and rolling the stem pane.
#include "shell/Unity.h"
#include "platform/foundation/timer.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "practice/QuestionSetWalk.h"
#include "practice/VC_Question.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/Talvenor_VorqDB.h"

namespace talvenor {

using platform::Rect;

namespace {
constexpr double kPaneRollSeconds = 0.25;
constexpr const char* kReviewContext = "成绩统计";
}  // namespace

bool VC_Question::takeMoveGuard() {
  if (!handleQuestionReadFailed) return false;
  handleQuestionReadFailed = false;
  std::weak_ptr<VC_Question> weak = self();
  if (moveGuardTimer_) moveGuardTimer_->invalidate();
  moveGuardTimer_ = platform::Timer::scheduledTimer(kMoveGuardSeconds, false, [weak](platform::Timer&) {
    if (auto screen = weak.lock()) screen->handleTheQuestionReadFailed();
  });
  return true;
}

void VC_Question::handleTheQuestionReadFailed() {
  handleQuestionReadFailed = true;
}

bool VC_Question::hasLoadedSet() const {
  return dict_allQuestion && !dict_allQuestion->empty() && mArr_allKeys && !mArr_allKeys->empty();
}

std::vector<std::string> VC_Question::sectionIds(long section) const {
  if (!mArr_allKeys || section < 0 || static_cast<std::size_t>(section) >= mArr_allKeys->count()) return {};
  const std::string name = mArr_allKeys->objectAtIndex(static_cast<std::size_t>(section)).stringValue();
  return sectionQuestionIds(dict_allQuestion ? dict_allQuestion->objectForKey(name) : platform::Value());
}

void VC_Question::btn_preQuestionClicked() {
  if (!takeMoveGuard()) return;
  if (!hasLoadedSet()) {
    TalvenorClient::showTheMessage(kNoSetLoadedMessage);
    return;
  }
  collectPageAnswers();
  if (curQNO > 0 && static_cast<std::size_t>(curQNO - 1) < sectionIds(curQtype).size()) {
    moveTo(curQtype, curQNO - 1, false);
    return;
  }
  // A section without questions has nothing to land on: it is passed over.
  for (long section = curQtype - 1; section >= 0; --section) {
    const auto ids = sectionIds(section);
    if (ids.empty()) continue;
    moveTo(section, static_cast<long>(ids.size()) - 1, true);
    return;
  }
  TalvenorClient::showTheMessage(kFirstQuestionMessage);
}

void VC_Question::btn_nextQuestionClicked() {
  if (!takeMoveGuard()) return;
  Unity::addLoadingView(view(), kSetLoadingTag, kLoadingQuestionText);
  if (!hasLoadedSet()) {
    TalvenorClient::showTheMessage(kNoSetLoadedMessage);
    Unity::removeLoadingView(nullptr, kSetLoadingTag);
    return;
  }
  collectPageAnswers();
  if (static_cast<std::size_t>(curQNO + 1) < sectionIds(curQtype).size()) {
    moveTo(curQtype, curQNO + 1, false);
    Unity::removeLoadingView(nullptr, kSetLoadingTag);
    return;
  }
  const long sections = static_cast<long>(mArr_allKeys->count());
  for (long section = curQtype + 1; section < sections; ++section) {
    if (sectionIds(section).empty()) continue;  // nothing to land on
    moveTo(section, 0, true);
    Unity::removeLoadingView(nullptr, kSetLoadingTag);
    return;
  }
  // The last question: the set is saved (an exam paper then enters review)
  // and the screen stays. An exam paper with nothing answered is not
  // handed in.
  if (!btn_subMit->isHidden() && !hasAnyAnswer()) {
    TalvenorClient::showTheMessage(kNothingAnsweredMessage);
  } else if (saveMakeQuestions()) {
    TalvenorClient::showTheMessage(kLastQuestionMessage);
  }
  Unity::removeLoadingView(nullptr, kSetLoadingTag);
}

void VC_Question::collectPageAnswers() {
  if (analysis) return;
  std::string type = isOnline() ? field("typeName", "") : field("", "QuestionBaseTypeCode");
  if (isOnline() && type == "compose") type = field("typeNameSon", "");
  if (type != "multi" && type != "eva_multi") return;
  std::string letters = evaluate(*web_questionView, "getAnswers();");
  // The page ends its letters with ","; a text without it is taken whole,
  // so no chosen letter is lost, and nothing left means nothing chosen.
  if (!letters.empty() && letters.back() == ',') letters.pop_back();
  if (!letters.empty()) saveTheChoose(letters);
}

void VC_Question::moveTo(long section, long index, bool sectionChanged) {
  const auto ids = sectionIds(section);
  if (index < 0 || static_cast<std::size_t>(index) >= ids.size()) return;
  const std::string& id = ids[static_cast<std::size_t>(index)];
  TheQuestionisCollected(id);
  if (isOnline()) {
    getOneQuestion(id);
    pendingMove_ = PendingMove{section, index, sectionChanged};
    return;
  }
  curQtype = section;
  curQNO = index;
  auto cache = MangerCache::getMangerCache();
  Talvenor_VorqDB::clearDataBase();
  auto bank = Talvenor_VorqDB::sampleDataBase(cache ? cache->str_examid_offline() : std::nullopt);
  if (sectionChanged && bank) {
    if (auto typeName = bank->GetTheNameForTittle(id)) lab_tittle->setText(*typeName);
  }
  dict_curQuestion = bank ? bank->getTestQuestionsofflineFromTestPaperod(str_questionID, id) : nullptr;
  if (!dict_curQuestion) dict_curQuestion = platform::Dictionary::make();
  chooseQuestion();
}

void VC_Question::acceptPendingMove() {
  if (!pendingMove_) return;
  curQtype = pendingMove_->section;
  curQNO = pendingMove_->index;
  if (pendingMove_->sectionChanged && mArr_allKeys && static_cast<std::size_t>(curQtype) < mArr_allKeys->count()) {
    lab_tittle->setText(mArr_allKeys->objectAtIndex(static_cast<std::size_t>(curQtype)).stringValue());
  }
  pendingMove_.reset();
}

void VC_Question::btn_theQuestion() {
  // Under review the page shows the answer already.
  if (str_fromWhere == kReviewContext) return;
  evaluate(*web_questionView, "showDA();");
}

// ---- The stem pane ----

void VC_Question::placeReadQuestionButton() {
  const double height = v_foreQuestion->frame().size.height;
  btn_readQuestion->setFrame(Rect(0, height - 31, 320, 31));
}

void VC_Question::btn_showReadQuestion(platform::Button& button) {
  const double top = TalvenorClient::getIOS7OriginY(102);
  const double height = TalvenorClient::getScreenHeight();
  const bool rollUp = !button.isSelected();
  button.setSelected(rollUp);
  auto page = web_questionView;
  auto pane = v_foreQuestion;
  auto screen = self();
  platform::View::animateWithDuration(kPaneRollSeconds, [=] {
    if (rollUp) {
      // Only the pane's lowest strip stays in view, above the page.
      page->setFrame(Rect(0, top + 26, 320, height - 185));
      pane->setFrame(Rect(0, top - height + 170, 320, height - 139));
    } else {
      pane->setFrame(Rect(0, top - 20, 320, height - 147));
    }
    screen->web_foreQuestion->setFrame(Rect(0, 0, 320, pane->frame().size.height));
    screen->placeReadQuestionButton();
  });
}

}  // namespace talvenor
