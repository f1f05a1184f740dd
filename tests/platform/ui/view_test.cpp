/*
 * Tests the view base class: frame, bounds, center and transform kept consistent, and subview
 * order and reparenting. It also covers the hooks run on entering and leaving a window, layout
 * passes that survive a child leaving mid-layout, autoresizing, hit testing with coordinate
 * conversion, and drawing recorded as operations. HookView writes each hook and layout call into a
 * shared Log, so call order can be compared as strings.
 */
#include "platform/ui/view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/window.h"
#include "ui_fixture.h"

namespace talvenor::platform::testing {
namespace {

// Logs the hierarchy hooks and layout passes of a view.
class HookView final : public View {
 public:
  // Keeps a raw pointer to the log, which must outlive the view.
  HookView(Rect frame, Log* log) : View(frame), log_(log) {}
  void willMoveToSuperview(View* s) override { log_->push_back(s ? "willMoveToSuperview" : "willMoveToSuperview(nil)"); }
  void didMoveToSuperview() override { log_->push_back("didMoveToSuperview"); }
  void willMoveToWindow(Window* w) override { log_->push_back(w ? "willMoveToWindow" : "willMoveToWindow(nil)"); }
  void didMoveToWindow() override { log_->push_back("didMoveToWindow"); }
  void layoutSubviews() override { log_->push_back("layoutSubviews"); }

 private:
  Log* log_;
};

using ViewTest = UiTest;

TEST_F(ViewTest, FrameBoundsCenterAndTransform) {
  auto view = View::create(Rect(10, 20, 100, 50));
  // The center is the frame's midpoint: 10 + 100 / 2 = 60 and 20 + 50 / 2 = 45.
  EXPECT_EQ(view->center(), (Point{60, 45}));
  EXPECT_EQ(view->bounds(), Rect(0, 0, 100, 50));
  view->setCenter(Point{100, 100});
  // Moving the center keeps the size: 100 - 50 = 50 and 100 - 25 = 75.
  EXPECT_EQ(view->frame(), Rect(50, 75, 100, 50));
  view->setTransform(AffineTransform::makeScale(2, 2));
  // A 2x scale about the center doubles the frame to 200 by 100 around (100, 100), while the
  // bounds keep the untransformed size.
  EXPECT_EQ(view->frame(), Rect(0, 50, 200, 100));
  EXPECT_EQ(view->bounds(), Rect(0, 0, 100, 50));
  view->setTransform(AffineTransform::makeRotation(std::acos(-1.0) / 2));
  // A quarter turn swaps width and height about the center: 50 by 100 at (75, 50).
  EXPECT_EQ(view->frame(), Rect(75, 50, 50, 100));
  view->setTransform(AffineTransform::identity());
  view->setBounds(Rect(5, 5, 20, 20));
  // A new bounds size keeps the center, so 20 by 20 gives a frame origin of 100 - 10 = 90; the
  // bounds origin does not move the frame.
  EXPECT_EQ(view->frame(), Rect(90, 90, 20, 20));
  view->setAlpha(1.5);
  // Alpha is clamped to 1 and mirrored into the layer's opacity.
  EXPECT_EQ(view->alpha(), 1);
  EXPECT_EQ(view->layer().opacity(), 1);
  view->setBackgroundColor(Color::redColor());
  EXPECT_EQ(view->layer().backgroundColor(), Color::redColor());
}

TEST_F(ViewTest, SubviewOrderTagsAndSuperview) {
  auto root = View::create(Rect(0, 0, 100, 100));
  auto a = View::create(), b = View::create(), c = View::create();
  b->setTag(7);
  root->addSubview(a);
  root->addSubview(b);
  root->insertSubviewAtIndex(c, 0);
  // Inserting at index 0 puts c at the back; the last subview is the frontmost.
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{c, a, b}));
  root->bringSubviewToFront(c.get());
  root->sendSubviewToBack(b.get());
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{b, a, c}));
  // insertSubviewAboveSubview moves a subview that is already present to just after the reference
  // view.
  root->insertSubviewAboveSubview(b, a.get());
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{a, b, c}));
  EXPECT_EQ(root->viewWithTag(7), b);
  EXPECT_EQ(root->viewWithTag(99), nullptr);
  EXPECT_EQ(b->superview(), root);
  EXPECT_TRUE(b->isDescendantOfView(root.get()));

  auto other = View::create();
  // Adding b to another superview removes it from root first.
  other->addSubview(b);  // moves
  EXPECT_EQ(root->subviews().size(), 2u);
  EXPECT_EQ(b->superview(), other);
  b->removeFromSuperview();
  EXPECT_FALSE(b->superview());
  // A view with no superview has no next responder.
  EXPECT_EQ(b->nextResponder(), nullptr);
}

TEST_F(ViewTest, HooksRunAsTheViewEntersAndLeavesAWindow) {
  Log log;
  auto window = Window::create(Rect(0, 0, 320, 568));
  auto view = std::make_shared<HookView>(Rect(0, 0, 10, 10), &log);
  window->addSubview(view);
  // The window hooks come inside the superview hooks: will superview, will window, did window, did
  // superview.
  EXPECT_EQ(log, (Log{"willMoveToSuperview", "willMoveToWindow", "didMoveToWindow", "didMoveToSuperview"}));
  EXPECT_EQ(view->window(), window);
  log.clear();
  view->layoutIfNeeded();
  view->layoutIfNeeded();
  // Only one layout pass runs across the two calls.
  EXPECT_EQ(log, (Log{"layoutSubviews"}));
  log.clear();
  view->removeFromSuperview();
  // Leaving logs the same four hooks, with nil for the new superview and window.
  EXPECT_EQ(log, (Log{"willMoveToSuperview(nil)", "willMoveToWindow(nil)", "didMoveToWindow", "didMoveToSuperview"}));
  EXPECT_FALSE(view->window());
}

// A child that leaves its parent while laying out is still laid out to the
// end, whether it is the only child or one of several.
TEST_F(ViewTest, AChildMayLeaveItsParentWhileItLaysOut) {
  class Leaving final : public View {
   public:
    Leaving(Log* log, std::string name) : View(Rect(0, 0, 5, 5)), log_(log), name_(std::move(name)) {}
    void layoutSubviews() override {
      // Removing itself from within its own layoutSubviews must not cut short the rest of the
      // method or the parent's pass.
      removeFromSuperview();
      log_->push_back(name_ + " laid out");
    }

   private:
    Log* log_;
    std::string name_;
  };
  // With two children, the first leaving must not make the parent skip the second, which would
  // leave it in subviews and one line short in the log.
  for (const int children : {1, 2}) {
    SCOPED_TRACE(children);
    Log log;
    auto parent = std::make_shared<View>(Rect(0, 0, 10, 10));
    for (int i = 0; i < children; ++i) {
      auto child = std::make_shared<Leaving>(&log, "child " + std::to_string(i));
      parent->addSubview(child);
      child->setNeedsLayout();
    }
    parent->layoutIfNeeded();
    EXPECT_TRUE(parent->subviews().empty());
    EXPECT_EQ(log.size(), static_cast<std::size_t>(children));
    // Children are laid out in subview order.
    EXPECT_EQ(log.front(), "child 0 laid out");
  }
}

// The parent grows from 100 to 200 wide, 100 extra points. Flexible width takes it all (80 + 100),
// a flexible left margin takes it all (10 + 100), and both margins split it (10 + 50). The height
// flags do nothing, as the height does not change.
TEST_F(ViewTest, AutoresizingMaskSharesTheChange) {
  struct Case {
    const char* name;
    unsigned mask;
    Rect after;
  } cases[] = {
      {"fixed", kAutoresizingNone, Rect(10, 10, 80, 80)},
      {"flexible width", kAutoresizingFlexibleWidth, Rect(10, 10, 180, 80)},
      {"flexible left margin", kAutoresizingFlexibleLeftMargin, Rect(110, 10, 80, 80)},
      {"flexible both margins", kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleRightMargin,
       Rect(60, 10, 80, 80)},
      {"flexible height and top", kAutoresizingFlexibleHeight | kAutoresizingFlexibleTopMargin,
       Rect(10, 10, 80, 80)},
  };
  for (const Case& c : cases) {
    auto parent = View::create(Rect(0, 0, 100, 100));
    auto child = View::create(Rect(10, 10, 80, 80));
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    parent->setFrame(Rect(0, 0, 200, 100));
    EXPECT_EQ(child->frame(), c.after) << c.name;
  }
}

TEST_F(ViewTest, HitTestingAndCoordinateConversion) {
  auto root = View::create(Rect(0, 0, 320, 480));
  auto panel = View::create(Rect(20, 40, 200, 200));
  auto button = View::create(Rect(10, 10, 50, 50));
  root->addSubview(panel);
  panel->addSubview(button);
  // Hit testing returns the deepest view under the point: (40, 60) in root is (20, 20) in the
  // panel and (10, 10) in the button.
  EXPECT_EQ(root->hitTest(Point{40, 60}, nullptr), button);
  EXPECT_EQ(root->hitTest(Point{100, 100}, nullptr), panel);
  EXPECT_EQ(root->hitTest(Point{300, 400}, nullptr), root);
  button->setHidden(true);
  // Hidden views are skipped, and a view that ignores touches is skipped along with its subviews,
  // so the point falls to root.
  EXPECT_EQ(root->hitTest(Point{40, 60}, nullptr), panel);
  panel->setUserInteractionEnabled(false);
  EXPECT_EQ(root->hitTest(Point{40, 60}, nullptr), root);

  EXPECT_EQ(button->convertPointToView(Point{0, 0}, root.get()), (Point{30, 50}));
  // With a null view, the point is taken in the coordinates of the top of the hierarchy, here
  // root.
  EXPECT_EQ(button->convertPointFromView(Point{30, 50}, nullptr), (Point{0, 0}));
  EXPECT_EQ(panel->convertRectToView(Rect(0, 0, 10, 10), root.get()), Rect(20, 40, 10, 10));
  panel->setBounds(Rect(0, 100, 200, 200));  // scrolled content
  // A bounds origin of y = 100 shifts the panel's content up: 40 + 10 - 100 = -50.
  EXPECT_EQ(button->convertPointToView(Point{0, 0}, root.get()), (Point{30, -50}));
}

TEST_F(ViewTest, LayerPropertiesAndDrawing) {
  struct Drawing final : View {
    using View::View;
    void drawRect(const Rect& rect) override {
      DrawingContext* context = DrawingContext::current();
      context->setFillColor(Color::blueColor());
      context->fillRect(rect);
      context->beginPath();
      context->addArc(5, 5, 5, 0, 3.14, false);
      context->fillPath();
    }
  };
  auto view = std::make_shared<Drawing>(Rect(0, 0, 10, 10));
  view->layer().setCornerRadius(4);
  view->layer().setMasksToBounds(true);
  view->layer().setBorderWidth(1);
  // masksToBounds set on the layer is reported through clipsToBounds.
  EXPECT_TRUE(view->clipsToBounds());
  // drawnOperations runs drawRect with a current context and records what it draws; the rect fill
  // and the path fill make two operations.
  auto ops = view->drawnOperations();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].rect, Rect(0, 0, 10, 10));
  EXPECT_EQ(ops[0].fillColor, Color::blueColor());
  EXPECT_EQ(ops[1].kind, DrawOperation::Kind::FillPath);
  // The current context is cleared once drawing ends.
  EXPECT_EQ(DrawingContext::current(), nullptr);
}

}  // namespace
}  // namespace talvenor::platform::testing
