// The question screen's answer card and feedback panel: section geometry
// and button styles, opening and closing with the records stored first,
// jumps by card title and number across sub-sections, and the panel's
// resting frames over repeated appearances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/device.h"
#include "platform/ui/driver.h"
#include "platform/ui/image.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "practice/CustomDAView.h"
#include "question_fixture.h"
#include "store/Question.h"
#include "support/bank_fixture.h"

namespace talvenor::testing {
namespace {

// The ids are "q0" to "q(count−1)", turned into answer items by VC_Question::getNewAnswers.
platform::ArrayRef items(std::size_t count) {
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < count; ++i) ids.push_back("q" + std::to_string(i));
  return VC_Question::getNewAnswers(ids);
}

// Only direct Button subviews are returned, in subview order; other views are skipped.
std::vector<std::shared_ptr<platform::Button>> buttonsOf(const platform::View& view) {
  std::vector<std::shared_ptr<platform::Button>> buttons;
  for (const auto& subview : view.subviews()) {
    if (auto button = std::dynamic_pointer_cast<platform::Button>(subview)) buttons.push_back(button);
  }
  return buttons;
}

class AnswerCardTest : public QuestionScreenTest {
 protected:
  // Only the CustomDAView subviews of the card's scroll view count as sections, in subview order.
  std::vector<std::shared_ptr<CustomDAView>> sections(const VC_Question& screen) const {
    std::vector<std::shared_ptr<CustomDAView>> found;
    for (const auto& subview : screen.scr_answerCard->subviews()) {
      if (auto section = std::dynamic_pointer_cast<CustomDAView>(subview)) found.push_back(section);
    }
    return found;
  }

  void tapCard(const std::shared_ptr<VC_Question>& screen) {
    screen->btn_answerCard->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    runFor(0.5);
  }

  // The mark is read from exam 41, paper P1, in the given mode; an empty string means none is
  // stored.
  std::string storedStatus(const std::string& mode, const std::string& id) {
    return TalvenorDB::sampleDataBase("")->getTheQuestion_offlineMark(id, mode, "41", "P1").value_or("");
  }

  // The record is answered A, right and not collected, and carries the given status.
  static std::shared_ptr<Question> record(const std::string& id, const std::string& status) {
    auto answer = std::make_shared<Question>();
    answer->setStr_qid(id);
    answer->setStr_status(status);
    answer->setStr_choooseAnswer("A");
    answer->setStr_isright("1");
    answer->setStr_iscollect("0");
    return answer;
  }
};

// A section has a 30-point title band plus 50 points for each row of up to six buttons, with one
// button per item.
TEST_F(AnswerCardTest, SectionHeightsAndButtonPlaces) {
  struct Case {
    std::size_t count;
    double height;
  };
  // The counts give 0 → 30, 1 and 6 → 80, 7 and 12 → 130, and 13 → 180.
  for (const Case c : {Case{0, 30}, Case{1, 80}, Case{6, 80}, Case{7, 130}, Case{12, 130}, Case{13, 180}}) {
    SCOPED_TRACE(c.count);
    auto section = std::make_shared<CustomDAView>();
    section->initWithDAViewWith("1.单选题", items(c.count), "talvenor");
    EXPECT_EQ(section->frame(), platform::Rect(0, 0, 310, c.height));
    EXPECT_EQ(buttonsOf(*section).size(), c.count);
  }
  auto section = std::make_shared<CustomDAView>();
  section->initWithDAViewWith("1.单选题", items(8), "talvenor");
  const auto buttons = buttonsOf(*section);
  ASSERT_EQ(buttons.size(), 8u);
  // Buttons are 40 × 40 on a 50-point grid from (10, 30). Index 7 is the second button of the
  // second row: x = 10 + 50 = 60 and y = 30 + 50 = 80. Its tag equals its index.
  EXPECT_EQ(buttons[7]->frame(), platform::Rect(60, 80, 40, 40));
  EXPECT_EQ(buttons[7]->tag(), 7);
  EXPECT_EQ(buttons[0]->frame(), platform::Rect(10, 30, 40, 40));
}

// Statuses 1 and 4 give white titles and statuses 2 and 3 give teal ones; 0 and 5 set neither a
// picture nor a title.
TEST_F(AnswerCardTest, StatusGivesPictureAndTitleColour) {
  const auto white = platform::Color::whiteColor();
  const auto teal = platform::Color::fromRGB255(32, 103, 97);
  struct Case {
    int status;
    const char* picture;  // nullptr: none, no title
    platform::Color colour;
  };
  const Case cases[] = {{1, "state_04.png", white}, {2, "state_03.png", teal}, {3, "state_01.png", teal},
                        {4, "state_02.png", white}, {0, nullptr, white},          {5, nullptr, white}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    auto button = std::make_shared<platform::Button>();
    CustomDAView::customButtonWithButton(*button, "3", c.status);
    if (!c.picture) {
      EXPECT_FALSE(button->backgroundImageForState(platform::kControlStateNormal));
      EXPECT_FALSE(button->titleForState(platform::kControlStateNormal));
      continue;
    }
    // The picture must exist, so the equality below cannot pass by comparing two missing images.
    ASSERT_TRUE(platform::Image::imageNamed(c.picture));
    EXPECT_EQ(button->backgroundImageForState(platform::kControlStateNormal), platform::Image::imageNamed(c.picture));
    EXPECT_EQ(button->titleForState(platform::kControlStateNormal), "3");
    EXPECT_EQ(button->titleColorForState(platform::kControlStateNormal), c.colour);
  }
}

// Opening the card writes the cached answer records to storage before the card reads the stored
// states.
TEST_F(AnswerCardTest, OpeningStoresTheRecordsAndTheCardShowsStoredStates) {
  storeOnlineRows({"1", "2", "3"});
  auto screen = present();
  screen->mArr_allKeys = platform::Array::make({platform::Value("单项选择题")});
  screen->dict_allQuestion = platform::Dictionary::make(
      {{"单项选择题", platform::Value(platform::Array::make({platform::Value("1"), platform::Value("2"), platform::Value("3")}))}});
  auto list = std::make_shared<QuestionList>();
  list->push_back(record("1", "1"));
  list->push_back(record("2", "4"));
  cache_->setMArr_answers(list);

  // After opening, the cache list is cleared, the records for 1 and 2 are stored with their
  // statuses 1 and 4, and the card slides to x = 0.
  tapCard(screen);
  EXPECT_TRUE(screen->btn_answerCard->isSelected());
  EXPECT_FALSE(screen->v_answerCard->isHidden());
  EXPECT_EQ(screen->v_answerCard->frame().origin.x, 0);
  EXPECT_FALSE(cache_->mArr_answers());
  EXPECT_EQ(storedStatus("talvenor", "1"), "1");
  EXPECT_EQ(storedStatus("talvenor", "2"), "4");
  const auto shown = sections(*screen);
  ASSERT_EQ(shown.size(), 1u);
  // The section title is numbered by position: the first key becomes "1.单项选择题", and the screen
  // remembers that title.
  EXPECT_EQ(shown[0]->str_type(), "1.单项选择题");
  EXPECT_EQ(screen->str_type, "1.单项选择题");
  const auto buttons = buttonsOf(*shown[0]);
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[0]->backgroundImageForState(platform::kControlStateNormal), platform::Image::imageNamed("state_04.png"));
  EXPECT_EQ(buttons[1]->backgroundImageForState(platform::kControlStateNormal), platform::Image::imageNamed("state_02.png"));
  EXPECT_EQ(buttons[2]->backgroundImageForState(platform::kControlStateNormal), platform::Image::imageNamed("state_03.png"));
  // No loading view may remain on the root view once the card is open.
  EXPECT_EQ(root_->view()->viewWithTag(kSetLoadingTag), nullptr);

  // The second tap closes the card and stores nothing.
  auto later = std::make_shared<QuestionList>();
  // The list set after opening is not stored by the closing tap and stays in the cache.
  later->push_back(record("3", "1"));
  cache_->setMArr_answers(later);
  tapCard(screen);
  EXPECT_FALSE(screen->btn_answerCard->isSelected());
  EXPECT_TRUE(screen->v_answerCard->isHidden());
  EXPECT_EQ(screen->v_answerCard->frame().origin.x, 320);
  // Question 3 keeps its earlier mark "2", so closing wrote nothing.
  EXPECT_EQ(storedStatus("talvenor", "3"), "2");
  EXPECT_EQ(cache_->mArr_answers(), later);
}

// On both screen heights, real taps open and close the card, the card ends above the tab bar, and
// each bar button is reachable.
TEST_F(AnswerCardTest, TapsOnItsButtonOpenAndCloseTheCardAndTheBarStaysWithinReach) {
  for (const double screenHeight : {568.0, 480.0}) {
    SCOPED_TRACE(screenHeight);
    // The main screen is resized before presenting, so the layout uses the new height.
    platform::Screen::mainScreen().setSize(platform::Size{320, screenHeight});
    auto screen = present();
    screen->mArr_allKeys = platform::Array::make({platform::Value("单项选择题")});
    screen->dict_allQuestion = platform::Dictionary::make(
        {{"单项选择题", platform::Value(platform::Array::make({platform::Value("1"), platform::Value("2")}))}});

    ASSERT_TRUE(platform::Driver().tap(screen->btn_answerCard));
    runFor(0.5);
    ASSERT_TRUE(screen->btn_answerCard->isSelected());
    EXPECT_FALSE(screen->v_answerCard->isHidden());
    // Both frames are converted to window coordinates, so the card's bottom edge and the bar's top
    // edge can be compared.
    const auto card = screen->v_answerCard->convertRectToView(screen->v_answerCard->bounds(), nullptr);
    const auto bar = screen->tabBarView->convertRectToView(screen->tabBarView->bounds(), nullptr);
    EXPECT_LE(card.origin.y + card.size.height, bar.origin.y);
    EXPECT_GT(card.size.height, 200);
    // Every bar button is what a finger at its centre reaches.
    for (const auto& button : {screen->btn_PreQuestion, screen->btn_nextQuestion, screen->btn_answerCard,
                               screen->btn_tag, screen->btn_answer, screen->btn_collect, screen->btn_feedBack,
                               screen->btn_stopexuce}) {
      const auto frame = button->convertRectToView(button->bounds(), nullptr);
      const platform::Point centre{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
      // The hit view is walked up through its superviews, so a touch landing on a child of the
      // button still counts as the button.
      auto hit = window_->hitTest(centre, nullptr);
      while (hit && hit != button) hit = hit->superview();
      EXPECT_EQ(hit, button) << button->titleForState(platform::kControlStateNormal).value_or("(icon)");
    }

    // The second tap deselects the button and hides the card at x = 320, off the 320-wide screen.
    ASSERT_TRUE(platform::Driver().tap(screen->btn_answerCard));
    runFor(0.5);
    EXPECT_FALSE(screen->btn_answerCard->isSelected());
    EXPECT_TRUE(screen->v_answerCard->isHidden());
    EXPECT_EQ(screen->v_answerCard->frame().origin.x, 320);
    dismiss(screen);
  }
}

// Jump tests need the bank 41 database and exam id 41 so a chosen question can be shown.
class CardJumpTest : public AnswerCardTest {
 protected:
  CardJumpTest() {
    buildBankDatabase(sandbox_.caches() + "/downloaded/41");
    cache_->setStr_examid("41");
  }
};

// Numbering crosses the sub-sections: "综合" lists 10003, 10004, 10005 and the lone string 10006,
// giving four buttons.
TEST_F(CardJumpTest, ANumberReachesTheQuestionItShowsAcrossSubSections) {
  auto screen = present("download");
  screen->str_questionID = "6001";
  screen->mArr_allKeys = platform::Array::make({platform::Value("一.单选"), platform::Value("综合")});
  // Sub-section c holds a single string rather than an array, and it still counts as one question.
  auto subSections = platform::Dictionary::make(
      {{"a", platform::Value(platform::Array::make({platform::Value("10003")}))},
       {"b", platform::Value(platform::Array::make({platform::Value("10004"), platform::Value("10005")}))},
       {"c", platform::Value("10006")}});
  screen->dict_allQuestion = platform::Dictionary::make(
      {{"一.单选", platform::Value(platform::Array::make({platform::Value("10001"), platform::Value("10002")}))},
       {"综合", platform::Value(subSections)}});

  tapCard(screen);
  auto shown = sections(*screen);
  ASSERT_EQ(shown.size(), 2u);
  // The second section starts where the first ends, and both fit in one row of buttons, giving 80
  // + 80 = 160.
  EXPECT_EQ(shown[1]->frame().origin.y, shown[0]->frame().size.height);
  EXPECT_EQ(screen->scr_answerCard->contentSize().height, 80 + 80);
  EXPECT_EQ(shown[1]->str_type(), "2.综合");
  const auto buttons = buttonsOf(*shown[1]);
  ASSERT_EQ(buttons.size(), 4u);
  EXPECT_EQ(buttons[3]->tag(), 3);

  // Index 2 in 10003, 10004, 10005, 10006 is 10005, which is question 2 of section 1.
  buttons[2]->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  settle(screen);
  EXPECT_EQ(screen->currentQuestionId(), "10005");
  EXPECT_EQ(screen->curQtype, 1);
  EXPECT_EQ(screen->curQNO, 2);
  // The button is deselected at once, while the card hides only after its animation.
  EXPECT_FALSE(screen->btn_answerCard->isSelected());
  runFor(0.5);
  EXPECT_TRUE(screen->v_answerCard->isHidden());

  // A section whose name holds "." opens by its position.
  tapCard(screen);
  shown = sections(*screen);
  // "一.单选" already contains a dot and still opens by its position: section 0, index 1, which is
  // 10002.
  buttonsOf(*shown[0])[1]->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  settle(screen);
  EXPECT_EQ(screen->currentQuestionId(), "10002");
  EXPECT_EQ(screen->curQtype, 0);
  EXPECT_EQ(screen->curQNO, 1);

  // An index past the list, or a title without a position, does nothing.
  screen->selectQuestionWithType("2.综合", 4);
  screen->selectQuestionWithType("综合", 0);
  screen->selectQuestionWithType("9.综合", 0);
  settle(screen);
  EXPECT_EQ(screen->currentQuestionId(), "10002");
  EXPECT_EQ(screen->curQtype, 0);
}

// ---- The feedback panel ----

TEST_F(AnswerCardTest, ThePanelRestsInOnePlaceOverEveryAppearance) {
  // Each case gives the screen height, the panel's resting frame and its y while the keyboard
  // shows, which is 80 points higher: 100 → 20 and 50 → −30.
  struct Case {
    const char* name;
    double screenHeight;
    platform::Rect rest;
    double keyboardY;
  };
  const Case cases[] = {{"4-inch", 568, platform::Rect(12, 100, 280, 300), 20},
                        {"3.5-inch", 480, platform::Rect(12, 50, 280, 260), -30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Screen::mainScreen().setSize(platform::Size{320, c.screenHeight});
    auto screen = present();
    // Four appearances in a row must keep the same resting frame rather than moving the panel each
    // time.
    for (int i = 0; i < 4; ++i) {
      screen->viewWillAppear(false);
      EXPECT_EQ(screen->v_feedBack->frame(), c.rest);
    }
    // The stored y is the resting y that the keyboard handling returns to.
    EXPECT_EQ(screen->feedBackViewFrameY_value, c.rest.origin.y);
    EXPECT_EQ(screen->v_feedBack->superview(), root_->view());
    // The panel sits on the root view with exactly one gesture recognizer, even after four
    // appearances.
    EXPECT_EQ(screen->v_feedBack->gestureRecognizers().size(), 1u);

    auto center = platform::NotificationCenter::defaultCenter();
    center->postNotificationName(platform::kKeyboardWillShowNotification);
    runFor(1);
    // The one-second waits let the keyboard animations finish before the frame is read.
    EXPECT_EQ(screen->v_feedBack->frame().origin.y, c.keyboardY);
    center->postNotificationName(platform::kKeyboardWillHideNotification);
    runFor(1);
    EXPECT_EQ(screen->v_feedBack->frame(), c.rest);
    dismiss(screen);
    // The panel is checked only if releasing the test's reference frees the screen; in that case
    // it must have left the root view.
    std::weak_ptr<VC_Question> gone = screen;
    auto panel = screen->v_feedBack;
    screen.reset();
    if (gone.expired()) {
      EXPECT_FALSE(panel->superview());
    }
  }
}

}  // namespace
}  // namespace talvenor::testing
