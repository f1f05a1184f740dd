#include "platform/foundation/string_path.h"

#include <gtest/gtest.h>

#include "platform/foundation/text.h"

namespace talvenor::platform {
namespace {

TEST(StringPathTest, ComponentOperationsTable) {
  struct Case {
    const char* path;
    const char* last;
    const char* extension;
    const char* withoutLast;
    const char* withoutExtension;
  };
  const Case cases[] = {
      {"/tmp/scratch.tiff", "scratch.tiff", "tiff", "/tmp", "/tmp/scratch"},
      {"/tmp/scratch", "scratch", "", "/tmp", "/tmp/scratch"},
      {"/tmp/", "tmp", "", "/", "/tmp"},
      {"/tmp", "tmp", "", "/", "/tmp"},
      {"scratch///", "scratch", "", "", "scratch"},
      {"/", "/", "", "/", "/"},
      {"", "", "", "", ""},
      {"a/b.tar.gz", "b.tar.gz", "gz", "a", "a/b.tar"},
      {".profile", ".profile", "", "", ".profile"},
      {"dir.d/file", "file", "", "dir.d", "dir.d/file"},
      {"name.", "name.", "", "", "name."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(lastPathComponent(c.path), c.last);
    EXPECT_EQ(pathExtension(c.path), c.extension);
    EXPECT_EQ(stringByDeletingLastPathComponent(c.path), c.withoutLast);
    EXPECT_EQ(stringByDeletingPathExtension(c.path), c.withoutExtension);
  }
}

TEST(StringPathTest, AppendingTable) {
  struct Case {
    const char* path;
    const char* component;
    const char* expected;
  };
  const Case cases[] = {
      {"/tmp", "scratch.tiff", "/tmp/scratch.tiff"},
      {"/tmp/", "scratch.tiff", "/tmp/scratch.tiff"},
      {"/", "scratch.tiff", "/scratch.tiff"},
      {"", "scratch.tiff", "scratch.tiff"},
      {"/tmp", "", "/tmp"},
      {"/tmp", "/a/", "/tmp/a"},
      {"Documents", "a/b", "Documents/a/b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " + " + c.component);
    EXPECT_EQ(stringByAppendingPathComponent(c.path, c.component), c.expected);
  }
  EXPECT_EQ(stringByAppendingPathExtension("/tmp/scratch.old", "tiff"), "/tmp/scratch.old.tiff");
  EXPECT_EQ(stringByAppendingPathExtension("/tmp/", "tiff"), "/tmp.tiff");
  EXPECT_EQ(stringByAppendingPathExtension("", "tiff"), "");
}

TEST(StringPathTest, ComponentsAndJoining) {
  EXPECT_EQ(pathComponents("/tmp/scratch"), (std::vector<std::string>{"/", "tmp", "scratch"}));
  EXPECT_EQ(pathComponents("tmp//scratch/"), (std::vector<std::string>{"tmp", "scratch", "/"}));
  EXPECT_EQ(pathComponents("/"), (std::vector<std::string>{"/"}));
  EXPECT_TRUE(pathComponents("").empty());
  EXPECT_EQ(pathWithComponents({"/", "tmp", "scratch"}), "/tmp/scratch");
  EXPECT_EQ(pathWithComponents({"a", "b"}), "a/b");
  EXPECT_EQ(pathWithComponents({}), "");
  EXPECT_TRUE(isAbsolutePath("/a"));
  EXPECT_FALSE(isAbsolutePath("a"));
}

// The folder part of a path as the file wrappers compute it: split at "/",
// join all parts but the last as path components.
TEST(StringPathTest, FolderPartEdgeCases) {
  auto folderPart = [](const std::string& path) -> std::optional<std::string> {
    auto parts = componentsSeparatedByString(path, "/");
    if (parts.size() < 2) return std::nullopt;
    parts.pop_back();
    return pathWithComponents(parts);
  };
  EXPECT_EQ(folderPart("a/b/c.txt"), "a/b");
  EXPECT_EQ(folderPart("c.txt"), std::nullopt);
  EXPECT_EQ(folderPart("/a/b"), "a");  // the empty first part is dropped
  EXPECT_EQ(folderPart("/b"), "");
  // The part after the last "/" of a path ending in "/" is empty.
  EXPECT_EQ(componentsSeparatedByString("a/b/", "/").back(), "");
}

}  // namespace
}  // namespace talvenor::platform
