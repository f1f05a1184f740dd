// ZipUtility: extraction with its overwrite, password, date, permission
// and link rules, its errors and delegate calls, its writing half, and
// hostile archives that must leave everything outside the destination as
// it was.
#include "codec/zip/zip_utility.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "codec/zip/zip_extraction_limits.h"
#include "platform/foundation/file_manager.h"
#include "support/sandbox_fixture.h"
#include "zip_fixture.h"

namespace talvenor {
namespace {

using platform::ErrorRef;
using testing::entry;
using testing::FixtureEntry;
using testing::listTree;
using testing::readText;
using testing::writeArchive;
using testing::writeText;
namespace fs = std::filesystem;

// The link marker ZipUtility reads in an entry's external attributes.
constexpr std::uint32_t kLinkMarker = 0x4000;

// The destination's last folder is js, and DelegateHearsEveryStep expects that name in its final
// call.
class ZipUtilityTest : public talvenor::testing::SandboxTest {
 protected:
  std::string archive(const std::string& name) const { return sandbox().temporary() + "/" + name; }
  std::string destination() const { return sandbox().caches() + "/js"; }
};

TEST_F(ZipUtilityTest, PlainFormExtractsAndOverwrites) {
  const std::string path = archive("scripts.zip");
  // The "lib/" folder entry comes after lib\core.js has already created lib, so an existing folder
  // must not fail extraction.
  writeArchive(path, {entry("lib\\core.js", "core()"), entry("lib/", ""), entry("main.js", "main()")});
  writeText(destination() + "/main.js", "old");
  // The short form overwrites, so the existing main.js is replaced.
  ASSERT_TRUE(ZipUtility::unzipFileAtPath(path, destination()));
  EXPECT_EQ(readText(destination() + "/lib/core.js"), "core()");
  EXPECT_EQ(readText(destination() + "/main.js"), "main()");
}

TEST_F(ZipUtilityTest, OverwriteOffKeepsExistingFilesAsTheyWere) {
  const std::string path = archive("scripts.zip");
  writeArchive(path,
               {entry("main.js", "new").dated(testing::dosDateOf(2014, 5, 6, 10, 20, 30)), entry("other.js", "other")});
  writeText(destination() + "/main.js", "old");
  const auto before = testing::modificationDate(destination() + "/main.js");
  ErrorRef error;
  // The arguments are overwrite off, an empty password and an error out-parameter; skipped files
  // still count as success.
  ASSERT_TRUE(ZipUtility::unzipFileAtPath(path, destination(), false, "", &error));
  EXPECT_EQ(readText(destination() + "/main.js"), "old");
  // A kept file keeps its own modification time as well; the archive's 2014 date is not applied to
  // it.
  EXPECT_EQ(testing::modificationDate(destination() + "/main.js"), before);
  EXPECT_EQ(readText(destination() + "/other.js"), "other");
}

TEST_F(ZipUtilityTest, PasswordEntryOpensOnlyWithThePassword) {
  const std::string path = archive("secret.zip");
  writeArchive(path, {entry("secret.js", std::string(20000, 's')).withPassword("letmein")});
  const struct {
    const char* name;
    const char* password;
    bool opens;
  } cases[] = {{"right password", "letmein", true}, {"no password", "", false}, {"wrong password", "nope", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(destination());
    ErrorRef error;
    // The result must equal the expected opening exactly, false for the empty and the wrong
    // password.
    EXPECT_EQ(ZipUtility::unzipFileAtPath(path, destination(), true, c.password, &error), c.opens);
    // An entry that does not open is a NO without an error. The traditional
    // cipher checks a password against one byte only, so about one wrong
    // password in a hundred passes that check and then fails the entry's
    // CRC: still a NO and nothing written, but reported as a damaged entry.
    if (std::string_view(c.name) != "wrong password") {
      EXPECT_FALSE(error);
    }
    // The file exists only when the password opened it, so a refused entry leaves no partial
    // output.
    EXPECT_EQ(readText(destination() + "/secret.js").has_value(), c.opens);
    if (c.opens) {
      EXPECT_EQ(readText(destination() + "/secret.js"), std::string(20000, 's'));
    }
  }
}

// The external attributes carry a Unix mode in their high 16 bits, e.g. 0100755 << 16 for a
// regular file with mode 0755.
TEST_F(ZipUtilityTest, DatesAndPermissions) {
  const std::string path = archive("attributes.zip");
  const std::uint32_t folderDate = testing::dosDateOf(2013, 1, 2, 3, 4, 6);
  const std::uint32_t fileDate = testing::dosDateOf(2014, 5, 6, 10, 20, 30);
  writeArchive(
      path,
      {entry("bin/", "").dated(folderDate), entry("bin/tool", "#!").dated(fileDate).attributes(0100755u << 16),
       entry("bin/setuid", "x").dated(fileDate).attributes(0104777u << 16),
       entry("bin/readonly", "x").dated(fileDate).attributes(0100444u << 16), entry("plain.txt", "x").dated(fileDate)});
  ASSERT_TRUE(ZipUtility::unzipFileAtPath(path, destination()));
  const struct {
    const char* name;
    unsigned permissions;
  } cases[] = {{"bin/tool", 0755}, {"bin/setuid", 0755}, {"bin/readonly", 0444}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testing::permissions(destination() + "/" + c.name), c.permissions);
    EXPECT_EQ(testing::modificationDate(destination() + "/" + c.name), testing::localDate(2014, 5, 6, 10, 20, 30));
  }
  // The folder keeps its archived date although files were written into it.
  EXPECT_EQ(testing::modificationDate(destination() + "/bin"), testing::localDate(2013, 1, 2, 3, 4, 6));
}

TEST_F(ZipUtilityTest, LinksInsideTheDestinationAreMade) {
  const std::string path = archive("links.zip");
  // A link entry is stored data holding the target, marked by kLinkMarker in its attributes.
  writeArchive(path, {entry("lib/core.js", "core()"), entry("current", "lib/core.js").stored().attributes(kLinkMarker),
                      entry("lib/self", "../lib").stored().attributes(kLinkMarker)});
  ASSERT_TRUE(ZipUtility::unzipFileAtPath(path, destination()));
  // read_symlink returns the target as stored, relative, and reading through "current" reaches
  // core.js.
  EXPECT_EQ(fs::read_symlink(destination() + "/current"), "lib/core.js");
  EXPECT_EQ(readText(destination() + "/current"), "core()");
  // "../lib" from lib resolves back to destination/lib, so it stays inside and is allowed.
  EXPECT_EQ(fs::read_symlink(destination() + "/lib/self"), "../lib");
}

TEST_F(ZipUtilityTest, ArchivesThatDoNotOpen) {
  const std::string junk = archive("junk.zip");
  writeText(junk, "not an archive at all");
  const std::string empty = archive("empty.zip");
  writeArchive(empty, {});
  // A missing file, junk bytes and an archive with no entries all give code -1 with the same text.
  const struct {
    const char* name;
    std::string path;
    long code;
    const char* text;
  } cases[] = {
      {"missing", archive("missing.zip"), -1, "failed to open zip file"},
      {"junk", junk, -1, "failed to open zip file"},
      {"no entries", empty, -1, "failed to open zip file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = listTree(sandbox().home());
    ErrorRef error;
    EXPECT_FALSE(ZipUtility::unzipFileAtPath(c.path, destination(), true, "", &error));
    // Not even the destination folder is created when the archive fails to open.
    EXPECT_EQ(listTree(sandbox().home()), before);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), kZipUtilityErrorDomain);
    EXPECT_EQ(error->code(), c.code);
    EXPECT_EQ(error->localizedDescription(), c.text);
  }
}

// Records the delegate calls in order.
class RecordingDelegate final : public ZipUtilityDelegate {
 public:
  void zipArchiveWillUnzipArchiveAtPath(const std::string&, const ZipArchiveInfo& info) override {
    // Each callback appends one line, so the order of calls can be compared as a whole.
    calls.push_back("will archive " + std::to_string(info.numberOfEntries));
  }
  void zipArchiveWillUnzipFileAtIndex(std::size_t index, std::size_t total, const std::string&,
                                      const ZipEntryInfo& info) override {
    calls.push_back("will " + std::to_string(index) + "/" + std::to_string(total) + " " + info.name);
  }
  void zipArchiveDidUnzipFileAtIndex(std::size_t index, std::size_t, const std::string&, const ZipEntryInfo&) override {
    calls.push_back("did " + std::to_string(index));
  }
  void zipArchiveDidUnzipArchiveAtPath(const std::string&, const ZipArchiveInfo&,
                                       const std::string& unzippedPath) override {
    // Records only the last path component, the js of the destination.
    calls.push_back("did archive " + fs::path(unzippedPath).filename().string());
  }
  std::vector<std::string> calls;
};

TEST_F(ZipUtilityTest, DelegateHearsEveryStep) {
  const std::string path = archive("scripts.zip");
  writeArchive(path, {entry("a.js", "a"), entry("b.js", "b")});
  RecordingDelegate delegate;
  ASSERT_TRUE(ZipUtility::unzipFileAtPath(path, destination(), &delegate));
  // Indices start at 0 and the total is the entry count, so two entries give 0/2 and 1/2, each
  // "will" followed by its "did".
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"will archive 2", "will 0/2 a.js", "did 0", "will 1/2 b.js",
                                                      "did 1", "did archive js"}));
}

TEST_F(ZipUtilityTest, HostileArchivesAreRefusedAndNothingElseChanges) {
  const std::string outside = sandbox().documents() + "/outside.txt";
  const struct {
    const char* name;
    FixtureEntry hostile;
    long code;
  } cases[] = {
      {"parent traversal", entry("../../Documents/outside.txt", "pwned"), -3},
      {"backslash traversal", entry("..\\..\\Documents\\outside.txt", "pwned"), -3},
      {"absolute path", entry(outside, "pwned"), -3},
      {"drive prefix", entry("D:/outside.txt", "pwned"), -3},
      {"link escaping the destination", entry("escape", "../../Documents").stored().attributes(kLinkMarker), -3},
      {"absolute link", entry("escape", "/etc").stored().attributes(kLinkMarker), -3},
      {"link climbing from a folder", entry("lib/up", "../../..").stored().attributes(kLinkMarker), -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = archive("hostile.zip");
    // good.js comes first, so an unchanged tree shows the refusal happened before anything was
    // written.
    writeArchive(path, {entry("good.js", "fine"), c.hostile});
    const auto before = listTree(sandbox().home());
    ErrorRef error;
    EXPECT_FALSE(ZipUtility::unzipFileAtPath(path, destination(), true, "", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), c.code);
    EXPECT_NE(error->localizedDescription().find("outside the destination"), std::string::npos);
    EXPECT_EQ(listTree(sandbox().home()), before);
    EXPECT_FALSE(readText(outside));
  }
}

TEST_F(ZipUtilityTest, BombsStopAtTheLimits) {
  const ZipExtractionLimits saved = ZipExtractionLimits::current();
  const struct {
    const char* name;
    ZipExtractionLimits limits;
    std::vector<FixtureEntry> entries;
  } cases[] = {
      {"expands past the size cap", {1 << 20, 100}, {entry("zeros.bin", std::string(4 << 20, '\0'))}},
      {"many small entries past the size cap",
       {1 << 20, 100},
       {entry("1", std::string(600 << 10, '\0')), entry("2", std::string(600 << 10, '\0'))}},
      {"more entries than allowed", {1 << 20, 3}, {entry("1"), entry("2"), entry("3"), entry("4")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZipExtractionLimits::setCurrent(c.limits);
    const std::string path = archive("bomb.zip");
    writeArchive(path, c.entries);
    const auto before = listTree(sandbox().home());
    ErrorRef error;
    EXPECT_FALSE(ZipUtility::unzipFileAtPath(path, destination(), true, "", &error));
    ASSERT_TRUE(error);
    // Every limit breach reports code -4.
    EXPECT_EQ(error->code(), -4);
    EXPECT_EQ(listTree(sandbox().home()), before);
  }
  ZipExtractionLimits::setCurrent(saved);
}

// Entries whose data does not match their headers: each stops at its
// declared size, fails on a short end or a CRC mismatch, and the refused
// archive leaves nothing behind, its honest first entry included.
TEST_F(ZipUtilityTest, EntriesThatLieAboutTheirDataFailAndLeaveNothing) {
  const ZipExtractionLimits saved = ZipExtractionLimits::current();
  for (const auto& c : testing::lyingArchives()) {
    SCOPED_TRACE(c.name);
    const std::string path = archive("lying.zip");
    // Sets that case's limits, writes the tampered archive and empties the destination.
    testing::prepareLyingArchive(c, path, destination());
    const auto before = listTree(sandbox().home());
    ErrorRef error;
    // An empty password is passed as it is; this form takes an empty string to mean none.
    EXPECT_FALSE(ZipUtility::unzipFileAtPath(path, destination(), true, c.password, &error));
    EXPECT_EQ(listTree(sandbox().home()), before);
    EXPECT_TRUE(error);
    // Skips the detail checks when no error was reported, instead of dereferencing an empty error.
    if (!error) continue;
    // Size and checksum mismatches all report code -5.
    EXPECT_EQ(error->code(), -5);
    EXPECT_NE(error->localizedDescription().find("does not match its declared size or checksum"), std::string::npos);
  }
  // Restored before the last check, so it runs under the limits the test started with.
  ZipExtractionLimits::setCurrent(saved);

  // An entry stops at its declared size: with a CRC of the bytes declared,
  // only those are written.
  const std::string big(1u << 20, 'z');
  const std::string path = archive("short.zip");
  // The headers declare 100 bytes and the CRC of the first 100 bytes, so the data matches its
  // declaration once cut at 100 and extraction succeeds.
  writeArchive(path, {entry("big.bin", big).declaring(100).declaringCrc(testing::crcOf(big.substr(0, 100)))});
  ASSERT_TRUE(ZipUtility::unzipFileAtPath(path, destination()));
  // Exactly the declared 100 bytes are written, even though the entry holds 1 MiB.
  EXPECT_EQ(readText(destination() + "/big.bin"), big.substr(0, 100));
}

TEST_F(ZipUtilityTest, WritingHalfMakesArchivesThatReadBack) {
  const std::string folder = sandbox().documents() + "/pack";
  writeText(folder + "/a.txt", "alpha");
  writeText(folder + "/sub/b.txt", "beta");
  const std::string fromFolder = archive("folder.zip");
  // The folder form keeps paths relative to the folder, so sub/b.txt comes back under sub.
  ASSERT_TRUE(ZipUtility::createZipFileAtPath(fromFolder, folder));
  ASSERT_TRUE(ZipUtility::unzipFileAtPath(fromFolder, destination() + "/1"));
  EXPECT_EQ(readText(destination() + "/1/sub/b.txt"), "beta");

  const std::string fromFiles = archive("files.zip");
  ASSERT_TRUE(ZipUtility::createZipFileAtPath(fromFiles, {folder + "/a.txt", folder + "/sub/b.txt"}));
  ASSERT_TRUE(ZipUtility::unzipFileAtPath(fromFiles, destination() + "/2"));
  // The file-list form stores only base names, so no sub folder appears.
  EXPECT_EQ(listTree(destination() + "/2"), (std::set<std::string>{"a.txt", "b.txt"}));

  const std::string fromData = archive("data.zip");
  ZipUtility writer(fromData);
  // Writing before open throws instead of returning false.
  EXPECT_THROW(writer.writeData({1, 2}, "early.bin"), platform::Exception);
  ASSERT_TRUE(writer.open());
  // A second open throws, and so does a second close after a successful one.
  EXPECT_THROW(writer.open(), platform::Exception);
  ASSERT_TRUE(writer.writeData({'h', 'i'}, "dir/hi.txt"));
  // filename() gives the name of the entry just written.
  EXPECT_EQ(writer.filename(), "dir/hi.txt");
  ASSERT_TRUE(writer.close());
  EXPECT_THROW(writer.close(), platform::Exception);
  ASSERT_TRUE(ZipUtility::unzipFileAtPath(fromData, destination() + "/3"));
  // Data written straight from bytes reads back through the same unzip path, folder included.
  EXPECT_EQ(readText(destination() + "/3/dir/hi.txt"), "hi");
}

}  // namespace
}  // namespace talvenor
