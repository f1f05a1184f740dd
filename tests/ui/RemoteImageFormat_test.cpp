/*
 * Tests the helpers that turn downloaded bytes into images. They cover naming the content type
 * from the first bytes, reading a scale factor from an @2x cache key, and fitting animated images
 * to a target size. They also check that GIF frame delays become durations, and that a header
 * reader gives the format, pixel size, frame count and orientation before any decoding. Most tests
 * run a table of named cases through one function and tag each failure with the case name. The
 * decoding tests check that ri_imageWithData refuses junk, truncated data and images over the
 * pixel or inflation limits, even where the platform decoder alone would accept the bytes.
 */
#include "ui/RemoteImageFormat.h"

#include <gtest/gtest.h>

#include "platform/ui/device.h"
#include "codec/image/RemoteImageHeader.h"
#include "remote_image_fixtures.h"
#include "support/hostile_images.h"

namespace talvenor {
namespace {

using platform::Data;
using testing::bytesOf;
using namespace std::string_literals;

// Each case pairs a byte prefix with the MIME type expected, or nullopt when none should be named.
// The RIFF cases show that WebP needs all twelve bytes through "WEBP": eleven bytes, or a RIFF of
// another kind, name nothing.
TEST(RemoteImageContentType, NamesTheTypeByTheFirstBytes) {
  struct Case {
    const char* name;
    Data data;
    std::optional<std::string> expected;
  };
  // The s suffix makes std::string literals, so the zero bytes of the RIFF size are kept; a plain
  // C string would end at the first \0.
  const Case cases[] = {
      {"jpeg", {0xFF, 0xD8, 0xFF}, "image/jpeg"},
      {"png", {0x89, 'P', 'N', 'G'}, "image/png"},
      {"gif", bytesOf("GIF89a"), "image/gif"},
      {"tiff little-endian", bytesOf("II*"), "image/tiff"},
      {"tiff big-endian", bytesOf("MM*"), "image/tiff"},
      {"webp", bytesOf("RIFF\x10\0\0\0WEBP"s), "image/webp"},
      {"riff of 11 bytes", bytesOf("RIFF\x10\0\0\0WEB"s), std::nullopt},
      {"riff that is no webp", bytesOf("RIFF\x10\0\0\0WAVE"s), std::nullopt},
      {"html", bytesOf("<html>"), std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(contentTypeForImageData(c.data), c.expected) << c.name;
}

TEST(RemoteImageContentType, TellsThePNGSignature) {
  EXPECT_TRUE(imageDataHasPNGPrefix(testing::pngBytes(1, 1)));
  // Seven bytes, one short of the eight-byte PNG signature, must not count as PNG.
  EXPECT_FALSE(imageDataHasPNGPrefix({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}));
  EXPECT_FALSE(imageDataHasPNGPrefix(testing::jpegBytes(1, 1)));
}

TEST(RemoteImageScale, TakesTheScaleFromTheKey) {
  struct Case {
    const char* key;
    double scale;
  };
  const Case cases[] = {
      {"http://host/picture.png", 1},
      {"http://host/picture@2x.png", 2},
      {"http://host/picture@2x.jpeg", 2},
      {"http://host/picture@2x.gz", 1},  // a two-character extension is outside the window
      {"a@2x.png", 2},
      {"@2x.png", 1},  // shorter than 8 characters
  };
  auto image = testing::solidImage(4, 2);
  for (const Case& c : cases) {
    auto scaled = imageScaledForKey(std::string(c.key), image);
    ASSERT_TRUE(scaled) << c.key;
    EXPECT_EQ(scaled->scale(), c.scale) << c.key;
    EXPECT_EQ(scaled->pixelWidth(), 4) << c.key;
  }
  // A missing key still gives an image, at scale 1.
  EXPECT_EQ(imageScaledForKey(std::nullopt, image)->scale(), 1);
}

// Each frame gets the new scale, and the total duration of 0.7 is carried over unchanged.
TEST(RemoteImageScale, RescalesEveryFrameOfAnAnimatedImage) {
  auto animated = platform::Image::animatedImageWithImages({testing::solidImage(2, 2), testing::solidImage(2, 2)}, 0.7);
  auto scaled = imageScaledForKey(std::string("http://host/run@2x.gif"), animated);
  ASSERT_EQ(scaled->images().size(), 2u);
  EXPECT_EQ(scaled->images()[1]->scale(), 2);
  EXPECT_DOUBLE_EQ(scaled->duration(), 0.7);
}

// The source is 4 x 2 and the target 2 x 2. The fill ratio is max(2/4, 2/2) = 1, so the height
// fits and the width of 4 overflows by 2. One column is cut from each side, leaving column 1 (red)
// at the left edge and column 2 (blue) at the right edge. Frames are redrawn at the main screen's
// scale, so a 2-point frame is 2 * screenScale pixels wide.
TEST(RemoteImageScale, FillsATargetSizeAndCutsTheOverflowEvenly) {
  // Left half red, right half blue, 4 x 2 pixels at scale 1.
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 2; ++y) {
    // Four bytes per pixel in RGBA order: 255,0,0,255 for columns 0 and 1, and 0,0,255,255 for
    // columns 2 and 3.
    for (int x = 0; x < 4; ++x) rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x < 2 ? 255 : 0), 0,
                                                          static_cast<std::uint8_t>(x < 2 ? 0 : 255), 255});
  }
  auto wide = platform::Image::imageWithPixels(4, 2, rgba);
  auto animated = platform::Image::animatedImageWithImages({wide, wide}, 0.4);
  double screenScale = platform::Screen::mainScreen().scale();

  auto square = ri_animatedImageByScalingAndCroppingToSize(animated, platform::Size{2, 2});
  ASSERT_TRUE(square);
  ASSERT_EQ(square->images().size(), 2u);
  EXPECT_DOUBLE_EQ(square->duration(), 0.4);
  const auto& frame = *square->images()[1];
  EXPECT_EQ(frame.pixelWidth(), static_cast<int>(2 * screenScale));
  EXPECT_EQ(frame.scale(), screenScale);
  // The height fills; the width overflows and is cut evenly on both sides.
  EXPECT_EQ(frame.rgba()[0], 255);                                            // left edge: red
  // Offset of the blue channel of the last pixel in the first row: (width - 1) * 4 + 2. At screen
  // scale 2 the width is 4 and the offset is 14.
  EXPECT_EQ(frame.rgba()[(static_cast<std::size_t>(frame.pixelWidth()) - 1) * 4 + 2], 255);  // right edge: blue

  // A target equal to the source size, or a zero size, returns the input image itself.
  EXPECT_EQ(ri_animatedImageByScalingAndCroppingToSize(animated, platform::Size{4, 2}), animated);
  EXPECT_EQ(ri_animatedImageByScalingAndCroppingToSize(animated, platform::Size{0, 0}), animated);
  // A still image is scaled without becoming animated: it has no frame list and is 8 x 4 points at
  // screen scale.
  auto still = ri_animatedImageByScalingAndCroppingToSize(wide, platform::Size{8, 4});
  ASSERT_TRUE(still);
  EXPECT_TRUE(still->images().empty());
  EXPECT_EQ(still->pixelWidth(), static_cast<int>(8 * screenScale));
}

TEST(RemoteImageDecoding, DecodesPNGAndJPEG) {
  auto png = ri_imageWithData(testing::pngBytes(3, 5));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->pixelWidth(), 3);
  EXPECT_EQ(png->pixelHeight(), 5);
  auto jpeg = ri_imageWithData(testing::jpegBytes(8, 4));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->pixelWidth(), 8);
}

TEST(RemoteImageDecoding, GivesEveryGIFFrameItsDurationWithTheShortOnesRaised) {
  auto image = ri_imageWithData(testing::gifBytes({0, 1}));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->images().size(), 2u);
  EXPECT_DOUBLE_EQ(image->duration(), 0.2);
  EXPECT_EQ(image->images()[0]->scale(), platform::Screen::mainScreen().scale());

  auto declared = ri_animatedGIFWithData(testing::gifBytes({50, 25, -1}));
  ASSERT_TRUE(declared);
  EXPECT_DOUBLE_EQ(declared->duration(), 0.5 + 0.25 + 0.1);
}

// A single-frame GIF becomes a still image with scale 1, whereas animated frames take the screen
// scale. Empty data yields nothing.
TEST(RemoteImageDecoding, MakesAOneFrameGIFAStillImage) {
  auto image = ri_animatedGIFWithData(testing::gifBytes({10}));
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->images().empty());
  EXPECT_EQ(image->scale(), 1);
  EXPECT_FALSE(ri_animatedGIFWithData({}));
}

// Delays count in hundredths of a second: 2 gives 0.02 and 150 gives 1.5, while 0, 1 and -1 all
// become 0.1.
TEST(RemoteImageDecoding, FrameDurationFollowsTheDeclaredDelay) {
  RemoteImageHeader header = RemoteImageHeader::read(testing::gifBytes({0, 1, 2, -1, 150}));
  ASSERT_EQ(header.frameCount, 5);
  const double expected[] = {0.1, 0.1, 0.02, 0.1, 1.5};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(frameDurationAtIndex(i, header), expected[i]) << i;
  // An index past the frame count falls back to the 0.1 s default instead of failing.
  EXPECT_DOUBLE_EQ(frameDurationAtIndex(9, header), 0.1);
}

// Each case must make ri_imageWithData return nothing. The cases cover bytes of no known format,
// headers with no pixel data, declared sizes past the pixel cap or beyond any sane product, and
// real data cut short.
TEST(RemoteImageDecoding, RefusesWhatIsNoImageOrTooLarge) {
  Data truncated = testing::pngBytes(16, 16);
  truncated.resize(truncated.size() / 2);
  const Data gif = testing::gifBytes({1, 1});
  struct Case {
    const char* name;
    Data data;
  };
  const Case cases[] = {
      {"html", bytesOf("<html><body>not found</body></html>")},
      {"empty", {}},
      {"webp header only", bytesOf("RIFF\x10\0\0\0WEBPVP8 "s)},
      {"tiff header only", bytesOf("II*\0\x08\0\0\0"s)},
      {"png declaring 4097 x 4097", testing::pngHeaderDeclaring(4097, 4097)},
      {"png declaring 1 x 4 billion", testing::pngHeaderDeclaring(1, 0xFFFFFFF0u)},
      {"truncated png", truncated},
      {"jpeg without a frame header", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0, 0, 0xFF, 0xD9}},
      {"gif cut after its screen", Data(gif.begin(), gif.begin() + 13)},
  };
  for (const Case& c : cases) EXPECT_FALSE(ri_imageWithData(c.data)) << c.name;
}

// The header reader works from leading bytes only. A PNG header with no pixel data still gives its
// declared size, and unknown data gives Unknown at 0 x 0.
TEST(RemoteImageHeaderReading, ReadsTheSizeOfEachFormat) {
  struct Case {
    const char* name;
    Data data;
    RemoteImageHeader::Format format;
    int width;
    int height;
  };
  const Case cases[] = {
      {"png", testing::pngBytes(7, 3), RemoteImageHeader::Format::PNG, 7, 3},
      {"png header only", testing::pngHeaderDeclaring(1024, 1025), RemoteImageHeader::Format::PNG, 1024, 1025},
      {"jpeg", testing::jpegBytes(9, 6), RemoteImageHeader::Format::JPEG, 9, 6},
      {"gif", testing::gifBytes({1}), RemoteImageHeader::Format::GIF, 1, 1},
      {"html", bytesOf("<html>"), RemoteImageHeader::Format::Unknown, 0, 0},
  };
  for (const Case& c : cases) {
    RemoteImageHeader header = RemoteImageHeader::read(c.data);
    EXPECT_EQ(header.format, c.format) << c.name;
    EXPECT_EQ(header.pixelWidth, c.width) << c.name;
    EXPECT_EQ(header.pixelHeight, c.height) << c.name;
  }
  // The argument is the encoded byte count. 4096 x 4096 is within the pixel cap and 4096 x 4097 is
  // just past it, while even a 1 x 1 image fails when the byte count passed exceeds
  // kRemoteImageMaxEncodedBytes by one.
  EXPECT_TRUE(RemoteImageHeader::read(testing::pngHeaderDeclaring(4096, 4096)).fitsDecodingLimits(100));
  EXPECT_FALSE(RemoteImageHeader::read(testing::pngHeaderDeclaring(4096, 4097)).fitsDecodingLimits(100));
  EXPECT_FALSE(RemoteImageHeader::read(testing::pngBytes(1, 1)).fitsDecodingLimits(kRemoteImageMaxEncodedBytes + 1));
}

// Given only a byte count, fitsDecodingLimits checks just the header. Given the bytes themselves,
// it also rejects compressed data that unpacks far past what the declared pixels need. The
// platform decoder accepts this file, yet ri_imageWithData must refuse it, while the honest twin
// passes both.
TEST(RemoteImageDecoding, RefusesAPNGWhosePixelDataInflatesFarBeyondItsSize) {
  // A real 16 x 16 interlaced picture, which the decoder takes, whose
  // compressed data unpacks to 8 MB more than its pixels need.
  Data bomb = testing::greyPNG(16, 16, true, 8u << 20);
  auto decoded = platform::Image::imageWithData(bomb);
  ASSERT_TRUE(decoded) << "the decoder would inflate it all";
  EXPECT_EQ(decoded->pixelWidth(), 16);
  RemoteImageHeader header = RemoteImageHeader::read(bomb);
  EXPECT_TRUE(header.fitsDecodingLimits(bomb.size()));
  EXPECT_FALSE(header.fitsDecodingLimits(bomb));
  EXPECT_FALSE(ri_imageWithData(bomb));

  Data honest = testing::greyPNG(16, 16, true);
  EXPECT_TRUE(RemoteImageHeader::read(honest).fitsDecodingLimits(honest));
  EXPECT_TRUE(ri_imageWithData(honest));
}

// Real images that decode to more pixels than allowed: each is refused
// before or while decoding, never decoded whole.
TEST(RemoteImageDecoding, RefusesRealImagesThatDecodeToTooManyPixels) {
  struct Case {
    const char* name;
    Data data;
  };
  // The animation cap is 67.1 M pixels, four times the 4096 x 4096 frame cap. A 2048 x 2048 frame
  // is 4.19 M pixels, so 16 frames reach the cap exactly, and 17 make 71.3 M, one frame past it.
  const Case cases[] = {
      // One frame of 4097 x 4096, just past the cap for a frame.
      {"png of 4097 x 4096", testing::greyPNG(4097, 4096, false)},
      // 30 frames of 2048 x 2048: 125.8 M pixels against 67.1 M, in a file
      // of about 500 bytes whose frames after the first hide from a reader
      // that walks the blocks differently from the decoder.
      {"gif with hidden frames", testing::gifOnScreen(2048, 2048, 30, testing::gifFrameHider())},
      {"gif with 17 frames in plain sight", testing::gifOnScreen(2048, 2048, 17)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ri_imageWithData(c.data)) << c.name;
    EXPECT_FALSE(ri_animatedGIFWithData(c.data)) << c.name;
  }
}

// The header reader walks a GIF's blocks as the decoder does, so it counts
// exactly the frames the decoder makes, whatever lies between them.
TEST(RemoteImageHeaderReading, CountsTheFramesTheDecoderFinds) {
  // Different blocks sit between twelve 8 x 8 frames, including the frame hider used above. Each
  // time, the frame count from the header reader must equal the number of frames the platform
  // decoder produces.
  struct Case {
    const char* name;
    Data between;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"a graphic control extension of size 1 before a comment", testing::gifFrameHider()},
      {"a graphic control extension of size 0", {0x21, 0xF9, 0}},
      {"a graphic control extension of size 4", {0x21, 0xF9, 4, 0, 10, 0, 0, 0}},
      {"a comment", {0x21, 0xFE, 3, 'a', 'b', 'c', 0}},
      {"an application extension", {0x21, 0xFF, 3, 'N', 'E', 'T', 2, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    const Data gif = testing::gifOnScreen(8, 8, 12, c.between);
    auto decoded = platform::Image::imageWithData(gif);
    ASSERT_TRUE(decoded) << c.name;
    EXPECT_EQ(static_cast<std::size_t>(RemoteImageHeader::read(gif).frameCount), decoded->images().size()) << c.name;
  }
}

// Orientation 6 is read from the EXIF data while the width stays 5 as stored. A JPEG without EXIF
// gives no orientation.
TEST(RemoteImageHeaderReading, ReadsTheExifOrientationOfAJPEG) {
  Data turned = testing::jpegWithOrientation(5, 3, 6);
  RemoteImageHeader header = RemoteImageHeader::read(turned);
  EXPECT_EQ(header.orientation, 6);
  EXPECT_EQ(header.pixelWidth, 5);
  EXPECT_TRUE(ri_imageWithData(turned));
  EXPECT_FALSE(RemoteImageHeader::read(testing::jpegBytes(5, 3)).orientation);
}

// The first half of a 40 x 30 JPEG is enough, since a JPEG's frame header comes before its scan
// data.
TEST(RemoteImageHeaderReading, LearnsTheSizeFromTheFirstBytesOfAJPEG) {
  Data jpeg = testing::jpegBytes(40, 30);
  Data head(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
  RemoteImageHeader header = RemoteImageHeader::read(head);
  EXPECT_EQ(header.pixelWidth, 40);
  EXPECT_EQ(header.pixelHeight, 30);
}

}  // namespace
}  // namespace talvenor
