// The reduction of a link's preview before upload: within the bounds the
// same picture; otherwise the shorter side scaled to its bound and the
// longer one cut around the centre, after the picture is turned upright.
#include "sdk/PimApi/PimApiImageReduction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace talvenor::testing {
namespace {

using platform::Image;
using platform::ImageOrientation;

// Pixel (x, y) has red = x % 256, green = y % 256, blue = x / 256 + 16 * (y / 256).
std::shared_ptr<Image> coordinates(int width, int height, double scale = 1) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x % 256), static_cast<std::uint8_t>(y % 256),
                               static_cast<std::uint8_t>(x / 256 + 16 * (y / 256)), 255});
    }
  }
  return Image::imageWithPixels(width, height, std::move(rgba), scale);
}

// The source coordinates a pixel of a coordinates() picture came from.
std::pair<int, int> origin(const Image& image, int x, int y) {
  const auto* p = image.rgba().data() + (static_cast<std::size_t>(y) * image.pixelWidth() + x) * 4;
  return {p[0] + 256 * (p[2] % 16), p[1] + 256 * (p[2] / 16)};
}

TEST(PimApiImageReductionTest, ATallPictureKeepsItsWidthAndIsCutFromTheMiddle) {
  auto reduced = pim_image_reduction::reducedImage(coordinates(100, 300), 140, 140);
  ASSERT_TRUE(reduced);
  EXPECT_EQ(reduced->pixelWidth(), 100);
  EXPECT_EQ(reduced->pixelHeight(), 140);
  // Rows 80 to 219 of the source, every column.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{99, 0}, std::pair{50, 70}, std::pair{0, 139}, std::pair{99, 139}}) {
    EXPECT_EQ(origin(*reduced, x, y), (std::pair{x, y + 80})) << x << "," << y;
  }
}

TEST(PimApiImageReductionTest, PicturesWithinTheBoundsAreTheSameObject) {
  for (auto [width, height] : {std::pair{1, 1}, std::pair{140, 140}, std::pair{140, 3}, std::pair{70, 140}}) {
    auto image = coordinates(width, height);
    EXPECT_EQ(pim_image_reduction::reducedImage(image, 140, 140), image) << width << "x" << height;
  }
  // Points times scale: 80 x 80 points at scale 2 is 160 pixels a side.
  auto retina = coordinates(160, 160, 2);
  auto reduced = pim_image_reduction::reducedImage(retina, 140, 140);
  ASSERT_TRUE(reduced);
  EXPECT_NE(reduced, retina);
  EXPECT_EQ(reduced->pixelWidth(), 140);
  EXPECT_EQ(reduced->scale(), 1);
}

TEST(PimApiImageReductionTest, TheShorterSideIsScaledToItsBoundAndTheLongerCutAroundTheCentre) {
  struct Case {
    int width, height;
    int outWidth, outHeight;
  };
  const Case cases[] = {
      {500, 1500, 140, 140}, {1500, 500, 140, 140}, {400, 400, 140, 140},
      {300, 100, 140, 100},  {141, 141, 140, 140},  {1, 500, 1, 140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    auto reduced = pim_image_reduction::reducedImage(coordinates(c.width, c.height), 140, 140);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->pixelWidth(), c.outWidth);
    EXPECT_EQ(reduced->pixelHeight(), c.outHeight);
    EXPECT_EQ(reduced->orientation(), ImageOrientation::Up);
  }
  // A wide picture scaled by 140 / 500: its centre stays its centre.
  auto wide = pim_image_reduction::reducedImage(coordinates(1500, 500), 140, 140);
  const auto [cx, cy] = origin(*wide, 70, 70);
  EXPECT_NEAR(cx, 750, 6);
  EXPECT_NEAR(cy, 250, 6);
}

TEST(PimApiImageReductionTest, EachOrientationIsTurnedUprightFirst) {
  // Stored 300 x 100; the shown picture is 100 x 300 for left and right.
  const auto stored = coordinates(300, 100);
  struct Case {
    ImageOrientation orientation;
    int width, height;
    // Where the reduced picture's top-left pixel came from in the stored one.
    std::pair<int, int> topLeft;
  };
  const Case cases[] = {
      {ImageOrientation::Up, 140, 100, {80, 0}},
      {ImageOrientation::Down, 140, 100, {219, 99}},
      {ImageOrientation::DownMirrored, 140, 100, {219, 99}},
      // Turned a quarter counter-clockwise: the stored right column is on top.
      {ImageOrientation::Left, 100, 140, {219, 0}},
      {ImageOrientation::LeftMirrored, 100, 140, {219, 0}},
      // Turned a quarter clockwise: the stored bottom row is on the left.
      {ImageOrientation::Right, 100, 140, {80, 99}},
      {ImageOrientation::RightMirrored, 100, 140, {80, 99}},
      {ImageOrientation::UpMirrored, 140, 100, {80, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    auto reduced = pim_image_reduction::reducedImage(Image::imageWithImage(*stored, 1, c.orientation), 140, 140);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->pixelWidth(), c.width);
    EXPECT_EQ(reduced->pixelHeight(), c.height);
    EXPECT_EQ(origin(*reduced, 0, 0), c.topLeft);
  }
}

TEST(PimApiImageReductionTest, NoPictureNoBoundsNoResult) {
  EXPECT_FALSE(pim_image_reduction::reducedImage(nullptr, 140, 140));
  EXPECT_FALSE(pim_image_reduction::reducedImage(coordinates(200, 200), -1, 140));
  EXPECT_FALSE(pim_image_reduction::reducedImage(coordinates(200, 200), 140, -0.5));
  EXPECT_FALSE(pim_image_reduction::reducedImage(coordinates(200, 200), 0, 0));
  EXPECT_FALSE(pim_image_reduction::reducedImage(coordinates(200, 200), std::nan(""), 140));
}

}  // namespace
}  // namespace talvenor::testing
