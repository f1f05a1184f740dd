// The engine's gzip codecs: round trips in memory and file to file, output
// that zlib's own inflate accepts, chunked inflation, the 256 KiB piece
// boundary, empty input and the failure texts.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "net/WireDataCompressor.h"
#include "net/WireDataDecompressor.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using platform::Data;
using platform::ErrorRef;
namespace fs = std::filesystem;

// Repeats one phrase to fill the size, which gives highly compressible input.
Data textBlock(std::size_t size) {
  const std::string phrase = "question bank part, chapter and paper; ";
  Data data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(phrase[i % phrase.size()]);
  return data;
}

// A fixed seed gives the same bytes every run; each byte is the low eight bits of one draw.
Data randomBlock(std::size_t size, unsigned seed = 7) {
  std::mt19937 engine(seed);
  Data data(size);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(engine());
  return data;
}

// Inflates with zlib directly, the way a standard gzip reader would.
Data inflateWithZlib(const Data& gzip) {
  z_stream stream{};
  // Adding 16 to MAX_WBITS tells zlib to expect a gzip wrapper.
  EXPECT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
  Data out;
  std::uint8_t buffer[4096];
  stream.next_in = const_cast<Bytef*>(gzip.data());
  stream.avail_in = static_cast<uInt>(gzip.size());
  int status = Z_OK;
  // Each pass appends what inflate wrote, the buffer size minus the space left. The loop stops at
  // the first status other than Z_OK.
  while (status == Z_OK) {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
  }
  // Ending on anything but Z_STREAM_END means the input stopped short or was not valid gzip.
  EXPECT_EQ(status, Z_STREAM_END);
  inflateEnd(&stream);
  return out;
}

Data readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const Data& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Files of a test live in its own fresh sandbox's temporary folder.
class TempFolder {
 public:
  // Joins a name onto this fixture's own sandbox temporary folder, so files from different tests
  // never meet.
  fs::path operator/(const std::string& name) const { return fs::path(sandbox_.temporary()) / name; }

 private:
  testing::ScopedSandbox sandbox_;
};

struct BlockCase {
  const char* name;
  Data data;
};

// Covers a single byte, text, a megabyte of text, random bytes and zeros. Each output is checked
// by zlib and by the engine's own decompressor.
TEST(WireDataCompression, InMemoryRoundTripsAndZlibAcceptsTheOutput) {
  const BlockCase cases[] = {
      {"one byte", Data{0x41}},
      {"short text", textBlock(100)},
      {"text of a megabyte", textBlock(1 << 20)},
      {"incompressible bytes", randomBlock(50000)},
      {"zeros", Data(300000, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorRef error;
    std::optional<Data> gzip = WireDataCompressor::compressData(c.data, &error);
    ASSERT_FALSE(error);
    ASSERT_TRUE(gzip);
    // 18 bytes is the smallest gzip member: a 10-byte header and an 8-byte trailer.
    ASSERT_GE(gzip->size(), 18u);
    // The two gzip magic bytes, then the compression-method byte.
    EXPECT_EQ((*gzip)[0], 0x1F);
    EXPECT_EQ((*gzip)[1], 0x8B);
    EXPECT_EQ((*gzip)[2], 8);  // deflate
    EXPECT_EQ(inflateWithZlib(*gzip), c.data);
    std::optional<Data> back = WireDataDecompressor::uncompressData(*gzip, &error);
    ASSERT_FALSE(error);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c.data);
  }
}

// Random bytes cannot shrink, so the gzip is larger than 4096 bytes, yet it still inflates back to
// all of them.
TEST(WireDataCompression, IncompressibleDataGrowsButStaysComplete) {
  const Data data = randomBlock(4096, 11);
  std::optional<Data> gzip = WireDataCompressor::compressData(data, nullptr);
  ASSERT_TRUE(gzip);
  EXPECT_GT(gzip->size(), data.size());
  EXPECT_EQ(inflateWithZlib(*gzip), data);
}

// Empty input gives no value and no error, both in memory and through a streaming decompressor fed
// null and zero. The decompressor remains ready afterwards.
TEST(WireDataCompression, EmptyBlocksGiveNothingAndNoError) {
  ErrorRef error;
  EXPECT_FALSE(WireDataCompressor::compressData({}, &error));
  EXPECT_FALSE(error);
  EXPECT_FALSE(WireDataDecompressor::uncompressData({}, &error));
  EXPECT_FALSE(error);
  auto decompressor = WireDataDecompressor::decompressor();
  EXPECT_FALSE(decompressor->uncompressBytes(nullptr, 0, &error));
  EXPECT_FALSE(error);
  EXPECT_TRUE(decompressor->streamReady());
}

TEST(WireDataCompression, InflatingInSmallChunksEqualsInflatingAtOnce) {
  const Data original = textBlock(200000);
  const Data gzip = *WireDataCompressor::compressData(original, nullptr);
  // Chunk sizes from a single byte up to 64 KiB must join to the same output as one call.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{512}, std::size_t{65536}}) {
    SCOPED_TRACE(chunk);
    auto codec = WireDataDecompressor::decompressor();
    Data joined;
    for (std::size_t at = 0; at < gzip.size(); at += chunk) {
      ErrorRef error;
      // The last chunk takes only what is left; with chunk 7 it is the remainder of the size
      // divided by 7.
      const std::size_t length = std::min(chunk, gzip.size() - at);
      std::optional<Data> piece = codec->uncompressBytes(gzip.data() + at, length, &error);
      ASSERT_FALSE(error);
      // A chunk may produce no output yet, so only chunks that return data are appended.
      if (piece) joined.insert(joined.end(), piece->begin(), piece->end());
    }
    EXPECT_EQ(joined, original);
  }
}

TEST(WireDataCompression, CompressingInChunksMakesOneMember) {
  const Data original = textBlock(10000);
  auto codec = WireDataCompressor::compressor();
  Data gzip;
  // Ten pieces of 1000 bytes. Only the tenth, at 9000, has 9000 + 1000 >= 10000 and passes last =
  // true, which finishes the member.
  for (std::size_t at = 0; at < original.size(); at += 1000) {
    const bool last = at + 1000 >= original.size();
    std::optional<Data> piece = codec->compressBytes(original.data() + at, 1000, nullptr, last);
    if (piece) gzip.insert(gzip.end(), piece->begin(), piece->end());
  }
  // zlib must reach the stream end on the joined pieces, so they form a single gzip member.
  EXPECT_EQ(inflateWithZlib(gzip), original);
}

// Plain text is not gzip. Decompression gives no value and an error in the request error domain,
// code 11, whose text carries the zlib code.
TEST(WireDataCompression, CorruptInputFailsWithANegativeZlibCode) {
  const Data notGzip = textBlock(64);
  ErrorRef error;
  EXPECT_FALSE(WireDataDecompressor::uncompressData(notGzip, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), "WireHTTPRequestErrorDomain");
  EXPECT_EQ(error->code(), 11);
  EXPECT_EQ(error->localizedDescription(), "Decompression of data failed with code -3");
}

TEST(WireDataCompression, TruncatedStreamGivesWhatItHoldsWithoutError) {
  const Data original = textBlock(5000);
  Data gzip = *WireDataCompressor::compressData(original, nullptr);
  // The last 8 bytes of a gzip member are its trailer; removing them leaves the compressed body
  // whole.
  gzip.erase(gzip.end() - 8, gzip.end());  // drop the trailer
  ErrorRef error;
  // The test expects the full original back and no error even without the trailer.
  std::optional<Data> back = WireDataDecompressor::uncompressData(gzip, &error);
  EXPECT_FALSE(error);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, original);
}

TEST(WireDataCompression, ErrorTextsNameTheCode) {
  EXPECT_EQ(WireDataCompressor::deflateErrorWithCode(-2)->localizedDescription(),
            "Compression of data failed with code -2");
  EXPECT_EQ(WireDataDecompressor::inflateErrorWithCode(-5)->localizedDescription(),
            "Decompression of data failed with code -5");
}

// Each call gives back no error on success. A second close still reports none, and setupStream
// makes the codec ready again.
TEST(WireDataCompression, CloseStreamEndsTheStreamOnce) {
  auto codec = WireDataCompressor::compressor();
  EXPECT_TRUE(codec->streamReady());
  EXPECT_FALSE(codec->closeStream());
  EXPECT_FALSE(codec->streamReady());
  EXPECT_FALSE(codec->closeStream());
  EXPECT_FALSE(codec->setupStream());
  EXPECT_TRUE(codec->streamReady());
}

TEST(WireDataCompression, FileToFileRoundTripsAcrossPieceBoundaries) {
  TempFolder folder;
  // The file codecs read in pieces of this size, so the cases sit at, just past and at twice one
  // piece.
  const std::size_t piece = kWireDataCodecFileChunkSize;
  const BlockCase cases[] = {
      {"empty file", Data{}},
      {"small file", textBlock(1000)},
      {"exactly one piece", textBlock(piece)},
      {"one piece and a byte", textBlock(piece + 1)},
      {"two whole pieces", randomBlock(2 * piece)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = folder / "source.bin";
    const fs::path gzip = folder / "body.gz";
    const fs::path back = folder / "back.bin";
    writeFile(source, c.data);
    ErrorRef error;
    // An empty source still yields a gzip file of at least 18 bytes. The description is streamed
    // only on failure, when error is set.
    ASSERT_TRUE(WireDataCompressor::compressDataFromFile(source, gzip, &error)) << error->description();
    const Data compressed = readFile(gzip);
    ASSERT_GE(compressed.size(), 18u);
    EXPECT_EQ(inflateWithZlib(compressed), c.data);
    ASSERT_TRUE(WireDataDecompressor::uncompressDataFromFile(gzip, back, &error)) << error->description();
    EXPECT_EQ(readFile(back), c.data);
  }
}

// The destination starts as 100000 random bytes. It must then inflate to the ten new bytes alone,
// so it is replaced rather than appended to.
TEST(WireDataCompression, FileVariantsReplaceAnExistingDestination) {
  TempFolder folder;
  writeFile(folder / "source.bin", textBlock(10));
  writeFile(folder / "out.gz", randomBlock(100000));
  ASSERT_TRUE(WireDataCompressor::compressDataFromFile(folder / "source.bin", folder / "out.gz", nullptr));
  EXPECT_EQ(inflateWithZlib(readFile(folder / "out.gz")), textBlock(10));
}

TEST(WireDataCompression, MissingSourceFailsAndLeavesAnEmptyDestination) {
  TempFolder folder;
  const std::string source = (folder / "missing.bin").string();
  const std::string destination = (folder / "out.bin").string();
  struct Case {
    const char* name;
    // Both file functions share this signature, so one loop runs them.
    bool (*run)(const std::string&, const std::string&, ErrorRef*);
    const char* text;
  };
  const Case cases[] = {
      {"compress", WireDataCompressor::compressDataFromFile, "Compression of %s failed the file does not exist"},
      {"uncompress", WireDataDecompressor::uncompressDataFromFile,
       "Decompression of %s failed the file does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the destination first proves that the failed call itself creates it.
    fs::remove(destination);
    ErrorRef error;
    EXPECT_FALSE(c.run(source, destination, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 11);
    std::string expected = c.text;
    // The expected text is the template with %s replaced by the missing source path.
    expected.replace(expected.find("%s"), 2, source);
    EXPECT_EQ(error->localizedDescription(), expected);
    // Even on failure an empty destination file is left behind.
    ASSERT_TRUE(fs::exists(destination));
    EXPECT_EQ(fs::file_size(destination), 0u);
  }
}

TEST(WireDataCompression, UncreatableDestinationFails) {
  TempFolder folder;
  writeFile(folder / "source.bin", textBlock(10));
  // The parent folder does not exist, so the destination cannot be created.
  const std::string destination = (folder / "no-such-folder" / "out.gz").string();
  ErrorRef error;
  EXPECT_FALSE(WireDataCompressor::compressDataFromFile(folder / "source.bin", destination, &error));
  ASSERT_TRUE(error);
  // Only a substring is checked, the part naming the destination path.
  EXPECT_NE(error->localizedDescription().find("failed because we were to create a file at " + destination),
            std::string::npos);
}

// Text saved as .gz fails file inflation with the same text as the in-memory failure.
TEST(WireDataCompression, CorruptFileFailsTheFileInflation) {
  TempFolder folder;
  writeFile(folder / "bad.gz", textBlock(1000));
  ErrorRef error;
  EXPECT_FALSE(WireDataDecompressor::uncompressDataFromFile(folder / "bad.gz", folder / "out", &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription(), "Decompression of data failed with code -3");
}

}  // namespace
}  // namespace talvenor
