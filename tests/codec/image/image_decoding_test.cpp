#include "codec/image/image_decoding.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/hostile_images.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using platform::Data;

class ImageDecodingTest : public testing::SandboxTest {
 protected:
  std::string write(const std::string& name, const Data& bytes) {
    const std::string path = sandbox().temporary() + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
};

// Bytes and files from outside decode within the limits, and as the
// platform's own decoding would make them when they fit.
TEST_F(ImageDecodingTest, OutsideBytesAndFilesDecodeWithinTheLimits) {
  struct Case {
    const char* name;
    Data bytes;
    bool decodes;
  };
  const Case cases[] = {
      {"small.png", testing::greyPNG(3, 2, false), true},
      {"wide.png", testing::greyPNG(4096, 8, false), true},
      {"past the frame limit.png", testing::greyPNG(4097, 4097, false), false},
      {"inflating past its size.png", testing::greyPNG(16, 16, true, std::size_t{1} << 20), false},
      {"not an image.png", Data{'n', 'o', 't'}, false},
      {"empty.png", Data{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeOutsideImage(c.bytes) != nullptr, c.decodes);
    auto fromFile = decodeOutsideImageFile(write(c.name, c.bytes));
    ASSERT_EQ(fromFile != nullptr, c.decodes);
    if (fromFile) {
      EXPECT_EQ(fromFile->name(), c.name);
    }
  }
  // The file's name gives its scale, as for the application's own files.
  auto doubled = decodeOutsideImageFile(write("p@2x.png", testing::greyPNG(4, 2, false)));
  ASSERT_TRUE(doubled);
  EXPECT_EQ(doubled->scale(), 2);
  EXPECT_EQ(doubled->size().width, 2);
  // A file longer than the encoded limit is not read, whatever it holds.
  Data padded = testing::greyPNG(2, 2, false);
  padded.resize(kRemoteImageMaxEncodedBytes + 1, 0);
  EXPECT_EQ(decodeOutsideImageFile(write("padded.png", padded)), nullptr);
  EXPECT_EQ(decodeOutsideImageFile(sandbox().temporary() + "/missing.png"), nullptr);
}

}  // namespace
}  // namespace talvenor
