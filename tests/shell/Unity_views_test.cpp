/*
 * Tests for Unity's view helpers: progress and message indicators on the key window, dialogs,
 * loading overlays hosted on the root controller, pushed screens and their transitions, navigation
 * pops, image cutting and scaling, fading and table footers. Most tests use UnityIndicatorsTest or
 * UnityScreensTest, whose constructors call showRoot so a key window and a host delegate exist.
 * Views are found by tag with the helpers below. runUntil drives virtual time for anything delayed
 * or animated.
 */
#include <gtest/gtest.h>

#include "shell/CustomLoadingView.h"
#include "shell/STProgressView.h"
#include "shell/TalvenorClientOverlays.h"
#include "shell/Unity.h"
#include "shell/app_fixture.h"
#include "platform/foundation/clock.h"
#include "platform/ui/driver.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/presented_alerts.h"
#include "store/TalvenorClient.h"

namespace talvenor::testing {
namespace {

using platform::Rect;
using platform::View;

// The direct subviews of `parent` with the tag.
std::vector<std::shared_ptr<View>> tagged(const std::shared_ptr<View>& parent, int tag) {
  // Only one level is searched, so an overlay nested deeper is not counted.
  std::vector<std::shared_ptr<View>> found;
  for (const auto& view : parent->subviews()) {
    if (view->tag() == tag) found.push_back(view);
  }
  return found;
}

// Every label with the loading text tag below `view`, in tree order.
void collectTexts(const View& view, std::vector<std::string>* texts) {
  // Depth-first in pre-order: a label is recorded before its own children are visited, which fixes
  // the order the tests compare against.
  for (const auto& child : view.subviews()) {
    if (child->tag() == kLoadingViewTextTag) {
      // A label with no text is recorded as the empty text.
      texts->push_back(std::dynamic_pointer_cast<platform::Label>(child)->text().value_or(""));
    }
    collectTexts(*child, texts);
  }
}

// Showing the root in the constructor gives every test a key window and an overlay host before its
// body runs.
class UnityIndicatorsTest : public AppTest {
 protected:
  UnityIndicatorsTest() { showRoot(); }
};

// A second message reuses the existing message indicator instead of adding one. Its label is
// updated to the newer text, which the test waits for with runUntil.
TEST_F(UnityIndicatorsTest, ShowAlertTwiceLeavesOneMessageIndicator) {
  Unity::showAlert("one");
  Unity::showAlert("two");
  ASSERT_EQ(tagged(window_, kMessageIndicatorTag).size(), 1u);
  auto message = std::dynamic_pointer_cast<STProgressView>(tagged(window_, kMessageIndicatorTag).front());
  ASSERT_TRUE(runUntil([&] { return message->myLabel()->text() == std::optional<std::string>("two"); }));
}

// Wait indicators stack, one per call, and HideWait removes just one of them.
TEST_F(UnityIndicatorsTest, ShowWaitTwiceLeavesTwoAndHideWaitRemovesOne) {
  Unity::ShowWait("a");
  Unity::ShowWait("b");
  EXPECT_EQ(tagged(window_, kWaitIndicatorTag).size(), 2u);
  Unity::HideWait();
  EXPECT_EQ(tagged(window_, kWaitIndicatorTag).size(), 1u);
  // A message removes every progress view, the waiting ones too.
  Unity::showAlert("done");
  EXPECT_EQ(tagged(window_, kWaitIndicatorTag).size(), 0u);
}

// The message indicator removes itself on its own; runUntil advances virtual time until it has
// left the window.
TEST_F(UnityIndicatorsTest, MessageIndicatorGoesAfterOneSecond) {
  Unity::showAlert("saved");
  auto message = tagged(window_, kMessageIndicatorTag).front();
  ASSERT_TRUE(runUntil([&] { return message->superview() == nullptr; }));
}

// With the default screen the frame covers 320 x 568. A 480-point screen gives 480. A 568-point
// screen at scale 1 also falls back to 480, because only the 640 x 1136 pixel mode counts as tall.
TEST_F(UnityIndicatorsTest, IndicatorFrameFollowsTheScreenMode) {
  EXPECT_EQ(Unity::indicatorFrame(), Rect(0, 0, 320, 568));
  platform::Screen::mainScreen().setSize({320, 480});
  EXPECT_EQ(Unity::indicatorFrame(), Rect(0, 0, 320, 480));
  // The tall screen at scale 1 is not the 640 x 1136 mode.
  platform::Screen::mainScreen().setSize({320, 568});
  platform::Screen::mainScreen().setScale(1);
  EXPECT_EQ(Unity::indicatorFrame(), Rect(0, 0, 320, 480));
}

// Records each button index reported by the dialog, in order.
class RecordingDialogDelegate final : public STDialogViewDelegate {
 public:
  void dialogView(STDialogView&, int button) override { buttons.push_back(button); }
  std::vector<int> buttons;
};

// Tapping the right button reports index 1 and removes the dialog from the window.
TEST_F(UnityIndicatorsTest, DialogReportsItsButtonAndGoes) {
  auto delegate = std::make_shared<RecordingDialogDelegate>();
  Unity::showAlert("提示", "确定要删除吗?", "取消", "确定", delegate);
  ASSERT_EQ(tagged(window_, kDialogTag).size(), 1u);
  platform::Driver driver;
  ASSERT_TRUE(driver.tapTag(kDialogRightButtonTag));
  EXPECT_EQ(delegate->buttons, std::vector<int>{1});
  EXPECT_TRUE(tagged(window_, kDialogTag).empty());
}

// After resetDevice there is no key window, so every indicator call must do nothing, and none may
// create a window.
TEST_F(UnityIndicatorsTest, NothingHappensWithoutAKeyWindow) {
  resetDevice();
  Unity::ShowWait("x");
  Unity::showAlert("x");
  Unity::HideWait();
  EXPECT_FALSE(platform::Application::sharedApplication()->keyWindow());
}

// With a null controller the overlay goes on the host delegate's controller, which showRoot set to
// root_. It takes that view's full frame.
TEST_F(UnityIndicatorsTest, LoadingOverlaysCoverTheRootControllersView) {
  Unity::addLoadingView(nullptr, 11, "下载中");
  auto overlays = tagged(root_->view(), 11);
  ASSERT_EQ(overlays.size(), 1u);
  EXPECT_EQ(overlays.front()->frame(), root_->view()->frame());
  std::vector<std::string> texts;
  collectTexts(*overlays.front(), &texts);
  // Built twice: the upper panel shows the caller's text.
  EXPECT_EQ(texts, (std::vector<std::string>{kLoadingViewDefaultText, "下载中"}));

  // A second overlay with the same tag is added beside the first, and one remove call takes away
  // both.
  Unity::addLoadingView(nullptr, 11, "again");
  EXPECT_EQ(tagged(root_->view(), 11).size(), 2u);
  Unity::removeLoadingView(nullptr, 11);
  EXPECT_TRUE(tagged(root_->view(), 11).empty());
}

// The overlay's block is called with the value 5 when the overlay is tapped.
TEST_F(UnityIndicatorsTest, TappableOverlayCallsItsBlockWithFive) {
  std::vector<int> clicks;
  Unity::addLoadingView(nullptr, 7, "tap me", [&](int value) { clicks.push_back(value); });
  platform::Driver driver;
  ASSERT_TRUE(driver.tap(tagged(root_->view(), 7).front()));
  EXPECT_EQ(clicks, std::vector<int>{5});
}

// Given a view, the overlay is added to it instead of to the root view, and its frame matches that
// view's 200 x 100 size.
TEST_F(UnityIndicatorsTest, OverlaysOnAGivenViewTakeItsFrame) {
  auto panel = View::create(Rect(0, 0, 200, 100));
  root_->view()->addSubview(panel);
  Unity::addLoadingView(nullptr, 3, "x", panel);
  ASSERT_EQ(tagged(panel, 3).size(), 1u);
  EXPECT_EQ(tagged(panel, 3).front()->frame(), Rect(0, 0, 200, 100));
  Unity::removeLoadingView(nullptr, 3, panel);
  EXPECT_TRUE(tagged(panel, 3).empty());
}

// The client's overlay holds only the default text, with no caller text. showTheMessage replaces
// the first message with a fixed different text and shows the second as given. Each prompt has an
// empty title and a single button.
TEST_F(UnityIndicatorsTest, ClientOverlaysAndMessageBox) {
  TalvenorClientOverlays::addLoadingView(nullptr, 11);
  ASSERT_EQ(tagged(root_->view(), 11).size(), 1u);
  std::vector<std::string> texts;
  collectTexts(*tagged(root_->view(), 11).front(), &texts);
  EXPECT_EQ(texts, std::vector<std::string>{kLoadingViewDefaultText});
  TalvenorClientOverlays::removeLoadingView(nullptr, 11);
  EXPECT_TRUE(tagged(root_->view(), 11).empty());

  auto& alerts = platform::Application::sharedApplication()->presentedAlerts();
  TalvenorClient::showTheMessage("参数有误");
  TalvenorClient::showTheMessage("网络请求超时，请检查网络....");
  ASSERT_EQ(alerts.prompts().size(), 2u);
  EXPECT_EQ(alerts.prompts()[0]->promptMessage(), "加载失败，请先返回上一层后再进行加载");
  EXPECT_EQ(alerts.prompts()[0]->promptTitle(), "");
  EXPECT_EQ(alerts.prompts()[0]->promptButtonTitles(), std::vector<std::string>{"确定"});
  EXPECT_EQ(alerts.prompts()[1]->promptMessage(), "网络请求超时，请检查网络....");
}

// Only the first label met in tree order is changed; the second still holds the text the overlay
// was built with.
TEST_F(UnityIndicatorsTest, ChangingTheTextReachesTheFirstLabelOfEachOverlay) {
  Unity::addLoadingView(nullptr, 5, "first");
  Unity::changeLoadingViewText(nullptr, 5, "changed");
  std::vector<std::string> texts;
  collectTexts(*tagged(root_->view(), 5).front(), &texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"changed", "first"}));
}

// There is no fixture here: after reset the application has no delegate to host overlays, and
// these calls must return without effect.
TEST(UnityOverlaysWithoutHostTest, NothingHappensWithoutARootController) {
  platform::Application::reset();
  Unity::addLoadingView(nullptr, 11, "x");
  Unity::removeLoadingView(nullptr, 11);
  TalvenorClientOverlays::addLoadingView(nullptr, 11);
  SUCCEED();
}

// Each screen test checks the last animation recorded on the root view's layer.
class UnityScreensTest : public AppTest {
 protected:
  UnityScreensTest() { showRoot(); }

  static void expectTransition(const platform::View& view, const char* subtype) {
    // An ASSERT failure here returns from this helper only; the calling test keeps running.
    ASSERT_FALSE(view.layer().animationHistory().empty());
    // The history stores pairs, and the second member is the animation description checked below.
    const platform::LayerAnimation& last = view.layer().animationHistory().back().second;
    EXPECT_EQ(last.type, platform::kTransitionPush);
    EXPECT_EQ(last.subtype, subtype);
    EXPECT_EQ(last.duration, 0.4);
    EXPECT_EQ(last.timingFunction, platform::kTimingEaseInEaseOut);
  }
};

// Pushing makes the screen a child of root_, puts its view inside root_'s view and slides it in
// from the right. A right swipe then removes both links and slides from the left.
TEST_F(UnityScreensTest, PushSlidesInAndSwipeBackSlidesOut) {
  auto screen = std::make_shared<platform::ViewController>();
  screen->view()->setFrame(Rect(0, 0, 320, 568));
  Unity::pushToViewControllerCurrentViewController(root_, screen, true, {});
  EXPECT_EQ(screen->parentViewController(), root_);
  EXPECT_EQ(screen->view()->superview(), root_->view());
  expectTransition(*root_->view(), platform::kTransitionFromRight);

  platform::Driver driver;
  ASSERT_TRUE(driver.swipe(screen->view(), platform::kSwipeDirectionRight));
  EXPECT_FALSE(screen->parentViewController());
  EXPECT_FALSE(screen->view()->superview());
  expectTransition(*root_->view(), platform::kTransitionFromLeft);
}

// The trailing false turns off swipe-back, so the swipe is ignored and an explicit
// popViewController is needed to remove the screen.
TEST_F(UnityScreensTest, ScreenOpenedWithoutSwipeBackIgnoresSwipes) {
  auto screen = std::make_shared<platform::ViewController>();
  Unity::pushToViewControllerCurrentViewController(root_, screen, true, {}, false);
  platform::Driver driver;
  driver.swipe(screen->view(), platform::kSwipeDirectionRight);
  EXPECT_EQ(screen->parentViewController(), root_);
  Unity::popViewController(screen);
  EXPECT_FALSE(screen->parentViewController());
  EXPECT_TRUE(root_->childViewControllers().empty());
}

// The "New" variants slide in from the left and out from the right, and they add no gesture
// recognizers to the screen's view.
TEST_F(UnityScreensTest, NewFormsSlideTheOtherWay) {
  auto screen = std::make_shared<platform::ViewController>();
  Unity::pushToViewControllerCurrentViewControllerNew(root_, screen, true, {});
  expectTransition(*root_->view(), platform::kTransitionFromLeft);
  EXPECT_TRUE(screen->view()->gestureRecognizers().empty());
  Unity::popViewControllerNew(screen);
  expectTransition(*root_->view(), platform::kTransitionFromRight);
  EXPECT_FALSE(screen->view()->superview());
}

// The owning controller is found by walking up from the button through the box to the screen's
// view. A view outside any controller's tree gives none.
TEST_F(UnityScreensTest, ControllerOfAViewIsFoundAboveIt) {
  auto screen = std::make_shared<platform::ViewController>();
  Unity::pushToViewControllerCurrentViewController(root_, screen, true, {});
  auto button = View::create(Rect(0, 0, 10, 10));
  auto box = View::create(Rect(0, 0, 50, 50));
  box->addSubview(button);
  screen->view()->addSubview(box);
  EXPECT_EQ(Unity::getViewController(button), screen);
  EXPECT_FALSE(Unity::getViewController(View::create()));
}

// toViewController pops back to the controller at index size minus the count. With 4 screens and
// count 3 that is index 1, leaving 2 screens. Counts of 5 and 0 point outside the stack and change
// nothing.
TEST_F(UnityScreensTest, NavigationStackPopsBackByCount) {
  auto navigation = std::make_shared<platform::NavigationController>();
  std::vector<std::shared_ptr<platform::ViewController>> screens;
  for (int i = 0; i < 4; ++i) {
    screens.push_back(std::make_shared<platform::ViewController>());
    navigation->pushViewController(screens.back(), false);
  }
  Unity::toViewController(*navigation, 5);  // more than the stack holds: nothing
  Unity::toViewController(*navigation, 0);
  EXPECT_EQ(navigation->viewControllers().size(), 4u);
  Unity::toViewController(*navigation, 3);
  // The pop is not finished when the call returns, so the test waits for the stack to shrink.
  ASSERT_TRUE(runUntil([&] { return navigation->viewControllers().size() == 2u; }));
  EXPECT_EQ(navigation->viewControllers().back(), screens[1]);
}

// Pixel i is stored with red value i, row by row, so the pixel at (1, 1) in a 4-wide image has red
// 1 × 4 + 1 = 5. The rect asks for 5 rows from row 1 but is clipped to the image, leaving 2 × 1. A
// rect wholly outside the image gives none. Scaling gives exactly the requested size.
TEST_F(UnityScreensTest, ImagesScaledAndCut) {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < 4 * 2; ++i) pixels.insert(pixels.end(), {static_cast<std::uint8_t>(i), 0, 0, 255});
  auto image = platform::Image::imageWithPixels(4, 2, pixels);
  auto part = Unity::imageFromImage(*image, Rect(1, 1, 2, 5));
  ASSERT_TRUE(part);
  EXPECT_EQ(part->pixelWidth(), 2);
  EXPECT_EQ(part->pixelHeight(), 1);
  EXPECT_EQ(part->rgba()[0], 5);  // the pixel at (1, 1)
  EXPECT_FALSE(Unity::imageFromImage(*image, Rect(10, 10, 2, 2)));
  auto scaled = Unity::imageWithImageSimple(*image, platform::Size{8, 4});
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->size(), (platform::Size{8, 4}));
}

TEST_F(UnityScreensTest, FadeInWaitsForTheAnimationOnTheClock) {
  auto view = View::create(Rect(0, 0, 10, 10));
  root_->view()->addSubview(view);
  const double start = platform::Clock::now();
  Unity::fadeIn(view, 0.3, true);
  EXPECT_EQ(view->alpha(), 1);
  EXPECT_GE(platform::Clock::now() - start, 0.3);
}

// A clear footer view is installed on the table.
TEST_F(UnityScreensTest, ExtraCellLinesAreHiddenByAClearFooter) {
  auto table = std::make_shared<platform::TableView>(Rect(0, 0, 320, 400));
  Unity::setExtraCellLineHidden(*table);
  ASSERT_TRUE(table->tableFooterView());
  EXPECT_EQ(table->tableFooterView()->backgroundColor(), platform::Color::clearColor());
}

}  // namespace
}  // namespace talvenor::testing
