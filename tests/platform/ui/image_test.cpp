/*
 * Tests the image encoders and decoders, the decoder's size limits, named-image lookup,
 * stretchable images and image contexts. The fixture points the main bundle at a fresh sandbox
 * folder for each test and puts the previous path back afterwards, so imageNamed sees only the PNG
 * files a test wrote with writePNG. Encoded bytes are decoded again and compared pixel for pixel
 * with what went in. Drawing is checked through the operations a DrawingContext records while it
 * is the current one.
 */
#include "platform/ui/image.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/foundation/bundle.h"
#include "platform/graphics/drawing_context.h"
#include "platform/ui/image_context.h"
#include "support/hostile_images.h"
#include "support/sandbox_fixture.h"
#include "ui_fixture.h"

namespace talvenor::platform::testing {
namespace {

// Builds width x height RGBA pixels that mostly differ from their neighbours, with full alpha; the
// casts wrap each channel modulo 256, so pixel 3 is (111, 17, 252, 255), since 3 * 91 = 273 wraps
// to 17.
std::vector<std::uint8_t> pattern(int width, int height) {
  std::vector<std::uint8_t> rgba;
  for (int i = 0; i < width * height; ++i) {
    rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 91),
                             static_cast<std::uint8_t>(255 - i), 255});
  }
  return rgba;
}

void writeFile(const std::string& path, const Data& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

class ImageTest : public UiTest {
 protected:
  // The old bundle path is read before the new one is set, so the destructor can restore it and
  // later tests are not left pointing into a deleted sandbox.
  ImageTest() {
    folder_ = sandbox_.temporary() + "/bundle";
    // The images subfolder must exist before the tests run, because the ofstream in writeFile does
    // not create missing directories and the named-image test writes into it.
    std::filesystem::create_directories(folder_ + "/images");
    previousBundle_ = Bundle::mainBundle()->bundlePath();
    Bundle::setMainBundlePath(folder_);
  }
  ~ImageTest() override { Bundle::setMainBundlePath(previousBundle_); }

  // Encodes the pattern image as PNG and stores it under the bundle folder; any subfolder in
  // relative must already exist.
  void writePNG(const std::string& relative, int width, int height) {
    auto image = Image::imageWithPixels(width, height, pattern(width, height));
    writeFile(folder_ + "/" + relative, *ImagePNGRepresentation(*image));
  }

  // Declared before the two paths, so the destructor body restores the bundle path before the
  // sandbox and its folder are torn down.
  talvenor::testing::ScopedSandbox sandbox_;
  std::string previousBundle_;
  std::string folder_;
};

TEST_F(ImageTest, PNGRoundTripKeepsThePixels) {
  auto image = Image::imageWithPixels(3, 2, pattern(3, 2));
  auto png = ImagePNGRepresentation(*image);
  ASSERT_TRUE(png);
  // The first four bytes of the PNG signature.
  EXPECT_EQ(std::vector<std::uint8_t>(png->begin(), png->begin() + 4), (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
  auto decoded = Image::imageWithData(*png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->size(), (Size{3, 2}));
  EXPECT_EQ(decoded->rgba(), image->rgba());
  // Three bytes form no known format, so no image comes back.
  EXPECT_EQ(Image::imageWithData(Data{1, 2, 3}), nullptr);
  // Two by two pixels need 2 * 2 * 4 = 16 bytes; three bytes are rejected rather than padded.
  EXPECT_EQ(Image::imageWithPixels(2, 2, {1, 2, 3}), nullptr);
}

TEST_F(ImageTest, JPEGQualityTradesSizeForFidelity) {
  auto image = Image::imageWithPixels(32, 32, pattern(32, 32));
  auto low = ImageJPEGRepresentation(*image, 0.1);
  auto high = ImageJPEGRepresentation(*image, 1.0);
  ASSERT_TRUE(low && high);
  // Lower quality must cost fewer bytes for the same 32 x 32 picture.
  EXPECT_LT(low->size(), high->size());
  // FF D8 is the JPEG start-of-image marker.
  EXPECT_EQ((*low)[0], 0xFF);
  EXPECT_EQ((*low)[1], 0xD8);
  // Decoded at scale 2, so the 32 pixel sides report a size of 16 points.
  auto decoded = Image::imageWithData(*low, 2);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->size(), (Size{16, 16}));
}

TEST_F(ImageTest, GIFFramesBecomeAnAnimatedImage) {
  // Two 1 x 1 frames, red then blue, 100 ms each.
  Data gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF,
              0x21, 0xF9, 4, 0, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0,
              0x21, 0xF9, 4, 0, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 1, 0, 0x3B};
  auto image = Image::imageWithData(gif);
  ASSERT_TRUE(image);
  // Each frame becomes its own image in images(), in file order.
  ASSERT_EQ(image->images().size(), 2u);
  // The duration is the sum of the frame delays, 0.1 + 0.1 seconds.
  EXPECT_NEAR(image->duration(), 0.2, 1e-9);
  EXPECT_EQ(image->images()[0]->rgba(), (std::vector<std::uint8_t>{0xFF, 0, 0, 0xFF}));
  EXPECT_EQ(image->images()[1]->rgba(), (std::vector<std::uint8_t>{0, 0, 0xFF, 0xFF}));
}

// The decoder counts what it makes: the size it reads before allocating,
// then every frame, and gives nothing once a count passes its limit, so
// bytes whose headers understate their content are stopped too.
TEST_F(ImageTest, DecodingStopsAtItsLimits) {
  // 30 frames on a 64 x 64 screen: 4096 pixels each, 122880 in all; the
  // hider keeps all but the first from a reader that walks blocks wrongly.
  const Data hiddenFrames = talvenor::testing::gifOnScreen(64, 64, 30, talvenor::testing::gifFrameHider());
  // 300 x 200 gives 60000 pixels, the exact bound the PNG cases test on either side.
  const Data grey = talvenor::testing::greyPNG(300, 200, false);
  // 40 x 30 gives 1200 pixels, the bound the JPEG cases use.
  const Data jpeg = *ImageJPEGRepresentation(*Image::imageWithPixels(40, 30, pattern(40, 30)), 0.8);
  struct Case {
    const char* name;
    // A reference into the three inputs above, which outlive the loop.
    const Data& data;
    // The first limit bounds the pixels of one frame and the second the pixels of all frames
    // together; empty braces leave both unbounded.
    ImageDecodingLimits limits;
    std::size_t frames;  // 0: no image
  };
  // Each bound is tested on both sides: 30 frames of 4096 pixels pass a total of 122880 but fail
  // one of 29 * 4096 = 118784, and a 4096 pixel frame fails a per-frame limit of 4095.
  const Case cases[] = {
      {"GIF, no limits", hiddenFrames, {}, 30},
      {"GIF, all frames within the total", hiddenFrames, {4096, 30 * 4096}, 30},
      {"GIF, one frame past the total", hiddenFrames, {4096, 29 * 4096}, 0},
      {"GIF, a frame larger than allowed", hiddenFrames, {4095, UINT64_MAX}, 0},
      {"PNG, within", grey, {60000, 60000}, 1},
      {"PNG, larger than allowed", grey, {59999, UINT64_MAX}, 0},
      {"JPEG, within", jpeg, {1200, 1200}, 1},
      {"JPEG, larger than allowed", jpeg, {1199, UINT64_MAX}, 0},
  };
  for (const Case& c : cases) {
    auto image = Image::imageWithData(c.data, 1, c.limits);
    if (c.frames == 0) {
      EXPECT_FALSE(image) << c.name;
      continue;
    }
    ASSERT_TRUE(image) << c.name;
    // A still image may list no frames in images(), so the count is raised to 1 before it is
    // compared.
    EXPECT_EQ(std::max<std::size_t>(image->images().size(), 1), c.frames) << c.name;
  }
}

// The PNG format allows an image-data chunk of no bytes; one before the
// real data changes nothing of the picture.
TEST_F(ImageTest, AnEmptyImageDataChunkChangesNothing) {
  const auto plain = Image::imageWithPixels(6, 5, pattern(6, 5));
  const Data png = *ImagePNGRepresentation(*plain);
  constexpr std::string_view kDataChunk = "IDAT";
  // Finds the type field of the first image-data chunk; its four byte length field comes just
  // before it.
  const auto type = std::search(png.begin(), png.end(), kDataChunk.begin(), kDataChunk.end());
  ASSERT_NE(type, png.end());
  std::vector<std::uint8_t> empty = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};
  // A PNG chunk's CRC covers its type and data; with no data it covers only the four type bytes,
  // appended most significant byte first.
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(kDataChunk.data()), kDataChunk.size());
  for (int shift = 24; shift >= 0; shift -= 8) empty.push_back(static_cast<std::uint8_t>(crc >> shift));
  Data withEmptyChunk(png.begin(), type - 4);  // up to the real chunk's length
  withEmptyChunk.insert(withEmptyChunk.end(), empty.begin(), empty.end());
  // The rest of the file starts again at the real chunk's length field, so that chunk follows the
  // empty one unchanged.
  withEmptyChunk.insert(withEmptyChunk.end(), type - 4, png.end());

  const auto image = Image::imageWithData(withEmptyChunk, 1, {});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->rgba(), plain->rgba());
}

TEST_F(ImageTest, NamedImagesPreferTheScaleOfTheScreen) {
  writePNG("logo.png", 2, 2);
  writePNG("logo@2x.png", 4, 4);
  writePNG("images/icon.png", 3, 3);
  writePNG("badge.png", 2, 2);
  writePNG("badge@2x.png", 4, 4);

  // With the screen at scale 2 the @2x file wins, and its 4 x 4 pixels report a size of 2 x 2
  // points.
  auto logo = Image::imageNamed("logo");
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->scale(), 2);
  EXPECT_EQ(logo->size(), (Size{2, 2}));
  EXPECT_EQ(logo->name(), "logo@2x.png");
  // Loading the same name twice gives the same object, not two equal ones.
  EXPECT_EQ(Image::imageNamed("logo.png"), Image::imageNamed("logo.png"));  // cached
  // A name not found at the top of the bundle is also found in its images folder.
  auto icon = Image::imageNamed("icon.png");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->scale(), 1);
  EXPECT_EQ(Image::imageNamed("missing"), nullptr);

  // At screen scale 1 the plain file is chosen even though an @2x file exists.
  Screen::mainScreen().setScale(1);
  auto badge = Image::imageNamed("badge");
  ASSERT_TRUE(badge);
  EXPECT_EQ(badge->scale(), 1);
  // Loading by path takes the scale from the @2x suffix, whatever the screen's scale is.
  EXPECT_EQ(Image::imageWithContentsOfFile(folder_ + "/badge@2x.png")->scale(), 2);
  EXPECT_EQ(Image::imageWithContentsOfFile(folder_ + "/none.png"), nullptr);
}

TEST_F(ImageTest, StretchableImagesAndDrawing) {
  auto image = Image::imageWithPixels(10, 10, pattern(10, 10));
  auto stretchable = image->stretchableImageWithLeftCapWidth(4, 5);
  EXPECT_EQ(stretchable->leftCapWidth(), 4);
  EXPECT_EQ(stretchable->topCapHeight(), 5);
  // With caps 4 and 5 on a 10 x 10 image, the other two insets equal 10 - 5 - 1 = 4 and 10 - 4 - 1
  // = 5.
  EXPECT_EQ(stretchable->capInsets(), (EdgeInsets{5, 4, 4, 5}));
  EXPECT_TRUE(stretchable->isResizable());
  EXPECT_FALSE(image->isResizable());

  DrawingContext context(Size{100, 100});
  // drawInRect draws into the current context, so it has to be pushed before the call and popped
  // after.
  DrawingContext::pushContext(&context);
  stretchable->drawInRect(Rect(0, 0, 50, 20));
  DrawingContext::popContext();
  // The stretchable image is recorded as one image operation covering the whole target rectangle.
  ASSERT_EQ(context.operations().size(), 1u);
  EXPECT_EQ(context.operations()[0].kind, DrawOperation::Kind::Image);
  EXPECT_EQ(context.operations()[0].rect, Rect(0, 0, 50, 20));
}

TEST_F(ImageTest, ImageContextGivesAnImageOfItsSizeAndScale) {
  // A scale of 0 makes the context take the screen's scale, 2 here.
  beginImageContextWithOptions(Size{10, 5}, false, 0);
  ASSERT_NE(DrawingContext::current(), nullptr);
  DrawingContext::current()->fillRect(Rect(0, 0, 10, 5));
  // The image must be taken before endImageContext, which removes the current context.
  auto image = imageFromCurrentImageContext();
  endImageContext();
  EXPECT_EQ(DrawingContext::current(), nullptr);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->scale(), 2);
  EXPECT_EQ(image->size(), (Size{10, 5}));
  // 10 points at scale 2 give 20 pixels.
  EXPECT_EQ(image->pixelWidth(), 20);
  ASSERT_EQ(image->drawnOperations().size(), 1u);
  EXPECT_EQ(image->drawnOperations()[0].kind, DrawOperation::Kind::FillRect);
  // With the context ended there is nothing left to make an image from.
  EXPECT_EQ(imageFromCurrentImageContext(), nullptr);
}

}  // namespace
}  // namespace talvenor::platform::testing
