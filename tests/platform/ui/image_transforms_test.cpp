/*
 * Tests pixel-level operations on Image: orientation tags, cropping, resampling and quarter turns.
 * The coordinates helper writes each pixel's own x and y into its red and green bytes, so origins
 * can name the source of every output pixel and show exactly how an operation moved them; this
 * holds while both sides stay at or below 256. Each test checks pixel sizes apart from point
 * sizes, and whether the result keeps the source's scale and orientation. Oriented images are
 * included to show that cropping and turning work on the stored pixels, not on how they are shown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/ui/image.h"

namespace talvenor::platform::testing {
namespace {

// A width x height image whose pixel (x, y) has red = x, green = y, blue 7
// and full alpha, so every pixel tells where it came from.
std::shared_ptr<Image> coordinates(int width, int height, double scale = 1) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Pixels are added row by row, the order origins and pixelAt read them in.
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255});
    }
  }
  // The scale divides the pixel size into the size in points, so 6 x 2 pixels at scale 2 are 3 x 1
  // points.
  return Image::imageWithPixels(width, height, std::move(rgba), scale);
}

// The source coordinates of every pixel, row by row, as "x,y" texts.
std::vector<std::string> origins(const Image& image) {
  std::vector<std::string> out;
  // Steps four bytes at a time, one RGBA pixel, reading only red and green.
  for (std::size_t i = 0; i < image.rgba().size(); i += 4) {
    out.push_back(std::to_string(image.rgba()[i]) + "," + std::to_string(image.rgba()[i + 1]));
  }
  return out;
}

std::vector<std::uint8_t> pixelAt(const Image& image, int x, int y) {
  // Row y begins y * pixelWidth pixels in; the product is taken in ptrdiff_t so a large row index
  // does not overflow int.
  auto at = image.rgba().begin() + (static_cast<std::ptrdiff_t>(y) * image.pixelWidth() + x) * 4;
  return {at, at + 4};
}

TEST(ImageOrientationTest, TheMakerSetsItAndLeftOrRightSwapsTheSize) {
  auto stored = coordinates(6, 2, 2);
  EXPECT_EQ(stored->orientation(), ImageOrientation::Up);
  struct Case {
    ImageOrientation orientation;
    int code;
    Size size;
  };
  // The code is the enum's integer value; Left and Right, mirrored or not, swap the width and
  // height in points, here 3 x 1 into 1 x 3.
  const Case cases[] = {
      {ImageOrientation::Up, 0, {3, 1}},           {ImageOrientation::Down, 1, {3, 1}},
      {ImageOrientation::Left, 2, {1, 3}},         {ImageOrientation::Right, 3, {1, 3}},
      {ImageOrientation::UpMirrored, 4, {3, 1}},   {ImageOrientation::DownMirrored, 5, {3, 1}},
      {ImageOrientation::LeftMirrored, 6, {1, 3}}, {ImageOrientation::RightMirrored, 7, {1, 3}},
  };
  for (const Case& c : cases) {
    auto image = Image::imageWithImage(*stored, 2, c.orientation);
    EXPECT_EQ(image->orientation(), c.orientation) << c.code;
    EXPECT_EQ(static_cast<int>(image->orientation()), c.code);
    EXPECT_EQ(image->size(), c.size) << c.code;
    // The pixels stay as stored; only how they are shown changes.
    EXPECT_EQ(image->pixelWidth(), 6) << c.code;
    EXPECT_EQ(image->rgba(), stored->rgba()) << c.code;
    // A stretchable copy keeps the orientation of its source.
    EXPECT_EQ(image->stretchableImageWithLeftCapWidth(1, 0)->orientation(), c.orientation) << c.code;
  }
  // At scale 1 the 6 x 2 pixels, turned left, give 2 x 6 points.
  EXPECT_EQ(Image::imageWithImage(*stored, 1, ImageOrientation::Left)->size(), (Size{2, 6}));
}

TEST(ImageCropTest, CutsThePixelsUnderARectangle) {
  auto image = coordinates(5, 4, 2);
  // The rectangle is in stored pixels whatever the scale; the cut comes back at scale 1.
  auto cut = image->imageByCroppingToPixelRect(Rect(1, 2, 3, 2));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->pixelWidth(), 3);
  EXPECT_EQ(cut->pixelHeight(), 2);
  EXPECT_EQ(cut->scale(), 1);
  EXPECT_EQ(origins(*cut), (std::vector<std::string>{"1,2", "2,2", "3,2", "1,3", "2,3", "3,3"}));
}

TEST(ImageCropTest, TheRectangleIsMadeWholeAndCutToTheImage) {
  auto image = coordinates(5, 4);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Rect rect;
    Rect expected;  // in source pixels; a null rectangle: no image
  };
  // Edges are taken outwards to whole pixels, negative sizes are flipped, and the result is cut to
  // 5 x 4: for example 0.5 + 1 = 1.5 is taken up to 2, and x 3 with width -2 spans 1 to 3; x 5
  // starts at the right edge, so nothing is left.
  const Case cases[] = {
      {"fractions grow outwards", Rect(0.5, 0.5, 1, 1), Rect(0, 0, 2, 2)},
      {"negative size is standardized", Rect(3, 3, -2, -1), Rect(1, 2, 2, 1)},
      {"past the right and bottom", Rect(3, 2, 10, 10), Rect(3, 2, 2, 2)},
      {"before the left and top", Rect(-4, -4, 5, 6), Rect(0, 0, 1, 2)},
      {"the whole image", Rect(-1, -1, 100, 100), Rect(0, 0, 5, 4)},
      {"wholly outside", Rect(5, 0, 3, 3), Rect::null()},
      {"zero width", Rect(1, 1, 0, 2), Rect::null()},
      {"not a number", Rect(nan, 0, 2, 2), Rect::null()},
      {"infinite", Rect(0, 0, infinity, 2), Rect::null()},
  };
  for (const Case& c : cases) {
    auto cut = image->imageByCroppingToPixelRect(c.rect);
    if (c.expected.isNull()) {
      EXPECT_FALSE(cut) << c.name;
      continue;
    }
    ASSERT_TRUE(cut) << c.name;
    EXPECT_EQ(cut->pixelWidth(), c.expected.width()) << c.name;
    EXPECT_EQ(cut->pixelHeight(), c.expected.height()) << c.name;
    // The first pixel must come from the expected top-left corner.
    EXPECT_EQ(origins(*cut).front(), std::to_string(static_cast<int>(c.expected.minX())) + "," +
                                         std::to_string(static_cast<int>(c.expected.minY())))
        << c.name;
    // The far edges are exclusive, so the last pixel comes from maxX - 1, maxY - 1.
    EXPECT_EQ(origins(*cut).back(), std::to_string(static_cast<int>(c.expected.maxX()) - 1) + "," +
                                        std::to_string(static_cast<int>(c.expected.maxY()) - 1))
        << c.name;
  }
}

// Left half red, right half blue, top to bottom.
std::shared_ptr<Image> halves(int width, int height) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // For an odd width the middle column is blue, since width / 2 rounds down.
      if (x < width / 2) {
        rgba.insert(rgba.end(), {255, 0, 0, 255});
      } else {
        rgba.insert(rgba.end(), {0, 0, 255, 255});
      }
    }
  }
  return Image::imageWithPixels(width, height, std::move(rgba), 2);
}

TEST(ImageResampleTest, ShrinkingAndGrowingKeepThePicture) {
  for (auto [width, height] : {std::pair{20, 10}, std::pair{400, 200}, std::pair{3, 7}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    // The cases shrink, grow, and change the shape from 2:1 to 3:7.
    auto resampled = halves(200, 100)->imageResampledToPixelSize(width, height);
    ASSERT_TRUE(resampled);
    EXPECT_EQ(resampled->pixelWidth(), width);
    EXPECT_EQ(resampled->pixelHeight(), height);
    // Resampling keeps the scale of its source.
    EXPECT_EQ(resampled->scale(), 2);
    EXPECT_EQ(resampled->rgba().size(), static_cast<std::size_t>(width) * height * 4);
    // The outer columns keep their colour; the seam is somewhere between.
    EXPECT_EQ(pixelAt(*resampled, 0, height / 2), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*resampled, width - 1, height / 2), (std::vector<std::uint8_t>{0, 0, 255, 255}));
  }
}

TEST(ImageResampleTest, ShrinkingAveragesWhatItJoins) {
  // A 2 x 2 checkerboard of black and white, down to one pixel: grey.
  auto board = Image::imageWithPixels(2, 2, {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255});
  auto one = board->imageResampledToPixelSize(1, 1);
  ASSERT_TRUE(one);
  auto grey = pixelAt(*one, 0, 0);
  for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(grey[channel], 128, 2) << channel;
  EXPECT_EQ(grey[3], 255);
  // A transparent pixel's colour does not tint its opaque neighbour.
  auto clearAndBlue = Image::imageWithPixels(2, 1, {255, 0, 0, 0, 0, 0, 255, 255});
  auto joined = clearAndBlue->imageResampledToPixelSize(1, 1);
  ASSERT_TRUE(joined);
  auto pixel = pixelAt(*joined, 0, 0);
  EXPECT_LE(pixel[0], 2);
  EXPECT_GE(pixel[2], 253);
  EXPECT_NEAR(pixel[3], 128, 2);
}

TEST(ImageResampleTest, NoImageForASizeBelowOnePixel) {
  auto image = coordinates(4, 4);
  // A side of zero or less gives no image.
  EXPECT_FALSE(image->imageResampledToPixelSize(0, 4));
  EXPECT_FALSE(image->imageResampledToPixelSize(4, -1));
  // The largest int width also gives no image.
  EXPECT_FALSE(image->imageResampledToPixelSize(std::numeric_limits<int>::max(), 1));
  auto same = image->imageResampledToPixelSize(4, 4);
  ASSERT_TRUE(same);
  // Resampling to the same size gives back the same pixels.
  EXPECT_EQ(same->rgba(), image->rgba());
}

TEST(ImageTurnTest, QuarterAndHalfTurnsMoveEveryPixel) {
  // The source, 3 x 2:   0,0 1,0 2,0
  //                      0,1 1,1 2,1
  auto image = coordinates(3, 2, 2);
  struct Case {
    int quarterTurns;
    int width;
    std::vector<std::string> pixels;
  };
  // A clockwise quarter turn makes source column 0, read from bottom to top, the new first row.
  const std::vector<std::string> clockwise = {"0,1", "0,0", "1,1", "1,0", "2,1", "2,0"};
  const std::vector<std::string> half = {"2,1", "1,1", "0,1", "2,0", "1,0", "0,0"};
  const std::vector<std::string> counterClockwise = {"2,0", "2,1", "1,0", "1,1", "0,0", "0,1"};
  // Turn counts are taken modulo 4, negative ones as well: -1 acts as 3, -2 as 2, 5 as 1 and 4 as
  // 0.
  const Case cases[] = {
      {0, 3, origins(*image)},   {1, 2, clockwise}, {2, 3, half},      {3, 2, counterClockwise},
      {-1, 2, counterClockwise}, {-2, 3, half},     {5, 2, clockwise}, {4, 3, origins(*image)},
  };
  for (const Case& c : cases) {
    auto turned = image->imageTurnedByQuarterTurns(c.quarterTurns);
    ASSERT_TRUE(turned) << c.quarterTurns;
    EXPECT_EQ(turned->pixelWidth(), c.width) << c.quarterTurns;
    // The source has 6 pixels, so the height is 6 divided by the width.
    EXPECT_EQ(turned->pixelHeight(), 6 / c.width) << c.quarterTurns;
    EXPECT_EQ(turned->scale(), 2) << c.quarterTurns;
    // A turn moves the pixels and keeps the scale, and the result is tagged Up.
    EXPECT_EQ(turned->orientation(), ImageOrientation::Up) << c.quarterTurns;
    EXPECT_EQ(origins(*turned), c.pixels) << c.quarterTurns;
  }
}

TEST(ImageTurnTest, OperationsOnAnOrientedImageUseTheStoredPixels) {
  auto left = Image::imageWithImage(*coordinates(3, 2), 1, ImageOrientation::Left);
  // The crop reads stored row 0, not the top of the image as shown turned left.
  auto cut = left->imageByCroppingToPixelRect(Rect(0, 0, 3, 1));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->orientation(), ImageOrientation::Up);
  EXPECT_EQ(origins(*cut), (std::vector<std::string>{"0,0", "1,0", "2,0"}));
  // A counter-clockwise turn of the stored 3 x 2 pixels gives 2 x 3, and the Left tag is dropped.
  auto turned = left->imageTurnedByQuarterTurns(-1);
  EXPECT_EQ(turned->size(), (Size{2, 3}));
  EXPECT_EQ(turned->orientation(), ImageOrientation::Up);
}

}  // namespace
}  // namespace talvenor::platform::testing
