// The system's own windows: the keyboard shows in a text-effects window and
// an alert in an alert overlay window, each listed among the application's
// windows while shown, described by its phone name, and never key.
#include "platform/ui/system_windows.h"

#include <gtest/gtest.h>

#include "platform/ui/alert_view.h"
#include "platform/ui/text_field.h"
#include "ui_fixture.h"

namespace talvenor::platform::testing {
namespace {

// Reads the application's window list through each window's description, so tests compare window
// kinds by the text before the first colon.
class SystemWindowsTest : public UiTest {
 protected:
  // The descriptions of the visible windows, with the address cut off.
  std::vector<std::string> windowNames() {
    std::vector<std::string> names;
    for (const auto& window : Application::sharedApplication()->windows()) {
      const std::string text = window->description();
      // When there is no colon, find returns npos and substr keeps the whole description.
      names.push_back(text.substr(0, text.find(':')));
    }
    return names;
  }
};

TEST_F(SystemWindowsTest, KeyboardShowsInATextEffectsWindow) {
  auto root = std::make_shared<ViewController>();
  showInWindow(root);
  auto field = std::make_shared<TextField>(Rect(10, 10, 200, 30));
  root->view()->addSubview(field);
  EXPECT_EQ(windowNames(), (std::vector<std::string>{"<Window"}));

  // Becoming first responder is what brings up the keyboard window; later checks depend on it, so
  // a refusal stops the test.
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_EQ(windowNames(), (std::vector<std::string>{"<Window", "<UITextEffectsWindow"}));
  // The keyboard window joins the list without becoming key.
  EXPECT_EQ(Application::sharedApplication()->keyWindow(), window_);

  field->resignFirstResponder();
  EXPECT_EQ(windowNames(), (std::vector<std::string>{"<Window"}));
}

TEST_F(SystemWindowsTest, AnAlertShowsInAnAlertOverlayWindowUntilTheLastAlertGoes) {
  showInWindow(std::make_shared<ViewController>());
  auto first = std::make_shared<AlertView>("One", "", std::weak_ptr<AlertViewDelegate>(), "OK");
  auto second = std::make_shared<AlertView>("Two", "", std::weak_ptr<AlertViewDelegate>(), "OK");
  first->show();
  second->show();
  EXPECT_EQ(windowNames(), (std::vector<std::string>{"<Window", "<_UIAlertOverlayWindow"}));
  EXPECT_EQ(Application::sharedApplication()->keyWindow(), window_);

  // Dismissing only the later alert keeps the overlay window while the first alert remains.
  second->dismissWithClickedButtonIndex(0, false);
  EXPECT_EQ(windowNames().size(), 2u);
  first->dismissWithClickedButtonIndex(0, false);
  EXPECT_EQ(windowNames(), (std::vector<std::string>{"<Window"}));
}

TEST_F(SystemWindowsTest, AFreshApplicationShowsTheWindowsAgain) {
  auto alert = std::make_shared<AlertView>("One", "", std::weak_ptr<AlertViewDelegate>(), "OK");
  alert->show();
  // No fixture window is shown in this test, so the overlay window is the only one listed.
  ASSERT_EQ(windowNames(), (std::vector<std::string>{"<_UIAlertOverlayWindow"}));
  // Reset clears the window list, including the overlay of an alert that was never dismissed; the
  // next alert must still bring an overlay back in the new application.
  Application::reset();
  EXPECT_TRUE(windowNames().empty());
  auto again = std::make_shared<AlertView>("Two", "", std::weak_ptr<AlertViewDelegate>(), "OK");
  again->show();
  EXPECT_EQ(windowNames(), (std::vector<std::string>{"<_UIAlertOverlayWindow"}));
}

}  // namespace
}  // namespace talvenor::platform::testing
