// A downloaded paper (6001 of the fixture bank 41) on the question screen,
// offline, with the set replaced by one of the test's own; helpers to tap
// bar buttons past the move guard, to read and close message boxes, and
// to find and answer the screen's confirmations.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/CustomAlertView.h"
#include "shell/ReplyValue.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "question_fixture.h"
#include "support/bank_fixture.h"

namespace talvenor::testing {

// A paper of the fixture bank with the set replaced by one of the test's
// own, so every shape of section meets real questions.
class OfflinePaperTest : public QuestionScreenTest {
 protected:
  OfflinePaperTest() {
    buildBankDatabase(sandbox_.caches() + "/downloaded/41");
    cache_->setStr_testPaperID("6001");
    cache_->setStr_examid("41");
  }

  // A practice set (hand-in hidden) unless an exam paper is asked for.
  std::shared_ptr<VC_Question> openSet(const char* setJson, const std::string& issend = "NO") {
    auto screen = openScreen("download", "6001", "Examtest", issend);
    waitForLoad(screen);
    settle(screen);
    const platform::Value set = parseReplyNullsAsEmpty(std::string_view(setJson));
    screen->mArr_allKeys = set.asDictionary()->objectForKey("keys").asArray();
    screen->dict_allQuestion = set.asDictionary()->objectForKey("list").asDictionary();
    screen->curQtype = 0;
    screen->curQNO = 0;
    return screen;
  }

  // Taps a bar button once the guard has opened again, and waits for the
  // page.
  void tap(const std::shared_ptr<VC_Question>& screen, const std::shared_ptr<platform::Button>& button) {
    runFor(kMoveGuardSeconds);
    button->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    settle(screen);
  }

  // The confirmation on the window, in front of the screen; nullptr
  // without one.
  std::shared_ptr<CustomAlertView> confirmation() const {
    for (const auto& subview : window_->subviews()) {
      if (auto alert = std::dynamic_pointer_cast<CustomAlertView>(subview)) return alert;
    }
    return nullptr;
  }

  // Every label text in the view's tree, depth first.
  static std::vector<std::string> labelTexts(const platform::View& view) {
    std::vector<std::string> texts;
    for (const auto& subview : view.subviews()) {
      if (auto label = std::dynamic_pointer_cast<platform::Label>(subview)) texts.push_back(label->text().value_or(""));
      for (auto& text : labelTexts(*subview)) texts.push_back(std::move(text));
    }
    return texts;
  }

  // The first button with that title in the view's tree, depth first;
  // nullptr without one.
  static std::shared_ptr<platform::Button> findButton(const platform::View& view, const std::string& title) {
    for (const auto& subview : view.subviews()) {
      auto button = std::dynamic_pointer_cast<platform::Button>(subview);
      if (button && button->titleForState(platform::kControlStateNormal) == title) return button;
      if (auto inner = findButton(*subview, title)) return inner;
    }
    return nullptr;
  }

  // Presses the button with that title in the view's tree; false without
  // one.
  static bool press(const platform::View& view, const std::string& title) {
    auto button = findButton(view, title);
    if (!button) return false;
    button->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    return true;
  }

  // The message of the last message box, closed.
  std::string takeMessage() {
    auto shown = alerts().front();
    if (!shown) return "";
    const std::string text = shown->promptMessage();
    shown->pressButtonAtIndex(0);
    runFor(0.1);
    return text;
  }
};

}  // namespace talvenor::testing
