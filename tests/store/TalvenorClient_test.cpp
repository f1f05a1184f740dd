/*
 * Tests the static helpers of TalvenorClient against the sandbox folders of testing::StoreTest.
 * The helpers cover the user record and keyed plist files, the bank folders where download paths
 * are resolved, and the unpacking of downloaded "._.zip" parts into their installed names. The
 * remaining tests cover the text, time, screen and placeholder utilities. Many tests depend on
 * whether a user is signed in: signed-out paths use the shared folder bankFolder("", exam), and
 * paths after signIn use that user's folder. Each path test also feeds names containing "..",
 * separators, NUL or empty text and expects them to be refused without touching disk.
 */
#include "store/TalvenorClient.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "codec/zip/zip_bundle.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/time_zone.h"
#include "platform/ui/device.h"
#include "store_fixture.h"

namespace talvenor {
namespace {

using platform::Array;
using platform::Data;
using platform::Dictionary;
using platform::DictionaryRef;
using platform::FileManager;
using platform::Value;

// Adds small file helpers to testing::StoreTest, whose sandbox() supplies the documents, caches
// and temporary folders each test writes into.
class TalvenorClientTest : public testing::StoreTest {
 protected:
  // Keeps only the permission bits (mask 0777), so a comparison with 0600 ignores the file-type
  // bits. A failed stat yields 0, so a missing file fails an 0600 check instead of reading
  // garbage.
  static unsigned permissions(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
  }

  static void writeText(const std::string& path, const std::string& text) {
    // Parent folders are created first so tests can write straight into bank folders that do not
    // exist yet. A failing ASSERT here returns only from this helper, and the calling test keeps
    // running.
    FileManager::defaultManager().createDirectoryAtPath(platform::stringByDeletingLastPathComponent(path), true);
    ASSERT_TRUE(FileManager::defaultManager().writeData(Data(text.begin(), text.end()), path, true));
  }

  static std::string readText(const std::string& path) {
    std::optional<Data> bytes = FileManager::defaultManager().contentsAtPath(path);
    // An absent file reads as "<missing>", which matches no expected contents and shows plainly in
    // a failure message.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
  }

  // A package part as the package host packs it: one file under the fixed
  // entry name.
  void writePart(const std::string& partPath, const std::string& contents,
                 const std::string& entryName = kPackagePartEntryName) {
    // The source file sits at one fixed temporary path and is overwritten on each call. Passing an
    // entryName other than kPackagePartEntryName builds a well-formed archive that the unpacker
    // must still reject.
    const std::string source = sandbox().temporary() + "/part-source";
    writeText(source, contents);
    FileManager::defaultManager().createDirectoryAtPath(platform::stringByDeletingLastPathComponent(partPath), true);
    ZipBundle archive;
    ASSERT_TRUE(archive.CreateZipFile2(partPath));
    ASSERT_TRUE(archive.addFileToZip(source, entryName));
    ASSERT_TRUE(archive.CloseZipFile2());
  }
};

// --- User record.

TEST_F(TalvenorClientTest, UserRecordDropsNullsAndIsOwnerOnly) {
  // With no record stored yet, reading yields null and the user ID is empty text.
  EXPECT_EQ(TalvenorClient::readUserinfo(), nullptr);
  EXPECT_EQ(TalvenorClient::getUserID(), "");

  // Nulls are expected to be dropped at every level. The stored copy lacks "email", and "profile"
  // keeps only "age", so its count is 1.
  DictionaryRef user =
      Dictionary::make({{"user_id", Value("7")},
                        {"user_name", Value("amy")},
                        {"email", Value::null()},
                        {"profile", Dictionary::make({{"avatar", Value::null()}, {"age", Value(3)}})}});
  TalvenorClient::setUserinfo(user);
  EXPECT_EQ(TalvenorClient::getUserID(), "7");
  DictionaryRef stored = TalvenorClient::readUserinfo();
  ASSERT_NE(stored, nullptr);
  EXPECT_FALSE(stored->containsKey("email"));
  EXPECT_EQ(stored->objectForKey("profile").asDictionary()->count(), 1u);
  // The record file must be readable and writable by its owner only.
  EXPECT_EQ(permissions(sandbox().documents() + "/userinfo.plist"), 0600u);
}

TEST_F(TalvenorClientTest, UserIdIsEmptyUnlessANonEmptyString) {
  // Only a non-empty string counts as a user ID. The number 12 and the missing value both give "",
  // just as empty text does.
  const struct {
    const char* name;
    Value userId;
    const char* expected;
  } cases[] = {
      {"text", Value("12"), "12"},
      {"empty text", Value(""), ""},
      {"number", Value(12), ""},
      {"missing", Value(), ""},
  };
  for (const auto& c : cases) {
    // Each case rebuilds the record from user_name alone, so user_id is the only thing that varies
    // between cases.
    DictionaryRef record = Dictionary::make({{"user_name", Value("amy")}});
    record->setValue(c.userId, "user_id");
    TalvenorClient::setUserinfo(record);
    EXPECT_EQ(TalvenorClient::getUserID(), c.expected) << c.name;
  }
}

TEST_F(TalvenorClientTest, UserRecordUpdates) {
  // Updating one key with no record present creates a record holding just that key, so its count
  // is 1.
  TalvenorClient::updataUserInfoObject(Value("9"), "user_id");
  EXPECT_EQ(TalvenorClient::readUserinfo()->count(), 1u);
  TalvenorClient::updataUserInfoObject(Value("amy"), "user_name");
  // updateUserinfo merges into the stored record: user_name is overwritten, phone is added, and
  // user_id from the earlier call survives.
  TalvenorClient::updateUserinfo(Dictionary::make({{"user_name", Value("bea")}, {"phone", Value("1")}}));
  DictionaryRef record = TalvenorClient::readUserinfo();
  EXPECT_EQ(record->stringForKey("user_id"), "9");
  EXPECT_EQ(record->stringForKey("user_name"), "bea");
  EXPECT_EQ(record->stringForKey("phone"), "1");
  // After clearing, readUserinfo returns an empty dictionary rather than the null seen before any
  // record existed, and the ID is empty again.
  TalvenorClient::clearUserInfo();
  EXPECT_TRUE(TalvenorClient::readUserinfo()->empty());
  EXPECT_EQ(TalvenorClient::getUserID(), "");
}

// --- Keyed files.

TEST_F(TalvenorClientTest, KeyedFilesAreWrittenReadAndCleared) {
  using Writer = std::function<void(const DictionaryRef&, std::string_view)>;
  using Reader = std::function<DictionaryRef(std::string_view)>;
  using Clearer = std::function<void(std::string_view)>;
  // Each family names the file that key "012" maps to, its folder (caches for the video list,
  // documents for the rest) and its writer, reader and optional clearer.
  const std::string documents = sandbox().documents();
  const std::string caches = sandbox().caches();
  const struct {
    const char* file;
    std::string folder;
    Writer write;
    Reader read;
    Clearer clear;
  } families[] = {
      {"InsertDownloadinfo012.plist", documents, TalvenorClient::setTheInsertDownloadinfo,
       TalvenorClient::readTheInsertDownloadinfo, TalvenorClient::clearTheInsertDownloadinfo},
      {"question012.plist", documents, TalvenorClient::setquestioninfo, TalvenorClient::readquestioninfo,
       TalvenorClient::clearquestioninfo},
      {"Videoinfo012.plist", caches, TalvenorClient::setDownloadVideoinfo, TalvenorClient::readDownloadVideoinfo,
       TalvenorClient::clearDownloadVideoinfo},
      {"updatefile012.plist", documents, TalvenorClient::setUpdateUrlinfo, TalvenorClient::readUpdateUrlinfo,
       TalvenorClient::clearUpdateUrlInfo},
      {"downloadfile012.plist", documents, TalvenorClient::setdownloadfileinfo, TalvenorClient::readdownloadfileinfo,
       TalvenorClient::cleardownloadfileInfo},
      {"adver012.plist", documents, TalvenorClient::setadverinfo, TalvenorClient::readAdverinfowith,
       TalvenorClient::clearAdverInfowith},
      {"down_012.plist", documents,
       [](const DictionaryRef& info, std::string_view key) {
         // This family's setter takes the key first, so a lambda adapts it to the Writer
         // signature. It has no clearer, so the clear steps are skipped for it.
         TalvenorClient::setExamDownLoadPlistWithExamid(key, info);
       },
       TalvenorClient::getExamDownLoadPlistWithExamid, nullptr},
  };
  for (const auto& family : families) {
    const std::string path = family.folder + "/" + family.file;
    // Before anything is written, every reader must return null.
    EXPECT_EQ(family.read("012"), nullptr) << family.file;
    if (family.clear) {
      // Clearing a key whose file is missing must not create that file.
      family.clear("012");
      EXPECT_FALSE(exists(path)) << family.file << ": a clearer leaves a missing file missing";
    }
    // The same one-entry record is written through every family, so one read check serves them
    // all.
    family.write(Dictionary::make({{"questionId", Value("2")}}), "012");
    ASSERT_TRUE(exists(path)) << family.file;
    EXPECT_EQ(permissions(path), 0600u) << family.file;
    DictionaryRef read = family.read("012");
    ASSERT_NE(read, nullptr) << family.file;
    EXPECT_EQ(read->stringForKey("questionId"), "2") << family.file;
    if (family.clear) {
      family.clear("012");
      // After clearing, the reader returns an empty dictionary, not null.
      ASSERT_NE(family.read("012"), nullptr) << family.file;
      EXPECT_TRUE(family.read("012")->empty()) << family.file;
    }
    // A key that would leave the folder writes nothing.
    family.write(Dictionary::make({{"a", Value("b")}}), "../escaped");
    // The key "../escaped" is checked at the spot it would reach one level above the family's
    // folder.
    EXPECT_FALSE(exists(family.folder + "/../escaped.plist")) << family.file;
  }
}

TEST_F(TalvenorClientTest, AdvertisementListUpdates) {
  // The list is written to advs.plist in documents. The test then reads that file directly instead
  // of going through a reader.
  TalvenorClient::setADSToPlist(Array::make(
      {Value(Dictionary::make({{"PI_id", Value("1")}})), Value(Dictionary::make({{"PI_id", Value("2")}}))}));
  // The two updates together are expected to leave a single-entry list whose dictionary maps "2"
  // to "5".
  TalvenorClient::updataADVPlist(Value("5"), "2");
  TalvenorClient::updataADVPlist(Value("0"), "1");
  platform::ArrayRef stored = platform::arrayWithContentsOfFile(sandbox().documents() + "/advs.plist");
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->count(), 1u);
  EXPECT_EQ(stored->objectAtIndex(0).asDictionary()->stringForKey("2"), "5");
}

// --- Bank folders and download paths.

TEST_F(TalvenorClientTest, DownloadPathsSignedOutUseTheSharedFolder) {
  // Signed out, the part goes into the shared bank folder and the file is created there. The
  // download info under key "0path" records size "1".
  std::optional<std::string> part = TalvenorClient::saveDownLoadedPathWithName("41.db._.zip", "12");
  ASSERT_TRUE(part);
  EXPECT_EQ(*part, bankFolder("", "12") + "/41.db._.zip");
  EXPECT_TRUE(exists(*part));
  EXPECT_EQ(TalvenorClient::readdownloadfileinfo("0path")->stringForKey("size"), "1");

  // The partial-download name is the part name up to its first dot plus ".temp", so "41.db._.zip"
  // becomes "41.temp".
  std::optional<std::string> partial = TalvenorClient::getTempPathWithName("41.db._.zip", "12");
  ASSERT_TRUE(partial);
  EXPECT_EQ(*partial, bankFolder("", "12") + "/41.temp");
  EXPECT_TRUE(TalvenorClient::isExistTheFile("41.db._.zip", "12"));
  // A second call keeps the shared folder the first one recorded.
  EXPECT_EQ(TalvenorClient::saveDownLoadedPathWithName("41.db._.zip", "12"), part);
  // The expected results are false for bank 12, whose folder the calls above created, and true for
  // bank 13, which has no folder.
  EXPECT_FALSE(TalvenorClient::TheFileManagerIsExist("12"));
  EXPECT_TRUE(TalvenorClient::TheFileManagerIsExist("13"));
}

TEST_F(TalvenorClientTest, DownloadPathsSignedInUseTheUserFolder) {
  // After signIn("7") both paths move into user 7's folder. The download info keys take the "7"
  // prefix ("7path", "7temp") in place of the signed-out "0".
  signIn("7");
  std::optional<std::string> part = TalvenorClient::saveDownLoadedPathWithName("update.xml._.zip", "12");
  ASSERT_TRUE(part);
  EXPECT_EQ(*part, bankFolder("7", "12") + "/update.xml._.zip");
  EXPECT_EQ(TalvenorClient::readdownloadfileinfo("7path")->stringForKey("filepath"), "7");

  std::optional<std::string> partial = TalvenorClient::getTempPathWithName("update.xml._.zip", "12");
  ASSERT_TRUE(partial);
  // "update.xml._.zip" is cut at its first dot, so the partial name is "update.temp".
  EXPECT_EQ(*partial, bankFolder("7", "12") + "/update.temp");
  EXPECT_EQ(TalvenorClient::readdownloadfileinfo("7temp")->stringForKey("temps"), "7");
  EXPECT_TRUE(TalvenorClient::isExistTheFile("update.xml._.zip", "12"));
  // The check is per name: the saved name is found, but "41.db._.zip", never saved for this user,
  // is not.
  EXPECT_FALSE(TalvenorClient::isExistTheFile("41.db._.zip", "12"));
}

TEST_F(TalvenorClientTest, SavedFilesAreFoundInTheUserFolderThenTheSharedOne) {
  // The exam ID comes from the shared MangerCache instance, since GetTheSaveDataFilePathWithName
  // takes only a file name.
  MangerCache::sampleMangerCacheWith(std::nullopt)->setStr_examid("12");
  writeText(bankFolder("", "12") + "/shared.mp4", "video");
  EXPECT_EQ(TalvenorClient::GetTheSaveDataFilePathWithName("shared.mp4"), bankFolder("", "12") + "/shared.mp4");

  signIn("7");
  // Signed in, a file present only in the shared folder is still found there.
  EXPECT_EQ(TalvenorClient::GetTheSaveDataFilePathWithName("shared.mp4"), bankFolder("", "12") + "/shared.mp4");
  writeText(bankFolder("7", "12") + "/shared.mp4", "own");
  // Once the user's own copy exists it takes precedence over the shared one.
  EXPECT_EQ(TalvenorClient::GetTheSaveDataFilePathWithName("shared.mp4"), bankFolder("7", "12") + "/shared.mp4");
  EXPECT_TRUE(TalvenorClient::TheVideoDownloadisExist("shared.mp4"));
  // A name missing from both folders gives nullopt.
  EXPECT_EQ(TalvenorClient::GetTheSaveDataFilePathWithName("missing.mp4"), std::nullopt);
  EXPECT_TRUE(TalvenorClient::TheFileManagerAndImagesIsExist("12", "shared.mp4"));
  // The image path is built without checking that the file exists, since a.png is never written.
  // An empty user folder selects the shared folder.
  EXPECT_EQ(TalvenorClient::TheFileManagerImagesFile("12", "7", "a.png"), bankFolder("7", "12") + "/a.png");
  EXPECT_EQ(TalvenorClient::TheFileManagerImagesFile("12", "", "a.png"), bankFolder("", "12") + "/a.png");
}

TEST_F(TalvenorClientTest, ImagePathsRefuseNamesThatWouldLeaveTheBankFolders) {
  const struct {
    const char* name;
    std::string examId;
    std::string userFolder;
    std::string fileName;
  } cases[] = {
      {"parent exam id", "..", "7", "a.png"},
      {"exam id with a separator", "12/../../x", "7", "a.png"},
      {"exam id with a NUL", std::string("12\0x", 4), "7", "a.png"},
      {"empty exam id", "", "7", "a.png"},
      {"user folder with a separator", "12", "../7", "a.png"},
      {"dot-dot user folder", "12", "..", "a.png"},
      {"file name with a separator", "12", "7", "../../userinfo.plist"},
      {"dot-dot file name", "12", "7", ".."},
      {"file name with a NUL", "12", "7", std::string("a\0.png", 6)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TalvenorClient::TheFileManagerImagesFile(c.examId, c.userFolder, c.fileName), std::nullopt) << c.name;
  }
}

TEST_F(TalvenorClientTest, FinishedPartsAreFoundUnlessAPartialOneRemains) {
  signIn("7");
  // While signed in, a finished "41.zip" in the shared folder still counts. A leftover "41.temp"
  // beside it means the download is unfinished, so the check turns false.
  writeText(bankFolder("", "12") + "/41.zip", "done");
  EXPECT_TRUE(TalvenorClient::isExistTheVideo("41.db._.zip", "12"));
  writeText(bankFolder("", "12") + "/41.temp", "part");
  EXPECT_FALSE(TalvenorClient::isExistTheVideo("41.db._.zip", "12"));
}

TEST_F(TalvenorClientTest, NamesThatWouldLeaveTheBankFoldersAreRefused) {
  const struct {
    const char* name;
    const char* userId;
    std::string examId;
    const char* fileName;
  } cases[] = {
      {"parent exam id", "", "..", "a.zip"},    {"exam id with a separator", "", "12/../../x", "a.zip"},
      {"empty exam id", "", "", "a.zip"},       {"exam id with a NUL", "", std::string("12\0x", 4), "a.zip"},
      {"file name with a separator", "", "12", "../a.zip"},
      {"dot file name", "", "12", "."},         {"user id with a separator", "../7", "12", "a.zip"},
      {"dot-dot user id", "..", "12", "a.zip"},
  };
  for (const auto& c : cases) {
    // Each case signs in with its own user ID, and the empty ID means the shared folder.
    signIn(c.userId);
    platform::ErrorRef error;
    // The refusal is reported through the optional error out-parameter with the client's own
    // domain and code. The two exists checks then confirm that no downloaded folder was created
    // before the refusal.
    EXPECT_EQ(TalvenorClient::saveDownLoadedPathWithName(c.fileName, c.examId, &error), std::nullopt) << c.name;
    ASSERT_NE(error, nullptr) << c.name;
    EXPECT_EQ(error->domain(), kTalvenorClientErrorDomain);
    EXPECT_EQ(error->code(), kTalvenorClientInvalidPathComponent);
    EXPECT_FALSE(exists(sandbox().caches() + "/downloaded")) << c.name;
    EXPECT_FALSE(exists(sandbox().home() + "/Library/downloaded")) << c.name;
  }
}

TEST_F(TalvenorClientTest, DeletingABankFolder) {
  writeText(bankFolder("", "12") + "/vorq_update.db", "shared");
  writeText(bankFolder("", "13") + "/vorq_update.db", "other");
  // An empty or ".." exam ID deletes nothing and returns false, so the shared folder of 12 is
  // still there.
  EXPECT_FALSE(TalvenorClient::DeleteFileManager(""));
  EXPECT_FALSE(TalvenorClient::DeleteFileManager(".."));
  EXPECT_TRUE(exists(bankFolder("", "12")));

  signIn("7");
  writeText(bankFolder("7", "12") + "/vorq_update.db", "own");
  // Signed in, deleting bank 12 removes both the user's copy and the shared copy of that bank, and
  // leaves bank 13 untouched.
  EXPECT_TRUE(TalvenorClient::DeleteFileManager("12"));
  EXPECT_FALSE(exists(bankFolder("7", "12")));
  EXPECT_FALSE(exists(bankFolder("", "12")));
  EXPECT_TRUE(exists(bankFolder("", "13")));
}

TEST_F(TalvenorClientTest, RemovingOneFileOfABank) {
  signIn("7");
  writeText(bankFolder("7", "12") + "/update.xml", "<bad");
  writeText(bankFolder("", "12") + "/update.xml", "<shared/>");
  // This file sits beside the bank folders and must survive every refused call.
  writeText(sandbox().caches() + "/7/downloaded/update.xml", "beside the banks");
  EXPECT_FALSE(TalvenorClient::removeBankFile("..", "update.xml"));
  EXPECT_FALSE(TalvenorClient::removeBankFile("12", "../update.xml"));
  EXPECT_FALSE(TalvenorClient::removeBankFile("", "update.xml"));
  EXPECT_TRUE(exists(sandbox().caches() + "/7/downloaded/update.xml"));
  // Only the file is removed, and the bank folder itself remains.
  EXPECT_TRUE(TalvenorClient::removeBankFile("12", "update.xml"));
  EXPECT_FALSE(exists(bankFolder("7", "12") + "/update.xml"));
  EXPECT_TRUE(exists(bankFolder("7", "12")));
  // Only in the user's folder, where the list is read: the shared copy stays.
  EXPECT_TRUE(exists(bankFolder("", "12") + "/update.xml"));
  // Removing a file that is already gone still counts as success.
  EXPECT_TRUE(TalvenorClient::removeBankFile("12", "update.xml"));  // already gone
}

TEST_F(TalvenorClientTest, RangeValueOfAPartialFile) {
  const std::string path = sandbox().temporary() + "/41.temp";
  // The result is an open-ended HTTP Range value starting at the partial file's size, and a
  // missing file starts at 0.
  EXPECT_EQ(TalvenorClient::getTempFileBytesWith(path), "bytes=0-");
  writeText(path, std::string(1048576, 'x'));
  EXPECT_EQ(TalvenorClient::getTempFileBytesWith(path), "bytes=1048576-");
  // Past 32 bits (a sparse file takes no room).
  std::filesystem::resize_file(path, 5368709120ULL);
  EXPECT_EQ(TalvenorClient::getTempFileBytesWith(path), "bytes=5368709120-");
}

// --- Unpacking.

TEST_F(TalvenorClientTest, UnpackingPartsNamesTheirFiles) {
  // The cases run in order in one shared folder, so each one sees the files earlier cases left.
  // The first updater.xml part becomes update.xml because none exists yet. Once update.xml exists,
  // both update.xml and the second updater.xml land as tempupdate.xml.
  const std::string folder = bankFolder("", "41");
  const struct {
    const char* part;
    const char* installed;
    bool partRemoved;
  } cases[] = {
      {"41.db._.zip", "vorq_update.db", false},  // removal goes by the installed name
      {"Thumbs.db._.zip", "Thumbs.db", true},
      {"10002.mp4._.zip", "10002.mp4", true},
      {"updater.xml._.zip", "update.xml", true},  // a never-started bank's list
      {"update.xml._.zip", "tempupdate.xml", true},
      {"updater.xml._.zip", "tempupdate.xml", true},
  };
  for (const auto& c : cases) {
    const std::string part = folder + "/" + c.part;
    writePart(part, std::string("contents of ") + c.part);
    // The second argument is the bank folder relative to the download root, here "downloaded/41".
    EXPECT_TRUE(TalvenorClient::unzipFileWithzipPath(part, "downloaded/41")) << c.part;
    EXPECT_EQ(readText(folder + "/" + c.installed), std::string("contents of ") + c.part) << c.part;
    EXPECT_EQ(exists(part), !c.partRemoved) << c.part;
    // The archive's entry name must never remain as a file once it has been installed under its
    // real name.
    EXPECT_FALSE(exists(folder + "/" + kPackagePartEntryName)) << c.part;
  }
  // Nothing is left of the extraction itself.
  for (const std::string& name : FileManager::defaultManager().contentsOfDirectoryAtPath(folder)) {
    // rfind(name, 0) == 0 is a prefix test, so no file or folder whose name begins with ".unpack"
    // may remain.
    EXPECT_NE(name.rfind(".unpack", 0), 0u) << name;
  }
}

TEST_F(TalvenorClientTest, ASecondUpdateFileArrivesBesideTheFirst) {
  signIn("7");
  const std::string folder = bankFolder("7", "41");
  writePart(folder + "/update.xml._.zip", "<first/>");
  ASSERT_TRUE(TalvenorClient::unzipFileWithzipPath(folder + "/update.xml._.zip", "downloaded/41"));
  writePart(folder + "/update.xml._.zip", "<second/>");
  ASSERT_TRUE(TalvenorClient::unzipFileWithzipPath(folder + "/update.xml._.zip", "downloaded/41"));
  // The first list stays current and the second waits in tempupdate.xml. readXmlFile reads
  // update.xml, and readUpdateXmlFile reads the named file.
  EXPECT_EQ(readText(folder + "/update.xml"), "<first/>");
  EXPECT_EQ(readText(folder + "/tempupdate.xml"), "<second/>");
  EXPECT_FALSE(exists(folder + "/update.xml._.zip"));
  EXPECT_EQ(TalvenorClient::readXmlFile("41"), "<first/>");
  EXPECT_EQ(TalvenorClient::readUpdateXmlFile("41", "tempupdate.xml"), "<second/>");

  // The update scan then makes the new copy current.
  EXPECT_TRUE(TalvenorClient::DeleteFileManagerWithName("tempupdate.xml", "downloaded/41") == false);
  EXPECT_TRUE(TalvenorClient::DeleteFileManagerWithName("update.xml", "downloaded/41"));
  EXPECT_EQ(readText(folder + "/update.xml"), "<second/>");
  EXPECT_FALSE(exists(folder + "/tempupdate.xml"));
  // Without a new copy the current file stays.
  EXPECT_FALSE(TalvenorClient::DeleteFileManagerWithName("update.xml", "downloaded/41"));
  EXPECT_EQ(readText(folder + "/update.xml"), "<second/>");
}

TEST_F(TalvenorClientTest, StagingLeftByADeadUnpackIsRemovedByTheNextUnpackIntoThatBank) {
  const std::string folder = bankFolder("", "41");
  // The leftover staging folders are built by hand with kUnpackStagingPrefix, one in bank 41 and
  // one in bank 42.
  const std::string leftover = folder + "/" + kUnpackStagingPrefix + "left-by-a-crash";
  const std::string otherBank = bankFolder("", "42") + "/" + kUnpackStagingPrefix + "left-by-a-crash";
  writeText(leftover + "/" + kPackagePartEntryName, std::string(1024, 'x'));
  writeText(otherBank + "/" + kPackagePartEntryName, "y");
  writePart(folder + "/update.xml._.zip", "<list/>");
  ASSERT_TRUE(TalvenorClient::unzipFileWithzipPath(folder + "/update.xml._.zip", "downloaded/41"));
  EXPECT_FALSE(exists(leftover));
  for (const std::string& name : FileManager::defaultManager().contentsOfDirectoryAtPath(folder)) {
    // isUnpackStagingName must recognise no remaining name in the bank, covering the leftover and
    // the unpack's own staging.
    EXPECT_FALSE(TalvenorClient::isUnpackStagingName(name)) << name;
  }
  EXPECT_EQ(readText(folder + "/update.xml"), "<list/>");
  EXPECT_TRUE(exists(otherBank));  // another bank's is left to that bank's next unpack
  // A failed unpack clears leftovers too, and leaves none of its own.
  writeText(leftover + "/" + kPackagePartEntryName, "x");
  // Plain text under a part name makes the unpack fail, and the stale staging folder must still be
  // cleared.
  writeText(folder + "/41.db._.zip", "not an archive");
  EXPECT_FALSE(TalvenorClient::unzipFileWithzipPath(folder + "/41.db._.zip", "downloaded/41"));
  EXPECT_FALSE(exists(leftover));
}

TEST_F(TalvenorClientTest, AnUpdatedDatabaseReplacesTheFirst) {
  const std::string folder = bankFolder("", "41");
  writePart(folder + "/41.db._.zip", "first database");
  ASSERT_TRUE(TalvenorClient::unzipFileWithzipPath(folder + "/41.db._.zip", "downloaded/41"));
  writePart(folder + "/41.db._.zip", "second database");
  ASSERT_TRUE(TalvenorClient::unzipFileWithzipPath(folder + "/41.db._.zip", "downloaded/41"));
  // Unlike update.xml, which arrives beside the current copy, a new database replaces
  // vorq_update.db in place.
  EXPECT_EQ(readText(folder + "/vorq_update.db"), "second database");
}

TEST_F(TalvenorClientTest, AFailedExtractionKeepsTheInstalledFile) {
  const std::string folder = bankFolder("", "41");
  writeText(folder + "/vorq_update.db", "installed");
  // Each malformed part must fail, set the error, and leave the installed vorq_update.db as it
  // was.
  const struct {
    const char* name;
    std::function<void(const std::string&)> makePart;
  } cases[] = {
      {"not an archive", [&](const std::string& path) { writeText(path, "PK but not really"); }},
      {"truncated archive",
       [&](const std::string& path) {
         writePart(path, std::string(4096, 'd'));
         // Cutting a valid archive to 60 bytes removes its tail, including the central directory
         // that zip readers expect at the end.
         std::filesystem::resize_file(path, 60);
       }},
      {"another entry name", [&](const std::string& path) { writePart(path, "stray", "other-name"); }},
  };
  for (const auto& c : cases) {
    const std::string part = folder + "/41.db._.zip";
    c.makePart(part);
    platform::ErrorRef error;
    EXPECT_FALSE(TalvenorClient::unzipFileWithzipPath(part, "downloaded/41", &error)) << c.name;
    EXPECT_NE(error, nullptr) << c.name;
    EXPECT_EQ(readText(folder + "/vorq_update.db"), "installed") << c.name;
  }
  // A bank path containing ".." is refused.
  EXPECT_FALSE(TalvenorClient::unzipFileWithzipPath(folder + "/41.db._.zip", "downloaded/../41"));
  EXPECT_FALSE(TalvenorClient::unzipFileWithzipPath(folder + "/noextension", "downloaded/41"));
}

// --- Utilities.

TEST(TalvenorClientUtilityTest, TextAndTime) {
  // The digest is returned as uppercase hex. These are the standard MD5 digests of "" and "abc".
  EXPECT_EQ(TalvenorClient::md5(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(TalvenorClient::md5("abc"), "900150983CD24FB0D6963F7D28E17F72");

  const struct {
    std::optional<std::string> text;
    bool allSpace;
  } spaces[] = {{std::nullopt, true}, {"", true}, {"   ", true}, {"\u4e2d", false}, {" a ", false}, {"\t", false}};
  for (const auto& c : spaces) EXPECT_EQ(TalvenorClient::textIsAllSpace(c.text), c.allSpace) << c.text.value_or("nil");

  EXPECT_TRUE(TalvenorClient::isEmail("amy.b@example.com"));
  EXPECT_FALSE(TalvenorClient::isEmail("amy@example"));
  EXPECT_FALSE(TalvenorClient::isEmail("x amy@example.com"));
  // The result is the last path component cut at its first dot, so "update.xml._.zip" becomes
  // "update".
  EXPECT_EQ(TalvenorClient::getFileNameWithURL("http://host/41/update.xml._.zip"), "update");

  // The same wall time gives results 28800 seconds (8 hours) apart in the two zones, matching
  // Shanghai's UTC+8. Text that does not parse gives "0".
  EXPECT_EQ(TalvenorClient::string_TimeTransformToTimestamp("2013-05-01 00:00:00", "Asia/Shanghai"), "1367337600");
  EXPECT_EQ(TalvenorClient::string_TimeTransformToTimestamp("2013-05-01 00:00:00", "GMT"), "1367366400");
  EXPECT_EQ(TalvenorClient::string_TimeTransformToTimestamp("yesterday", "GMT"), "0");

  const platform::TimeZone previous = platform::TimeZone::localTimeZone();
  // The local time zone is process-wide, so it is set to GMT only for this conversion and restored
  // afterwards. The check uses EXPECT so the restore always runs.
  platform::TimeZone::setLocalTimeZone(platform::TimeZone::GMT());
  EXPECT_EQ(TalvenorClient::string_TimestampTransformToTime("1367366400"), "2013-05-01 00:00:00");
  platform::TimeZone::setLocalTimeZone(previous);

  // The current time comes back as whole seconds in text, so a 2-second tolerance covers rounding
  // and elapsed time.
  const long now = std::stol(TalvenorClient::getNowTime());
  EXPECT_NEAR(static_cast<double>(now), platform::Date::now().timeIntervalSince1970(), 2.0);
}

TEST(TalvenorClientUtilityTest, ScreenMetrics) {
  platform::Screen& screen = platform::Screen::mainScreen();
  platform::Device& device = platform::Device::currentDevice();
  // The first two checks use the platform's default screen and system version. The size and
  // version are then changed and reset at the end so later tests see the defaults, and only
  // EXPECTs are used so the reset always runs.
  EXPECT_EQ(TalvenorClient::getScreenHeight(), 555.0f);
  EXPECT_EQ(TalvenorClient::getIOS7OriginY(44), 64.0f);
  screen.setSize(platform::Size{320, 480});
  device.setSystemVersion("6.1");
  EXPECT_EQ(TalvenorClient::getScreenHeight(), 467.0f);
  EXPECT_EQ(TalvenorClient::getIOS7OriginY(44), 44.0f);
  screen.resetToDefaults();
  device.resetToDefaults();
}

TEST(TalvenorClientUtilityTest, QuestionTextPlaceholders) {
  // The snippets come from onclick.plist in the main bundle, so the expected strings are built
  // from the same text the client uses.
  std::optional<std::string> path = platform::Bundle::mainBundle()->pathForResource("onclick", "plist");
  ASSERT_TRUE(path);
  DictionaryRef snippets = platform::dictionaryWithContentsOfFile(*path);
  ASSERT_NE(snippets, nullptr);

  const std::string mark = snippets->stringForKey("replaceA");
  // Every occurrence of the mark is replaced, not only the first, each by replaceB, a space,
  // replaceC and the file name.
  EXPECT_EQ(TalvenorClient::replaceImageMarkIn("<p>a</p>" + mark + "<p>b</p>" + mark, "v.mp4"),
            "<p>a</p>" + snippets->stringForKey("replaceB") + " " + snippets->stringForKey("replaceC") + "v.mp4" +
                "<p>b</p>" + snippets->stringForKey("replaceB") + " " + snippets->stringForKey("replaceC") + "v.mp4");

  // The whole object element, from its opening tag to its closing tag, is replaced by a space,
  // funBA, the name and funBB.
  EXPECT_EQ(TalvenorClient::replaceRedioMarkIn("<p>Q</p><object data=\"a.mp3\"></object><p>tail</p>", "a.mp3"),
            "<p>Q</p> " + snippets->stringForKey("funBA") + "a.mp3" + snippets->stringForKey("funBB") + "<p>tail</p>");
  // Text without the element comes back unchanged.
  for (const char* plain : {"<p>no audio</p>", "", "<object without end"}) {
    EXPECT_EQ(TalvenorClient::replaceRedioMarkIn(plain, "a.mp3"), plain);
  }
}

TEST_F(TalvenorClientTest, ZipOfOneFile) {
  const std::string source = sandbox().temporary() + "/note.txt";
  writeText(source, "note");
  // The archive is written under the given name into documents, with the given entry name.
  ASSERT_TRUE(TalvenorClient::zipfileWithPath(source, "out.zip", kPackagePartEntryName));
  ASSERT_TRUE(exists(sandbox().documents() + "/out.zip"));
  // It unpacks as a part would.
  const std::string folder = bankFolder("", "5");
  FileManager::defaultManager().createDirectoryAtPath(folder, true);
  ASSERT_TRUE(
      FileManager::defaultManager().copyItemAtPath(sandbox().documents() + "/out.zip", folder + "/n.txt._.zip"));
  // Copied under a "._.zip" part name, the archive unpacks to n.txt, just as a downloaded part
  // would.
  EXPECT_TRUE(TalvenorClient::unzipFileWithzipPath(folder + "/n.txt._.zip", "downloaded/5"));
  EXPECT_EQ(readText(folder + "/n.txt"), "note");
}

}  // namespace
}  // namespace talvenor
