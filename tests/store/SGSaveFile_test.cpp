/*
 * Tests SGSaveFile's path, file and defaults helpers inside a sandbox. The name helpers are pure
 * text operations. The folder getters build paths under the sandbox home from the stored username
 * and project_id and create each folder. An unsafe user name is percent-escaped so the account
 * folder stays inside Documents. The read and write helpers cover text, bytes, PNG pictures and
 * property lists. Failed reads give an empty result and failed writes leave no file behind.
 */
#include "store/SGSaveFile.h"

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/user_defaults.h"
#include "support/hostile_images.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using platform::Array;
using platform::Data;
using platform::Dictionary;
using platform::FileManager;
using platform::UserDefaults;
using platform::Value;

class SGSaveFileTest : public testing::SandboxTest {
 protected:
  // True only when the path exists and is a directory, not a plain file.
  bool isFolder(const std::string& path) const {
    bool folder = false;
    return FileManager::defaultManager().fileExistsAtPath(path, &folder) && folder;
  }
};

// getFilePath drops the last part and joins the rest without empty parts. A leading "/" is
// therefore lost, and a bare name or empty text has no folder.
TEST(SGSaveFilePathTest, GetFilePathEdgeCases) {
  struct Case {
    const char* path;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"a/b/c", "a/b"},       // relative, three parts: the first two
      {"file.txt", std::nullopt},  // a bare name has no folder
      {"/a/b", "a"},          // absolute, two parts: the empty first part drops out
      {"/a/b/c.txt", "a/b"},
      {"a/b/", "a/b"},        // the empty last part is the one removed
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SGSaveFile::getFilePath(c.path), c.expected) << c.path;
}

// The text after the last separator is returned, or the empty text when the path ends with one.
TEST(SGSaveFilePathTest, GetLastFileNameEdgeCases) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"a/b/c.txt", "c.txt"},
      {"name", "name"},
      {"folder/", ""},  // ends with a separator: the empty text
      {"/", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SGSaveFile::getLastFileName(c.path), c.expected) << c.path;
}

// The getters compose their paths from the stored username "amy" and project_id 7, which is
// written as "7". Each getter must also leave its folder on disk.
TEST_F(SGSaveFileTest, FolderPathsAreCreatedOnDemand) {
  const std::string home = sandbox().home();
  UserDefaults::standardUserDefaults()->setObject(Value("amy"), "username");
  UserDefaults::standardUserDefaults()->setObject(Value(7), "project_id");
  struct Case {
    const char* name;
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {"documents", SGSaveFile::getDocumentsPath(), home + "/Documents"},
      {"public", SGSaveFile::getPublicPath(), home + "/Documents/public"},
      {"cache", SGSaveFile::getCachePath(), home + "/Library/Caches"},
      {"public + name", SGSaveFile::getPublicPathAppendPath("pics"), home + "/Documents/public/pics"},
      {"account", SGSaveFile::getAccountPath(), home + "/Documents/amy"},
      {"project", SGSaveFile::getProjectPath(), home + "/Documents/amy/7"},
      {"offline", SGSaveFile::getOfflinePath(), home + "/Documents/amy/7/Offline"},
      {"matter", SGSaveFile::getMatterPath(), home + "/Documents/amy/7/matter"},
      {"adverts", SGSaveFile::getADVPath(), home + "/Documents/adv"},
      {"download pictures", SGSaveFile::getDownLoadViewControllerPicsPath(), home + "/Documents/downLoadTableViewPics"},
      {"operate", SGSaveFile::getOperatePath(home + "/x/y", "z"), home + "/x/y/z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.path, c.expected) << c.name;
    EXPECT_TRUE(isFolder(c.expected)) << c.name;
  }
}

// A "/" in the name becomes %2F and a ".." name becomes %2E%2E, so every case stays one level
// under Documents. CJK text is kept as is.
TEST_F(SGSaveFileTest, AccountFoldersWithoutOrWithHostileNames) {
  const std::string documents = sandbox().documents();
  // Without a user name the path holds the platform's text for nil.
  EXPECT_EQ(SGSaveFile::getAccountPath(), documents + "/(null)");
  struct Case {
    const char* username;
    std::string expected;
  };
  const Case cases[] = {
      {"..", documents + "/%2E%2E"},
      {"../../escape", documents + "/..%2F..%2Fescape"},
      {"a/b", documents + "/a%2Fb"},
      {"\u5f20\u4e09", documents + "/\u5f20\u4e09"},
  };
  for (const Case& c : cases) {
    UserDefaults::standardUserDefaults()->setObject(Value(c.username), "username");
    EXPECT_EQ(SGSaveFile::getAccountPath(), c.expected) << c.username;
    EXPECT_TRUE(isFolder(c.expected)) << c.username;
  }
  // No escaped name may have created a folder above the sandbox's Documents.
  EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(sandbox().home() + "/escape"));
}

// Writing creates missing parent folders and replaces the whole file, so the shorter second text
// leaves no tail of the first.
TEST_F(SGSaveFileTest, TextAndBytesRoundTripAndCreateTheirFolder) {
  std::string path = sandbox().documents() + "/new/folder/note.txt";
  SGSaveFile::writeString("\u4e2d\u6587 text", path);
  EXPECT_EQ(SGSaveFile::getStringFromDocumentPath(path), "\u4e2d\u6587 text");
  SGSaveFile::writeString("short", path);  // in place: the whole file is replaced
  EXPECT_EQ(SGSaveFile::getStringFromDocumentPath(path), "short");

  std::string binary = sandbox().documents() + "/bytes.bin";
  SGSaveFile::writeData(Data{0xFF, 0xFE, 0x00}, binary);
  EXPECT_EQ(SGSaveFile::getDataFromDocumentPath(binary), (Data{0xFF, 0xFE, 0x00}));
  // Bytes that are not valid UTF-8 read back as no text.
  EXPECT_EQ(SGSaveFile::getStringFromDocumentPath(binary), std::nullopt);  // not UTF-8

  EXPECT_EQ(SGSaveFile::getStringFromDocumentPath(sandbox().documents() + "/missing"), std::nullopt);
  EXPECT_EQ(SGSaveFile::getDataFromDocumentPath(sandbox().documents() + "/missing"), std::nullopt);
  // A write whose folder cannot be made returns quietly and leaves nothing.
  SGSaveFile::writeString("x", binary + "/inside");
  EXPECT_FALSE(SGSaveFile::isFileExists(binary + "/inside"));
}

// Writing and reading back a picture must preserve the exact RGBA bytes, including the last
// pixel's alpha of 128.
TEST_F(SGSaveFileTest, PicturesAreStoredAsPng) {
  std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  auto picture = platform::Image::imageWithPixels(2, 2, pixels);
  std::string path = sandbox().documents() + "/pics/p.png";
  SGSaveFile::writeImage(picture, path);
  auto bytes = SGSaveFile::getDataFromDocumentPath(path);
  ASSERT_TRUE(bytes);
  ASSERT_GE(bytes->size(), 8u);
  // Bytes 1 and 2 of a PNG file are 'P' and 'N'.
  EXPECT_EQ((*bytes)[1], 'P');  // the PNG signature
  EXPECT_EQ((*bytes)[2], 'N');
  auto back = SGSaveFile::getImageFromDocumentPath(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixelWidth(), 2);
  EXPECT_EQ(back->pixelHeight(), 2);
  EXPECT_EQ(back->rgba(), pixels);

  SGSaveFile::writeString("not a picture", sandbox().documents() + "/bad.png");
  EXPECT_EQ(SGSaveFile::getImageFromDocumentPath(sandbox().documents() + "/bad.png"), nullptr);
  // A file is outside data: a picture past the decoding limits (a frame
  // of more than 4096 x 4096 pixels) is refused, one within them read.
  SGSaveFile::writeData(testing::greyPNG(4097, 4097, false), sandbox().documents() + "/huge.png");
  // 4097 × 4097 is past the limit and must be refused; 4096 × 16 is within it and must be read.
  EXPECT_EQ(SGSaveFile::getImageFromDocumentPath(sandbox().documents() + "/huge.png"), nullptr);
  SGSaveFile::writeData(testing::greyPNG(4096, 16, false), sandbox().documents() + "/wide.png");
  auto wide = SGSaveFile::getImageFromDocumentPath(sandbox().documents() + "/wide.png");
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->pixelWidth(), 4096);
  EXPECT_EQ(SGSaveFile::getImageFromDocumentPath(sandbox().documents() + "/none.png"), nullptr);
  // A null picture writes nothing.
  SGSaveFile::writeImage(nullptr, sandbox().documents() + "/null.png");
  EXPECT_FALSE(SGSaveFile::isFileExists(sandbox().documents() + "/null.png"));
}

// Property lists read back as mutable containers, nested ones included. The boolean stays a
// boolean rather than turning into a number.
TEST_F(SGSaveFileTest, ArraysAndDictionariesComeBackMutable) {
  std::string arrayPath = sandbox().documents() + "/lists/list.plist";
  std::string dictPath = sandbox().documents() + "/dicts/dict.plist";
  SGSaveFile::writeArray(Array::make({Value("a"), Value(1), Value(true)}), arrayPath);
  SGSaveFile::writeDictionary(Dictionary::make({{"info", Value(Array::make({Value("12")}))}}), dictPath);

  auto array = SGSaveFile::getArrayFromDocumentPath(arrayPath);
  ASSERT_TRUE(array);
  EXPECT_TRUE(array->isMutable());
  EXPECT_EQ(array->count(), 3u);
  EXPECT_TRUE(array->objectAtIndex(2).isBoolean());
  auto dict = SGSaveFile::getDictionaryFromDocumentPath(dictPath);
  ASSERT_TRUE(dict);
  EXPECT_TRUE(dict->isMutable());
  EXPECT_TRUE(dict->objectForKey("info").asArray()->isMutable());

  // The wrong kind, a missing file and an unwritable value read as none.
  EXPECT_EQ(SGSaveFile::getArrayFromDocumentPath(dictPath), nullptr);
  EXPECT_EQ(SGSaveFile::getDictionaryFromDocumentPath(arrayPath), nullptr);
  EXPECT_EQ(SGSaveFile::getArrayFromDocumentPath(sandbox().documents() + "/none.plist"), nullptr);
  // A dictionary holding null cannot be written, so the existing file keeps its one-entry
  // dictionary and a new path gets no file at all.
  SGSaveFile::writeDictionary(Dictionary::make({{"user", Value::null()}}), dictPath);
  EXPECT_EQ(SGSaveFile::getDictionaryFromDocumentPath(dictPath)->count(), 1u);  // old file kept
  SGSaveFile::writeDictionary(Dictionary::make({{"user", Value::null()}}), sandbox().documents() + "/fresh.plist");
  EXPECT_FALSE(SGSaveFile::isFileExists(sandbox().documents() + "/fresh.plist"));
}

// Strings and numbers come back as text, 42 as "42" and 2.5 as "2.5". Arrays, a null that was
// never stored and missing keys give none.
TEST_F(SGSaveFileTest, DefaultsGiveTextForStringsAndNumbersOnly) {
  SGSaveFile::saveObjectToSystem(Value("k-123"), "userkey");
  SGSaveFile::saveObjectToSystem(Value(42), "userid");
  SGSaveFile::saveObjectToSystem(Value(2.5), "ratio");
  SGSaveFile::saveObjectToSystem(Value(Array::make({Value("x")})), "list");
  SGSaveFile::saveObjectToSystem(Value::null(), "null");  // not stored, no failure
  struct Case {
    const char* key;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"userkey", "k-123"}, {"userid", "42"}, {"ratio", "2.5"},
      {"list", std::nullopt}, {"null", std::nullopt}, {"missing", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SGSaveFile::getObjectFromSystemWithKey(c.key), c.expected) << c.key;

  SGSaveFile::removeObjectFromSystemWithKey("userkey");
  EXPECT_EQ(SGSaveFile::getObjectFromSystemWithKey("userkey"), std::nullopt);
  // Reopening the defaults must still find the stored value, so the store survives a reset.
  UserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(SGSaveFile::getObjectFromSystemWithKey("userid"), "42");  // survives reopening
}

// createNewDir makes the intermediate folders too, and it leaves any existing file alone. Removing
// a folder also removes its contents. Removing a missing path is ignored.
TEST_F(SGSaveFileTest, ExistenceFolderCreationAndRemoval) {
  std::string folder = sandbox().documents() + "/a/b";
  EXPECT_FALSE(SGSaveFile::isFileExists(folder));
  SGSaveFile::createNewDir(folder);
  EXPECT_TRUE(isFolder(folder));
  SGSaveFile::writeString("x", folder + "/f");
  SGSaveFile::createNewDir(folder + "/f");  // something exists there: left alone
  EXPECT_EQ(SGSaveFile::getStringFromDocumentPath(folder + "/f"), "x");
  SGSaveFile::removeFileWithPath(sandbox().documents() + "/a");
  EXPECT_FALSE(SGSaveFile::isFileExists(sandbox().documents() + "/a"));
  SGSaveFile::removeFileWithPath(sandbox().documents() + "/a");  // missing: ignored
}

}  // namespace
}  // namespace talvenor
