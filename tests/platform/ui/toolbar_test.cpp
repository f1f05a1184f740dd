// The toolbar: items laid out with their widths and flexible spaces, shown
// as buttons the driver can tap, following changes to their items.
#include "platform/ui/toolbar.h"

#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/driver.h"
#include "ui_fixture.h"

namespace talvenor::platform::testing {
namespace {

using ToolbarTest = UiTest;

// Makes a flexible space, which takes no fixed width and shares the bar's leftover width with
// other flexible spaces.
std::shared_ptr<BarButtonItem> flexibleSpace() {
  return std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace);
}

TEST_F(ToolbarTest, ItemsKeepTheirWidthsAndFlexibleSpacesShareTheRest) {
  struct Case {
    const char* name;
    std::vector<double> widths;  // 0: a flexible space; -1: a fixed space of 20
    std::vector<double> expectedX;  // of each button, in order
  };
  // On a 320-wide bar with 6-point edges: buttons pushed apart sit at 6 and 320 - 6 - 60 = 254; a
  // centred button sits at (320 - 60) / 2 = 130; side-by-side buttons give 6 + 60 + 8 = 74; a
  // 20-point fixed space gives 6 + 60 + 20 = 86.
  const Case cases[] = {
      {"two buttons pushed to the edges", {60, 0, 60}, {6, 254}},
      {"a space each side centres one button", {0, 60, 0}, {130}},
      {"two buttons side by side", {60, 60}, {6, 74}},
      {"a fixed space between", {60, -1, 60}, {6, 86}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bar = std::make_shared<Toolbar>(Rect(0, 0, 320, 55));
    std::vector<std::shared_ptr<BarButtonItem>> items;
    std::vector<std::shared_ptr<BarButtonItem>> buttons;
    for (double width : c.widths) {
      // Zero and negative widths make spacer items; only positive widths make buttons, and only
      // those are checked below.
      if (width == 0) {
        items.push_back(flexibleSpace());
      } else if (width < 0) {
        items.push_back(std::make_shared<BarButtonItem>(BarButtonSystemItem::FixedSpace));
        items.back()->setWidth(20);
      } else {
        items.push_back(std::make_shared<BarButtonItem>("Item", BarButtonItemStyle::Done));
        items.back()->setWidth(width);
        buttons.push_back(items.back());
      }
    }
    bar->setItems(items);
    ASSERT_EQ(buttons.size(), c.expectedX.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
      auto view = bar->viewForItem(*buttons[i]);
      ASSERT_TRUE(view);
      EXPECT_EQ(view->superview(), bar);
      EXPECT_DOUBLE_EQ(view->frame().minX(), c.expectedX[i]) << i;
      EXPECT_DOUBLE_EQ(view->frame().width(), 60);
      // 27.5 is half of the 55-point bar height, so each button is centred vertically.
      EXPECT_DOUBLE_EQ(view->frame().midY(), 27.5);
    }
  }
}

TEST_F(ToolbarTest, ATapPressesTheItemAndChangesToAnItemShowAtOnce) {
  auto root = std::make_shared<ViewController>();
  showInWindow(root);
  auto bar = std::make_shared<Toolbar>(Rect(0, 400, 320, 55));
  bar->setBarStyle(BarStyle::BlackTranslucent);
  int chosen = 0;
  // The action captures chosen by reference and counts each press.
  auto choose = std::make_shared<BarButtonItem>("Choose", BarButtonItemStyle::Done, [&](BarButtonItem&) { ++chosen; });
  choose->setWidth(60);
  choose->setTintColor(Color::blackColor());
  bar->setItems({flexibleSpace(), choose});
  root->view()->addSubview(bar);

  Driver driver;
  ASSERT_TRUE(driver.tapText("Choose"));
  EXPECT_EQ(chosen, 1);
  auto button = std::dynamic_pointer_cast<Button>(bar->viewForItem(*choose));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->tintColor(), Color::blackColor());

  // Item changes after the bar is shown must reach its button; the view is looked up again rather
  // than the earlier pointer being reused.
  choose->setEnabled(false);
  choose->setTitle("Retry");
  button = std::dynamic_pointer_cast<Button>(bar->viewForItem(*choose));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->currentTitle(), "Retry");
  EXPECT_FALSE(button->isEnabled());
  // The tap's result is not checked; the test only checks that a disabled button does not run the
  // action.
  driver.tapText("Retry");
  EXPECT_EQ(chosen, 1);

  choose->setEnabled(true);
  ASSERT_TRUE(driver.tapText("Retry"));
  EXPECT_EQ(chosen, 2);
  // A new Driver's dump names the bar style in words.
  EXPECT_NE(Driver().dump().find("black translucent"), std::string::npos);
}

TEST_F(ToolbarTest, ItemsLeftByTheBarNoLongerReachIt) {
  auto bar = std::make_shared<Toolbar>(Rect(0, 0, 320, 44));
  auto item = std::make_shared<BarButtonItem>("One", BarButtonItemStyle::Plain);
  bar->setItems({item});
  // Once the items are cleared, changing the old item must not put a button back on the bar.
  bar->setItems({});
  item->setTitle("Two");
  EXPECT_TRUE(bar->subviews().empty());
  // Even with no items, the bar asks for a height of 44.
  EXPECT_EQ(bar->sizeThatFits(Size{100, 100}).height, 44);
}

}  // namespace
}  // namespace talvenor::platform::testing
