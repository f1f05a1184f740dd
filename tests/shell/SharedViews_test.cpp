/*
 * Lays out and drives the shared overlay views inside a shown app window: STProgressView in its
 * alert and wait kinds, STDialogView, CustomAlertView and CustomLoadingView. Frames are compared
 * with exact rectangles worked out from screen sizes and picture sizes. platform::Driver taps are
 * used to check which taps remove a view and which reach a delegate. Screen size changes made
 * through platform::Screen affect the layout of views created afterwards.
 */
#include <gtest/gtest.h>

#include "shell/CustomAlertView.h"
#include "shell/CustomLoadingView.h"
#include "shell/STDialogView.h"
#include "shell/STProgressView.h"
#include "shell/app_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/driver.h"
#include "platform/ui/image_view.h"

namespace talvenor::testing {
namespace {

using platform::Button;
using platform::Rect;
using platform::View;

// The bundle pictures' natural sizes (resources/pictures.txt) decide these
// frames: "dialog_back.png" 250 x 60, "dialog_title_back.png" 270 x 40,
// "dialog_bottom_back.png" 270 x 60, "login_button{1,2}_back.png" 118 x 36,
// "login_button4_back.png" 236 x 36.
class SharedViewsTest : public AppTest {
 protected:
  // Each case needs a visible root so that views added to window_ are laid out and can take taps.
  SharedViewsTest() { showRoot(); }

  // Shows the text and runs the loop until it is laid out.
  std::shared_ptr<STProgressView> shown(int type, const std::string& text, Rect frame = Rect(0, 0, 320, 568)) {
    auto view = STProgressView::create(frame, type);
    window_->addSubview(view);
    view->show(text);
    EXPECT_TRUE(runUntil([&] { return view->myLabel()->text() == std::optional<std::string>(text); }));
    return view;
  }
};

// Before show() both frames are the zero rectangle, and the background is black at 60% alpha.
TEST_F(SharedViewsTest, ProgressViewFramesAreEmptyUntilShown) {
  auto view = STProgressView::create(Rect(0, 0, 320, 568), STProgressViewTypeAlert);
  EXPECT_EQ(view->myImageView()->frame(), Rect());
  EXPECT_EQ(view->myLabel()->frame(), Rect());
  EXPECT_EQ(view->backgroundColor(), platform::Color::blackColor().withAlpha(0.6));
}

// A one-line text keeps the 250 x 60 picture size. The picture is centred across (320 - 250) / 2 =
// 35, and its top sits at half the screen height: 284 on 568, 240 on 480. The label is inset 5 on
// each side, giving 40, 289, 240 and 50.
TEST_F(SharedViewsTest, AlertPanelTable) {
  const std::string longText(60 * 3, 'x');  // wraps to several lines at 220 points
  const struct {
    const char* name;
    std::string text;
    Rect frame;
    Rect picture;
    Rect label;
  } cases[] = {
      {"one word takes the picture's height", "好", Rect(0, 0, 320, 568), Rect(35, 284, 250, 60),
       Rect(40, 289, 240, 50)},
      {"on the short screen", "好", Rect(0, 0, 320, 480), Rect(35, 240, 250, 60), Rect(40, 245, 240, 50)},
  };
  for (const auto& c : cases) {
    auto view = shown(STProgressViewTypeAlert, c.text, c.frame);
    EXPECT_EQ(view->myImageView()->frame(), c.picture) << c.name;
    EXPECT_EQ(view->myLabel()->frame(), c.label) << c.name;
    EXPECT_FALSE(view->indicator()->isAnimating()) << c.name;
    EXPECT_FALSE(view->isHidden()) << c.name;
  }

  // A long text makes the panel taller, but it stays centred 30 points below the middle, and the
  // label stays 10 points shorter than it.
  auto tall = shown(STProgressViewTypeAlert, longText);
  const Rect panel = tall->myImageView()->frame();
  EXPECT_GT(panel.size.height, 60);
  EXPECT_EQ(panel.midY(), 568.0 / 2 + 30);  // centred 30 points below the middle
  EXPECT_EQ(tall->myLabel()->frame().size.height, panel.size.height - 10);
}

// The wait kind centres a 40 x 40 spinner at ((320 - 40) / 2, (568 - 40) / 2) = (140, 264) and
// hides both the label and the picture.
TEST_F(SharedViewsTest, WaitKindSpinsAndNeverShowsItsText) {
  auto view = shown(STProgressViewTypeWait, "loading");
  EXPECT_EQ(view->indicator()->frame(), Rect(140, 264, 40, 40));
  EXPECT_TRUE(view->indicator()->isAnimating());
  EXPECT_TRUE(view->myLabel()->isHidden());
  EXPECT_TRUE(view->myImageView()->isHidden());
  // Two seconds of running loop must not remove the view on its own.
  runFor(2);
  EXPECT_TRUE(view->superview());  // stays until its creator removes it
}

// One tap on the picture both removes the alert from its superview and hides it.
TEST_F(SharedViewsTest, AlertKindGoesAtTheFirstTap) {
  auto view = shown(STProgressViewTypeAlert, "saved");
  platform::Driver driver;
  ASSERT_TRUE(driver.tap(view->myImageView()));
  EXPECT_FALSE(view->superview());
  EXPECT_TRUE(view->isHidden());
}

// 1 and 7 give the identity. 3 turns (1, 0) into (0, 1), a quarter turn; 4 turns it into (0, -1),
// the other way; and 2 turns it into (-1, 0), a half turn.
TEST_F(SharedViewsTest, OrientationTransformsTable) {
  EXPECT_TRUE(STProgressView::getOrientation(1).isIdentity());
  EXPECT_TRUE(STProgressView::getOrientation(7).isIdentity());
  const platform::Point p = STProgressView::getOrientation(3).apply(platform::Point{1, 0});
  EXPECT_NEAR(p.x, 0, 1e-9);
  EXPECT_NEAR(p.y, 1, 1e-9);
  EXPECT_NEAR(STProgressView::getOrientation(2).apply(platform::Point{1, 0}).x, -1, 1e-9);
  EXPECT_NEAR(STProgressView::getOrientation(4).apply(platform::Point{1, 0}).y, -1, 1e-9);
}

// viewWithTag is not const, hence the cast; the result is null when no view has the tag or that
// view is not a Button.
std::shared_ptr<Button> buttonTagged(const View& dialog, int tag) {
  return std::dynamic_pointer_cast<Button>(const_cast<View&>(dialog).viewWithTag(tag));
}

// The 270 x 160 panel is centred: (320 - 270) / 2 = 25 and (568 - 160) / 2 = 204. Two buttons are
// 98 wide, at x 25 and 140. A lone left button spans 210 from x 30. A right title without a left
// one gives no buttons at all.
TEST_F(SharedViewsTest, DialogFramesTable) {
  const struct {
    const char* name;
    std::string left, right;
    std::optional<Rect> leftFrame, rightFrame;
  } cases[] = {
      {"two buttons", "取消", "确定", Rect(25, 117, 98, 36), Rect(140, 117, 98, 36)},
      {"left alone", "知道了", "", Rect(30, 117, 210, 36), std::nullopt},
      {"right without left gives none", "", "确定", std::nullopt, std::nullopt},
      {"no buttons", "", "", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto dialog = STDialogView::create(Rect(0, 0, 320, 568), "提示", "短", c.left, c.right);
    EXPECT_EQ(dialog->myDialogView()->frame(), Rect(25, 204, 270, 160)) << c.name;
    EXPECT_EQ(dialog->titleLabel()->frame(), Rect(0, 0, 270, 40)) << c.name;
    EXPECT_EQ(dialog->myLabel()->frame(), Rect(10, 45, 250, 60)) << c.name;
    EXPECT_EQ(dialog->bottomView()->frame(), Rect(0, 110, 270, 60)) << c.name;
    auto left = buttonTagged(*dialog, kDialogLeftButtonTag);
    auto right = buttonTagged(*dialog, kDialogRightButtonTag);
    EXPECT_EQ(left != nullptr, c.leftFrame.has_value()) << c.name;
    EXPECT_EQ(right != nullptr, c.rightFrame.has_value()) << c.name;
    if (left && c.leftFrame) {
      EXPECT_EQ(left->frame(), *c.leftFrame) << c.name;
    }
    if (right && c.rightFrame) {
      EXPECT_EQ(right->frame(), *c.rightFrame) << c.name;
    }
  }
}

// The 200-character content grows the label beyond its 60-point default. Left and right buttons
// use different pictures and title colours, and the pressed pictures carry the "_h" name.
TEST_F(SharedViewsTest, DialogPicturesAndLongContent) {
  auto dialog = STDialogView::create(Rect(0, 0, 320, 568), "提示", std::string(200, 'w'), "取消", "确定");
  auto left = buttonTagged(*dialog, kDialogLeftButtonTag);
  auto right = buttonTagged(*dialog, kDialogRightButtonTag);
  EXPECT_EQ(left->backgroundImageForState(platform::kControlStateHighlighted)->name(), "login_button2_back_h.png");
  EXPECT_EQ(right->backgroundImageForState(platform::kControlStateNormal)->name(), "login_button1_back.png");
  EXPECT_EQ(left->currentTitleColor(), platform::Color::whiteColor());
  EXPECT_EQ(right->currentTitleColor(), platform::Color::blackColor());
  EXPECT_GT(dialog->myLabel()->frame().size.height, 60);
  EXPECT_EQ(dialog->myLabel()->font().pointSize(), 15);
}

// With no buttons the dialog has nothing that dismisses it, so a tap leaves it in the window.
TEST_F(SharedViewsTest, DialogWithoutButtonsStaysUntilRemoved) {
  auto dialog = STDialogView::create(Rect(0, 0, 320, 568), "提示", "内容", "", "");
  window_->addSubview(dialog);
  platform::Driver driver;
  driver.tap(dialog);
  EXPECT_EQ(dialog->superview(), window_);
}

// The pressed button and alert each delegate call received.
class RecordingAlertDelegate final : public CustomAlertViewDelegate {
 public:
  // Records the button title and alert tag, so the test can see that both objects reach the
  // delegate.
  void btn_Sure_Clicked(Button& button, CustomAlertView& alert) override {
    calls.push_back("sure " + button.currentTitle().value_or("") + " " + std::to_string(alert.tag()));
  }
  void btn_Cancel_Clicked(Button& button, CustomAlertView& alert) override {
    calls.push_back("cancel " + button.currentTitle().value_or("") + " " + std::to_string(alert.tag()));
  }
  std::vector<std::string> calls;
};

// The alert's panel: its second subview (after the dimming layer).
std::shared_ptr<View> panelOf(const CustomAlertView& alert) {
  // at(1) throws if the alert has fewer than two subviews, which fails the test instead of
  // crashing it.
  return alert.subviews().at(1);
}

// The panel is 288 wide at x (320 - 288) / 2 = 16, 133 high, and centred in a height of 548. Its
// bottom strip spans y 70 to 133 and holds a single 252-wide button inset 18.
TEST_F(SharedViewsTest, AlertWithoutMessageOrCancelIsOneWideButton) {
  auto alert = CustomAlertView::create();
  alert->showMessageWithTittle(std::string("提示"), std::nullopt, "确定", std::nullopt);
  EXPECT_EQ(alert->frame(), Rect(0, 0, 320, 568));
  EXPECT_EQ(panelOf(*alert)->frame(), Rect(16, (548 - 133) / 2.0, 288, 133));
  auto bottom = panelOf(*alert)->subviews().back();
  EXPECT_EQ(bottom->frame(), Rect(0, 70, 288, 63));
  ASSERT_EQ(bottom->subviews().size(), 1u);
  EXPECT_EQ(bottom->subviews().front()->frame(), Rect(18, 10, 252, 40));
}

// On a 480-high screen a message makes the panel taller than 133, centred in the full 480. Two
// 120-wide buttons sit at x 20 and 148, leaving an 8-point gap.
TEST_F(SharedViewsTest, AlertWithMessageAndCancelReportsBothButtons) {
  platform::Screen::mainScreen().setSize({320, 480});
  auto delegate = std::make_shared<RecordingAlertDelegate>();
  auto alert = CustomAlertView::create();
  alert->setDelegate(delegate);
  alert->setTag(42);
  alert->showMessageWithTittle(std::string("提示"), std::string("确定要退出考试吗?"), "确定", std::string("取消"));
  root_->view()->addSubview(alert);

  const Rect panel = panelOf(*alert)->frame();
  EXPECT_GT(panel.size.height, 133);
  EXPECT_EQ(panel.origin.y, (480 - panel.size.height) / 2);
  auto bottom = panelOf(*alert)->subviews().back();
  ASSERT_EQ(bottom->subviews().size(), 2u);
  EXPECT_EQ(bottom->subviews()[0]->frame(), Rect(20, 10, 120, 40));
  EXPECT_EQ(bottom->subviews()[1]->frame(), Rect(148, 10, 120, 40));

  platform::Driver driver;
  // Taps go in this order, so the recorded calls must come out sure first, then cancel, each with
  // tag 42.
  ASSERT_TRUE(driver.tapText("确定"));
  ASSERT_TRUE(driver.tapText("取消"));
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"sure 确定 42", "cancel 取消 42"}));
  EXPECT_EQ(alert->superview(), root_->view());  // the delegate removes it
}

// The dimming layer is 320 x 568 at alpha 0.2 whatever the screen height. The 200 x 120 panel
// keeps x 60, but its y depends on the height: 140 on 480 and 190 on 568.
TEST_F(SharedViewsTest, LoadingPanelFollowsTheScreenHeight) {
  const struct {
    double height;
    double panelY;
  } cases[] = {{480, 140}, {568, 190}};
  for (const auto& c : cases) {
    platform::Screen::mainScreen().setSize({320, c.height});
    auto overlay = CustomLoadingView::create(Rect(0, 0, 320, c.height));
    ASSERT_EQ(overlay->subviews().size(), 2u);
    EXPECT_EQ(overlay->subviews()[0]->frame(), Rect(0, 0, 320, 568));
    EXPECT_EQ(overlay->subviews()[0]->alpha(), 0.2);
    const auto panel = overlay->subviews()[1];
    EXPECT_EQ(panel->frame(), Rect(60, c.panelY, 200, 120)) << c.height;
    EXPECT_EQ(panel->layer().cornerRadius(), 5);
    auto label = std::dynamic_pointer_cast<platform::Label>(overlay->viewWithTag(kLoadingViewTextTag));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->frame(), Rect(10, 78, 180, 60));
    EXPECT_EQ(label->text(), std::optional<std::string>(kLoadingViewDefaultText));
  }
}

// Without a block, bgClicked() does nothing. Once a block is set, it is called with 5.
TEST_F(SharedViewsTest, LoadingViewWithoutBlockIgnoresClicks) {
  auto overlay = CustomLoadingView::create(Rect(0, 0, 320, 568));
  overlay->bgClicked();
  int got = 0;
  overlay->setMyClick([&](int value) { got = value; });
  overlay->bgClicked();
  EXPECT_EQ(got, 5);
}

}  // namespace
}  // namespace talvenor::testing
