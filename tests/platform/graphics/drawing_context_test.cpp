#include "platform/graphics/drawing_context.h"

#include <gtest/gtest.h>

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
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[0].kind, DrawOperation::Kind::FillRect);
  EXPECT_EQ(ops[0].fillColor, Color::redColor());
  EXPECT_EQ(ops[1].kind, DrawOperation::Kind::StrokePath);
  ASSERT_EQ(ops[1].path.size(), 2u);
  EXPECT_EQ(ops[1].path[1].kind, PathElement::Kind::Arc);
  EXPECT_EQ(ops[1].transform.apply(Point{0, 0}), (Point{0, 50}));
  EXPECT_TRUE(context.currentPath().empty());
  EXPECT_TRUE(ops[2].transform.isIdentity());  // restored
  EXPECT_EQ(ops[2].text, "icon.png");
  EXPECT_EQ(ops[3].text, "hi");
  EXPECT_EQ(ops[3].point, (Point{3, 4}));
}

TEST(DrawingContextTest, CurrentContextIsAStack) {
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

}  // namespace
}  // namespace talvenor::platform
