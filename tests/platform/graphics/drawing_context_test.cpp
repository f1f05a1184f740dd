/*
 * Tests DrawingContext, which records drawing calls as DrawOperation entries, each stamped with
 * the state in force: fill colour, transform, path and shadow. Path-building calls accumulate a
 * current path, and a stroke, fill or clip consumes it; saveGState and restoreGState bracket
 * changes to the state. A stack of current contexts lets BezierPath draw with no context argument,
 * so pushContext must come before such calls and popContext after them.
 */
#include "platform/graphics/drawing_context.h"

#include <gtest/gtest.h>

#include "platform/graphics/bezier_path.h"

namespace talvenor::platform {
namespace {

TEST(DrawingContextTest, RecordsWhatIsDrawnWithTheStateInForce) {
  DrawingContext context(Size{100, 50});
  context.setFillColor(Color::redColor());
  context.fillRect(Rect(0, 0, 10, 10));
  context.saveGState();
  context.translateCTM(0, 50);
  context.scaleCTM(1, -1);
  context.setTextMatrix(AffineTransform::identity());
  context.beginPath();
  context.addRect(Rect(1, 2, 3, 4));
  context.addArc(5, 5, 2, 0, 3.14, true);
  context.strokePath();
  context.restoreGState();
  context.drawImage(Rect(0, 0, 20, 20), "icon.png");
  context.showTextAtPoint("hi", {3, 4});

  const auto& ops = context.operations();
  // In this test only the fill, stroke, image and text calls record operations, giving four. The
  // state-changing and path-building calls add nothing.
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[0].kind, DrawOperation::Kind::FillRect);
  EXPECT_EQ(ops[0].fillColor, Color::redColor());
  EXPECT_EQ(ops[1].kind, DrawOperation::Kind::StrokePath);
  ASSERT_EQ(ops[1].path.size(), 2u);
  EXPECT_EQ(ops[1].path[1].kind, PathElement::Kind::Arc);
  // translateCTM(0, 50) followed by scaleCTM(1, -1) maps the origin to (0, 50).
  EXPECT_EQ(ops[1].transform.apply(Point{0, 0}), (Point{0, 50}));
  // Stroking consumes the current path.
  EXPECT_TRUE(context.currentPath().empty());
  // ops[2] is the image drawn after restoreGState, so the flip no longer applies.
  EXPECT_TRUE(ops[2].transform.isIdentity());  // restored
  EXPECT_EQ(ops[2].text, "icon.png");
  EXPECT_EQ(ops[3].text, "hi");
  EXPECT_EQ(ops[3].point, (Point{3, 4}));
}

TEST(DrawingContextTest, LinearGradientsKeepTheirStopsPointsAndClip) {
  DrawingContext context(Size{100, 50});
  context.translateCTM(10, 0);
  const std::vector<GradientStop> stops = {{0, Color::whiteColor()}, {0.5, Color::redColor()}, {1, Color::clearColor()}};
  DrawingContext::pushContext(&context);
  // The clip is recorded as one rounded-rect path element carrying its radius of 8.
  BezierPath::pathWithRoundedRect(Rect(0, 12, 100, 38), 8).addClip();
  DrawingContext::popContext();
  context.drawLinearGradient(stops, Point{0, 12}, Point{0, 50});

  const auto& ops = context.operations();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].kind, DrawOperation::Kind::Clip);
  ASSERT_EQ(ops[0].path.size(), 1u);
  EXPECT_DOUBLE_EQ(ops[0].path[0].radius, 8);
  EXPECT_EQ(ops[1].kind, DrawOperation::Kind::LinearGradient);
  EXPECT_EQ(ops[1].stops, stops);
  EXPECT_EQ(ops[1].point, (Point{0, 12}));
  EXPECT_EQ(ops[1].endPoint, (Point{0, 50}));
  // The translation by (10, 0) set before the clip is still in force for the gradient, so the
  // origin maps to (10, 0).
  EXPECT_EQ(ops[1].transform.apply(Point{0, 0}), (Point{10, 0}));
}

TEST(DrawingContextTest, CurrentContextIsAStack) {
  // No context is current before any push.
  EXPECT_EQ(DrawingContext::current(), nullptr);
  DrawingContext outer, inner;
  DrawingContext::pushContext(&outer);
  DrawingContext::pushContext(&inner);
  EXPECT_EQ(DrawingContext::current(), &inner);
  DrawingContext::popContext();
  EXPECT_EQ(DrawingContext::current(), &outer);
  DrawingContext::popContext();
  EXPECT_EQ(DrawingContext::current(), nullptr);
}

TEST(BezierPathTest, PathsFillStrokeAndClipInTheCurrentContext) {
  BezierPath rounded = BezierPath::pathWithRoundedRect(Rect(0, 0, 40, 20), 6);
  BezierPath triangle;
  triangle.moveToPoint({0, 0});
  triangle.addLineToPoint({10, 0});
  triangle.addLineToPoint({5, 8});
  triangle.closePath();
  triangle.setLineWidth(2);
  EXPECT_EQ(triangle.bounds(), Rect(0, 0, 10, 8));
  EXPECT_EQ(BezierPath::pathWithArcCenter({5, 5}, 5, 0, 1, true).bounds(), Rect(0, 0, 10, 10));
  EXPECT_EQ(BezierPath::pathWithOvalInRect(Rect(0, 0, 30, 10)).bounds(), Rect(0, 0, 30, 10));

  // With no current context the fill records nothing; the operations checked later come only from
  // the calls made while the context was pushed.
  triangle.fill();  // no context: nothing happens
  DrawingContext context(Size{40, 20});
  DrawingContext::pushContext(&context);
  rounded.addClip();
  triangle.fill();
  triangle.stroke();
  DrawingContext::popContext();

  const auto& ops = context.operations();
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].kind, DrawOperation::Kind::Clip);
  EXPECT_EQ(ops[0].path.front().radius, 6);
  EXPECT_EQ(ops[1].kind, DrawOperation::Kind::FillPath);
  // The moveTo, the two lineTos and the closePath make four path elements.
  EXPECT_EQ(ops[1].path.size(), 4u);
  EXPECT_EQ(ops[2].kind, DrawOperation::Kind::StrokePath);
  EXPECT_EQ(ops[2].lineWidth, 2);
  EXPECT_EQ(context.operations().size(), 3u);
}

}  // namespace
}  // namespace talvenor::platform
