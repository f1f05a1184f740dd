/*
 * Tests the pop-up menu shown through PopMenu's shared facade. It covers row and content sizing
 * from titles and pictures, the separators, which side of the target rectangle the menu opens on
 * and where its arrow sits, and the background drawing with and without a tint. It also covers how
 * taps, a second menu and an orientation change close the menu. The facade keeps the title font,
 * the tint and the current menu across calls, so the fixture sets them on entry and clears them on
 * exit. Menus are shown in a container inside a 320 x 480 window, and the virtual clock is run 0.3
 * seconds so the grow and close animations finish.
 */
#include "ui/PopMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/image_context.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/string_drawing.h"
#include "platform/ui/window.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using testing::runFor;
using testing::VirtualClock;

using platform::Color;
using platform::DrawOperation;
using platform::Point;
using platform::Rect;
using platform::Size;

const platform::Font kTitleFont = platform::Font::fontWithName("Arial", 14);

// A window with a container view the menus are shown in, the title font
// the bank menus set, and a target whose actions are logged.
class PopMenuTest : public ::testing::Test {
 protected:
  // Resets the shared application before building the window. It also sets the shared title font,
  // which every row width below is measured with.
  PopMenuTest() {
    platform::Application::reset();
    window_ = platform::Window::create(Rect(0, 0, 320, 480));
    container_ = platform::View::create(Rect(0, 0, 320, 480));
    window_->addSubview(container_);
    window_->makeKeyAndVisible();
    PopMenu::setTitleFont(kTitleFont);
    PopMenu::setTintColor(std::nullopt);
  }
  // Dismisses first, while the window still exists, then clears the shared font and tint so no
  // later test inherits them.
  ~PopMenuTest() override {
    PopMenu::dismissMenu();
    PopMenu::setTitleFont(std::nullopt);
    PopMenu::setTintColor(std::nullopt);
    platform::Application::reset();
  }

  // Each item's action logs its title and records whether the menu view is still in a superview at
  // that moment. target_ is only there to be a live target.
  std::shared_ptr<PopMenuItem> item(const std::string& title, std::shared_ptr<platform::Image> image = nullptr) {
    return PopMenuItem::menuItem(title, std::move(image), target_, [this, title](PopMenuItem&) {
      chosen_.push_back(title);
      // What the screen looks like while the action runs.
      menuOnScreenDuringAction_ = PopMenu::sharedMenu().menuView() &&
                                  PopMenu::sharedMenu().menuView()->superview() != nullptr;
    });
  }

  // Shows the items in a container of that size and lets the animation end.
  std::shared_ptr<PopMenuView> show(const PopMenuItems& items, Rect rect, Size containerSize = {320, 480}) {
    // The container is resized before showing, because placement is worked out against its size.
    container_->setFrame(Rect(0, 0, containerSize.width, containerSize.height));
    PopMenu::showMenuInView(container_, rect, items);
    // 0.3 seconds of the virtual clock lets the opening animation run out.
    runFor(0.3);
    return PopMenu::sharedMenu().menuView();
  }

  static std::shared_ptr<platform::Image> picture(Size size) {
    // Scale 1 makes the picture's size in points equal the size asked for. The context is left
    // empty.
    platform::beginImageContextWithOptions(size, false, 1);
    auto image = platform::imageFromCurrentImageContext();
    platform::endImageContext();
    return image;
  }

  // The overlay in the container, or nullptr.
  std::shared_ptr<PopMenuOverlay> overlay() const {
    // Only direct subviews are searched, and the first overlay found is returned.
    for (const auto& view : container_->subviews()) {
      if (auto found = std::dynamic_pointer_cast<PopMenuOverlay>(view)) return found;
    }
    return nullptr;
  }

  static std::vector<std::shared_ptr<platform::View>> rows(const PopMenuView& menu) {
    // A menu without items has no content view, so this returns no rows.
    return menu.contentView() ? menu.contentView()->subviews() : std::vector<std::shared_ptr<platform::View>>{};
  }
  template <typename T>
  static std::vector<std::shared_ptr<T>> childrenOf(const platform::View& view) {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& subview : view.subviews()) {
      if (auto typed = std::dynamic_pointer_cast<T>(subview)) found.push_back(typed);
    }
    return found;
  }

  // Constructed before the constructor body runs, so the animations in every test use virtual
  // time.
  VirtualClock clock_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<platform::View> container_;
  // Only its lifetime matters; its value is never read.
  std::shared_ptr<int> target_ = std::make_shared<int>(0);
  std::vector<std::string> chosen_;
  // Set by the last action that ran.
  bool menuOnScreenDuringAction_ = false;
};

TEST_F(PopMenuTest, TheWidestAndTallestItemSetEveryRowWithFloorsOf32) {
  const double aWidth = platform::sizeWithFont("A", kTitleFont).width;
  const double longWidth = platform::sizeWithFont("成绩统计成绩统计", kTitleFont).width;
  const double textHeight = platform::sizeWithFont("A", kTitleFont).height;
  // Makes sure a one-line title plus 10 points stays under 32, so the cases below really test the
  // floor.
  ASSERT_LT(textHeight + 10, 32);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Size>> items;  // title, picture size (0: none)
    Size row;
  };
  // A row is as wide as the widest title plus 32 (16 on each side). When any item has a picture,
  // the picture column plus 8 more is added. A row is as tall as its tallest content plus 10, at
  // least 32, so a 50-point picture gives 60.
  const std::vector<Case> cases = {
      {"an empty title alone takes both floors", {{"", {}}}, {32, 32}},
      {"a short title takes the height floor", {{"A", {}}}, {aWidth + 32, 32}},
      {"the widest title decides", {{"A", {}}, {"成绩统计成绩统计", {}}}, {longWidth + 32, 32}},
      {"a tall picture decides the height; its column widens the row",
       {{"A", {20, 50}}, {"B", {}}},
       {aWidth + 20 + 8 + 32, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PopMenuItems items;
    // A picture width of zero means no picture.
    for (const auto& [title, size] : c.items) items.push_back(item(title, size.width > 0 ? picture(size) : nullptr));
    auto menu = show(items, Rect(100, 100, 20, 20));
    const auto shown = rows(*menu);
    ASSERT_EQ(shown.size(), items.size());
    for (const auto& row : shown) {
      EXPECT_DOUBLE_EQ(row->frame().size.width, c.row.width);
      EXPECT_DOUBLE_EQ(row->frame().size.height, c.row.height);
    }
    const double n = static_cast<double>(items.size());
    // Content height is a 10-point margin above and below, the rows, and a 2-point gap between
    // each pair. One 32-point row gives 20 + 32 = 52.
    EXPECT_DOUBLE_EQ(menu->contentView()->frame().size.height, 20 + n * c.row.height + 2 * (n - 1));
  }
}

TEST_F(PopMenuTest, SeparatorsSitBetweenRowsOnly) {
  auto menu = show({item("错题重做"), item("我的收藏"), item("成绩统计"), item("卷面设置")}, Rect(280, 20, 30, 30));
  const auto shown = rows(*menu);
  ASSERT_EQ(shown.size(), 4u);
  // The first row starts under the 10-point top margin.
  double expectedTop = 10;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(shown[i]->frame().origin.y, expectedTop);
    const auto images = childrenOf<platform::ImageView>(*shown[i]);
    const bool last = i + 1 == shown.size();
    // Each row but the last carries one image view, its separator.
    ASSERT_EQ(images.size(), last ? 0u : 1u);
    if (!last) {
      const Rect line = images[0]->frame();
      // The line sits in the row's own coordinates, one point below the row's bottom in the
      // 2-point gap, inset 16 on each side.
      EXPECT_EQ(line, Rect(16, shown[i]->frame().size.height + 1, shown[i]->frame().size.width - 32, 1));
      // The separator fades in and out in grey.
      const auto& drawn = images[0]->image()->drawnOperations();
      ASSERT_EQ(drawn.size(), 1u);
      EXPECT_EQ(drawn[0].kind, DrawOperation::Kind::LinearGradient);
      ASSERT_EQ(drawn[0].stops.size(), 5u);
      // The middle of the five stops, at 0.5, holds grey at 0.7 alpha. The gradient runs along the
      // line from x 0 to its full width.
      EXPECT_DOUBLE_EQ(drawn[0].stops[2].location, 0.5);
      EXPECT_EQ(drawn[0].stops[2].color, (Color{0.44, 0.44, 0.44, 0.7}));
      EXPECT_EQ(drawn[0].endPoint, (Point{line.size.width, 0}));
    }
    // The next row starts after this row's height plus the 2-point gap.
    expectedTop += shown[i]->frame().size.height + (last ? 0 : 2);
  }
}

TEST_F(PopMenuTest, PlacementFollowsTheFirstSideWithRoom) {
  // One row "A": the content is cw x ch.
  auto probe = show({item("A")}, Rect(100, 100, 20, 20));
  const double cw = probe->contentView()->frame().size.width;
  const double ch = probe->contentView()->frame().size.height;
  const double wide = 400;  // wider than the container less 10
  struct Case {
    const char* name;
    std::string title;
    Size container;
    Rect rect;
    PopMenuArrowDirection direction;
    Rect frame;  // uses cw/ch of the row above, or `wide`
    double arrowPosition;
  };
  // A menu placed below or above gets 12 more points of height for the arrow, and one placed
  // beside gets 12 more of width. Below is chosen when both sides have room. The menu is centred
  // on the rectangle's middle (110 for x 100, width 20) and then pushed inside a 5-point margin.
  // arrowPosition is that middle measured from the menu's left edge, so a push from 2 - cw/2 to 5
  // leaves the arrow at 2 - 5 = -3.
  const std::vector<Case> cases = {
      {"below", "A", {320, 480}, {100, 100, 20, 20}, PopMenuArrowDirection::Up,
       {110 - cw / 2, 120, cw, ch + 12}, cw / 2},
      {"below, pushed right of the margin", "A", {320, 480}, {0, 100, 4, 4}, PopMenuArrowDirection::Up,
       {5, 104, cw, ch + 12}, -3},
      {"below, pushed left of the far margin", "A", {320, 480}, {316, 100, 4, 4}, PopMenuArrowDirection::Up,
       {320 - cw - 5, 104, cw, ch + 12}, 318 - (320 - cw - 5)},
      {"above", "A", {320, 480}, {100, 440, 20, 20}, PopMenuArrowDirection::Down,
       {110 - cw / 2, 440 - (ch + 12), cw, ch + 12}, cw / 2},
      {"right, clamped to both margins", "A", {320, 60}, {10, 10, 20, 40}, PopMenuArrowDirection::Left,
       {30, 60 - ch - 5, cw + 12, ch}, 30 - (60 - ch - 5)},
      {"left", "A", {320, 60}, {280, 10, 20, 40}, PopMenuArrowDirection::Right,
       {280 - (cw + 12), 60 - ch - 5, cw + 12, ch}, 30 - (60 - ch - 5)},
      {"nowhere: centred without an arrow", "A", {50, 60}, {0, 0, 50, 60}, PopMenuArrowDirection::None,
       {(50 - cw) / 2, (60 - ch) / 2, cw, ch}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the 60-high container the 40-high rectangle leaves only 10 points above and 10 below, so
    // the menu goes beside it, with its top clamped to 60 - ch - 5 and the arrow at the
    // rectangle's middle, 30, measured from that top. A rectangle filling the whole container
    // leaves no side at all, so the menu is centred with no arrow and an arrowPosition of 0.
    auto menu = show({item(c.title)}, c.rect, c.container);
    EXPECT_EQ(menu->arrowDirection(), c.direction);
    EXPECT_EQ(menu->frame(), c.frame);
    EXPECT_DOUBLE_EQ(menu->arrowPosition(), c.arrowPosition);
  }

  // A menu wider than the container less 10 ends left of the margin.
  std::string title;
  while (platform::sizeWithFont(title, kTitleFont).width + 32 < wide) title += "宽";
  // The far-margin push comes after the near one, so a row over 310 wide ends at x = 320 - width -
  // 5, below 5 and here negative.
  auto menu = show({item(title)}, Rect(100, 100, 20, 20));
  const double width = menu->frame().size.width;
  EXPECT_EQ(menu->arrowDirection(), PopMenuArrowDirection::Up);
  EXPECT_DOUBLE_EQ(menu->frame().origin.x, 320 - width - 5);
  EXPECT_LT(menu->frame().origin.x, 5);
}

TEST_F(PopMenuTest, AWhiteTintPaintsTheBodyAndTheUpAndLeftArrowsWhite) {
  // A white tint whose half alpha does not reach the gradient: the stops checked below are opaque
  // white.
  PopMenu::setTintColor(Color{1, 1, 1, 0.5});
  const Color white{1, 1, 1, 1};
  const Color dark{0.04, 0.04, 0.04, 1};
  struct Case {
    const char* name;
    Size container;
    Rect rect;
    PopMenuArrowDirection direction;
    Color arrow;
    bool sideways;
  };
  const std::vector<Case> cases = {
      {"up", {320, 480}, {100, 100, 20, 20}, PopMenuArrowDirection::Up, white, false},
      {"down", {320, 480}, {100, 440, 20, 20}, PopMenuArrowDirection::Down, dark, false},
      {"left", {320, 60}, {10, 10, 20, 40}, PopMenuArrowDirection::Left, white, true},
      {"right", {320, 60}, {280, 10, 20, 40}, PopMenuArrowDirection::Right, dark, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto menu = show({item("A")}, c.rect, c.container);
    ASSERT_EQ(menu->arrowDirection(), c.direction);
    // Drawing into a context of the menu's size records the operations for inspection.
    platform::DrawingContext context(menu->bounds().size);
    menu->drawBackground(menu->bounds(), context);
    const auto& ops = context.operations();
    // There are three operations: the arrow is filled first, then the drawing is clipped to the
    // body, then the gradient is drawn through the clip.
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].kind, DrawOperation::Kind::FillPath);
    // Under a white tint, up and left arrows are white and down and right ones near black.
    EXPECT_EQ(ops[0].fillColor, c.arrow);
    // The path's first point is the tip: on the left or right edge for a sideways arrow, at
    // arrowPosition otherwise.
    EXPECT_EQ(ops[0].path.front().point.x, c.sideways ? (c.direction == PopMenuArrowDirection::Left
                                                             ? 0
                                                             : menu->bounds().size.width)
                                                       : menu->arrowPosition());
    EXPECT_EQ(ops[1].kind, DrawOperation::Kind::Clip);
    ASSERT_EQ(ops[1].path.size(), 1u);
    // The body is a rounded rectangle of radius 8, 12 points shorter along the arrow's axis.
    EXPECT_DOUBLE_EQ(ops[1].path[0].radius, 8);
    const Rect body = ops[1].path[0].rect;
    EXPECT_DOUBLE_EQ(c.sideways ? body.size.width : body.size.height,
                     (c.sideways ? menu->bounds().size.width : menu->bounds().size.height) - 12);
    EXPECT_EQ(ops[2].kind, DrawOperation::Kind::LinearGradient);
    ASSERT_EQ(ops[2].stops.size(), 2u);
    EXPECT_EQ(ops[2].stops[0].color, white);
    EXPECT_EQ(ops[2].stops[1].color, white);
    EXPECT_EQ(ops[2].point, body.origin);
    // The gradient runs from the body's origin across it, downwards for vertical arrows and
    // rightwards for sideways ones.
    EXPECT_EQ(ops[2].endPoint, c.sideways ? (Point{body.maxX(), body.minY()}) : (Point{body.minX(), body.maxY()}));
  }

  // Without a tint the body is slate; a centred menu has no arrow.
  PopMenu::setTintColor(std::nullopt);
  auto menu = show({item("A")}, Rect(0, 0, 50, 60), Size{50, 60});
  platform::DrawingContext context(menu->bounds().size);
  menu->drawBackground(menu->bounds(), context);
  // With no arrow there is no arrow fill, so the gradient is the second of two operations.
  ASSERT_EQ(context.operations().size(), 2u);
  EXPECT_EQ(context.operations()[1].stops[0].color, (Color{0.267, 0.303, 0.335, 1}));
}

TEST_F(PopMenuTest, TapsOutsideCloseTheMenuAndTapsOnItsMarginsDoNot) {
  auto menu = show({item("错题重做"), item("我的收藏")}, Rect(100, 100, 20, 20));
  ASSERT_TRUE(overlay());
  // The arrow's corner beside the tip and the body's top margin belong to
  // the menu, not to a row.
  const Rect frame = menu->frame();
  // 14 points down the middle lies below the 12-point arrow band but above the first row, which
  // starts 10 points into the content.
  for (const Point onMenu : {Point{frame.minX() + 1, frame.minY() + 1}, Point{frame.midX(), frame.minY() + 14}}) {
    window_->tapAt(onMenu);
    runFor(0.3);
    EXPECT_TRUE(menu->superview()) << onMenu.x << "," << onMenu.y;
  }
  EXPECT_TRUE(chosen_.empty());

  // A tap far from the menu lands on the overlay.
  window_->tapAt(Point{300, 460});
  EXPECT_TRUE(overlay()) << "the closing animation runs first";
  runFor(0.3);
  EXPECT_FALSE(overlay());
  EXPECT_FALSE(menu->superview());
  EXPECT_TRUE(chosen_.empty());
  // The facade keeps it and still watches the orientation.
  EXPECT_EQ(PopMenu::sharedMenu().menuView(), menu);
  // Closing by a tap keeps both the menu view and the orientation watch, whereas an orientation
  // change drops both.
  EXPECT_TRUE(PopMenu::sharedMenu().isObserving());
}

TEST_F(PopMenuTest, AChosenItemRunsBeforeTheClosingAnimationEnds) {
  auto menu = show({item("错题重做"), item("我的收藏")}, Rect(100, 100, 20, 20));
  const auto second = rows(*menu)[1];
  // The row's centre in window coordinates, where tapAt expects it.
  const Point centre = second->convertPointToView(Point{second->bounds().midX(), second->bounds().midY()}, nullptr);
  window_->tapAt(centre);
  // The action runs inside the tap, before any clock time passes.
  EXPECT_EQ(chosen_, (std::vector<std::string>{"我的收藏"}));
  // At that point the menu is still on screen, since its closing animation has not run.
  EXPECT_TRUE(menuOnScreenDuringAction_);
  runFor(0.3);
  EXPECT_FALSE(overlay());
}

TEST_F(PopMenuTest, AnItemWithoutTargetOrActionHasNoButton) {
  // An empty target, a missing action and a target that has since been released each leave the
  // item disabled.
  auto noTarget = PopMenuItem::menuItem("无目标", nullptr, {}, [](PopMenuItem&) {});
  auto noAction = PopMenuItem::menuItem("无动作", picture(Size{10, 10}), target_, nullptr);
  auto gone = std::make_shared<int>(1);
  auto targetGone = PopMenuItem::menuItem("已释放", nullptr, gone, [](PopMenuItem&) { FAIL(); });
  // Dropping the only strong reference disables the item, so the item does not keep its target
  // alive.
  gone.reset();
  noTarget->normalColor = Color{0, 0.5, 0.5, 1};
  noTarget->foreColor = Color{1, 0, 0, 1};
  noAction->normalColor = Color{0, 0.5, 0.5, 1};
  EXPECT_FALSE(noTarget->enabled());
  EXPECT_FALSE(noAction->enabled());
  EXPECT_FALSE(targetGone->enabled());
  targetGone->performAction();  // does nothing

  auto menu = show({noTarget, noAction, targetGone, item("有")}, Rect(100, 100, 20, 20));
  const auto shown = rows(*menu);
  ASSERT_EQ(shown.size(), 4u);
  const double rowWidth = shown[0]->frame().size.width;
  const double titleLeft = 10 + 24;  // the picture column is 10 wide
  struct Case {
    std::size_t row;
    bool button;
    double labelX, labelWidth;
    Color colour;
  };
  // The colour a plain label starts with, used for rows that set no colour.
  const Color defaultColour = platform::Label().textColor();
  // Rows 1 and 3 start their labels after the 10-point picture column plus 24 and end 8 short of
  // the right edge. Rows 0 and 2 use 16-point insets on both sides. Only row 3, which is enabled,
  // gets a button. In row 0 foreColor wins over normalColor, while row 1 shows its normalColor.
  for (const Case& c : {Case{0, false, 16, rowWidth - 32, Color{1, 0, 0, 1}},
                       Case{1, false, titleLeft, rowWidth - titleLeft - 8, Color{0, 0.5, 0.5, 1}},
                       Case{2, false, 16, rowWidth - 32, defaultColour},
                       Case{3, true, titleLeft, rowWidth - titleLeft - 8, defaultColour}}) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(childrenOf<platform::Button>(*shown[c.row]).size(), c.button ? 1u : 0u);
    const auto labels = childrenOf<platform::Label>(*shown[c.row]);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_DOUBLE_EQ(labels[0]->frame().origin.x, c.labelX);
    EXPECT_DOUBLE_EQ(labels[0]->frame().size.width, c.labelWidth);
    EXPECT_EQ(labels[0]->textColor(), c.colour);
  }
  // Tapping a row without a button leaves the menu open.
  const Point centre = shown[0]->convertPointToView(Point{shown[0]->bounds().midX(), shown[0]->bounds().midY()}, nullptr);
  window_->tapAt(centre);
  runFor(0.3);
  // The tap reached no action and did not close the menu.
  EXPECT_TRUE(menu->superview());
}

TEST_F(PopMenuTest, ASecondMenuReplacesTheFirstAtOnce) {
  auto first = show({item("一")}, Rect(100, 100, 20, 20));
  auto firstOverlay = overlay();
  // Shown directly, with no clock time run.
  PopMenu::showMenuInView(container_, Rect(10, 10, 20, 20), {item("二")});
  // Before any animation has run: the first and its overlay are gone.
  EXPECT_FALSE(first->superview());
  EXPECT_FALSE(firstOverlay->superview());
  // Exactly one overlay remains, and it holds the new menu.
  auto overlays = childrenOf<PopMenuOverlay>(*container_);
  ASSERT_EQ(overlays.size(), 1u);
  auto second = PopMenu::sharedMenu().menuView();
  EXPECT_NE(second, first);
  EXPECT_EQ(second->superview(), overlays[0]);
  // Its rows show once it has grown.
  EXPECT_TRUE(second->contentView()->isHidden());
  runFor(0.3);
  EXPECT_FALSE(second->contentView()->isHidden());
  // The grown menu is fully opaque.
  EXPECT_DOUBLE_EQ(second->alpha(), 1);
}

TEST_F(PopMenuTest, AnOrientationChangeClosesTheMenuAndEndsTheWatch) {
  auto menu = show({item("一")}, Rect(100, 100, 20, 20));
  ASSERT_TRUE(PopMenu::sharedMenu().isObserving());
  // The change is handled at once: the menu, the overlay, the watch and the facade's menu are all
  // gone before any clock time passes.
  platform::Application::sharedApplication()->setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
  EXPECT_FALSE(menu->superview());
  EXPECT_FALSE(overlay());
  EXPECT_FALSE(PopMenu::sharedMenu().isObserving());
  EXPECT_FALSE(PopMenu::sharedMenu().menuView());
}

TEST_F(PopMenuTest, OddItemsMakeNoRowsOrOddRowsWithoutCrashing) {
  // No items: no rows, only the arrow's 12 points, closed by a tap outside.
  auto empty = show({}, Rect(100, 100, 20, 20));
  EXPECT_FALSE(empty->contentView());
  // The menu has zero width and only the arrow's height, with its origin at the rectangle's middle
  // x, 110, and its bottom, 120.
  EXPECT_EQ(empty->frame(), Rect(110, 120, 0, 12));
  ASSERT_TRUE(overlay());
  window_->tapAt(Point{300, 460});
  runFor(0.3);
  EXPECT_FALSE(overlay());

  // Empty titles: rows without labels.
  auto blank = show({item(""), item("")}, Rect(100, 100, 20, 20));
  for (const auto& row : rows(*blank)) EXPECT_TRUE(childrenOf<platform::Label>(*row).empty());

  // A huge title: one very wide row, still shown.
  auto huge = show({item(std::string(20000, 'W'))}, Rect(100, 100, 20, 20));
  // Twenty thousand characters make a row far wider than the 320-point container, and the menu is
  // still shown at that width.
  EXPECT_GT(huge->frame().size.width, 320);
  EXPECT_TRUE(huge->superview());
  // The description holds a tag naming the item's type, followed by a number.
  EXPECT_NE(huge->menuItems().front()->description().find("<PopMenuItem #"), std::string::npos);
}

}  // namespace
}  // namespace talvenor
