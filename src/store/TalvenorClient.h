// TalvenorClient: class operations over the signed-in user's files: the
// user record ("userinfo.plist"), the small keyed property-list files in
// which screens and the downloader keep per-bank state, the folders of
// downloaded question banks with the unpacking of one downloaded package
// part, and a few text and time utilities. It keeps no state in memory:
// every call reads or writes its files afresh.
//
// Folders: D is Documents, C is Library/Caches, U the signed-in user id
// ("" when nobody is signed in). The bank folder of exam E is
// C/U/downloaded/E, or C/downloaded/E (the shared folder) when U is empty.
//
// User ids, exam ids and part names come from servers and become path
// components; one that holds a separator or a NUL, is "." or "..", or is
// empty where a folder is built, is refused: the operation answers
// nothing (or NO), sets *error when given, and writes or deletes nothing.
//
// The user record and the keyed files are written whole and atomically, and
// are readable by their owner only.
//
// Thread safety: operations may run on any thread. The only state in
// memory is the set of unpack staging folders in use, under a lock of its
// own. Files are replaced atomically, so a reader sees the old or the new
// dictionary, never a part.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/collections.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace talvenor {

inline constexpr const char* kTalvenorClientErrorDomain = "TalvenorClientErrorDomain";
// The one code of that domain: a name from outside that may not become a
// path component.
inline constexpr long kTalvenorClientInvalidPathComponent = 1;

// The entry name under which every package part archive holds its one file;
// the package host packs parts under the same name.
inline constexpr const char* kPackagePartEntryName = "part.talvenor.local";

// Unpacking extracts a part into a staging folder of this prefix inside the
// bank folder first. Staging folders are not part of the bank: one left by
// a process that died mid-extraction is removed by the next unpack into
// that bank, and cache sizes leave them out.
inline constexpr const char* kUnpackStagingPrefix = ".unpack-";

class TalvenorClient final {
 public:
  TalvenorClient() = delete;

  // --- User record: D/"userinfo.plist".

  // Replaces the record. Null values (which a property list cannot hold)
  // are dropped first, at every depth.
  static void setUserinfo(const platform::DictionaryRef& userInfo);
  // The record (mutable), or nullptr.
  static platform::DictionaryRef readUserinfo();
  // The record's "user_id" when it is a non-empty string, else "".
  static std::string getUserID();
  // Sets one key of the record; a missing or empty record becomes a new
  // one holding only that key.
  static void updataUserInfoObject(const platform::Value& value, std::string_view key);
  // Copies every key of `info` into the record (an empty or missing record
  // is replaced by `info`).
  static void updateUserinfo(const platform::DictionaryRef& info);
  // Leaves an empty record.
  static void clearUserInfo();

  // --- Keyed property-list files. Writers replace the file; readers answer
  // the dictionary (mutable) or nullptr; clearers empty an existing file.
  // A key holding a separator or a NUL is refused.

  // D/"InsertDownloadinfo<K>.plist"
  static void setTheInsertDownloadinfo(const platform::DictionaryRef& info, std::string_view key);
  static platform::DictionaryRef readTheInsertDownloadinfo(std::string_view key);
  static void clearTheInsertDownloadinfo(std::string_view key);
  // D/"question<K>.plist": the downloader's resume record.
  static void setquestioninfo(const platform::DictionaryRef& info, std::string_view key);
  static platform::DictionaryRef readquestioninfo(std::string_view key);
  static void clearquestioninfo(std::string_view key);
  // C/"Videoinfo<K>.plist"
  static void setDownloadVideoinfo(const platform::DictionaryRef& info, std::string_view key);
  static platform::DictionaryRef readDownloadVideoinfo(std::string_view key);
  static void clearDownloadVideoinfo(std::string_view key);
  // Clears the bank's "question", "downloadfile" and "Videoinfo" records
  // under the key (the owner's id, or "0", followed by the bank id).
  static void clearBankRecords(std::string_view key);
  // D/"updatefile<K>.plist"
  static void setUpdateUrlinfo(const platform::DictionaryRef& info, std::string_view key);
  static platform::DictionaryRef readUpdateUrlinfo(std::string_view key);
  static void clearUpdateUrlInfo(std::string_view key);
  // D/"downloadfile<K>.plist": the download-path records.
  static void setdownloadfileinfo(const platform::DictionaryRef& info, std::string_view key);
  static platform::DictionaryRef readdownloadfileinfo(std::string_view key);
  static void cleardownloadfileInfo(std::string_view key);
  // D/"adver<K>.plist": how often an advertisement was shown.
  static void setadverinfo(const platform::DictionaryRef& info, std::string_view key);
  static platform::DictionaryRef readAdverinfowith(std::string_view key);
  static void clearAdverInfowith(std::string_view key);
  // The keys K of the stored advertisement counts, sorted; the sign-in
  // screens' "adverLogin<K>.plist" files are not advertisements' and are
  // left out.
  static std::vector<std::string> storedAdvertisementIds();
  // D/"adverLogin<K>.plist": the sign-in screens' remembered logins.
  static void setAdverLogininfo(const platform::DictionaryRef& info, std::string_view key);
  static platform::DictionaryRef readAdverinfo(std::string_view key);
  static void clearAdverInfo(std::string_view key);
  // D/"down_<E>.plist"
  static void setExamDownLoadPlistWithExamid(std::string_view examId, const platform::DictionaryRef& info);
  static platform::DictionaryRef getExamDownLoadPlistWithExamid(std::string_view examId);
  // D/"advs.plist": an array of advertisement dictionaries.
  static void setADSToPlist(const platform::ArrayRef& advertisements);
  // Finds the first element whose "PI_id" equals `key`: removes it when
  // `object` read as an integer is 0 or less, else replaces it by a copy
  // holding `object` under `key`; then writes the array back.
  static void updataADVPlist(const platform::Value& object, std::string_view key);

  // Whether a name from outside (an exam id, a user id) may name one
  // folder: not empty, not "." or "..", no separator and no NUL.
  static bool isSafePathComponent(std::string_view name);

  // --- Bank folders and files (E an exam id, N a file name).

  // YES when the folder C/U/downloaded/E does NOT exist.
  static bool TheFileManagerIsExist(std::string_view examId);
  // YES when C/U/downloaded/E/N exists.
  static bool TheFileManagerAndImagesIsExist(std::string_view examId, std::string_view name);
  // The path C/userFolder/downloaded/E/N (userFolder "" for the shared
  // folder); none when a name would leave the bank folders.
  static std::optional<std::string> TheFileManagerImagesFile(std::string_view examId, std::string_view userFolder,
                                                             std::string_view name);
  // The path of N for the current bank (the current-bank cache's exam id):
  // in the user's bank folder if the file is there, else (signed in) in the
  // shared bank folder if it is there; else none.
  static std::optional<std::string> GetTheSaveDataFilePathWithName(std::string_view name);
  // Whether that search finds the file.
  static bool TheVideoDownloadisExist(std::string_view name);
  // Whether the path names something inside the current bank's folder (the
  // user's, or when signed in the shared one), with no "." or ".."
  // component: media paths taken from page links must stay in the bank.
  static bool isInsideCurrentBankFolder(std::string_view path);
  // The text of "update.xml" (or of N) in E's bank folder, or none.
  static std::optional<std::string> readXmlFile(std::string_view examId);
  static std::optional<std::string> readUpdateXmlFile(std::string_view examId, std::string_view name);
  // Removes N from E's bank folder (where readUpdateXmlFile reads it); YES
  // when no such file is left there.
  static bool removeBankFile(std::string_view examId, std::string_view name);
  // Removes E's bank folder and, when signed in, the shared one as well.
  static bool DeleteFileManager(std::string_view examId, platform::ErrorRef* error = nullptr);

  // The download path of a finished part: the bank folder of the user
  // folder the download was begun in, with N in it. Creates the folders and
  // an empty file when missing, and records the user folder.
  static std::optional<std::string> saveDownLoadedPathWithName(std::string_view name, std::string_view examId,
                                                               platform::ErrorRef* error = nullptr);
  // The same for the part's partial download (its stem + ".temp").
  static std::optional<std::string> getTempPathWithName(std::string_view name, std::string_view examId,
                                                        platform::ErrorRef* error = nullptr);
  // YES when the partial download of N exists in the recorded user folder.
  static bool isExistTheFile(std::string_view name, std::string_view examId);
  // YES when stem + ".zip" exists and stem + ".temp" does not, first in E's
  // bank folder, then (signed in) in the shared one.
  static bool isExistTheVideo(std::string_view name, std::string_view examId);
  // "bytes=<length of the file>-"; a missing file gives "bytes=0-".
  static std::string getTempFileBytesWith(const std::string& path);

  // Whether a name in a bank folder is an unpack staging folder's.
  static bool isUnpackStagingName(std::string_view name);

  // Unpacks a downloaded part "name.ext._.zip" into C/[U/]relativeFolder
  // (relativeFolder is "downloaded/" + exam id). The part's one file
  // becomes "vorq_update.db" for a database ("Thumbs.db" keeps its name),
  // "tempupdate.xml" for an "update.xml" the folder already holds, else
  // name.ext; a never-started bank's list "updater.xml" counts as
  // "update.xml"; it replaces the old file in one step, only once the archive
  // was extracted in full. Staging folders that no running unpack uses are
  // removed first. The part archive is removed either way. YES
  // when the part's file was installed.
  static bool unzipFileWithzipPath(const std::string& zipPath, std::string_view relativeFolder,
                                   platform::ErrorRef* error = nullptr);
  // Makes the newly downloaded "temp" + N the current N in
  // C/[U/]relativeFolder, in one step; without a new copy the current file
  // stays as it is.
  static bool DeleteFileManagerWithName(std::string_view name, std::string_view relativeFolder,
                                        platform::ErrorRef* error = nullptr);

  // --- Utilities.

  // A one-button alert ("确定") without title or delegate. The server's
  // "参数有误" is shown as "加载失败，请先返回上一层后再进行加载".
  // REQUIRES: the main thread. The loading overlays that go with it are
  // TalvenorClientOverlays (src/app), as they need the root controller.
  static void showTheMessage(const std::string& text);

  // 32 upper-case hexadecimal digits of the MD5 of the UTF-8 bytes.
  static std::string md5(std::string_view text);
  // Whole seconds since 1970, in decimal.
  static std::string getNowTime();
  // "yyyy-MM-dd HH:mm:ss" in the named zone to seconds since 1970; "0" for
  // unreadable text or an unknown zone.
  static std::string string_TimeTransformToTimestamp(std::string_view text, std::string_view zoneName);
  // Seconds since 1970 to "yyyy-MM-dd HH:mm:ss" in the device's zone.
  static std::string string_TimestampTransformToTime(std::string_view seconds);
  // The usable page height: 555 on a screen at least 568 points tall,
  // else 467. REQUIRES: the main thread.
  static float getScreenHeight();
  // y + 20 on system 7.0 or later (under the status bar), else y.
  // REQUIRES: the main thread.
  static float getIOS7OriginY(float y);
  // YES for none, empty, or only U+0020 spaces.
  static bool textIsAllSpace(const std::optional<std::string>& text);
  // Replaces every "replaceA" snippet of the bundle's "onclick.plist" by
  // "replaceB replaceC" followed by `value`.
  static std::string replaceImageMarkIn(std::string_view html, std::string_view value);
  // Replaces the first "<object" ... "object>" element by "funBA value
  // funBB"; text after the next marker is dropped. Text without the
  // element comes back unchanged.
  static std::string replaceRedioMarkIn(std::string_view html, std::string_view value);
  static bool isEmail(std::string_view text);
  // The stem of the last path component.
  static std::string getFileNameWithURL(std::string_view path);
  // Writes D/relativeArchivePath holding the one file under `entryName`.
  static bool zipfileWithPath(const std::string& file, std::string_view relativeArchivePath,
                              const std::string& entryName);
};

}  // namespace talvenor
