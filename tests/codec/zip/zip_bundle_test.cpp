// ZipBundle: extraction as the bank unpacker uses it (separators, folders,
// overwrite rules, passwords, dates), its writing half, and hostile
// archives that must leave everything outside the destination untouched.
#include "codec/zip/zip_bundle.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "codec/zip/zip_extraction_limits.h"
#include "platform/foundation/file_manager.h"
#include "support/sandbox_fixture.h"
#include "zip_fixture.h"

namespace talvenor {
namespace {

using testing::entry;
using testing::FixtureEntry;
using testing::listTree;
using testing::readText;
using testing::writeArchive;
using testing::writeText;

// Records what the delegate is told and answers the overwrite question.
class RecordingEvents final : public ZipBundleEvents {
 public:
  // A nullopt answer means the delegate is asked but gives no answer, which OverwriteRules treats
  // as a separate case from yes and no.
  explicit RecordingEvents(std::optional<bool> overwriteAnswer = std::nullopt) : answer_(overwriteAnswer) {}
  void ErrorMessage(const std::string& message) override { messages.push_back(message); }
  // Records each path it is asked about before answering, so tests can count the overwrite
  // questions.
  std::optional<bool> OverWriteOperation(const std::string& path) override {
    asked.push_back(path);
    return answer_;
  }
  std::vector<std::string> messages;
  std::vector<std::string> asked;

 private:
  std::optional<bool> answer_;
};

// Archives live in the sandbox's temporary folder, and every extraction targets
// caches/downloaded/12.
class ZipBundleTest : public talvenor::testing::SandboxTest {
 protected:
  std::string archive(const std::string& name) const { return sandbox().temporary() + "/" + name; }
  std::string destination() const { return sandbox().caches() + "/downloaded/12"; }

  // Opens, extracts into the destination and closes, as the unpacker does.
  bool extract(const std::string& path, bool overwrite, const std::shared_ptr<ZipBundleEvents>& events = nullptr,
               const std::optional<std::string>& password = std::nullopt) {
    // Mirrors the unpacker's sequence. A failed open returns false without calling UnzipFileTo,
    // and after an extraction, whether it succeeded or failed, closing must still succeed.
    ZipBundle bundle;
    bundle.setDelegate(events);
    // Only a given password selects the two-argument open, so nullopt and a password are distinct
    // cases.
    const bool opened = password ? bundle.UnzipOpenFile(path, *password) : bundle.UnzipOpenFile(path);
    if (!opened) return false;
    const bool result = bundle.UnzipFileTo(destination(), overwrite);
    EXPECT_TRUE(bundle.UnzipCloseFile());
    return result;
  }
};

// Backslashes in names become folders. The explicit "media/" folder entry and b.jpg's own path
// both need media to exist, and the 10000-byte entry exercises deflated data larger than a single
// short write.
TEST_F(ZipBundleTest, ExtractsEntriesTurningBackslashesIntoFolders) {
  const std::string path = archive("part.zip");
  writeArchive(path, {entry("notes\\a.txt", "alpha"), entry("media/", ""), entry("media\\img\\b.jpg", "beta"),
                      entry("top.bin", std::string(10000, 'x'))});
  ASSERT_TRUE(extract(path, true));
  EXPECT_EQ(readText(destination() + "/notes/a.txt"), "alpha");
  EXPECT_EQ(readText(destination() + "/media/img/b.jpg"), "beta");
  EXPECT_EQ(readText(destination() + "/top.bin"), std::string(10000, 'x'));
  // The tree holds exactly these paths: each folder appears once, with no leftover files and no
  // entry for the names as written.
  EXPECT_EQ(listTree(destination()),
            (std::set<std::string>{"media", "media/img", "media/img/b.jpg", "notes", "notes/a.txt", "top.bin"}));
}

// Expected outcomes: only a delegate that answers no keeps the old file. Overwrite off with no
// delegate, or with a delegate that has no answer, still replaces it.
TEST_F(ZipBundleTest, OverwriteRules) {
  const struct {
    const char* name;
    bool overwrite;
    bool withDelegate;
    std::optional<bool> answer;
    bool replaced;
  } cases[] = {
      {"overwrite on", true, false, std::nullopt, true},
      {"overwrite off, no delegate", false, false, std::nullopt, true},
      {"overwrite off, delegate without an answer", false, true, std::nullopt, true},
      {"overwrite off, delegate says yes", false, true, true, true},
      {"overwrite off, delegate says no", false, true, false, false},
  };
  const std::string path = archive("part.zip");
  writeArchive(path, {entry("a.txt", "new")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the file to "old" each time, because an earlier case may have replaced it.
    writeText(destination() + "/a.txt", "old");
    auto events = std::make_shared<RecordingEvents>(c.answer);
    // The recorder is built in every case but is passed only when withDelegate is set.
    ASSERT_TRUE(extract(path, c.overwrite, c.withDelegate ? events : nullptr));
    EXPECT_EQ(readText(destination() + "/a.txt"), c.replaced ? "new" : "old");
    if (c.withDelegate) {
      // Exactly one question, because a.txt is the only existing file the archive collides with.
      EXPECT_EQ(events->asked.size(), 1u);
    }
  }
}

TEST_F(ZipBundleTest, PasswordEntryOpensOnlyWithThePassword) {
  const std::string path = archive("secret.zip");
  writeArchive(path, {entry("secret.txt", "hidden words").withPassword("pw1")});

  ASSERT_TRUE(extract(path, true, nullptr, "pw1"));
  EXPECT_EQ(readText(destination() + "/secret.txt"), "hidden words");
  // Clears the destination so the refused cases below can show that no file appears.
  std::filesystem::remove_all(destination());

  const struct {
    const char* name;
    std::optional<std::string> password;
  } refused[] = {{"no password", std::nullopt}, {"wrong password", "pw2"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    auto events = std::make_shared<RecordingEvents>();
    EXPECT_FALSE(extract(path, true, events, c.password));
    // A missing password and a wrong one produce the same single message.
    EXPECT_EQ(events->messages, (std::vector<std::string>{"Error occurs"}));
    EXPECT_FALSE(readText(destination() + "/secret.txt"));
  }
}

TEST_F(ZipBundleTest, EntryDateBecomesTheModificationTime) {
  const std::string path = archive("dated.zip");
  // 30 seconds is even, so the two-second DOS resolution keeps it exact and the comparison can be
  // strict.
  writeArchive(path, {entry("d.txt", "x").dated(testing::dosDateOf(2014, 5, 6, 10, 20, 30))});
  ASSERT_TRUE(extract(path, true));
  EXPECT_EQ(testing::modificationDate(destination() + "/d.txt"), testing::localDate(2014, 5, 6, 10, 20, 30));
}

TEST_F(ZipBundleTest, ArchivesThatDoNotOpen) {
  const std::string bad = archive("bad.zip");
  // The content is not a zip at all, like an HTML error page saved instead of an archive.
  writeText(bad, "<html>502 Bad Gateway</html>");
  ZipBundle bundle;
  EXPECT_FALSE(bundle.UnzipOpenFile(bad));
  EXPECT_FALSE(bundle.UnzipOpenFile(archive("missing.zip")));
  // With nothing open, extraction fails, while closing still reports success.
  EXPECT_FALSE(bundle.UnzipFileTo(destination(), true));
  EXPECT_TRUE(bundle.UnzipCloseFile());

  // A cut-off archive: its directory is gone.
  const std::string cut = archive("cut.zip");
  writeArchive(cut, {entry("a.txt", std::string(5000, 'a')), entry("b.txt", std::string(5000, 'b'))});
  // Cutting the file in half removes the central directory at the archive's end, along with part
  // of the 10000 bytes of data.
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
  EXPECT_FALSE(bundle.UnzipOpenFile(cut));
  // An archive without entries does not open either.
  const std::string empty = archive("empty.zip");
  writeArchive(empty, {});
  EXPECT_FALSE(bundle.UnzipOpenFile(empty));
}

TEST_F(ZipBundleTest, CorruptEntryDataIsReported) {
  const std::string path = archive("corrupt.zip");
  writeArchive(path, {entry("a.txt", std::string(5000, 'a'))});
  // Spoil the compressed bytes that follow the local header (30 bytes plus
  // the 5-byte name).
  std::string bytes = *readText(path);
  // Offsets 35 to 44 are the first ten bytes of compressed data, right after the 30-byte header
  // and the five bytes of "a.txt".
  for (std::size_t i = 35; i < 45; ++i) bytes[i] = static_cast<char>(0xFF);
  writeText(path, bytes);
  auto events = std::make_shared<RecordingEvents>();
  // The snapshot covers the whole sandbox home, so a destination folder created by a failed
  // extraction would also show up as a change.
  const auto before = listTree(sandbox().home());
  EXPECT_FALSE(extract(path, true, events));
  // Two messages arrive in order: a general reading failure, then the refusal that names the
  // entry.
  EXPECT_EQ(events->messages,
            (std::vector<std::string>{"Failed to reading zip file",
                                      "Refused the entry \"a.txt\": its data does not match its declared size or "
                                      "checksum"}));
  // Nothing is left behind, not even the destination made for it.
  EXPECT_EQ(listTree(sandbox().home()), before);
}

// Each hostile archive puts good.txt first, so refusing the whole archive before any write is
// visible as an unchanged tree. The empty component case is refused with the same message as the
// traversals.
TEST_F(ZipBundleTest, HostileNamesAreRefusedAndNothingElseChanges) {
  const std::string outside = sandbox().documents() + "/outside.txt";
  const struct {
    const char* name;
    std::string entry;
  } cases[] = {
      {"parent traversal", "../../../Documents/outside.txt"},
      {"traversal with backslashes", "..\\..\\..\\Documents\\outside.txt"},
      {"traversal inside the name", "notes/../../../../Documents/outside.txt"},
      {"absolute", outside},
      {"drive prefix", "C:\\Documents\\outside.txt"},
      {"empty component", "notes//a.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = archive("hostile.zip");
    writeArchive(path, {entry("good.txt", "fine"), entry(c.entry, "pwned")});
    const auto before = listTree(sandbox().home());
    auto events = std::make_shared<RecordingEvents>();
    EXPECT_FALSE(extract(path, true, events));
    ASSERT_EQ(events->messages.size(), 1u);
    EXPECT_NE(events->messages[0].find("outside the destination"), std::string::npos);
    // Refused before anything was written: not even the good entry.
    auto after = listTree(sandbox().home());
    EXPECT_EQ(after, before);
    EXPECT_FALSE(readText(outside));
  }
}

// The destination contains a folder link "out" and a file link "file-link", both pointing into
// documents/elsewhere.
TEST_F(ZipBundleTest, NeverWritesThroughALinkInTheDestination) {
  const std::string elsewhere = sandbox().documents() + "/elsewhere";
  std::filesystem::create_directories(elsewhere);
  writeText(elsewhere + "/target.txt", "keep");
  std::filesystem::create_directories(destination());
  std::filesystem::create_directory_symlink(elsewhere, destination() + "/out");
  std::filesystem::create_symlink(elsewhere + "/target.txt", destination() + "/file-link");

  const std::string path = archive("through-link.zip");
  writeArchive(path, {entry("out/new.txt", "pwned"), entry("file-link", "pwned"), entry("ok.txt", "fine")});
  const auto before = listTree(elsewhere);
  // Extraction still returns true: entries that would pass through a link do not fail the archive,
  // and ok.txt is written.
  ASSERT_TRUE(extract(path, true));
  EXPECT_EQ(listTree(elsewhere), before);
  EXPECT_EQ(readText(elsewhere + "/target.txt"), "keep");
  EXPECT_EQ(readText(destination() + "/ok.txt"), "fine");
}

TEST_F(ZipBundleTest, BombsStopAtTheLimits) {
  // The limits are process-wide, so they are saved here and put back after the loop for later
  // tests.
  const ZipExtractionLimits saved = ZipExtractionLimits::current();
  const struct {
    const char* name;
    ZipExtractionLimits limits;
    std::vector<FixtureEntry> entries;
  } cases[] = {
      {"expands past the size cap",
       {.maxTotalBytes = 1 << 20, .maxEntries = 100},
       {entry("zeros.bin", std::string(4 << 20, '\0'))}},
      {"more entries than allowed",
       {.maxTotalBytes = 1 << 20, .maxEntries = 3},
       {entry("1"), entry("2"), entry("3"), entry("4")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZipExtractionLimits::setCurrent(c.limits);
    const std::string path = archive("bomb.zip");
    writeArchive(path, c.entries);
    const auto before = listTree(sandbox().home());
    auto events = std::make_shared<RecordingEvents>();
    EXPECT_FALSE(extract(path, true, events));
    ASSERT_EQ(events->messages.size(), 1u);
    // rfind with position 0 equal to 0 means the message begins with "Refused the archive".
    EXPECT_EQ(events->messages[0].rfind("Refused the archive", 0), 0u) << events->messages[0];
    EXPECT_EQ(listTree(sandbox().home()), before);
  }
  ZipExtractionLimits::setCurrent(saved);
}

// Entries whose data does not match their headers: each stops at its
// declared size, fails on a short end or a CRC mismatch, and the refused
// archive leaves nothing behind, its honest first entry included.
TEST_F(ZipBundleTest, EntriesThatLieAboutTheirDataFailAndLeaveNothing) {
  // Saved because prepareLyingArchive replaces the limits for each case.
  const ZipExtractionLimits saved = ZipExtractionLimits::current();
  for (const auto& c : testing::lyingArchives()) {
    SCOPED_TRACE(c.name);
    const std::string path = archive("lying.zip");
    testing::prepareLyingArchive(c, path, destination());
    const auto before = listTree(sandbox().home());
    auto events = std::make_shared<RecordingEvents>();
    // An empty password in the table means no password, so it becomes nullopt and the one-argument
    // open is used.
    EXPECT_FALSE(extract(path, true, events, c.password.empty() ? std::nullopt : std::optional(c.password)));
    EXPECT_EQ(listTree(sandbox().home()), before);
    EXPECT_FALSE(events->messages.empty());
    // The continue keeps back() from being called on an empty list after the failure is recorded.
    if (events->messages.empty()) continue;
    EXPECT_NE(events->messages.back().find("does not match its declared size or checksum"), std::string::npos);
  }
  ZipExtractionLimits::setCurrent(saved);
}

TEST_F(ZipBundleTest, WritesArchivesThatReadBack) {
  const std::string source = sandbox().documents() + "/source.txt";
  writeText(source, "bank part contents");
  // Setting the modification time 48 hours back means the entry date must come from the source
  // file, not from when the archive was written.
  std::filesystem::last_write_time(source, std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
  const struct {
    const char* name;
    std::optional<std::string> password;
  } cases[] = {{"plain", std::nullopt}, {"with a password", "secret"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = archive("made.zip");
    ZipBundle writer;
    ASSERT_TRUE(c.password ? writer.CreateZipFile2(path, *c.password) : writer.CreateZipFile2(path));
    // The backslash in the entry name must come back as the folder dir.
    ASSERT_TRUE(writer.addFileToZip(source, "dir\\copy.txt"));
    // A missing source fails, but the archive stays open: the close and the later read-back of
    // dir/copy.txt still succeed.
    EXPECT_FALSE(writer.addFileToZip(sandbox().documents() + "/missing.txt", "x"));
    ASSERT_TRUE(writer.CloseZipFile2());
    EXPECT_FALSE(writer.addFileToZip(source, "late.txt"));  // no archive open

    // Clears the previous case's output so the read-back checks this archive only.
    std::filesystem::remove_all(destination());
    ASSERT_TRUE(extract(path, true, nullptr, c.password));
    EXPECT_EQ(readText(destination() + "/dir/copy.txt"), "bank part contents");
    // Entry dates keep whole even seconds.
    const double written = testing::modificationDate(destination() + "/dir/copy.txt")->timeIntervalSince1970();
    const double original = testing::modificationDate(source)->timeIntervalSince1970();
    // A 2-second tolerance matches the two-second resolution of DOS dates.
    EXPECT_NEAR(written, original, 2.0);
  }
}

TEST_F(ZipBundleTest, Date1980IsTheStartOfTheZipEpoch) {
  // The zip epoch is local midnight on 1 January 1980, in the device's time zone.
  EXPECT_EQ(ZipBundle::Date1980(), testing::localDate(1980, 1, 1, 0, 0, 0));
}

}  // namespace
}  // namespace talvenor
