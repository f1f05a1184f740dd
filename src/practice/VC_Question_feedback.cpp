// Feedback on the question on screen: the panel over a dimmed background,
// the empty-text check, and the request that carries the text with the
// question, paper, bank and user ids (its reply arrives with the flag
// kFeedbackFlag, VC_Question_loading.cpp).
#include "platform/ui/device.h"
#include "platform/ui/label.h"
#include "platform/ui/text_view.h"
#include "practice/VC_Question.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"

namespace talvenor {

using platform::Rect;

namespace {
constexpr double kPanelFadeSeconds = 0.25;
}  // namespace

Rect VC_Question::closedFeedbackPanelFrame() {
  Rect frame(12, TalvenorClient::getIOS7OriginY(80), 280, 300);
  const auto mode = platform::Screen::mainScreen().currentModeSize();
  if (mode.width == 640 && mode.height == 1136) {
    frame.origin.y += 20;
  } else {
    frame.origin.y -= 30;
    frame.size.height -= 40;
  }
  return frame;
}

void VC_Question::fadeFeedbackPanel(bool shown) {
  auto background = v_bgView;
  auto panel = v_feedBack;
  platform::View::animateWithDuration(
      kPanelFadeSeconds,
      [background, panel, shown] {
        background->setHidden(!shown);
        panel->setAlpha(shown ? 1 : 0);
      },
      [panel, shown](bool) { panel->setHidden(!shown); });
}

void VC_Question::btn_feedBackClicked() {
  bringFeedbackPanelToTheUser();
  fadeFeedbackPanel(true);
  lab_number->setText(field("qNO", "QuestionCode"));
}

void VC_Question::btn_closeFeedBack() {
  fadeFeedbackPanel(false);
  v_feedBack->setFrame(closedFeedbackPanelFrame());
  // The text stays for the next opening.
  txt_feedContent->resignFirstResponder();
}

void VC_Question::btn_submit() {
  if (TalvenorClient::textIsAllSpace(txt_feedContent->text())) {
    TalvenorClient::showTheMessage(kEmptyFeedbackMessage);
    return;
  }
  sendFeedBack();
  btn_closeFeedBack();
}

void VC_Question::sendFeedBack() {
  auto user = TalvenorClient::readUserinfo();
  const std::string userId = user ? user->stringForKey("user_id") : "";
  if (userId.empty()) {
    // Nothing is sent, and no sign-in screen opens.
    TalvenorClient::showTheMessage(kFeedbackNeedsUserMessage);
    return;
  }
  // The post shows the request's overlay until its reply or failure.
  auto cache = MangerCache::getMangerCache();
  const auto bank = cache ? (isOnline() ? cache->str_examid() : cache->str_examid_offline()) : std::nullopt;
  post(sendFeedBack_post, "Question/feedback",
       platform::Dictionary::make({{"questionID", platform::Value(currentQuestionId())},
                                   {"ExamUserID", platform::Value(userId)},
                                   {"ExamUserName", platform::Value(user->stringForKey("user_name"))},
                                   {"PaperID", platform::Value(cache ? cache->str_testPaperID().value_or("") : "")},
                                   {"FeedbackContent", platform::Value(txt_feedContent->text())},
                                   {"QuestinPlanID", platform::Value(bank.value_or(""))}}),
       kFeedbackFlag);
}

}  // namespace talvenor
