/*
 * Tests the default file manager against the sandbox's documents folder: existence checks,
 * creating folders and files, moving, replacing, copying, removing, attributes, listings,
 * enumeration, symbolic links, whole-file writes and temporary paths. Failures are read through
 * the error out-parameter, whose code is one of the Cocoa file error codes, with the path or a
 * POSIX underlying error attached in some cases. The fixture's read helper turns a missing file
 * into the text "<missing>", so a comparison shows absence plainly, and write asserts that
 * creation succeeded.
 */
#include "platform/foundation/file_manager.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/collections.h"
#include "support/sandbox_fixture.h"

namespace talvenor::platform {
namespace {

Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

class FileManagerTest : public talvenor::testing::SandboxTest {
 protected:
  FileManager& fm = FileManager::defaultManager();
  std::string at(const std::string& relative) const { return sandbox().documents() + "/" + relative; }
  std::string read(const std::string& path) const {
    auto data = fm.contentsAtPath(path);
    return data ? std::string(data->begin(), data->end()) : "<missing>";
  }
  void write(const std::string& path, std::string_view text) {
    Data data = bytes(text);
    ASSERT_TRUE(fm.createFileAtPath(path, &data)) << path;
  }
};

TEST_F(FileManagerTest, ExistsAndIsDirectory) {
  write(at("file"), "x");
  // Started true so the check shows fileExistsAtPath overwrites it for a plain file.
  bool isDirectory = true;
  EXPECT_TRUE(fm.fileExistsAtPath(at("file"), &isDirectory));
  EXPECT_FALSE(isDirectory);
  EXPECT_TRUE(fm.fileExistsAtPath(sandbox().documents(), &isDirectory));
  EXPECT_TRUE(isDirectory);
  EXPECT_FALSE(fm.fileExistsAtPath(at("missing"), &isDirectory));
  // An empty path counts as absent.
  EXPECT_FALSE(fm.fileExistsAtPath(""));
}

TEST_F(FileManagerTest, CreateDirectoryWithAndWithoutIntermediates) {
  struct Case {
    const char* name;
    const char* path;
    bool intermediates;
    bool succeeds;
    long code;
  };
  write(at("plain"), "x");
  ASSERT_TRUE(fm.createDirectoryAtPath(at("existing"), false));
  // An existing folder is accepted only with intermediates; a regular file in the way, or used as
  // a parent, fails with the file-exists code even with intermediates.
  const Case cases[] = {
      {"nested with intermediates", "a/b/c", true, true, 0},
      {"existing folder with intermediates", "existing", true, true, 0},
      {"existing folder without", "existing", false, false, NSFileWriteFileExistsError},
      {"missing parent without", "x/y", false, false, NSFileNoSuchFileError},
      {"file in the way", "plain", true, false, NSFileWriteFileExistsError},
      {"file as a parent", "plain/sub", true, false, NSFileWriteFileExistsError},
  };
  for (const Case& c : cases) {
    ErrorRef error;
    EXPECT_EQ(fm.createDirectoryAtPath(at(c.path), c.intermediates, nullptr, &error), c.succeeds) << c.name;
    if (!c.succeeds) {
      ASSERT_TRUE(error) << c.name;
      EXPECT_EQ(error->domain(), "NSCocoaErrorDomain") << c.name;
      EXPECT_EQ(error->code(), c.code) << c.name;
    }
  }
  bool isDirectory = false;
  EXPECT_TRUE(fm.fileExistsAtPath(at("a/b/c"), &isDirectory) && isDirectory);
}

TEST_F(FileManagerTest, CreateFileReplacesContentsAndFailsWithoutAFolder) {
  write(at("f"), "first");
  // A second create replaces the contents instead of failing.
  write(at("f"), "second");
  EXPECT_EQ(read(at("f")), "second");
  EXPECT_TRUE(fm.createFileAtPath(at("empty"), nullptr));
  EXPECT_EQ(read(at("empty")), "");
  // createFileAtPath makes no parent folders.
  EXPECT_FALSE(fm.createFileAtPath(at("no/such/folder/f"), nullptr));
}

TEST_F(FileManagerTest, MoveFailsWhenTheDestinationExists) {
  write(at("source"), "new");
  write(at("destination"), "old");
  ErrorRef error;
  // Move never overwrites: both files keep their contents, and the error's user info names the
  // destination.
  EXPECT_FALSE(fm.moveItemAtPath(at("source"), at("destination"), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), NSFileWriteFileExistsError);
  EXPECT_EQ(error->userInfo()->objectForKey(NSFilePathErrorKey).stringValue(), at("destination"));
  EXPECT_EQ(read(at("source")), "new");
  EXPECT_EQ(read(at("destination")), "old");

  ASSERT_TRUE(fm.removeItemAtPath(at("destination")));
  EXPECT_TRUE(fm.moveItemAtPath(at("source"), at("destination")));
  EXPECT_FALSE(fm.fileExistsAtPath(at("source")));
  EXPECT_EQ(read(at("destination")), "new");

  error.reset();
  // A missing source gives the no-such-file code.
  EXPECT_FALSE(fm.moveItemAtPath(at("gone"), at("elsewhere"), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), NSFileNoSuchFileError);
}

TEST_F(FileManagerTest, ReplaceTakesThePlaceOfAnExistingFileInOneStep) {
  write(at("installed"), "old");
  write(at("new"), "new");
  // The new item takes the installed path and no longer exists under its own name.
  EXPECT_TRUE(fm.replaceItemAtPath(at("installed"), at("new")));
  EXPECT_EQ(read(at("installed")), "new");
  EXPECT_FALSE(fm.fileExistsAtPath(at("new")));
  // Without an item in the way it is a plain move.
  write(at("another"), "another");
  EXPECT_TRUE(fm.replaceItemAtPath(at("fresh"), at("another")));
  EXPECT_EQ(read(at("fresh")), "another");

  ErrorRef error;
  // A missing replacement fails and leaves the installed file as it was.
  EXPECT_FALSE(fm.replaceItemAtPath(at("installed"), at("gone"), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), NSFileNoSuchFileError);
  EXPECT_EQ(read(at("installed")), "new");
}

TEST_F(FileManagerTest, CopyCopiesFoldersAndRefusesAnExistingDestination) {
  ASSERT_TRUE(fm.createDirectoryAtPath(at("tree/inner"), true));
  write(at("tree/inner/leaf"), "leaf");
  // Copies a folder with its whole subtree and leaves the source in place.
  EXPECT_TRUE(fm.copyItemAtPath(at("tree"), at("copy")));
  EXPECT_EQ(read(at("copy/inner/leaf")), "leaf");
  EXPECT_EQ(read(at("tree/inner/leaf")), "leaf");

  ErrorRef error;
  EXPECT_FALSE(fm.copyItemAtPath(at("tree/inner/leaf"), at("copy/inner/leaf"), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), NSFileWriteFileExistsError);
}

TEST_F(FileManagerTest, RemoveIsRecursiveAndReportsAMissingItem) {
  ASSERT_TRUE(fm.createDirectoryAtPath(at("tree/a/b"), true));
  write(at("tree/a/b/f"), "x");
  // A non-empty tree goes in one call.
  EXPECT_TRUE(fm.removeItemAtPath(at("tree")));
  EXPECT_FALSE(fm.fileExistsAtPath(at("tree")));
  ErrorRef error;
  EXPECT_FALSE(fm.removeItemAtPath(at("tree"), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), NSFileNoSuchFileError);
  // The second removal carries a POSIX-domain underlying error beneath the Cocoa code.
  ASSERT_TRUE(error->underlyingError());
  EXPECT_EQ(error->underlyingError()->domain(), "NSPOSIXErrorDomain");
}

TEST_F(FileManagerTest, AttributesReadAndSet) {
  write(at("f"), "12345");
  auto attributes = fm.attributesOfItemAtPath(at("f"));
  ASSERT_TRUE(attributes);
  EXPECT_EQ(attributes->objectForKey(NSFileSize).longLongValue(), 5);
  EXPECT_EQ(attributes->objectForKey(NSFileType).stringValue(), NSFileTypeRegular);
  EXPECT_TRUE(attributes->objectForKey(NSFileModificationDate).isDate());
  EXPECT_TRUE(attributes->objectForKey(NSFileCreationDate).isDate());
  EXPECT_EQ(attributes->objectForKey(NSFilePosixPermissions).longLongValue(), 0644);

  // The half second must survive the round trip to within 1e-6.
  Date when = Date::dateWithTimeIntervalSince1970(1000000000.5);
  auto changes = Dictionary::make({{std::string(NSFileModificationDate), Value(when)},
                                   {std::string(NSFilePosixPermissions), Value(0600)}});
  // One call sets both the modification date and the permissions.
  ASSERT_TRUE(fm.setAttributes(changes, at("f")));
  attributes = fm.attributesOfItemAtPath(at("f"));
  EXPECT_NEAR(attributes->objectForKey(NSFileModificationDate).asDate()->timeIntervalSince1970(), 1000000000.5, 1e-6);
  EXPECT_EQ(attributes->objectForKey(NSFilePosixPermissions).longLongValue(), 0600);

  ErrorRef error;
  EXPECT_EQ(fm.attributesOfItemAtPath(at("missing"), &error), nullptr);
  ASSERT_TRUE(error);
  // Attributes use the read variant of the no-such-file code, unlike move and remove.
  EXPECT_EQ(error->code(), NSFileReadNoSuchFileError);
}

TEST_F(FileManagerTest, ListingsSubpathsAndEnumerator) {
  ASSERT_TRUE(fm.createDirectoryAtPath(at("root/b/deep"), true));
  write(at("root/a"), "1");
  write(at("root/b/c"), "22");
  write(at("root/b/deep/d"), "333");
  write(at("root/.hidden"), "4");

  // Both listings come back in name order, with ".hidden" first; subpaths recurses and lists each
  // folder before its contents.
  EXPECT_EQ(fm.contentsOfDirectoryAtPath(at("root")), (std::vector<std::string>{".hidden", "a", "b"}));
  EXPECT_EQ(fm.subpathsAtPath(at("root")),
            (std::vector<std::string>{".hidden", "a", "b", "b/c", "b/deep", "b/deep/d"}));

  // With skipsHiddenFiles the enumerator leaves out ".hidden".
  auto enumerator = fm.enumeratorAtPath(at("root"), {.skipsHiddenFiles = true});
  ASSERT_TRUE(enumerator);
  std::vector<std::string> seen;
  while (auto next = enumerator->nextObject()) {
    seen.push_back(*next);
    // b/deep is two levels below root; skipDescendants keeps b/deep itself in the output but drops
    // b/deep/d.
    if (*next == "b/deep") {
      EXPECT_EQ(enumerator->level(), 2u);
      enumerator->skipDescendants();
    }
    if (*next == "b/c") {
      // fileAttributes describes the current item: b/c holds 2 bytes.
      EXPECT_EQ(enumerator->fileAttributes()->objectForKey(NSFileSize).longLongValue(), 2);
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "b/c", "b/deep"}));

  ErrorRef error;
  EXPECT_TRUE(fm.contentsOfDirectoryAtPath(at("nothing"), &error).empty());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), NSFileReadNoSuchFileError);
  EXPECT_TRUE(fm.subpathsAtPath(at("nothing")).empty());
  // A regular file gives no enumerator.
  EXPECT_EQ(fm.enumeratorAtPath(at("root/a")), nullptr);
}

TEST_F(FileManagerTest, SymbolicLinks) {
  write(at("target"), "t");
  // The link stores the relative text "target", which resolves against the link's own folder, so
  // reading through it gives "t".
  ASSERT_TRUE(fm.createSymbolicLinkAtPath(at("link"), "target"));
  EXPECT_EQ(fm.destinationOfSymbolicLinkAtPath(at("link")), "target");
  EXPECT_EQ(read(at("link")), "t");
  // Attributes describe the link itself, not the file it points to.
  EXPECT_EQ(fm.attributesOfItemAtPath(at("link"))->objectForKey(NSFileType).stringValue(), NSFileTypeSymbolicLink);
  ErrorRef error;
  EXPECT_FALSE(fm.createSymbolicLinkAtPath(at("link"), "other", &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), NSFileWriteFileExistsError);
  // A regular file is not a link, so it has no destination.
  EXPECT_EQ(fm.destinationOfSymbolicLinkAtPath(at("target")), std::nullopt);
}

TEST_F(FileManagerTest, WholeFileWritesAtomicOrInPlace) {
  for (bool atomically : {true, false}) {
    std::string path = at(atomically ? "atomic" : "in-place");
    ASSERT_TRUE(fm.writeData(bytes("old contents"), path, atomically));
    ASSERT_TRUE(fm.writeData(bytes("new"), path, atomically));
    EXPECT_EQ(read(path), "new") << atomically;
  }
  // An atomic write leaves no temporary file behind.
  EXPECT_EQ(fm.contentsOfDirectoryAtPath(sandbox().documents()), (std::vector<std::string>{"atomic", "in-place"}));
  // A failed atomic write leaves the old file and nothing else.
  ASSERT_TRUE(fm.createDirectoryAtPath(at("locked"), false));
  ASSERT_TRUE(fm.writeData(bytes("kept"), at("locked/f"), true));
  // Read and execute only on the folder: an atomic write, which must create or rename an entry in
  // the folder, fails, while the existing file keeps its contents.
  ASSERT_EQ(::chmod(at("locked").c_str(), 0500), 0);
  ErrorRef error;
  bool wrote = fm.writeData(bytes("lost"), at("locked/f"), true, &error);
  ::chmod(at("locked").c_str(), 0755);
  // Root ignores folder permissions, so the failure is only checked for other users.
  if (::geteuid() != 0) {
    EXPECT_FALSE(wrote);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSFileWriteNoPermissionError);
    EXPECT_EQ(read(at("locked/f")), "kept");
    EXPECT_EQ(fm.contentsOfDirectoryAtPath(at("locked")), (std::vector<std::string>{"f"}));
  }
  // Writing into a missing folder fails without creating the folder.
  EXPECT_FALSE(fm.writeData(bytes("x"), at("missing/f"), false, &error));
  EXPECT_EQ(error->code(), NSFileNoSuchFileError);
  error.reset();
  EXPECT_EQ(fm.contentsAtPath(at("missing/f"), &error), std::nullopt);
  EXPECT_EQ(error->code(), NSFileReadNoSuchFileError);
}

TEST_F(FileManagerTest, UniqueTemporaryPathsAreDistinctAndInTmp) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string path = fm.uniqueTemporaryPath();
    // rfind from position 0 can only match at the start, so this is a prefix check for the
    // sandbox's temporary folder.
    EXPECT_EQ(path.rfind(sandbox().temporary() + "/", 0), 0u);
    // Only a path is returned; nothing is created there.
    EXPECT_FALSE(fm.fileExistsAtPath(path));
    seen.insert(path);
  }
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_EQ(globallyUniqueString().size(), 36u);
}

}  // namespace
}  // namespace talvenor::platform
