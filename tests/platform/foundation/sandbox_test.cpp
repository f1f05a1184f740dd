/*
 * Checks where a sandbox keeps its folders and how sandboxes are made, reopened and swapped.
 * Inside the fixture's sandbox, the search-path lookups answer fixed relative paths under its
 * home, and each folder exists as a directory. makeTemporary gives a different home on each call,
 * open reuses an existing home but refuses a plain file, and setCurrent swaps the current sandbox
 * and answers the one it replaced. The tests remove the temporary sandboxes they make.
 */
#include "platform/foundation/sandbox.h"

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "support/sandbox_fixture.h"

namespace talvenor::platform {
namespace {

using talvenor::testing::SandboxTest;

TEST_F(SandboxTest, FixedFoldersExistWithThePlatformNames) {
  struct Case {
    SearchPathDirectory directory;
    const char* relative;
  };
  const Case cases[] = {
      {SearchPathDirectory::Home, ""},
      {SearchPathDirectory::Documents, "/Documents"},
      {SearchPathDirectory::Library, "/Library"},
      {SearchPathDirectory::Caches, "/Library/Caches"},
      {SearchPathDirectory::Preferences, "/Library/Preferences"},
      {SearchPathDirectory::Temporary, "/tmp"},
  };
  for (const Case& c : cases) {
    std::string path = searchPathForDirectory(c.directory);
    // Home's relative part is empty, so its expected path is the sandbox home itself.
    EXPECT_EQ(path, sandbox().home() + c.relative) << c.relative;
    bool isDirectory = false;
    EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(path, &isDirectory)) << c.relative;
    EXPECT_TRUE(isDirectory) << c.relative;
  }
  EXPECT_EQ(homeDirectory(), sandbox().home());
  EXPECT_EQ(temporaryDirectory(), sandbox().home() + "/tmp");
}

TEST(SandboxOpenTest, EachTemporarySandboxIsFreshAndOpenReusesAFolder) {
  auto first = Sandbox::makeTemporary();
  auto second = Sandbox::makeTemporary();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->home(), second->home());

  ASSERT_TRUE(FileManager::defaultManager().createFileAtPath(first->documents() + "/kept", nullptr));
  // The trailing slash is dropped, so the reopened home equals the first one and sees the file
  // written there.
  auto reopened = Sandbox::open(first->home() + "/");
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->home(), first->home());
  EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(reopened->documents() + "/kept"));

  first->removeFromDisk();
  second->removeFromDisk();
  EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(first->home()));
}

TEST(SandboxOpenTest, AHomeThatIsAFileIsRefused) {
  auto scratch = Sandbox::makeTemporary();
  ASSERT_TRUE(scratch);
  std::string file = scratch->home() + "/plain";
  ASSERT_TRUE(FileManager::defaultManager().createFileAtPath(file, nullptr));
  ErrorRef error;
  // A home path that names a file yields a null sandbox and an error in the Cocoa error domain.
  EXPECT_EQ(Sandbox::open(file, &error), nullptr);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), "NSCocoaErrorDomain");
  scratch->removeFromDisk();
}

TEST(SandboxOpenTest, SetCurrentAnswersThePreviousSandbox) {
  auto mine = Sandbox::makeTemporary();
  ASSERT_TRUE(mine);
  auto previous = Sandbox::setCurrent(mine);
  EXPECT_EQ(Sandbox::current(), mine);
  // Restoring the previous sandbox answers the one just replaced, which leaves the current sandbox
  // as it was.
  EXPECT_EQ(Sandbox::setCurrent(previous), mine);
  mine->removeFromDisk();
}

}  // namespace
}  // namespace talvenor::platform
