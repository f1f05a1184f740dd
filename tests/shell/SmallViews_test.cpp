/*
 * Covers the smaller shell pieces. These are the rule that gives a picture name its "_h" pressed
 * form, CustomNavigationBar layout and delegate dispatch, and where BaseViewController places its
 * base view for each system version. The rest are RatingView widths, VerticalAlignmentLabel text
 * rectangles, and alignTop/alignBottom padding. The navigation bar and controller cases run inside
 * AppTest; the others build their views directly.
 */
#include <gtest/gtest.h>

#include "shell/BaseViewController.h"
#include "shell/CustomNavigationBar.h"
#include "shell/PictureNames.h"
#include "shell/RatingView.h"
#include "shell/VerticalAlignmentLabel.h"
#include "shell/app_fixture.h"
#include "platform/ui/driver.h"

namespace talvenor::testing {
namespace {

using platform::Button;
using platform::Rect;

// Names under four characters come back unchanged. Otherwise "_h" goes in before the last four
// characters, so "a.png" becomes "a_h.png" and "abcd" becomes "_habcd".
TEST(PictureNamesTest, PressedPictureNamesTable) {
  const struct {
    const char* name;
    const char* pressed;
  } cases[] = {
      {"title_btn_back.png", "title_btn_back_h.png"},
      {"a.png", "a_h.png"},
      {"abcd", "_habcd"},
      {"abc", "abc"},
      {"", ""},
      {"进度条.png", "进度条_h.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(highlightedPictureName(c.name), c.pressed) << c.name;
}

class RecordingBarDelegate final : public CustomNavigationBarDelegate {
 public:
  // Each entry records the side and the pressed button's tag, so the test can tell picture buttons
  // from title buttons.
  void leftBtnPressed(Button& button) override { presses.push_back("left " + std::to_string(button.tag())); }
  void rightBtnPressed(Button& button) override { presses.push_back("right " + std::to_string(button.tag())); }
  std::vector<std::string> presses;
};

// Only the right-hand method; left presses go nowhere.
class RightOnlyDelegate final : public CustomNavigationBarDelegate {
 public:
  // Leaves the left method unimplemented, so the bar must skip left presses for this delegate.
  void rightBtnPressed(Button&) override { ++rights; }
  int rights = 0;
};

class NavigationBarTest : public AppTest {
 protected:
  NavigationBarTest() { showRoot(); }

  // Builds a 320 x 70 bar titled "关于" and adds it to the root view so taps can reach its buttons.
  std::shared_ptr<CustomNavigationBar> bar(const std::string& leftImage, const std::string& rightImage,
                                           const std::string& leftTitle, const std::string& rightTitle) {
    auto made = CustomNavigationBar::create(Rect(0, 0, 320, 70), "title_btn_back.png", "关于", leftImage, rightImage,
                                            leftTitle, rightTitle);
    root_->view()->addSubview(made);
    return made;
  }
};

// A picture on a side makes a picture button (tag 1001 or 1002) and suppresses that side's title
// button (2001 or 2002). The left tap area is 40 x 40 at (10, 28), and the right one is 80 x 40 at
// (250, 28).
TEST_F(NavigationBarTest, PictureWinsOverTitleOnEachSide) {
  auto made = bar("title_btn_back.png", "wzd.png", "返回", "发送");
  ASSERT_TRUE(made->leftBtn());
  EXPECT_EQ(made->leftBtn()->tag(), 1001);
  EXPECT_EQ(made->leftBtn()->frame(), Rect(10, 28, 40, 40));
  EXPECT_EQ(made->rightBtn()->tag(), 1002);
  EXPECT_EQ(made->rightBtn()->frame(), Rect(250, 28, 80, 40));
  EXPECT_FALSE(made->viewWithTag(2001));
  EXPECT_FALSE(made->viewWithTag(2002));
  // The icon under the left tap area shows the picture and its "_h" form.
  bool foundIcon = false;
  for (const auto& view : made->subviews()) {
    auto button = std::dynamic_pointer_cast<Button>(view);
    if (button && button->frame() == Rect(25, 34, 12, 22)) {
      foundIcon = true;
      EXPECT_EQ(button->imageForState(platform::kControlStateHighlighted)->name(), "title_btn_back_h.png");
    }
  }
  EXPECT_TRUE(foundIcon);
}

// Title buttons are 56 x 32. Only the left one gets the title_btn_back.png background. With no
// pictures and no titles, neither button exists.
TEST_F(NavigationBarTest, TitleButtonsAndEmptySides) {
  auto titled = bar("", "", "返回", "发送");
  EXPECT_EQ(titled->leftBtn()->tag(), 2001);
  EXPECT_EQ(titled->leftBtn()->frame(), Rect(10, 28, 56, 32));
  EXPECT_EQ(titled->leftBtn()->backgroundImageForState(platform::kControlStateNormal)->name(), "title_btn_back.png");
  EXPECT_EQ(titled->rightBtn()->tag(), 2002);
  EXPECT_EQ(titled->rightBtn()->frame(), Rect(255, 28, 56, 32));
  EXPECT_FALSE(titled->rightBtn()->backgroundImageForState(platform::kControlStateNormal));

  auto bare = bar("", "", "", "");
  EXPECT_FALSE(bare->leftBtn());
  EXPECT_FALSE(bare->rightBtn());
}

// The title label is 240 x 30 at (40, 30). The separator is a 2-point strip across the full width
// at y 68, just above the bar's 70-point bottom.
TEST_F(NavigationBarTest, TitleAndSeparator) {
  auto made = bar("", "", "", "");
  bool title = false, line = false;
  for (const auto& view : made->subviews()) {
    if (auto label = std::dynamic_pointer_cast<platform::Label>(view)) {
      title = true;
      EXPECT_EQ(label->frame(), Rect(40, 30, 240, 30));
      EXPECT_EQ(label->font().fontName(), "HelveticaNeue");
      EXPECT_EQ(label->text(), std::optional<std::string>("关于"));
    }
    if (view->frame() == Rect(0, 68, 320, 2)) line = true;
  }
  EXPECT_TRUE(title);
  EXPECT_TRUE(line);
}

TEST_F(NavigationBarTest, PressesReachTheDelegateThatAnswers) {
  auto made = bar("", "", "返回", "发送");
  auto delegate = std::make_shared<RecordingBarDelegate>();
  made->setDelegate(delegate);
  platform::Driver driver;
  ASSERT_TRUE(driver.tap(made->leftBtn()));
  ASSERT_TRUE(driver.tap(made->rightBtn()));
  EXPECT_EQ(delegate->presses, (std::vector<std::string>{"left 2001", "right 2002"}));

  auto rightOnly = std::make_shared<RightOnlyDelegate>();
  made->setDelegate(rightOnly);
  // With a delegate lacking the left method, the left tap is ignored and only the right press is
  // counted.
  driver.tap(made->leftBtn());
  driver.tap(made->rightBtn());
  EXPECT_EQ(rightOnly->rights, 1);
}

// The update removes the old left button from the bar. Afterwards leftBtn() reports none, and a
// right title button with tag 2002 is present.
TEST_F(NavigationBarTest, UpdateReplacesTheButtons) {
  auto made = bar("", "", "返回", "");
  auto old = made->leftBtn();
  made->updateLeftBtn("", "", "完成", "");
  EXPECT_FALSE(old->superview());
  EXPECT_FALSE(made->leftBtn());
  EXPECT_EQ(made->rightBtn()->tag(), 2002);
}

class BaseControllerTest : public AppTest {};

// Before 7.0 the base view fills the view. From 7.0 it starts 20 points down and is 20 shorter:
// 568 - 20 = 548.
TEST_F(BaseControllerTest, BaseViewStartsBelowTheStatusStripFromVersion7) {
  const struct {
    const char* version;
    Rect frame;
  } cases[] = {{"6.1", Rect(0, 0, 320, 568)}, {"7.0", Rect(0, 20, 320, 548)}};
  for (const auto& c : cases) {
    platform::Device::currentDevice().setSystemVersion(c.version);
    auto controller = std::make_shared<BaseViewController>();
    controller->view()->setFrame(Rect(0, 0, 320, 568));
    auto extra = platform::View::create();
    controller->view()->addSubview(extra);
    controller->viewDidLoad();
    EXPECT_EQ(controller->baseView()->frame(), c.frame) << c.version;
    // The base view must become the first subview even though another subview was added before
    // viewDidLoad().
    EXPECT_EQ(controller->view()->subviews().front(), controller->baseView()) << c.version;
  }
}

// The foreground width is rating times the full width, so 0.25 x 200 = 50. Clipping cuts the
// second picture to that width while the background keeps the full 200.
TEST_F(BaseControllerTest, RatingViewAtZeroAndOne) {
  auto rating = RatingView::create(Rect(10, 10, 200, 8));
  EXPECT_EQ(rating->backgroundImageView()->image()->name(), "进度条.png");
  EXPECT_EQ(rating->foregroundImageView()->image()->name(), "进度条2.png");
  EXPECT_TRUE(rating->foregroundImageView()->clipsToBounds());
  rating->setRating(0);
  EXPECT_EQ(rating->foregroundImageView()->frame(), Rect(0, 0, 0, 8));
  rating->setRating(1);
  EXPECT_EQ(rating->foregroundImageView()->frame(), Rect(0, 0, 200, 8));
  rating->setRating(0.25f);
  EXPECT_EQ(rating->rating(), 0.25f);
  EXPECT_EQ(rating->foregroundImageView()->frame().size.width, 50);
  EXPECT_EQ(rating->backgroundImageView()->frame(), Rect(0, 0, 200, 8));
}

// With 18-point lines in 100-point bounds starting at y 10: top keeps y 10, middle adds (100 - 18)
// / 2 = 41, and bottom adds 82. An unknown value such as 9 acts as middle, and a new label
// defaults to top.
TEST(VerticalAlignmentLabelTest, TextRectMovesOnlyVertically) {
  auto label = VerticalAlignmentLabel::create(Rect(0, 0, 200, 100));
  label->setFont(platform::Font::systemFontOfSize(15));  // one line is 18 points
  label->setText(std::string("短"));
  const Rect bounds(0, 10, 200, 100);
  const struct {
    int alignment;
    double y;
  } cases[] = {{VerticalAlignmentTop, 10},
               {VerticalAlignmentMiddle, 10 + (100 - 18) / 2.0},
               {VerticalAlignmentBottom, 10 + 100 - 18},
               {9, 10 + (100 - 18) / 2.0}};
  for (const auto& c : cases) {
    label->setVerticalAlignment(c.alignment);
    const Rect rect = label->textRectForBounds(bounds, 0);
    EXPECT_EQ(rect.origin.y, c.y) << c.alignment;
    EXPECT_EQ(rect.size.height, 18) << c.alignment;
  }
  EXPECT_EQ(VerticalAlignmentLabel().verticalAlignment(), VerticalAlignmentTop);
}

// alignTop appends "\n " once for each line short of the limit: one line of three leaves two to
// pad. A label already full, or one with no limit (0 lines), is left as is.
TEST(VerticalAlignTest, AlignTopPadsUpToTheLineLimit) {
  platform::Label label(Rect(0, 0, 200, 100));
  label.setFont(platform::Font::systemFontOfSize(15));
  label.setNumberOfLines(3);
  label.setText(std::string("one"));
  alignTop(label);
  EXPECT_EQ(label.text(), std::optional<std::string>("one\n \n "));

  platform::Label full(Rect(0, 0, 40, 100));
  full.setFont(platform::Font::systemFontOfSize(15));
  full.setNumberOfLines(2);
  full.setText(std::string("一二三四五六七八"));  // fills both lines
  alignTop(full);
  EXPECT_EQ(full.text(), std::optional<std::string>("一二三四五六七八"));

  platform::Label unlimited(Rect(0, 0, 200, 100));
  unlimited.setNumberOfLines(0);
  unlimited.setText(std::string("x"));
  alignTop(unlimited);
  EXPECT_EQ(unlimited.text(), std::optional<std::string>("x"));

  // alignBottom pads the same way but prepends " \n" before the text.
  label.setText(std::string("one"));
  alignBottom(label);
  EXPECT_EQ(label.text(), std::optional<std::string>(" \n \none"));
}

}  // namespace
}  // namespace talvenor::testing
