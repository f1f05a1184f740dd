#include "platform/foundation/stream.h"

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "support/sandbox_fixture.h"

namespace talvenor::platform {
namespace {

Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

// Reads the whole stream in small chunks, as the upload and unzip code do.
std::string drain(InputStream& stream, std::size_t chunk) {
  std::string out;
  std::vector<std::uint8_t> buffer(chunk);
  while (stream.hasBytesAvailable()) {
    long n = stream.read(buffer.data(), buffer.size());
    if (n <= 0) break;
    out.append(buffer.begin(), buffer.begin() + n);
  }
  return out;
}

class StreamTest : public talvenor::testing::SandboxTest {
 protected:
  std::string path(const char* name) const { return sandbox().documents() + "/" + name; }
};

TEST_F(StreamTest, InputStreamsReadToTheEnd) {
  Data contents = bytes("0123456789abcdef");
  ASSERT_TRUE(FileManager::defaultManager().writeData(contents, path("in"), true));
  std::shared_ptr<InputStream> streams[] = {InputStream::inputStreamWithData(contents),
                                            InputStream::inputStreamWithFileAtPath(path("in"))};
  for (auto& stream : streams) {
    std::uint8_t byte;
    EXPECT_EQ(stream->streamStatus(), StreamStatus::NotOpen);
    EXPECT_EQ(stream->read(&byte, 1), -1);  // not open yet
    stream->open();
    EXPECT_EQ(stream->streamStatus(), StreamStatus::Open);
    EXPECT_EQ(drain(*stream, 5), "0123456789abcdef");
    EXPECT_EQ(stream->read(&byte, 1), 0);
    EXPECT_EQ(stream->streamStatus(), StreamStatus::AtEnd);
    EXPECT_FALSE(stream->hasBytesAvailable());
    stream->close();
    EXPECT_EQ(stream->streamStatus(), StreamStatus::Closed);
    EXPECT_EQ(stream->read(&byte, 1), -1);
  }
}

TEST_F(StreamTest, MissingFileFailsAtOpen) {
  auto stream = InputStream::inputStreamWithFileAtPath(path("missing"));
  stream->open();
  EXPECT_EQ(stream->streamStatus(), StreamStatus::Error);
  ASSERT_TRUE(stream->streamError());
  EXPECT_EQ(stream->streamError()->domain(), "NSPOSIXErrorDomain");
  EXPECT_EQ(stream->streamError()->code(), ENOENT);
  auto output = OutputStream::outputStreamToFileAtPath(path("no/folder/out"), false);
  output->open();
  EXPECT_EQ(output->streamStatus(), StreamStatus::Error);
  EXPECT_EQ(output->write(reinterpret_cast<const std::uint8_t*>("x"), 1), -1);
}

TEST_F(StreamTest, FileOutputTruncatesOrAppends) {
  struct Case {
    const char* name;
    bool append;
    const char* expected;
    long long offsetAfterWrite;
  };
  const Case cases[] = {{"truncate", false, "new", 3}, {"append", true, "old+new", 7}};
  for (const Case& c : cases) {
    ASSERT_TRUE(FileManager::defaultManager().writeData(bytes("old+"), path(c.name), true));
    auto stream = OutputStream::outputStreamToFileAtPath(path(c.name), c.append);
    stream->open();
    ASSERT_TRUE(stream->hasSpaceAvailable());
    EXPECT_EQ(stream->fileCurrentOffset(), c.offsetAfterWrite - 3) << c.name;
    EXPECT_EQ(stream->write(reinterpret_cast<const std::uint8_t*>("new"), 3), 3);
    EXPECT_EQ(stream->fileCurrentOffset(), c.offsetAfterWrite) << c.name;
    stream->close();
    auto written = FileManager::defaultManager().contentsAtPath(path(c.name));
    EXPECT_EQ(std::string(written->begin(), written->end()), c.expected) << c.name;
    EXPECT_EQ(stream->dataWrittenToMemory(), std::nullopt);
  }
}

TEST_F(StreamTest, MemoryOutputGathersEveryWrite) {
  auto stream = OutputStream::outputStreamToMemory();
  stream->open();
  for (const char* part : {"ab", "", "cde"}) {
    auto length = std::char_traits<char>::length(part);
    EXPECT_EQ(stream->write(reinterpret_cast<const std::uint8_t*>(part), length), static_cast<long>(length));
  }
  EXPECT_EQ(stream->dataWrittenToMemory(), bytes("abcde"));
  EXPECT_EQ(stream->fileCurrentOffset(), std::nullopt);
}

}  // namespace
}  // namespace talvenor::platform
