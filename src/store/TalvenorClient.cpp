/*
 * Keeps the user record, small keyed property-list records and each question bank's downloaded
 * files in the sandbox, checking user ids, exam ids and file names before they become path
 * components. Records are XML property lists that writeOwnerOnlyPropertyList writes atomically
 * with owner-only permissions, the keyed ones at <folder>/<prefix><key>.plist. Bank files live in
 * Caches/[user]/downloaded/<exam id>, the user coming from user_id in the user record and, for
 * downloads, from the "downloadfile" records that remember which user folder a download began in.
 * A downloaded part is unpacked into a registered staging folder and then renamed over its target
 * in one step.
 */
#include "store/TalvenorClient.h"

#include <mutex>
#include <set>
#include <vector>

#include "codec/zip/zip_bundle.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/regex.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/text.h"
#include "platform/foundation/time_zone.h"
#include "platform/foundation/utf8.h"
#include "platform/security/digest.h"
#include "platform/ui/device.h"
#include "store/MangerCache.h"

namespace talvenor {
namespace {

using platform::Array;
using platform::ArrayRef;
using platform::Data;
using platform::Dictionary;
using platform::DictionaryRef;
using platform::ErrorRef;
using platform::FileManager;
using platform::Value;

constexpr const char* kUserInfoFileName = "userinfo.plist";
constexpr const char* kUserIdKey = "user_id";
constexpr const char* kDownloadedFolder = "downloaded";
// Every .db part but Thumbs is installed under this name in the bank folder.
constexpr const char* kBankDatabaseName = "vorq_update.db";
constexpr const char* kUpdateFileName = "update.xml";
// A newer update list is installed under this name beside update.xml; DeleteFileManagerWithName
// later moves it over update.xml, since "temp" + "update.xml" gives this name.
constexpr const char* kNewUpdateFileName = "tempupdate.xml";
constexpr const char* kFirstListName = "updater.xml";
// Part archives sit in the bank folder as <installed name>._.zip; unzipFileWithzipPath removes the
// one matching what it installed.
constexpr const char* kPartSuffix = "._.zip";
constexpr const char* kAdvertisementPrefix = "adver";
// This also starts with the advertisement prefix, so storedAdvertisementIds has to skip these
// names.
constexpr const char* kSignInRecordPrefix = "adverLogin";
constexpr std::uint32_t kOwnerOnly = 0600;

std::string documentsPath() {
  return platform::searchPathForDirectory(platform::SearchPathDirectory::Documents);
}
std::string cachesPath() {
  return platform::searchPathForDirectory(platform::SearchPathDirectory::Caches);
}

std::string join(std::string_view path, std::string_view component) {
  return platform::stringByAppendingPathComponent(path, component);
}

bool fileExists(const std::string& path) {
  return FileManager::defaultManager().fileExistsAtPath(path);
}

// --- Names from outside that become path components.

bool isSafeName(std::string_view name) {
  // Without "/" or NUL a name cannot add a folder level; "." and ".." still pass this test.
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool isSafeComponent(std::string_view name) {
  // Empty, "." and ".." are refused too, so the name must be an entry inside the folder it is
  // joined to.
  return !name.empty() && name != "." && name != ".." && isSafeName(name);
}

// A user folder may be empty (nobody signed in: the shared folder).
bool isSafeUserFolder(std::string_view name) {
  return name.empty() || isSafeComponent(name);
}

// Always answers false, so a bool operation can return refuse(...) directly; the error is set only
// when the caller passed somewhere to put it.
bool refuse(ErrorRef* error, std::string_view what) {
  if (error) {
    *error = platform::Error::make(kTalvenorClientErrorDomain, kTalvenorClientInvalidPathComponent,
                                   platform::format("%@ cannot name a file or folder", std::string(what)));
  }
  return false;
}

std::optional<std::string> refusedPath(ErrorRef* error, std::string_view what) {
  refuse(error, what);
  return std::nullopt;
}

// C/userFolder/downloaded/examId, or C/downloaded/examId without a user
// folder. REQUIRES: both checked.
std::string bankFolder(std::string_view userFolder, std::string_view examId) {
  // User "12" and bank "41" give Caches/12/downloaded/41; an empty user folder gives
  // Caches/downloaded/41.
  return join(join(join(cachesPath(), userFolder), kDownloadedFolder), examId);
}

// The stem of a name: its text up to the first ".".
std::string stemOf(std::string_view name) {
  return std::string(name.substr(0, name.find('.')));
}

// "name.ext" of a part or file name ("41.db._.zip" gives 41 and db); none
// when the name has no extension.
struct NameAndExtension {
  std::string name;
  std::string ext;
  std::string joined() const { return name + "." + ext; }
};
std::optional<NameAndExtension> splitNameAndExtension(std::string_view fileName) {
  const std::vector<std::string> pieces = platform::componentsSeparatedByString(fileName, ".");
  if (pieces.size() < 2) return std::nullopt;
  // Only the first two dot-separated pieces count: "41.db._.zip" gives 41 and db,
  // "updater.xml._.zip" gives updater and xml, and "readme" gives none.
  return NameAndExtension{pieces[0], pieces[1]};
}

// C/[U/]relativeFolder, each component of the relative folder checked.
std::optional<std::string> userRelativeFolder(std::string_view relativeFolder, ErrorRef* error) {
  const std::string userId = TalvenorClient::getUserID();
  if (!isSafeUserFolder(userId)) {
    return refusedPath(error, "user id");
  }
  std::string folder = join(cachesPath(), userId);
  // "a/b" gives Caches/<user>/a/b; a leading or doubled "/" yields an empty component, and that,
  // "." or ".." refuses the whole folder.
  for (const std::string& component : platform::componentsSeparatedByString(relativeFolder, "/")) {
    if (!isSafeComponent(component)) {
      return refusedPath(error, "relative folder");
    }
    folder = join(folder, component);
  }
  return folder;
}

// --- Property-list files.

// Drops the null values of dictionaries and arrays at every depth: a
// property list cannot hold them.
Value withoutNulls(const Value& value) {
  // Containers are copied rather than changed, so the caller's value keeps its nulls; {"a": null,
  // "b": [1, null, 2]} becomes {"b": [1, 2]}.
  if (DictionaryRef dictionary = value.asDictionary()) {
    DictionaryRef copy = Dictionary::make();
    dictionary->forEach([&](const std::string& key, const Value& item) {
      if (!item.isNull()) copy->setObject(withoutNulls(item), key);
    });
    return copy;
  }
  if (ArrayRef array = value.asArray()) {
    ArrayRef copy = Array::make();
    for (const Value& item : *array) {
      if (!item.isNull()) copy->addObject(withoutNulls(item));
    }
    return copy;
  }
  return value;
}

// Replaces the file atomically with the property list; a new file is made
// readable by its owner only, and an existing one is narrowed to that.
bool writeOwnerOnlyPropertyList(const Value& plist, const std::string& path) {
  std::optional<Data> bytes =
      platform::PropertyListSerialization::dataWithPropertyList(plist, platform::PropertyListFormat::XML);
  // Serializing first means a value that cannot become a property list leaves the file untouched.
  if (!bytes) return false;
  const FileManager& files = FileManager::defaultManager();
  DictionaryRef ownerOnly = Dictionary::make(
      {{std::string(platform::NSFilePosixPermissions), Value(static_cast<unsigned long>(kOwnerOnly))}});
  const bool ready =
      fileExists(path) ? files.setAttributes(ownerOnly, path) : files.createFileAtPath(path, nullptr, ownerOnly);
  // If the permissions cannot be set, nothing is written and false is answered.
  if (!ready) return false;
  // The atomic write keeps the permissions of the file it replaces.
  return files.writeData(*bytes, path, true);
}

DictionaryRef readDictionary(const std::string& path) {
  return platform::dictionaryWithContentsOfFile(path, platform::PropertyListMutability::MutableContainers);
}

// A keyed file: folder/prefix + key + ".plist". None for a key that would
// leave the folder.
std::optional<std::string> keyedPath(const std::string& folder, std::string_view prefix, std::string_view key) {
  // Prefix "question" and key "41" give <folder>/question41.plist; only "/" and NUL refuse a key,
  // because with a non-empty prefix in front even ".." becomes an ordinary file name.
  if (!isSafeName(key)) return std::nullopt;
  std::string name;
  name.reserve(prefix.size() + key.size() + 6);
  name.append(prefix).append(key).append(".plist");
  return join(folder, name);
}

void writeKeyed(const std::string& folder, std::string_view prefix, std::string_view key, const DictionaryRef& info) {
  if (!info) return;
  // A null record or a refused key writes nothing.
  if (std::optional<std::string> path = keyedPath(folder, prefix, key)) writeOwnerOnlyPropertyList(info, *path);
}

DictionaryRef readKeyed(const std::string& folder, std::string_view prefix, std::string_view key) {
  std::optional<std::string> path = keyedPath(folder, prefix, key);
  return path ? readDictionary(*path) : nullptr;
}

void clearKeyed(const std::string& folder, std::string_view prefix, std::string_view key) {
  std::optional<std::string> path = keyedPath(folder, prefix, key);
  if (!path) return;
  // The record is emptied but its file kept; a missing or unreadable file stays as it is, so
  // nothing is created. Readers such as preparedDownloadPath therefore treat an empty record like
  // a missing one.
  DictionaryRef stored = readDictionary(*path);
  if (!stored) return;
  stored->removeAllObjects();
  writeOwnerOnlyPropertyList(stored, *path);
}

std::string userInfoPath() {
  return join(documentsPath(), kUserInfoFileName);
}

void writeUserInfo(const DictionaryRef& info) {
  // Nulls are dropped at every depth first, since the whole record goes through property-list
  // serialization.
  writeOwnerOnlyPropertyList(withoutNulls(info), userInfoPath());
}

// --- Download-path records.

// Which user folder a download was begun in, as the record under
// recordSuffix ("path" or "temp") keeps it under `field`; "0" (nobody signed
// in) keeps the shared folder.
std::optional<std::string> preparedDownloadPath(std::string_view name, std::string_view examId,
                                                std::string_view recordSuffix, std::string_view field,
                                                const std::string& fileName, ErrorRef* error) {
  const std::string userId = TalvenorClient::getUserID();
  if (!isSafeUserFolder(userId)) return refusedPath(error, "user id");
  if (!isSafeComponent(examId)) return refusedPath(error, "exam id");
  if (!isSafeComponent(name) || !isSafeComponent(fileName)) return refusedPath(error, "file name");

  // "0" keys the shared folder's records when nobody is signed in.
  const std::string key = userId.empty() ? "0" : userId;
  std::string folderOwner = key;
  // User "12" with no "12path" record gets Caches/12/downloaded/41 and a new "12path" of
  // {"filepath": "12"}; if "12path" names "7", the file goes to Caches/7/downloaded/41 and the
  // record is written as "7path".
  if (DictionaryRef record = TalvenorClient::readdownloadfileinfo(key + std::string(recordSuffix));
      record && !record->empty()) {
    // A record without the field (the shared folder's {"size": "1"}) names
    // no user folder.
    folderOwner = record->stringForKey(field);
    if (folderOwner.empty()) folderOwner = "0";
  }
  // The owner comes from a file on disk, so it is checked like any outside name before it becomes
  // a folder.
  if (!isSafeComponent(folderOwner)) return refusedPath(error, "recorded user folder");

  const std::string userFolder = folderOwner == "0" ? std::string() : folderOwner;
  const std::string folder = bankFolder(userFolder, examId);
  const FileManager& files = FileManager::defaultManager();
  // Creation errors are ignored; the file is created empty only when missing, so a partly
  // downloaded file keeps its bytes, whose count getTempFileBytesWith can turn into a resume
  // range.
  files.createDirectoryAtPath(folder, true);
  const std::string path = join(folder, fileName);
  if (!fileExists(path)) files.createFileAtPath(path, nullptr);

  // With nobody signed in the record is {"size": "1"} under "0" plus the suffix, which a later
  // call reads back as the shared folder.
  DictionaryRef record = folderOwner == "0" ? Dictionary::make({{"size", Value("1")}})
                                            : Dictionary::make({{std::string(field), Value(folderOwner)}});
  TalvenorClient::setdownloadfileinfo(record, folderOwner + std::string(recordSuffix));
  return path;
}

// Renames source over target in one step (the target, when there is one, is
// replaced, never removed first).
bool replaceAtomically(const std::string& source, const std::string& target, ErrorRef* error) {
  return FileManager::defaultManager().replaceItemAtPath(target, source, error);
}

// --- Unpack staging folders.

// The staging folders this process is extracting into right now. Any other
// staging folder in a bank folder was left by a process that died
// mid-extraction and may go.
class LiveStagingFolders final {
 public:
  static LiveStagingFolders& shared() {
    static LiveStagingFolders folders;
    return folders;
  }

  // Makes a new staging folder name inside `bankFolder` and registers it,
  // after removing the staging folders no unpack is using.
  std::string begin(const std::string& bankFolder) {
    // The sweep and the registration share the lock, so a concurrent begin in the same bank folder
    // sees this name as live and does not remove it.
    std::lock_guard guard(mutex_);
    const FileManager& files = FileManager::defaultManager();
    for (const std::string& name : files.contentsOfDirectoryAtPath(bankFolder)) {
      const std::string path = join(bankFolder, name);
      // Staging names not registered here are removed with their contents; registered ones belong
      // to an unpack still in progress.
      if (TalvenorClient::isUnpackStagingName(name) && !live_.contains(path)) files.removeItemAtPath(path);
    }
    std::string staging =
        join(bankFolder, std::string(kUnpackStagingPrefix) + platform::globallyUniqueString());
    live_.insert(staging);
    return staging;
  }

  // Removes the staging folder and forgets it.
  void end(const std::string& staging) {
    std::lock_guard guard(mutex_);
    // Removes whatever the extraction left in it; each begin must be paired with an end, or the
    // name stays live and is never swept by this process.
    FileManager::defaultManager().removeItemAtPath(staging);
    live_.erase(staging);
  }

 private:
  std::mutex mutex_;
  std::set<std::string> live_;  // guarded by mutex_
};

DictionaryRef onclickSnippets() {
  std::optional<std::string> path = platform::Bundle::mainBundle()->pathForResource("onclick", "plist");
  DictionaryRef snippets = path ? readDictionary(*path) : nullptr;
  // A missing or unreadable bundled onclick list gives an empty dictionary, so the replacement
  // helpers look up keys without a null check.
  return snippets ? snippets : Dictionary::make();
}

}  // namespace

// --- User record.

void TalvenorClient::setUserinfo(const DictionaryRef& userInfo) {
  if (userInfo) writeUserInfo(userInfo);
}

DictionaryRef TalvenorClient::readUserinfo() {
  return readDictionary(userInfoPath());
}

std::string TalvenorClient::getUserID() {
  DictionaryRef record = readUserinfo();
  if (!record) return {};
  // A missing record or a user_id that is not a string answers the empty text, which the bank
  // paths take as nobody signed in and the shared folder.
  const std::string* userId = record->objectForKey(kUserIdKey).asString();
  return userId ? *userId : std::string();
}

void TalvenorClient::updataUserInfoObject(const Value& value, std::string_view key) {
  DictionaryRef record = readUserinfo();
  if (!record || record->empty()) record = Dictionary::make();
  record->setValue(value, key);
  writeUserInfo(record);
}

void TalvenorClient::updateUserinfo(const DictionaryRef& info) {
  if (!info) return;
  DictionaryRef record = readUserinfo();
  // With no stored record the given one is written as it is; otherwise its entries are added over
  // the stored ones, the given values winning on shared keys.
  if (!record || record->empty()) {
    writeUserInfo(info);
    return;
  }
  record->addEntriesFromDictionary(*info);
  writeUserInfo(record);
}

void TalvenorClient::clearUserInfo() {
  // An empty record is written instead of removing the file, so getUserID answers the empty text
  // afterwards.
  writeUserInfo(Dictionary::make());
}

// --- Keyed files.

void TalvenorClient::setTheInsertDownloadinfo(const DictionaryRef& info, std::string_view key) {
  // Each record family below is one keyed file per key, in Documents except the video records,
  // which live in Caches.
  writeKeyed(documentsPath(), "InsertDownloadinfo", key, info);
}
DictionaryRef TalvenorClient::readTheInsertDownloadinfo(std::string_view key) {
  return readKeyed(documentsPath(), "InsertDownloadinfo", key);
}
void TalvenorClient::clearTheInsertDownloadinfo(std::string_view key) {
  clearKeyed(documentsPath(), "InsertDownloadinfo", key);
}

void TalvenorClient::setquestioninfo(const DictionaryRef& info, std::string_view key) {
  writeKeyed(documentsPath(), "question", key, info);
}
DictionaryRef TalvenorClient::readquestioninfo(std::string_view key) {
  return readKeyed(documentsPath(), "question", key);
}
void TalvenorClient::clearquestioninfo(std::string_view key) {
  clearKeyed(documentsPath(), "question", key);
}

void TalvenorClient::setDownloadVideoinfo(const DictionaryRef& info, std::string_view key) {
  writeKeyed(cachesPath(), "Videoinfo", key, info);
}
DictionaryRef TalvenorClient::readDownloadVideoinfo(std::string_view key) {
  return readKeyed(cachesPath(), "Videoinfo", key);
}
void TalvenorClient::clearDownloadVideoinfo(std::string_view key) {
  clearKeyed(cachesPath(), "Videoinfo", key);
}

void TalvenorClient::setUpdateUrlinfo(const DictionaryRef& info, std::string_view key) {
  writeKeyed(documentsPath(), "updatefile", key, info);
}
DictionaryRef TalvenorClient::readUpdateUrlinfo(std::string_view key) {
  return readKeyed(documentsPath(), "updatefile", key);
}
void TalvenorClient::clearUpdateUrlInfo(std::string_view key) {
  clearKeyed(documentsPath(), "updatefile", key);
}

void TalvenorClient::setdownloadfileinfo(const DictionaryRef& info, std::string_view key) {
  writeKeyed(documentsPath(), "downloadfile", key, info);
}
DictionaryRef TalvenorClient::readdownloadfileinfo(std::string_view key) {
  return readKeyed(documentsPath(), "downloadfile", key);
}
void TalvenorClient::cleardownloadfileInfo(std::string_view key) {
  clearKeyed(documentsPath(), "downloadfile", key);
}

void TalvenorClient::setadverinfo(const DictionaryRef& info, std::string_view key) {
  writeKeyed(documentsPath(), kAdvertisementPrefix, key, info);
}
DictionaryRef TalvenorClient::readAdverinfowith(std::string_view key) {
  return readKeyed(documentsPath(), kAdvertisementPrefix, key);
}
void TalvenorClient::clearAdverInfowith(std::string_view key) {
  clearKeyed(documentsPath(), kAdvertisementPrefix, key);
}

std::vector<std::string> TalvenorClient::storedAdvertisementIds() {
  constexpr std::string_view kPrefix = kAdvertisementPrefix;
  constexpr std::string_view kSignInPrefix = kSignInRecordPrefix;
  constexpr std::string_view kSuffix = ".plist";
  std::vector<std::string> ids;
  for (const std::string& name : FileManager::defaultManager().contentsOfDirectoryAtPath(documentsPath())) {
    // Sign-in records share the "adver" prefix and are skipped; only the top level of Documents is
    // listed.
    if (!name.starts_with(kPrefix) || name.starts_with(kSignInPrefix) || !name.ends_with(kSuffix)) continue;
    // Prefix and suffix cannot overlap, so the length never wraps; "adver41.plist" gives "41", and
    // "adver.plist" gives the empty id, which is skipped.
    std::string id = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    if (!id.empty()) ids.push_back(std::move(id));
  }
  return ids;
}

void TalvenorClient::setAdverLogininfo(const DictionaryRef& info, std::string_view key) {
  writeKeyed(documentsPath(), kSignInRecordPrefix, key, info);
}
DictionaryRef TalvenorClient::readAdverinfo(std::string_view key) {
  return readKeyed(documentsPath(), kSignInRecordPrefix, key);
}
void TalvenorClient::clearAdverInfo(std::string_view key) {
  clearKeyed(documentsPath(), kSignInRecordPrefix, key);
}

void TalvenorClient::setExamDownLoadPlistWithExamid(std::string_view examId, const DictionaryRef& info) {
  writeKeyed(documentsPath(), "down_", examId, info);
}
DictionaryRef TalvenorClient::getExamDownLoadPlistWithExamid(std::string_view examId) {
  return readKeyed(documentsPath(), "down_", examId);
}

void TalvenorClient::setADSToPlist(const ArrayRef& advertisements) {
  if (advertisements) writeOwnerOnlyPropertyList(advertisements, join(documentsPath(), "advs.plist"));
}

void TalvenorClient::updataADVPlist(const Value& object, std::string_view key) {
  const std::string path = join(documentsPath(), "advs.plist");
  ArrayRef advertisements =
      platform::arrayWithContentsOfFile(path, platform::PropertyListMutability::MutableContainers);
  if (!advertisements) return;
  for (std::size_t i = 0; i < advertisements->count(); ++i) {
    DictionaryRef advertisement = advertisements->objectAtIndex(i).asDictionary();
    // Only the first entry whose PI_id equals the key is handled.
    if (!advertisement || advertisement->stringForKey("PI_id") != key) continue;
    // An integer value of zero or less removes the entry; otherwise a copy gets the object under a
    // field named by the key, so key "41" and object 3 set "41": 3 in the entry whose PI_id is
    // "41".
    if (object.integerValue() <= 0) {
      advertisements->removeObjectAtIndex(i);
    } else {
      DictionaryRef changed = advertisement->mutableCopy();
      changed->setValue(object, key);
      advertisements->replaceObjectAtIndex(i, changed);
    }
    break;
  }
  // The file is rewritten, with owner-only permissions, even when no entry matched; a missing file
  // writes nothing.
  writeOwnerOnlyPropertyList(advertisements, path);
}

// --- Bank folders and files.

bool TalvenorClient::isUnpackStagingName(std::string_view name) {
  return name.starts_with(kUnpackStagingPrefix);
}

bool TalvenorClient::TheFileManagerIsExist(std::string_view examId) {
  const std::string userId = getUserID();
  if (!isSafeUserFolder(userId) || !isSafeComponent(examId)) return false;
  // Answers true when the bank folder is absent; a refused name answers false. Only the user's own
  // folder is looked at.
  return !fileExists(bankFolder(userId, examId));
}

bool TalvenorClient::TheFileManagerAndImagesIsExist(std::string_view examId, std::string_view name) {
  const std::string userId = getUserID();
  if (!isSafeUserFolder(userId) || !isSafeComponent(examId) || !isSafeComponent(name)) return false;
  return fileExists(join(bankFolder(userId, examId), name));
}

std::optional<std::string> TalvenorClient::TheFileManagerImagesFile(std::string_view examId,
                                                                    std::string_view userFolder,
                                                                    std::string_view name) {
  // The user folder comes from the caller, not from the user record, and an empty one selects the
  // shared folder.
  if (!isSafeUserFolder(userFolder) || !isSafeComponent(examId) || !isSafeComponent(name)) return std::nullopt;
  return join(bankFolder(userFolder, examId), name);
}

std::optional<std::string> TalvenorClient::GetTheSaveDataFilePathWithName(std::string_view name) {
  std::shared_ptr<MangerCache> cache = MangerCache::getMangerCache();
  const std::optional<std::string> examId = cache ? cache->str_examid() : std::nullopt;
  const std::string userId = getUserID();
  if (!examId || !isSafeComponent(*examId) || !isSafeComponent(name) || !isSafeUserFolder(userId)) {
    return std::nullopt;
  }
  // User "12", bank "41" and name "3.mp4": Caches/12/downloaded/41/3.mp4 is tried, then
  // Caches/downloaded/41/3.mp4; with nobody signed in the two are one, so it is tried once.
  const std::string own = join(bankFolder(userId, *examId), name);
  if (fileExists(own)) return own;
  if (!userId.empty()) {
    const std::string shared = join(bankFolder("", *examId), name);
    if (fileExists(shared)) return shared;
  }
  return std::nullopt;
}

bool TalvenorClient::TheVideoDownloadisExist(std::string_view name) {
  return GetTheSaveDataFilePathWithName(name).has_value();
}

bool TalvenorClient::isInsideCurrentBankFolder(std::string_view path) {
  std::shared_ptr<MangerCache> cache = MangerCache::getMangerCache();
  const std::optional<std::string> examId = cache ? cache->str_examid() : std::nullopt;
  const std::string userId = getUserID();
  if (!examId || !isSafeComponent(*examId) || !isSafeUserFolder(userId)) return false;
  for (const std::string& component : platform::pathComponents(path)) {
    // Any "." or ".." component refuses the path, so the prefix test below matches only paths that
    // really lie in the folder; ".../41/../42/x" is refused.
    if (component == "." || component == "..") return false;
  }
  auto under = [path](const std::string& folder) {
    // The path must go on past the folder and a "/": the folder itself and a sibling such as
    // .../410/x both fail.
    return path.size() > folder.size() + 1 && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
  };
  return under(bankFolder(userId, *examId)) || (!userId.empty() && under(bankFolder("", *examId)));
}

std::optional<std::string> TalvenorClient::readXmlFile(std::string_view examId) {
  return readUpdateXmlFile(examId, kUpdateFileName);
}

std::optional<std::string> TalvenorClient::readUpdateXmlFile(std::string_view examId, std::string_view name) {
  const std::string userId = getUserID();
  if (!isSafeUserFolder(userId) || !isSafeComponent(examId) || !isSafeComponent(name)) return std::nullopt;
  // Only the user's own bank folder is read; invalid UTF-8 answers none like a missing file.
  std::optional<Data> bytes = FileManager::defaultManager().contentsAtPath(join(bankFolder(userId, examId), name));
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  if (!platform::utf8::isValid(text)) return std::nullopt;
  return text;
}

bool TalvenorClient::removeBankFile(std::string_view examId, std::string_view name) {
  const std::string userId = getUserID();
  if (!isSafeUserFolder(userId) || !isSafeComponent(examId) || !isSafeComponent(name)) return false;
  const std::string path = join(bankFolder(userId, examId), name);
  const FileManager& files = FileManager::defaultManager();
  if (files.fileExistsAtPath(path)) files.removeItemAtPath(path);
  // True when nothing is at the path afterwards, including when nothing was there to begin with.
  return !files.fileExistsAtPath(path);
}

void TalvenorClient::clearBankRecords(std::string_view key) {
  clearquestioninfo(key);
  cleardownloadfileInfo(key);
  clearDownloadVideoinfo(key);
}

bool TalvenorClient::isSafePathComponent(std::string_view name) { return isSafeComponent(name); }

bool TalvenorClient::DeleteFileManager(std::string_view examId, ErrorRef* error) {
  const std::string userId = getUserID();
  if (!isSafeUserFolder(userId)) return refuse(error, "user id");
  if (!isSafeComponent(examId)) return refuse(error, "exam id");
  const FileManager& files = FileManager::defaultManager();
  // Removes both the user's and the shared copy of the bank; removal errors are ignored, so true
  // only means the names were accepted.
  files.removeItemAtPath(bankFolder(userId, examId));
  if (!userId.empty()) files.removeItemAtPath(bankFolder("", examId));
  return true;
}

std::optional<std::string> TalvenorClient::saveDownLoadedPathWithName(std::string_view name, std::string_view examId,
                                                                      ErrorRef* error) {
  // Finished files use record suffix "path", field "filepath" and the file name as given.
  return preparedDownloadPath(name, examId, "path", "filepath", std::string(name), error);
}

std::optional<std::string> TalvenorClient::getTempPathWithName(std::string_view name, std::string_view examId,
                                                               ErrorRef* error) {
  // Downloads in progress use suffix "temp" and field "temps", and "3.mp4" becomes "3.temp".
  return preparedDownloadPath(name, examId, "temp", "temps", platform::format("%@.temp", stemOf(name)), error);
}

bool TalvenorClient::isExistTheFile(std::string_view name, std::string_view examId) {
  const std::string userId = getUserID();
  std::string userFolder = userId;
  // The folder is the one the user's "temp" record names, when it names one.
  if (DictionaryRef record = readdownloadfileinfo(userId + "temp"); record && !record->empty()) {
    userFolder = record->stringForKey("temps");
  }
  if (userFolder == "0") userFolder.clear();
  if (!isSafeUserFolder(userFolder) || !isSafeComponent(examId) || !isSafeComponent(name)) return false;
  return fileExists(join(bankFolder(userFolder, examId), platform::format("%@.temp", stemOf(name))));
}

bool TalvenorClient::isExistTheVideo(std::string_view name, std::string_view examId) {
  const std::string userId = getUserID();
  if (!isSafeUserFolder(userId) || !isSafeComponent(examId) || !isSafeComponent(name)) return false;
  const std::string stem = stemOf(name);
  auto finishedIn = [&](const std::string& folder) {
    // A video counts as finished when <stem>.zip is there and no <stem>.temp is beside it, in the
    // user's folder first and then the shared one.
    return fileExists(join(folder, stem + ".zip")) && !fileExists(join(folder, stem + ".temp"));
  };
  if (finishedIn(bankFolder(userId, examId))) return true;
  return !userId.empty() && finishedIn(bankFolder("", examId));
}

std::string TalvenorClient::getTempFileBytesWith(const std::string& path) {
  unsigned long long length = 0;
  if (DictionaryRef attributes = FileManager::defaultManager().attributesOfItemAtPath(path)) {
    // A missing file has no attributes and leaves the length 0, giving "bytes=0-"; a 1048576-byte
    // part gives "bytes=1048576-", an HTTP range starting after the bytes already held.
    length = static_cast<unsigned long long>(attributes->objectForKey(platform::NSFileSize).longLongValue());
  }
  // 64-bit: parts pass 2 GiB.
  return platform::format("bytes=%llu-", length);
}

bool TalvenorClient::unzipFileWithzipPath(const std::string& zipPath, std::string_view relativeFolder,
                                          ErrorRef* error) {
  std::optional<std::string> folder = userRelativeFolder(relativeFolder, error);
  if (!folder) return false;
  std::optional<NameAndExtension> part = splitNameAndExtension(platform::lastPathComponent(zipPath));
  // Both the stem and "stem.ext" are checked, so "41.db._.zip" must give acceptable "41" and
  // "41.db".
  if (!part || !isSafeComponent(part->name) || !isSafeComponent(part->joined())) return refuse(error, "part name");

  // The list package of a bank never started ("updater.xml._.zip") holds
  // the same list as every other, which is read as "update.xml".
  const bool isFirstList = part->joined() == kFirstListName;
  const std::string installedName = isFirstList ? std::string(kUpdateFileName) : part->joined();
  // "41.db._.zip" installs as vorq_update.db, "Thumbs.db._.zip" as Thumbs.db, "3.xml._.zip" as
  // 3.xml and the first list as update.xml.
  std::string target = part->ext == "db" && part->name != "Thumbs" ? kBankDatabaseName : installedName;
  // The test is on the installed name, not the target: if "41.db" itself already exists, a "41.db"
  // part replaces it instead of going to vorq_update.db.
  if (fileExists(join(*folder, installedName))) {
    // A later update file comes beside the current one, for the update scan
    // to compare.
    target = installedName == kUpdateFileName ? kNewUpdateFileName : installedName;
  }

  // The part is extracted in full into a folder of its own first, so a
  // broken archive never touches the installed file.
  const FileManager& files = FileManager::defaultManager();
  files.createDirectoryAtPath(*folder, true);
  const std::string staging = LiveStagingFolders::shared().begin(*folder);
  bool installed = false;
  {
    // The archive lives in this block, so it is destroyed before the staging folder is removed.
    ZipBundle archive;
    if (archive.UnzipOpenFile(zipPath)) {
      const bool extracted = archive.UnzipFileTo(staging, true);
      archive.UnzipCloseFile();
      const std::string unpacked = join(staging, kPackagePartEntryName);
      bool isFolder = true;
      // The part must hold a regular file under the expected entry name; a folder of that name, a
      // missing entry or a failed extraction installs nothing.
      if (extracted && files.fileExistsAtPath(unpacked, &isFolder) && !isFolder) {
        installed = replaceAtomically(unpacked, join(*folder, target), error);
      } else if (error) {
        *error = platform::Error::make(kTalvenorClientErrorDomain, 2, "the part does not hold its file");
      }
    } else if (error) {
      *error = platform::Error::make(kTalvenorClientErrorDomain, 3, "the part is not an archive");
    }
  }
  // Reached on every outcome after begin, so the staging folder is always removed and
  // unregistered.
  LiveStagingFolders::shared().end(staging);

  std::string removedPart = target == kNewUpdateFileName ? std::string(kUpdateFileName) : target;
  if (isFirstList) removedPart = kFirstListName;
  // The part archive is removed whether or not anything was installed: update.xml._.zip for
  // tempupdate.xml, updater.xml._.zip for the first list, else <target>._.zip, such as
  // vorq_update.db._.zip.
  files.removeItemAtPath(join(*folder, removedPart + kPartSuffix));
  return installed;
}

bool TalvenorClient::DeleteFileManagerWithName(std::string_view name, std::string_view relativeFolder,
                                               ErrorRef* error) {
  std::optional<std::string> folder = userRelativeFolder(relativeFolder, error);
  if (!folder) return false;
  std::optional<NameAndExtension> file = splitNameAndExtension(name);
  if (!file || !isSafeComponent(file->name) || !isSafeComponent(file->joined())) return refuse(error, "file name");
  // For "update.xml" the new copy is tempupdate.xml, the name unzipFileWithzipPath gives a later
  // update list.
  const std::string newCopy = join(*folder, "temp" + file->joined());
  // Without a new copy the current file stays: removing it first would lose
  // it.
  if (!fileExists(newCopy)) return false;
  // On success the new copy is gone and its contents hold the name; without a new copy the answer
  // is false and no error is set.
  return replaceAtomically(newCopy, join(*folder, file->joined()), error);
}

// --- Utilities.

std::string TalvenorClient::md5(std::string_view text) {
  // 32 uppercase hex digits of the MD5 digest of the text's bytes.
  return platform::digestHex(platform::DigestAlgorithm::MD5, text, platform::HexCase::Upper);
}

std::string TalvenorClient::getNowTime() {
  // Whole seconds since 1970, the fraction cut off by the cast, as decimal text.
  return platform::format("%ld", static_cast<long>(platform::Date::now().timeIntervalSince1970()));
}

std::string TalvenorClient::string_TimeTransformToTimestamp(std::string_view text, std::string_view zoneName) {
  platform::DateFormatter formatter("yyyy-MM-dd HH:mm:ss");
  if (std::optional<platform::TimeZone> zone = platform::TimeZone::timeZoneWithName(zoneName)) {
    formatter.setTimeZone(*zone);
  }
  std::optional<platform::Date> date = formatter.dateFromString(text);
  // Text not in "yyyy-MM-dd HH:mm:ss" answers "0"; "1970-01-01 00:00:10" in zone "UTC" answers
  // "10". An unknown zone name leaves the formatter's default zone.
  if (!date) return "0";
  return platform::format("%ld", static_cast<long>(date->timeIntervalSince1970()));
}

std::string TalvenorClient::string_TimestampTransformToTime(std::string_view seconds) {
  platform::DateFormatter formatter("yyyy-MM-dd HH:mm:ss");
  // Formatted in the formatter's default zone, so "10" comes back as 1970-01-01 00:00:10 only
  // where that zone is UTC.
  const double interval = static_cast<double>(Value(seconds).longLongValue());
  return formatter.stringFromDate(platform::Date::dateWithTimeIntervalSince1970(interval));
}

float TalvenorClient::getScreenHeight() {
  // A screen bounds height of at least 568 answers 555; any shorter one answers 467.
  return platform::Screen::mainScreen().bounds().size.height >= 568 ? 555.0f : 467.0f;
}

float TalvenorClient::getIOS7OriginY(float y) {
  // System version 7.0 or later moves the origin down by 20; earlier versions keep y.
  return platform::Device::currentDevice().systemVersionNumber() >= 7.0 ? y + 20 : y;
}

bool TalvenorClient::textIsAllSpace(const std::optional<std::string>& text) {
  // Absent and empty text count as all space; only ' ' counts, so a tab or newline makes the
  // answer false.
  return !text || text->find_first_not_of(' ') == std::string::npos;
}

std::string TalvenorClient::replaceImageMarkIn(std::string_view html, std::string_view value) {
  DictionaryRef snippets = onclickSnippets();
  const std::string mark = snippets->stringForKey("replaceA");
  // Without a replaceA snippet the markup is returned unchanged rather than replacing an empty
  // pattern.
  if (mark.empty()) return std::string(html);
  const std::string replacement = platform::format("%@ %@%@", snippets->objectForKey("replaceB"),
                                                   snippets->objectForKey("replaceC"), std::string(value));
  return platform::stringByReplacingOccurrencesOfString(html, mark, replacement);
}

std::string TalvenorClient::replaceRedioMarkIn(std::string_view html, std::string_view value) {
  constexpr std::string_view kOpen = "<object";
  constexpr std::string_view kClose = "object>";
  const std::size_t open = html.find(kOpen);
  if (open == std::string_view::npos) return std::string(html);
  const std::size_t close = html.find(kClose, open + kOpen.size());
  if (close == std::string_view::npos) return std::string(html);
  const std::size_t tailStart = close + kClose.size();
  // The tail runs from the end of the first object block to the next "<object" or "object>", or to
  // the end; std::min of two npos stays npos.
  std::size_t tailEnd = std::min(html.find(kOpen, tailStart), html.find(kClose, tailStart));
  if (tailEnd == std::string_view::npos) tailEnd = html.size();
  DictionaryRef snippets = onclickSnippets();
  // "p<object a>q</object>r" gives "p <funBA><value><funBB>r"; only the first block is replaced,
  // and text from a later "<object" or "object>" on is not carried over.
  return platform::format("%@ %@%@%@%@", std::string(html.substr(0, open)), snippets->objectForKey("funBA"),
                          std::string(value), snippets->objectForKey("funBB"),
                          std::string(html.substr(tailStart, tailEnd - tailStart)));
}

bool TalvenorClient::isEmail(std::string_view text) {
  return platform::textMatchesPattern(text, "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");
}

std::string TalvenorClient::getFileNameWithURL(std::string_view path) {
  // ".../41.db._.zip" gives "41", the last component up to its first dot.
  return stemOf(platform::lastPathComponent(path));
}

bool TalvenorClient::zipfileWithPath(const std::string& file, std::string_view relativeArchivePath,
                                     const std::string& entryName) {
  ZipBundle archive;
  if (!archive.CreateZipFile2(documentsPath() + "/" + std::string(relativeArchivePath))) return false;
  const bool added = archive.addFileToZip(file, entryName);
  // Closing is attempted even after a failed add, and true needs both to succeed.
  return archive.CloseZipFile2() && added;
}

}  // namespace talvenor
