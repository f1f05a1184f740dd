/*
 * Checks fileIdentityAtPath, which gives an optional, comparable record of the file a path names,
 * including its size and mode. Reading the same untouched file twice must give equal identities.
 * Changing permissions, rewriting with another size, renaming another file over the path or
 * removing it must each give an unequal one, and a missing or empty path gives none. Each case
 * writes its own file in the sandbox's documents folder.
 */
#include "platform/foundation/file_identity.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>

#include "platform/foundation/file_manager.h"
#include "support/sandbox_fixture.h"

namespace talvenor::platform {
namespace {

class FileIdentityTest : public talvenor::testing::SandboxTest {
 protected:
  FileManager& files = FileManager::defaultManager();
  std::string at(const std::string& name) const { return sandbox().documents() + "/" + name; }
  void write(const std::string& path, std::string_view text) {
    const Data data(text.begin(), text.end());
    // Overwrites an existing file, which the size change case relies on.
    ASSERT_TRUE(files.createFileAtPath(path, &data)) << path;
  }
};

TEST_F(FileIdentityTest, AnUntouchedFileKeepsItsIdentityAndAMissingOneHasNone) {
  write(at("kept"), "abc");
  const auto first = fileIdentityAtPath(at("kept"));
  ASSERT_TRUE(first);
  EXPECT_EQ(fileIdentityAtPath(at("kept")), first);
  EXPECT_EQ(first->size, 3);
  EXPECT_TRUE(S_ISREG(first->mode));
  EXPECT_FALSE(fileIdentityAtPath(at("missing")));
  EXPECT_FALSE(fileIdentityAtPath(""));
}

TEST_F(FileIdentityTest, ChangesToTheFileOrWhatThePathNamesChangeTheIdentity) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> change;
  };
  const Case cases[] = {
      {"permissions", [](const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0400), 0); }},
      {"rewritten with another size", [this](const std::string& path) { write(path, "a longer text"); }},
      {"replaced by another file",
       [this](const std::string& path) {
         write(path + ".new", "abc");
         // rename puts a different file at the same path with the same size and contents, so only
         // the file itself has changed.
         ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
       }},
      {"removed", [](const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = at(c.name);
    write(path, "abc");
    const auto before = fileIdentityAtPath(path);
    ASSERT_TRUE(before);
    c.change(path);
    EXPECT_NE(fileIdentityAtPath(path), before);
  }
}

}  // namespace
}  // namespace talvenor::platform
