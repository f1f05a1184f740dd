/*
 * Tests PimApiLog. Each call writes a stamped line to standard output and, when the file can be
 * opened, to PimApi.log in the sandbox documents folder, with a header added when the file is
 * opened. The fixture closes the log around each test, fixes the clock at kFixedTime and sets the
 * local zone to GMT so stamps are predictable. The tests cover the line formats, trimming of an
 * oversized file, masking of secrets in URLs, and what happens when the file cannot be opened.
 */
#include "sdk/PimApi/PimApiLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/clock.h"
#include "platform/foundation/time_zone.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

namespace fs = std::filesystem;

// 2030-01-02 03:04:05.625 UTC.
constexpr double kFixedTime = 1893553445.625;

// A fresh sandbox, a fixed clock in UTC, and the log closed before and
// after so each test opens its own file.
class PimApiLogTest : public ::testing::Test {
 protected:
  // Closing first keeps a file left open by an earlier test from being reused, so the log opens a
  // new one in this test's sandbox.
  PimApiLogTest() {
    pim_api_log::closeFile();
    platform::TimeZone::setLocalTimeZone(platform::TimeZone::GMT());
    platform::Clock::advanceTo(kFixedTime);
  }
  ~PimApiLogTest() override {
    pim_api_log::closeFile();
    platform::TimeZone::setLocalTimeZone(savedZone_);
  }

  std::string logPath() const { return sandbox_.documents() + "/PimApi.log"; }
  std::string logText() const {
    std::ifstream in(logPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Byte i is 'a' + i % 26, so the first byte left after a cut shows where the cut began.
  void writeLogOfSize(std::uintmax_t size) const {
    std::ofstream out(logPath(), std::ios::binary);
    for (std::uintmax_t i = 0; i < size; ++i) out.put(static_cast<char>('a' + i % 26));
  }

  ScopedSandbox sandbox_;
  VirtualClock clock_;
  // This member is initialised before the constructor body switches to GMT, so it holds the zone
  // to restore.
  platform::TimeZone savedZone_ = platform::TimeZone::localTimeZone();
};

// Five blank lines come before the header, whose stamp is to the second; the lines that follow
// also carry milliseconds.
constexpr const char* kHeader = "\n\n\n\n\n********** BEGIN LOG ON 2030-01-02 03:04:05 **********\n";

TEST_F(PimApiLogTest, WritesTheHeaderAndStampedLinesToTheFileAndStandardOutput) {
  ::testing::internal::CaptureStdout();
  PimApiLog("/src/sdk/PimApi/PimApi.cpp", 42, "param error: %@", "title is nil");
  PimApiLog("", 7, "no source");
  const std::string shown = ::testing::internal::GetCapturedStdout();
  // Only the standard output line has a space before -PIMAPI-. The source path is reduced to its
  // last component, an empty source drops the name and line number, and %@ takes the argument.
  EXPECT_EQ(shown,
            "2030-01-02:03:04:05:625 -PIMAPI- PimApi.cpp:42 param error: title is nil\n"
            "2030-01-02:03:04:05:625 -PIMAPI- no source\n");
  EXPECT_EQ(logText(), std::string(kHeader) +
                           "2030-01-02:03:04:05:625-PIMAPI- PimApi.cpp:42 param error: title is nil\n"
                           "2030-01-02:03:04:05:625-PIMAPI- no source\n");
  // The log file is created readable and writable by its owner only.
  EXPECT_EQ(fs::status(logPath()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // The source name is cut to 63 characters.
  pim_api_log::closeFile();
  fs::remove(logPath());
  // A 70-character file name keeps only its first 63 characters.
  PimApiLog("dir/" + std::string(70, 'n'), 1, "x");
  EXPECT_EQ(logText(), std::string(kHeader) + "2030-01-02:03:04:05:625-PIMAPI- " + std::string(63, 'n') + ":1 x\n");
}

// A file of exactly 1048576 bytes is kept whole. One byte more and only the last 524288 bytes stay
// before the new header; the first kept byte is then index 524289, and 524289 % 26 = 25, so it is
// 'z'.
TEST_F(PimApiLogTest, AFileGrownPastTheLimitIsCutToItsLastHalfMegabyte) {
  struct Case {
    const char* name;
    std::uintmax_t size;
    std::uintmax_t kept;
  } cases[] = {
      {"exactly at the limit", 1048576, 1048576},
      {"one byte more", 1048577, 524288},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pim_api_log::closeFile();
    writeLogOfSize(c.size);
    fs::permissions(logPath(), fs::perms::owner_read | fs::perms::owner_write);
    PimApiLog("a.cpp", 1, "line");
    const std::string text = logText();
    const std::string tail = std::string(kHeader) + "2030-01-02:03:04:05:625-PIMAPI- a.cpp:1 line\n";
    ASSERT_EQ(text.size(), c.kept + tail.size());
    EXPECT_EQ(text.substr(c.kept), tail);
    // What is kept is the end of the old file.
    const std::uintmax_t firstKept = c.size - c.kept;
    EXPECT_EQ(text[0], static_cast<char>('a' + firstKept % 26));
    // Trimming leaves no PimApiTemp.log behind and keeps the owner-only permissions.
    EXPECT_FALSE(fs::exists(sandbox_.documents() + "/PimApiTemp.log"));
    EXPECT_EQ(fs::status(logPath()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
}

// Only the values of parameters named exactly access_token, openid, serial, token_key, skey or uin
// are masked, whether they sit in the query or after ?#. Names that merely contain these, such as
// myuin or access_tokens, are left as they are, and a mask ends at a space.
TEST_F(PimApiLogTest, SecretsInLoggedURLsAreMasked) {
  struct Case {
    const char* text;
    const char* logged;
  } cases[] = {
      {"http://h/p?access_token=abc&openid=42&x=1", "http://h/p?access_token=***&openid=***&x=1"},
      {"iravezi1://h/?#serial=7&token_key=k&skey=s&uin=9", "iravezi1://h/?#serial=***&token_key=***&skey=***&uin=***"},
      {"http://h/p?myuin=1&access_tokens=2", "http://h/p?myuin=1&access_tokens=2"},
      {"unable to open url:x://y?uin=12 next", "unable to open url:x://y?uin=*** next"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pim_api_log::redacted(c.text), c.logged) << c.text;
  }
  ::testing::internal::CaptureStdout();
  PimApiLog("f.cpp", 3, "unable to open url:%@", "mpim://x?access_token=secret");
  const std::string shown = ::testing::internal::GetCapturedStdout();
  // Masking applies to both standard output and the file.
  EXPECT_EQ(shown.find("secret"), std::string::npos) << shown;
  EXPECT_EQ(logText().find("secret"), std::string::npos);
  EXPECT_NE(logText().find("mpim://x?access_token=***"), std::string::npos);
}

TEST_F(PimApiLogTest, AFileThatCannotBeOpenedSilencesOnlyTheFile) {
  // A directory at the log path makes opening fail; the line still reaches standard output, and
  // the directory is not touched.
  fs::create_directories(logPath());  // a folder where the file should be
  ::testing::internal::CaptureStdout();
  PimApiLog("f.cpp", 1, "still shown");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "2030-01-02:03:04:05:625 -PIMAPI- f.cpp:1 still shown\n");
  EXPECT_TRUE(fs::is_directory(logPath()));
}

}  // namespace
}  // namespace talvenor::testing
