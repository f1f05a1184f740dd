/*
 * Exercises a file handle against real files in the sandbox's documents folder: opening for
 * reading, writing or updating, then seeking, reading, writing, truncating and closing. The file
 * manager creates or writes each file first, since the open calls need an existing file, and reads
 * the result back afterwards to check what reached disk. The helpers convert between text and Data
 * byte by byte.
 */
#include "platform/foundation/file_handle.h"

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "support/sandbox_fixture.h"

namespace talvenor::platform {
namespace {

Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }
std::string text(const Data& data) { return std::string(data.begin(), data.end()); }

class FileHandleTest : public talvenor::testing::SandboxTest {
 protected:
  std::string path(const char* name) const { return sandbox().documents() + "/" + name; }
};

TEST_F(FileHandleTest, AppendingLogKeptOpen) {
  ASSERT_TRUE(FileManager::defaultManager().createFileAtPath(path("log"), nullptr));
  auto handle = FileHandle::fileHandleForUpdatingAtPath(path("log"));
  ASSERT_TRUE(handle);
  for (const char* line : {"one\n", "two\n"}) {
    handle->seekToEndOfFile();
    ASSERT_TRUE(handle->writeData(bytes(line)));
    handle->synchronizeFile();
  }
  // Two 4-byte lines leave the offset at 8.
  EXPECT_EQ(handle->offsetInFile(), 8u);
  handle->seekToFileOffset(0);
  // Five bytes span the first line and one more: "one\n" plus "t".
  EXPECT_EQ(text(handle->readDataOfLength(5)), "one\nt");
  EXPECT_EQ(text(handle->readDataToEndOfFile()), "wo\n");
  EXPECT_TRUE(handle->readDataOfLength(16384).empty());
  // Cuts the 8-byte file down to its first 3 bytes.
  ASSERT_TRUE(handle->truncateFileAtOffset(3));
  handle->closeFile();
  // Once closed, the handle refuses writes and reads nothing.
  EXPECT_FALSE(handle->writeData(bytes("x")));
  EXPECT_TRUE(handle->readDataToEndOfFile().empty());
  EXPECT_EQ(text(*FileManager::defaultManager().contentsAtPath(path("log"))), "one");
}

TEST_F(FileHandleTest, OpeningNeedsAnExistingFile) {
  EXPECT_EQ(FileHandle::fileHandleForReadingAtPath(path("missing")), nullptr);
  EXPECT_EQ(FileHandle::fileHandleForWritingAtPath(path("missing")), nullptr);
  EXPECT_EQ(FileHandle::fileHandleForUpdatingAtPath(""), nullptr);
  ASSERT_TRUE(FileManager::defaultManager().writeData(bytes("abc"), path("f"), true));
  auto reader = FileHandle::fileHandleForReadingAtPath(path("f"));
  ASSERT_TRUE(reader);
  ErrorRef error;
  // A read-only handle reports the refused write through the error out-parameter.
  EXPECT_FALSE(reader->writeData(bytes("x"), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(text(reader->readDataToEndOfFile()), "abc");
  EXPECT_TRUE(FileHandle::fileHandleWithStandardOutput());
}

}  // namespace
}  // namespace talvenor::platform
