// Safe paths below a folder: which entry names and link targets pass, and
// that folder and file creation never follow a link.
#include "platform/foundation/safe_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/file_manager.h"
#include "support/sandbox_fixture.h"

namespace talvenor::platform {
namespace {

namespace fs = std::filesystem;

TEST(SafePath, EntryNames) {
  const struct {
    std::string name;
    std::optional<std::string> joined;  // nullopt: refused
    bool isDirectory;
  } cases[] = {
      {"a.txt", "a.txt", false},
      {"notes\\a.txt", "notes/a.txt", false},
      {"media/img/", "media/img", true},
      {"media\\", "media", true},
      {"./a/./b", "a/b", false},
      {"a..b/c", "a..b/c", false},
      {"", std::nullopt, false},
      {"/etc/passwd", std::nullopt, false},
      {"\\etc\\passwd", std::nullopt, false},
      {"C:\\x.txt", std::nullopt, false},
      {"c:x.txt", std::nullopt, false},
      {"../x", std::nullopt, false},
      {"a/../../x", std::nullopt, false},
      {"a\\..\\x", std::nullopt, false},
      {"a//b", std::nullopt, false},
      {"/", std::nullopt, false},
      {".", std::nullopt, false},
      {std::string("a\0b", 3), std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Backslashes count as separators, "." components drop out, and a trailing separator marks a
    // folder and is itself dropped. The refused rows are empty names, roots, drive prefixes, empty
    // components, a lone ".", an embedded zero byte and every ".." component, even "a\\..\\x",
    // which would stay below the folder. "a..b" passes because it is not a ".." component.
    std::optional<SafeRelativePath> path = safeRelativePathForEntryName(c.name);
    ASSERT_EQ(path.has_value(), c.joined.has_value());
    if (path) {
      EXPECT_EQ(path->joined(), *c.joined);
      EXPECT_EQ(path->isDirectory, c.isDirectory);
    }
  }
}

TEST(SafePath, LinkTargets) {
  const struct {
    const char* target;
    // depth is how many folders below the root the link sits.
    std::size_t depth;
    bool safe;
  } cases[] = {
      {"lib/core.js", 0, true}, {".", 0, true},     {"../lib", 1, true},   {"../../a/b", 2, true},
      {"..", 0, false},         {"../x", 0, false}, {"../../x", 1, false}, {"/etc", 3, false},
      {"a/../../x", 3, false},  {"a/..", 3, false}, {"a//b", 1, false},    {"", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // ".." passes only as leading components, used at most depth times. So "../../a/b" passes at
    // depth 2, "../../x" fails at depth 1, and "a/.." fails even at depth 3. Absolute, empty and
    // double-slash targets fail at any depth.
    EXPECT_EQ(isSafeLinkTarget(c.target, c.depth), c.safe);
  }
}

TEST(SafePath, DirectoriesAndFilesNeverFollowLinks) {
  talvenor::testing::ScopedSandbox sandbox;
  const std::string root = sandbox.caches() + "/root";
  const std::string outside = sandbox.documents() + "/outside";
  fs::create_directories(outside);
  std::ofstream(outside + "/kept.txt") << "kept";

  auto directory = SafeDirectory::open(root, true);
  ASSERT_TRUE(directory);
  // With the flag set, a missing chain of subfolders is created one component at a time.
  ASSERT_TRUE(directory->openSubdirectory({"a", "b"}, true));
  EXPECT_TRUE(fs::is_directory(root + "/a/b"));

  fs::create_directory_symlink(outside, root + "/link");
  fs::create_symlink(outside + "/kept.txt", root + "/file-link");
  // A link is refused as any component, even when only a later part would be created, so nothing
  // is made or written through it. The size and existence checks below confirm the outside folder
  // is untouched.
  EXPECT_FALSE(directory->openSubdirectory({"link"}, true));
  EXPECT_FALSE(directory->openSubdirectory({"link", "deeper"}, true));
  EXPECT_FALSE(directory->createFile("file-link", true));
  EXPECT_FALSE(directory->createFile("file-link", false));
  // A ".." component is refused the same way as a link.
  EXPECT_FALSE(directory->openSubdirectory({".."}, true));
  EXPECT_EQ(fs::file_size(outside + "/kept.txt"), 4u);
  EXPECT_FALSE(fs::exists(outside + "/deeper"));

  auto file = directory->createFile("new.txt", false);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->write("data", 4));
  EXPECT_TRUE(file->setPermissions(0640));
  EXPECT_TRUE(file->close());
  // Without the replace flag an existing name fails. With it the file is truncated, here to zero
  // bytes, and the permissions set earlier remain.
  EXPECT_FALSE(directory->createFile("new.txt", false));  // exists
  auto replaced = directory->createFile("new.txt", true);
  ASSERT_TRUE(replaced);
  replaced->close();
  EXPECT_EQ(fs::file_size(root + "/new.txt"), 0u);
  EXPECT_EQ(fs::status(root + "/new.txt").permissions() & fs::perms::all, fs::perms(0640));

  EXPECT_TRUE(directory->createSymbolicLink("made", "a/b", false));
  EXPECT_EQ(fs::read_symlink(root + "/made"), "a/b");
  // With the replace flag a link may replace an existing link.
  EXPECT_TRUE(directory->createSymbolicLink("made", "a", true));
  EXPECT_EQ(fs::read_symlink(root + "/made"), "a");
  EXPECT_FALSE(directory->createSymbolicLink("a", "x", true));  // never replaces a folder

  const Date date = Date::dateWithTimeIntervalSince1970(1399371630);
  EXPECT_TRUE(directory->setModificationDate("made", date));
  EXPECT_TRUE(directory->setModificationDate("new.txt", date));
  auto modified = [](const std::string& path) {
    return FileManager::defaultManager().attributesOfItemAtPath(path)->objectForKey(NSFileModificationDate);
  };
  EXPECT_EQ(modified(root + "/new.txt"), Value(date));
  // The link's own date changed, not its target's.
  EXPECT_EQ(modified(root + "/made"), Value(date));
  // After the replacement "made" points to "a", so an unchanged date on "a" shows the setter did
  // not follow the link.
  EXPECT_NE(modified(root + "/a"), Value(date));
}

}  // namespace
}  // namespace talvenor::platform
