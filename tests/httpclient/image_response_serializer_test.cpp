// The image response serializer: decoding within the shared limits, the
// image scale, which images are inflated and by which path, animated
// images, hostile bodies, a compound of JSON and images, and archives.
#include <gtest/gtest.h>

#include "httpclient/HcCompoundResponseSerializer.h"
#include "httpclient/HcImageResponseSerializer.h"
#include "httpclient/HcJSONResponseSerializer.h"
#include "httpclient/response_test_support.h"
#include "platform/foundation/keyed_archive.h"
#include "ui/remote_image_fixtures.h"

namespace talvenor {
namespace {

using Path = HcImageResponseSerializer::DecodingPath;
using platform::ErrorRef;
using platform::Image;
using platform::Value;
using testing::httpReply;

// The JPEG's frame header with its component count set to four (CMYK).
platform::Data asCMYK(platform::Data jpeg) {
  // Scans for an SOF0 or SOF2 marker (0xFF then 0xC0 or 0xC2). In that segment the marker's two
  // bytes, a two-byte length, one precision byte and two bytes each of height and width come
  // first, so the component count sits nine bytes after the 0xFF. The bound i + 9 < size keeps the
  // write inside the data, and starting at 2 steps past the start-of-image marker.
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 9] = 4;
      return jpeg;
    }
  }
  // A JPEG with neither marker comes back unchanged, and the case that used it is marked failed
  // here rather than later on a puzzling plan.
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// Byte 24 is the IHDR bit depth: 8 signature bytes, then the chunk's 4-byte length, 4-byte type,
// and 4 bytes each of width and height. There is no bounds check, so the data must hold at least
// 25 bytes.
platform::Data withPNGBitDepth(platform::Data png, std::uint8_t depth) {
  png[24] = depth;
  return png;
}

// Each case builds a fresh serializer and only asks for its plan, without decoding. The plan pairs
// a path with whether the image is inflated. A PNG labelled as a GIF, a CMYK JPEG and an animated
// GIF take the general path. Inflation stops between 1024 x 1024 and 1025 x 1024 pixels, at 16
// bits a component, for the animated GIF, and when it is switched off.
TEST(HcImageResponseSerializerTest, WhatIsInflatedAndByWhichPath) {
  struct Case {
    const char* name;
    std::string contentType;
    platform::Data data;
    bool inflation;
    // Compared whole by EXPECT_EQ, so both the path and the inflation flag must match.
    HcImageResponseSerializer::DecodingPlan plan;
  };
  const Case cases[] = {
      {"PNG of 1024 x 1024", "image/png", testing::pngBytes(1024, 1024), true, {Path::DirectPNG, true}},
      {"PNG of 1025 x 1024", "image/png", testing::pngBytes(1025, 1024), true, {Path::DirectPNG, false}},
      {"PNG of 16 bits a component",
       "image/png",
       withPNGBitDepth(testing::pngHeaderDeclaring(8, 8), 16),
       true,
       {Path::DirectPNG, false}},
      {"PNG labelled as a GIF", "image/gif", testing::pngBytes(4, 4), true, {Path::General, true}},
      {"RGB JPEG", "image/jpeg", testing::jpegBytes(16, 16), true, {Path::DirectJPEG, true}},
      {"CMYK JPEG", "image/jpeg", asCMYK(testing::jpegBytes(16, 16)), true, {Path::General, true}},
      {"animated GIF", "image/gif", testing::gifBytes({10, 20}), true, {Path::General, false}},
      {"inflation off", "image/png", testing::pngBytes(4, 4), false, {Path::DirectPNG, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto serializer = HcImageResponseSerializer::serializer();
    serializer->setAutomaticallyInflatesResponseImage(c.inflation);
    // The status is 200 in every case, so only the content type and the bytes decide the plan.
    EXPECT_EQ(serializer->decodingPlanFor(httpReply(200, c.contentType), c.data), c.plan);
  }
}

// Each case is decoded at scale 1 and at scale 3. The pixel size is the same either way, and the
// scale lands on the image, or on its first frame for an animated one.
TEST(HcImageResponseSerializerTest, ImagesComeAtTheScaleInflatedOrNot) {
  struct Case {
    const char* name;
    std::string contentType;
    platform::Data data;
    int width;
    int height;
    // Size of images(): 0 for a still image, otherwise the number of frames.
    std::size_t frames;
  };
  const Case cases[] = {
      {"inflated PNG", "image/png", testing::pngBytes(1024, 1024), 1024, 1024, 0},
      {"plain PNG", "image/png", testing::pngBytes(1025, 1024), 1025, 1024, 0},
      {"JPEG", "image/jpeg", testing::jpegBytes(16, 8), 16, 8, 0},
      {"animated GIF", "image/gif", testing::gifBytes({10, 20}), 1, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (float scale : {1.0f, 3.0f}) {
      auto serializer = HcImageResponseSerializer::serializer();
      serializer->setImageScale(scale);
      ErrorRef error;
      auto image =
          serializer->responseObjectForResponse(httpReply(200, c.contentType), c.data, &error).asObjectOf<Image>();
      // Stops the case when the result does not convert to an image, before anything is
      // dereferenced.
      ASSERT_TRUE(image);
      EXPECT_FALSE(error);
      EXPECT_EQ(image->pixelWidth(), c.width);
      EXPECT_EQ(image->pixelHeight(), c.height);
      EXPECT_EQ(image->images().size(), c.frames);
      // For an animated image the scale is checked on its first frame, otherwise on the image
      // itself.
      const auto& scaled = c.frames ? *image->images().front() : *image;
      EXPECT_EQ(scaled.scale(), scale);
    }
  }
}

// Every hostile body must give no object and no crash, with nullptr accepted as the error pointer.
// Afterwards a good PNG under a non-image type is refused on its type alone.
TEST(HcImageResponseSerializerTest, HostileBodiesGiveNothingWithinTheLimits) {
  auto png = testing::pngBytes(64, 64);
  auto truncated = png;
  // Half the bytes: the header survives but the image data ends early.
  truncated.resize(png.size() / 2);
  // A GIF whose one tiny frame sits on a 5000 x 5000 screen: the decoder
  // would paint the whole screen, 100 MB of pixels.
  auto hugeScreen = testing::gifBytes({10});
  // Bytes 6 to 9 hold the screen width and height, each with the low byte first. 5000 is 0x1388,
  // so 0x88 (136) goes first and 0x13 (19) second, and 19 x 256 + 136 = 5000.
  hugeScreen[6] = hugeScreen[8] = 5000 & 0xFF;
  hugeScreen[7] = hugeScreen[9] = 5000 >> 8;
  auto corrupt = png;
  // XORs every third byte from offset 40 up to 12 bytes before the end. The signature and header
  // chunk at the front and the final 12 bytes stay intact while the data between is scrambled.
  for (std::size_t i = 40; i < corrupt.size() - 12; i += 3) corrupt[i] ^= 0x5A;
  struct Case {
    const char* name;
    std::string contentType;
    platform::Data data;
  };
  const Case cases[] = {
      {"truncated PNG", "image/png", truncated},
      {"corrupt PNG", "image/png", corrupt},
      {"a PNG declaring 100000 x 100000", "image/png", testing::pngHeaderDeclaring(100000, 100000)},
      {"a GIF decoding to 25 M pixels", "image/gif", hugeScreen},
      {"text labelled as an image", "image/jpeg", testing::bytesOf("not an image")},
      {"empty", "image/png", platform::Data()},
  };
  // One serializer serves every case, so a failed decode must leave it usable for the next one.
  auto serializer = HcImageResponseSerializer::serializer();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto object = serializer->responseObjectForResponse(httpReply(200, c.contentType), c.data, nullptr);
    // Picks out the corrupt case by its bytes. A decoder may recover an image from scrambled data,
    // which is allowed, but every other case must give nothing.
    if (c.data == corrupt && object) continue;  // damage the decoder tolerates is an image, not a crash
    EXPECT_FALSE(object);
  }
  ErrorRef error;
  EXPECT_FALSE(serializer->responseObjectForResponse(httpReply(200, "text/html"), testing::pngBytes(4, 4), &error));
  ASSERT_TRUE(error);
  // The same code -1016 that the next test expects for both type and decoding failures.
  EXPECT_EQ(error->code(), -1016);
}

// Only what the decoder reads is acceptable: a reply of another image type
// fails on its type and a body that does not decode fails on decoding, so
// neither passes as a successful reply without an image.
TEST(HcImageResponseSerializerTest, RepliesTheDecoderCannotReadAreErrors) {
  // Bodies that begin the way their formats do, padded with 64 zero bytes. The explicit lengths
  // keep the embedded zero bytes that a plain literal would cut off.
  const auto tiff = testing::bytesOf(std::string("II*\0\x08\0\0\0", 8) + std::string(64, '\0'));
  const auto icon = testing::bytesOf(std::string("\0\0\1\0\1\0\x10\x10", 8) + std::string(64, '\0'));
  const auto bitmapText = testing::bytesOf("#define i_width 1\n#define i_height 1\nstatic char i_bits[] = {0x00};\n");
  const auto notAnImage = testing::bytesOf("not an image");
  enum class Expect { Image, TypeError, DecodingError };
  struct Case {
    const char* name;
    int status;
    std::string contentType;
    platform::Data data;
    Expect expect;
  };
  // The type is matched without regard to case, parameters or surrounding blanks, while
  // image/tiff, image/ico, image/x-icon and image/x-xbitmap are not accepted at all.
  const Case cases[] = {
      {"TIFF", 200, "image/tiff", tiff, Expect::TypeError},
      {"icon", 200, "image/ico", icon, Expect::TypeError},
      {"icon, other name", 200, "image/x-icon", icon, Expect::TypeError},
      {"X bitmap", 200, "image/x-xbitmap", bitmapText, Expect::TypeError},
      {"PNG, type in capitals with a parameter", 200, "IMAGE/PNG; charset=binary", testing::pngBytes(3, 2),
       Expect::Image},
      {"GIF, blanks around the type", 200, " image/gif ; x=y", testing::gifBytes({10}), Expect::Image},
      {"JPEG, mixed case", 200, "Image/Jpeg", testing::jpegBytes(3, 2), Expect::Image},
      {"text labelled PNG", 200, "image/png", notAnImage, Expect::DecodingError},
      {"text labelled JPEG", 200, "image/jpeg", notAnImage, Expect::DecodingError},
      {"a GIF labelled PNG that does not decode", 200, "image/png", testing::bytesOf("GIF89a"),
       Expect::DecodingError},
      {"text labelled PNG with a failing status", 500, "image/png", notAnImage, Expect::DecodingError},
  };
  auto serializer = HcImageResponseSerializer::serializer();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorRef error;
    auto object = serializer->responseObjectForResponse(httpReply(c.status, c.contentType), c.data, &error);
    if (c.expect == Expect::Image) {
      EXPECT_TRUE(object.asObjectOf<Image>());
      EXPECT_FALSE(error);
      continue;
    }
    EXPECT_FALSE(object);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), HcURLResponseSerializationErrorDomain);
    EXPECT_EQ(error->code(), -1016);
    // Both kinds of failure share the domain and code and differ only in the description, which is
    // found by substring.
    const std::string expectedText =
        c.expect == Expect::TypeError ? "unacceptable content-type" : "The image could not be decoded.";
    EXPECT_NE(error->localizedDescription().find(expectedText), std::string::npos) << error->localizedDescription();
    // With status 500 the decoding failure is still what is reported on top, and the failed status
    // rides along as the underlying error with code -1011.
    if (c.status != 200) {
      ASSERT_TRUE(error->underlyingError());
      EXPECT_EQ(error->underlyingError()->code(), -1011);
    }
  }
}

// JSON comes first, so a JSON reply becomes a dictionary, a PNG reply falls through to the image
// serializer, and text that neither accepts comes back as its raw bytes.
TEST(HcImageResponseSerializerTest, ACompoundOfJSONAndImages) {
  auto compound = HcCompoundResponseSerializer::compoundSerializerWithResponseSerializers(
      {HcJSONResponseSerializer::serializer(), HcImageResponseSerializer::serializer()});
  EXPECT_EQ(
      compound->responseObjectForResponse(httpReply(200, "application/json"), testing::bytesOf(R"({"a":1})"), nullptr),
      Value(platform::Dictionary::make({{"a", Value(1)}})));
  EXPECT_TRUE(compound->responseObjectForResponse(httpReply(200, "image/png"), testing::pngBytes(2, 2), nullptr)
                  .asObjectOf<Image>());
  const auto raw = testing::bytesOf("plain words");
  EXPECT_EQ(compound->responseObjectForResponse(httpReply(200, "text/plain"), raw, nullptr), Value(raw));
}

TEST(HcImageResponseSerializerTest, ArchivesAndCopiesKeepScaleAndInflation) {
  auto serializer = HcImageResponseSerializer::serializer();
  serializer->setImageScale(2.5f);
  serializer->setAutomaticallyInflatesResponseImage(false);
  serializer->setAcceptableContentTypes(HcHTTPResponseSerializer::ContentTypes{"image/png"});
  // Archiving round trip: scale, inflation and the content types all survive.
  auto decoded = testing::unarchived<HcImageResponseSerializer>(testing::archived(serializer));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->imageScale(), 2.5f);
  EXPECT_FALSE(decoded->automaticallyInflatesResponseImage());
  EXPECT_EQ(decoded->acceptableContentTypes(), serializer->acceptableContentTypes());

  auto copied = std::dynamic_pointer_cast<HcImageResponseSerializer>(serializer->copy());
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->imageScale(), 2.5f);
  EXPECT_FALSE(copied->automaticallyInflatesResponseImage());
  // A copy keeps scale and inflation, but its content types are expected to equal a fresh
  // serializer's, not the image/png set given above.
  EXPECT_EQ(copied->acceptableContentTypes(), HcImageResponseSerializer::serializer()->acceptableContentTypes());
}

}  // namespace
}  // namespace talvenor
