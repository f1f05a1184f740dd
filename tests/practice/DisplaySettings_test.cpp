// The display settings: the settings screen opened from the question
// screen, its choices read from the user record (defaults for missing or
// odd values), previews on the sample page, cancel, restore and confirm,
// a sample page that never loads, and the swipe back of the bank menus.
#include "practice/DisplaySettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/Unity.h"
#include "platform/foundation/bundle.h"
#include "practice/VC_Set.h"
#include "question_fixture.h"
#include "store/TalvenorClient.h"

namespace talvenor::testing {
namespace {

// The fixture builds on the question-screen fixture; screen_ holds the question screen that
// openSettings presents, so a test can dismiss it later.
class DisplaySettingsTest : public QuestionScreenTest {
 protected:
  // The settings screen opened from a question screen, its sample page
  // loaded.
  std::shared_ptr<VC_Set> openSettings() {
    // The settings screen is reached only through the settings button of a freshly presented
    // question screen, so each call replaces screen_.
    screen_ = present();
    screen_->btn_setting->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    // The settings screen is found among the question screen's child controllers; if more than one
    // matched, the last one would win.
    std::shared_ptr<VC_Set> settings;
    for (const auto& child : screen_->childViewControllers()) {
      if (auto found = std::dynamic_pointer_cast<VC_Set>(child)) settings = found;
    }
    // Returning nullptr lets each caller stop on ASSERT_TRUE instead of dereferencing a missing
    // screen.
    if (!settings) return nullptr;
    // The loading wait and the extra half second come before preview reads the body styles,
    // because preview needs the styles the sample page applies.
    EXPECT_TRUE(runUntil([&] { return !settings->web_show->isLoading(); }));
    runFor(0.5);
    return settings;
  }

  // What the sample page shows: size, colour and background as styled.
  static std::string preview(VC_Set& settings) {
    // The three styles are joined with single spaces, for example "18px #0b426b #e7f5ff"; only the
    // font size carries a unit.
    auto& page = *settings.web_show;
    return page.stringByEvaluatingJavaScriptFromString("document.body.style.fontSize") + " " +
           page.stringByEvaluatingJavaScriptFromString("document.body.style.color") + " " +
           page.stringByEvaluatingJavaScriptFromString("document.body.style.backgroundColor");
  }

  // "<absent>" stands for a missing record or a key that is not a string, so an unstored choice
  // differs from a stored empty one.
  static std::string stored(const char* key) {
    auto record = TalvenorClient::readUserinfo();
    return record && record->objectForKey(key).isString() ? record->stringForKey(key) : "<absent>";
  }

  static void tap(const std::shared_ptr<platform::Button>& button) {
    button->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  }

  // The one-second wait lets a closing screen leave its parent; a screen that is still open keeps
  // a non-null parent.
  bool isOpen(const std::shared_ptr<VC_Set>& settings) {
    runFor(1);
    return settings->parentViewController() != nullptr;
  }

  std::shared_ptr<VC_Question> screen_;
};

// Each case writes the user record before opening, then checks the chosen values, the preview and
// which buttons are selected.
TEST_F(DisplaySettingsTest, TheRecordsValuesAreChosenAndPreviewed) {
  const struct {
    const char* name;
    platform::DictionaryRef record;
    const char* values;  // size, colour, background chosen
  } cases[] = {
      {"no keys", platform::Dictionary::make(), "14 #000000 #ffffff"},
      {"stored choices",
       platform::Dictionary::make({{"textsize", platform::Value("18")},
                                   {"textcolor", platform::Value("#0b426b")},
                                   {"bgcolor", platform::Value("#e7f5ff")}}),
       "18 #0b426b #e7f5ff"},
      {"odd values",
       platform::Dictionary::make({{"textsize", platform::Value("13")},
                                   {"textcolor", platform::Value("#123456")},
                                   {"bgcolor", platform::Value("'); alert('x")}}),
       "14 #000000 #ffffff"},
      {"numbers instead of text",
       platform::Dictionary::make({{"textsize", platform::Value(18)}, {"textcolor", platform::Value(1)}}),
       "14 #000000 #ffffff"},
  };
  // In the "odd values" case none of the three values is accepted, so size, colour and background
  // each fall back to 14, #000000 and #ffffff.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TalvenorClient::setUserinfo(c.record);
    auto settings = openSettings();
    ASSERT_TRUE(settings);
    // The three current values joined with spaces must equal the case's string exactly.
    EXPECT_EQ(settings->curTextBig + " " + settings->curTextColour + " " + settings->curBgColour, c.values);
    const std::string chosen = c.values;
    // "px" is inserted after the first field, so "18 #0b426b #e7f5ff" is expected to preview as
    // "18px #0b426b #e7f5ff".
    EXPECT_EQ(preview(*settings), chosen.substr(0, chosen.find(' ')) + "px" + chosen.substr(chosen.find(' ')));
    // One button of each group is selected: the value's.
    const bool defaults = chosen == "14 #000000 #ffffff";
    // Only the "stored choices" case differs from the defaults, and its size 18 selects txt_big,
    // so txt_small is never selected in any case.
    EXPECT_EQ(settings->txt_middle->isSelected(), defaults);
    EXPECT_EQ(settings->txt_black->isSelected(), defaults);
    EXPECT_EQ(settings->bg_white->isSelected(), defaults);
    EXPECT_EQ(settings->txt_big->isSelected(), !defaults);
    EXPECT_FALSE(settings->txt_small->isSelected());
    // Dismissing between cases lets the next openSettings present a new question screen.
    dismiss(screen_);
  }
}

// Choices made before cancelling stay out of the record, and confirming writes all three values at
// once.
TEST_F(DisplaySettingsTest, CancelStoresNothingAndConfirmStoresTheChoices) {
  auto settings = openSettings();
  ASSERT_TRUE(settings);
  // Tapping the large size changes the preview to 18px and moves the selection from middle to big
  // before anything is stored.
  tap(settings->txt_big);
  EXPECT_EQ(preview(*settings), "18px #000000 #ffffff");
  EXPECT_TRUE(settings->txt_big->isSelected());
  EXPECT_FALSE(settings->txt_middle->isSelected());
  // After cancelling, the screen closes and textsize is still "<absent>", so the previewed 18 was
  // never written.
  tap(settings->btn_cancle);
  EXPECT_FALSE(isOpen(settings));
  EXPECT_EQ(stored("textsize"), "<absent>");

  // The old settings screen is released before its question screen is dismissed.
  settings = nullptr;
  dismiss(screen_);
  // The stored values differ from the defaults, which makes the effect of restore visible.
  TalvenorClient::setUserinfo(platform::Dictionary::make({{"textsize", platform::Value("12")},
                                                          {"textcolor", platform::Value("#666666")},
                                                          {"bgcolor", platform::Value("#dfeed6")}}));
  settings = openSettings();
  ASSERT_TRUE(settings);
  // Restore only previews 14px, black and white; the record keeps "12" until the choices are
  // confirmed.
  tap(settings->btn_restore);
  EXPECT_EQ(preview(*settings), "14px #000000 #ffffff");
  EXPECT_EQ(stored("textsize"), "12");  // nothing stored until confirmed
  // The light-blue background is the only change after restore, so confirming stores 14, #000000
  // and #e7f5ff.
  tap(settings->bg_lightblue);
  tap(settings->btn_sure);
  EXPECT_FALSE(isOpen(settings));
  EXPECT_EQ(stored("textsize"), "14");
  EXPECT_EQ(stored("textcolor"), "#000000");
  EXPECT_EQ(stored("bgcolor"), "#e7f5ff");
}

// Without the sample page the choice buttons and confirm still work and write the record.
TEST_F(DisplaySettingsTest, ASamplePageThatNeverLoadsStillStores) {
  // A bundle without the sample page.
  const std::string emptyBundle = sandbox_.temporary() + "/empty.bundle";
  // An empty directory becomes the main bundle, so the sample page has no file to load.
  std::filesystem::create_directories(emptyBundle);
  auto screen = present();
  // The real bundle path is kept and put back after confirm, so later tests load resources
  // normally.
  const std::string bundle = platform::Bundle::mainBundle()->bundlePath();
  platform::Bundle::setMainBundlePath(emptyBundle);
  // The screen is pushed directly, with the question screen as its delegate, because openSettings
  // would wait for a page load.
  auto settings = std::make_shared<VC_Set>();
  settings->delegate = screen;
  Unity::pushToViewControllerCurrentViewController(screen, settings, true, nullptr);
  runFor(0.5);
  // With the test's starting record the size falls back to the default "14".
  EXPECT_EQ(settings->curTextBig, "14");
  // Small and dark grey store "12" and "#666666", and the untouched background keeps "#ffffff".
  tap(settings->txt_small);
  tap(settings->txt_darkgary);
  tap(settings->btn_sure);
  platform::Bundle::setMainBundlePath(bundle);
  EXPECT_EQ(stored("textsize"), "12");
  EXPECT_EQ(stored("textcolor"), "#666666");
  EXPECT_EQ(stored("bgcolor"), "#ffffff");
}

// One screen is pushed with the flag off and then one with it on, and each is closed with its back
// button.
TEST_F(DisplaySettingsTest, TheBankMenusGetASwipeBack) {
  auto screen = present();
  for (const bool fromBankMenu : {false, true}) {
    auto settings = std::make_shared<VC_Set>();
    // With the flag set the view gets exactly one gesture recognizer; without it, none.
    settings->isNeedAddSwipeGtr = fromBankMenu;
    Unity::pushToViewControllerCurrentViewController(screen, settings, false, nullptr, false);
    runFor(0.5);
    EXPECT_EQ(settings->view()->gestureRecognizers().size(), fromBankMenu ? 1u : 0u);
    // In both cases the back button must close the screen.
    tap(settings->btn_back);
    EXPECT_FALSE(isOpen(settings));
  }
}

}  // namespace
}  // namespace talvenor::testing
