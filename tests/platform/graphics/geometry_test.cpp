/*
 * Tests the geometry value types Rect, Point, Size and EdgeInsets, the AffineTransform that maps
 * them, and Color with its hex text forms. Rect accessors read the standardized form, so a
 * negative width is flipped first. Text forms round-trip through braces, such as "{x, y}", and
 * parsing returns nullopt when the shape does not match.
 */
#include "platform/graphics/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/affine_transform.h"
#include "platform/graphics/color.h"

namespace talvenor::platform {
namespace {

TEST(RectTest, HelpersReadStandardizedRectangles) {
  // A width of -4 from x 10 standardizes to x 6 and width 4, giving minX 6, maxX 10 and midX 8.
  Rect r(10, 20, -4, 6);
  EXPECT_EQ(r.minX(), 6);
  EXPECT_EQ(r.maxX(), 10);
  EXPECT_EQ(r.midX(), 8);
  EXPECT_EQ(r.width(), 4);
  EXPECT_EQ(r.standardized(), Rect(6, 20, 4, 6));
  EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(2, 3), Rect(2, 3, 6, 4));
  // Insetting by 6 on each side of a width of 10 leaves -2, which gives the null rect.
  EXPECT_TRUE(Rect(0, 0, 10, 10).insetBy(6, 0).isNull());
  EXPECT_EQ(Rect(1, 1, 2, 2).offsetBy(3, -1), Rect(4, 0, 2, 2));
  // integral floors the origin and ceils the far edges: 0.5 + 1.1 = 1.6 goes to 2, and 0.2 + 1 =
  // 1.2 goes to 2.
  EXPECT_EQ(Rect(0.5, 0.2, 1.1, 1).integral(), Rect(0, 0, 2, 2));
  EXPECT_EQ(Rect(0, 0, 1, 1).unionWith(Rect(2, 2, 1, 1)), Rect(0, 0, 3, 3));
  // The null rect acts as the identity for union.
  EXPECT_EQ(Rect::null().unionWith(Rect(2, 2, 1, 1)), Rect(2, 2, 1, 1));
}

TEST(RectTest, IntersectionAndContainment) {
  struct Case {
    const char* name;
    Rect a, b;
    bool intersects;
  } cases[] = {
      {"overlapping", Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), true},
      {"sharing an edge", Rect(0, 0, 10, 10), Rect(10, 0, 10, 10), false},
      {"apart", Rect(0, 0, 10, 10), Rect(20, 20, 1, 1), false},
      {"inside", Rect(0, 0, 10, 10), Rect(2, 2, 1, 1), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.intersects(c.b), c.intersects) << c.name;
  }
  EXPECT_EQ(Rect(0, 0, 10, 10).intersection(Rect(5, 5, 10, 10)), Rect(5, 5, 5, 5));
  EXPECT_TRUE(Rect(0, 0, 10, 10).intersection(Rect(20, 20, 1, 1)).isNull());
  EXPECT_TRUE(Rect(0, 0, 10, 10).containsPoint({0, 0}));
  EXPECT_FALSE(Rect(0, 0, 10, 10).containsPoint({10, 5}));
  EXPECT_TRUE(Rect(0, 0, 10, 10).containsRect(Rect(0, 0, 10, 10)));
  // EdgeInsets are top, left, bottom, right. x moves by the left 2 and y by the top 1, leaving
  // width 100 − 2 − 4 = 94 and height 50 − 1 − 3 = 46.
  EXPECT_EQ(insetRect(Rect(0, 0, 100, 50), EdgeInsets{1, 2, 3, 4}), Rect(2, 1, 94, 46));
}

TEST(RectTest, TextFormsRoundTrip) {
  EXPECT_EQ(stringFromRect(Rect(0, 352, 320, 216)), "{{0, 352}, {320, 216}}");
  EXPECT_EQ(stringFromPoint({1.5, -2}), "{1.5, -2}");
  EXPECT_EQ(stringFromSize({320, 568}), "{320, 568}");
  EXPECT_EQ(stringFromEdgeInsets({1, 2, 3, 4}), "{1, 2, 3, 4}");
  EXPECT_EQ(rectFromString("{{0, 352}, {320, 216}}"), Rect(0, 352, 320, 216));
  EXPECT_EQ(pointFromString("{1.5, -2}"), (Point{1.5, -2}));
  // Point-shaped text does not parse as a rect, and non-numeric components fail to parse.
  EXPECT_FALSE(rectFromString("{1, 2}").has_value());
  EXPECT_FALSE(sizeFromString("{a, b}").has_value());
}

TEST(AffineTransformTest, BasicTransformsMapPointsAndRects) {
  const double pi = std::acos(-1.0);
  struct Case {
    const char* name;
    AffineTransform t;
    Point in, out;
  } cases[] = {
      {"identity", AffineTransform::identity(), {3, 4}, {3, 4}},
      {"scale", AffineTransform::makeScale(2, 0.5), {3, 4}, {6, 2}},
      {"translation", AffineTransform::makeTranslation(10, -1), {3, 4}, {13, 3}},
      {"quarter turn", AffineTransform::makeRotation(pi / 2), {1, 0}, {0, 1}},
      {"half turn", AffineTransform::makeRotation(pi), {1, 2}, {-1, -2}},
      {"three quarters", AffineTransform::makeRotation(3 * pi / 2), {1, 0}, {0, -1}},
      {"scale then translate", AffineTransform::makeScale(2, 2).concat(AffineTransform::makeTranslation(1, 1)),
       {1, 1}, {3, 3}},
      {"translate form", AffineTransform::makeScale(2, 2).translate(1, 1), {0, 0}, {2, 2}},
  };
  for (const Case& c : cases) {
    Point p = c.t.apply(c.in);
    EXPECT_NEAR(p.x, c.out.x, 1e-9) << c.name;
    EXPECT_NEAR(p.y, c.out.y, 1e-9) << c.name;
    // Only x is checked on the way back through the inverse.
    Point back = c.t.inverted().apply(p);
    EXPECT_NEAR(back.x, c.in.x, 1e-9) << c.name;
  }
  // Applying a transform to a rect gives the bounding box of its mapped corners, so a quarter turn
  // swaps width and height.
  EXPECT_EQ(AffineTransform::makeRotation(pi / 2).apply(Rect(-10, -5, 20, 10)), Rect(-5, -10, 10, 20));
  EXPECT_TRUE(AffineTransform::makeScale(1, 1).isIdentity());
}

TEST(ColorTest, NamedColoursAndHexText) {
  EXPECT_EQ(Color::redColor(), Color::fromRGBA(1, 0, 0));
  EXPECT_EQ(Color::whiteColor(), Color::fromWhite(1));
  EXPECT_EQ(Color::clearColor().alpha, 0);
  // 128 is written as hex 80.
  EXPECT_EQ(Color::fromRGB255(255, 128, 0).hexString(), "#FF8000");
  struct Case {
    const char* text;
    std::optional<std::string> hex;
  } cases[] = {
      {"#FF0000", "#FF0000"}, {"0x00ff00", "#00FF00"}, {"00F", "#0000FF"},
      {"#11223380", "#11223380"}, {"#12345", std::nullopt}, {"zzzzzz", std::nullopt},
  };
  for (const Case& c : cases) {
    auto color = Color::fromHexString(c.text);
    EXPECT_EQ(color.has_value(), c.hex.has_value()) << c.text;
    if (color && c.hex) {
      EXPECT_EQ(color->hexString(), *c.hex) << c.text;
    }
  }
}

}  // namespace
}  // namespace talvenor::platform
