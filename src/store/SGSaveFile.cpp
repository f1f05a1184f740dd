/*
 * Builds the sandbox folder paths from the home folder, the system search paths and names kept in
 * the user defaults, and every path getter returns through ensureFolder, which creates the folder
 * on demand. Writes of bytes, text, pictures, arrays and dictionaries first create the file's
 * parent folder through ensureParentFolder, which takes the folder part from getFilePath. Reads
 * answer none or null for a missing file, and text must also be valid UTF-8.
 */
#include "store/SGSaveFile.h"

#include <vector>

#include "codec/image/image_decoding.h"
#include "platform/foundation/error.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/text.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/utf8.h"

namespace talvenor {
namespace {

using platform::FileManager;

constexpr const char* kPublicFolder = "public";
constexpr const char* kAdvertFolder = "adv";
constexpr const char* kDownloadPicturesFolder = "downLoadTableViewPics";
constexpr const char* kOfflineFolder = "Offline";
constexpr const char* kMatterFolder = "matter";
constexpr const char* kUserNameKey = "username";
constexpr const char* kProjectKey = "project_id";

// Takes the path by value and returns it, so each getter can create and answer its folder in one
// expression; createNewDir does nothing when something already exists there.
std::string ensureFolder(std::string path) {
  SGSaveFile::createNewDir(path);
  return path;
}

void ensureParentFolder(const std::string& path) {
  std::optional<std::string> folder = SGSaveFile::getFilePath(path);
  // A bare name such as "notes.txt" has one part, so getFilePath answers none and no folder is
  // made.
  if (!folder) return;
  // The folder part of an absolute path comes without its leading
  // separator; on the phone it is resolved from the root folder, which is
  // the application's working folder there, so it is resolved from the
  // root here too.
  if (path.starts_with('/')) folder = "/" + *folder;
  // For "/var/a/b.txt" the parts are "", "var", "a" and "b.txt"; dropping the last and the empty
  // one gives "var/a", which the step above turns back into "/var/a".
  if (!SGSaveFile::isFileExists(*folder)) SGSaveFile::createNewDir(*folder);
}

// A folder name taken from the defaults store, whose values may come from a
// server reply: a name that would leave its parent folder ("..", or one
// holding "/") has its separators and dots escaped so it stays one folder
// below the parent. Ordinary names are used as they are.
std::optional<std::string> folderNameFromDefaults(const char* key) {
  std::optional<std::string> name = platform::UserDefaults::standardUserDefaults()->stringForKey(key);
  if (!name) return name;
  // Only a name that is exactly "." or ".." has its dots escaped, so ".." becomes "%2E%2E"; a
  // longer name keeps its dots, since once "/" is escaped it is one component.
  if (*name == "." || *name == "..") {
    return platform::stringByReplacingOccurrencesOfString(*name, ".", "%2E");
  }
  std::string safe;
  // "a/b" becomes "a%2Fb" and an embedded NUL becomes "%00", so the whole value stays one folder
  // name.
  for (char c : *name) {
    if (c == '/') safe += "%2F";
    else if (c == '\0') safe += "%00";
    else safe += c;
  }
  return safe;
}

}  // namespace

std::string SGSaveFile::getDocumentsPath() {
  return ensureFolder(platform::format("%@/Documents", platform::homeDirectory()));
}

std::string SGSaveFile::getPublicPath() {
  return ensureFolder(platform::format("%@/Documents/%@", platform::homeDirectory(), kPublicFolder));
}

std::string SGSaveFile::getCachePath() {
  return ensureFolder(platform::searchPathForDirectory(platform::SearchPathDirectory::Caches));
}

std::string SGSaveFile::getPublicPathAppendPath(std::string_view name) {
  return ensureFolder(platform::format("%@/Documents/%@/%@", platform::homeDirectory(), kPublicFolder, name));
}

std::string SGSaveFile::getAccountPath() {
  // The defaults are read on each call, so a changed "username" moves later account and project
  // paths to another folder at once.
  return ensureFolder(
      platform::format("%@/Documents/%@", platform::homeDirectory(), folderNameFromDefaults(kUserNameKey)));
}

std::string SGSaveFile::getProjectPath() {
  // Going through getAccountPath creates the account folder first, so getOfflinePath or
  // getMatterPath checks or makes each level in turn.
  return ensureFolder(platform::format("%@/%@", getAccountPath(), folderNameFromDefaults(kProjectKey)));
}

std::string SGSaveFile::getOfflinePath() {
  return ensureFolder(platform::format("%@/%@", getProjectPath(), kOfflineFolder));
}

std::string SGSaveFile::getMatterPath() {
  return ensureFolder(platform::format("%@/%@", getProjectPath(), kMatterFolder));
}

std::string SGSaveFile::getADVPath() {
  return ensureFolder(platform::format("%@/%@", getDocumentsPath(), kAdvertFolder));
}

std::string SGSaveFile::getDownLoadViewControllerPicsPath() {
  return ensureFolder(platform::format("%@/%@", getDocumentsPath(), kDownloadPicturesFolder));
}

std::string SGSaveFile::getOperatePath(std::string_view folder, std::string_view name) {
  // Both parts are joined as given and the result is created as a folder.
  return ensureFolder(platform::format("%@/%@", folder, name));
}

bool SGSaveFile::isFileExists(const std::string& path) { return FileManager::defaultManager().fileExistsAtPath(path); }

void SGSaveFile::createNewDir(const std::string& path) {
  // Anything at the path, a file included, ends the call, so a file there means no folder is made.
  if (isFileExists(path)) return;
  FileManager::defaultManager().createDirectoryAtPath(path, true);
}

std::optional<std::string> SGSaveFile::getFilePath(std::string_view path) {
  std::vector<std::string> parts = platform::componentsSeparatedByString(path, "/");
  // "a/b.txt" gives "a"; "b.txt" has one part and gives none.
  if (parts.size() < 2) return std::nullopt;
  parts.pop_back();
  return platform::pathWithComponents(parts);
}

std::string SGSaveFile::getLastFileName(std::string_view path) {
  auto slash = path.rfind('/');
  // "x/y/z.png" gives "z.png", and "x/" gives the empty text after its last slash.
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void SGSaveFile::writeString(std::string_view text, const std::string& path) {
  // The bytes are written as they are; getStringFromDocumentPath later refuses them unless they
  // are valid UTF-8.
  writeData(platform::Data(text.begin(), text.end()), path);
}

std::optional<std::string> SGSaveFile::getStringFromDocumentPath(const std::string& path) {
  auto data = getDataFromDocumentPath(path);
  if (!data) return std::nullopt;
  std::string text(data->begin(), data->end());
  // Bytes that are not valid UTF-8 answer none, the same as a missing file.
  if (!platform::utf8::isValid(text)) return std::nullopt;
  return text;
}

void SGSaveFile::writeData(const platform::Data& bytes, const std::string& path) {
  ensureParentFolder(path);
  // false selects the non-atomic write, so a reader during the write can see part of the file.
  FileManager::defaultManager().writeData(bytes, path, false);
}

std::optional<platform::Data> SGSaveFile::getDataFromDocumentPath(const std::string& path) {
  return FileManager::defaultManager().contentsAtPath(path);
}

void SGSaveFile::writeImage(const std::shared_ptr<platform::Image>& picture, const std::string& path) {
  if (!picture) return;
  // A null picture or one without a PNG encoding writes nothing, leaving any earlier file as it
  // was.
  if (auto png = platform::ImagePNGRepresentation(*picture)) writeData(*png, path);
}

std::shared_ptr<platform::Image> SGSaveFile::getImageFromDocumentPath(const std::string& path) {
  auto data = getDataFromDocumentPath(path);
  if (!data) return nullptr;
  return decodeOutsideImage(*data);
}

void SGSaveFile::writeArray(const platform::ArrayRef& array, const std::string& path) {
  // A null array writes nothing and leaves an existing file unchanged.
  if (!array) return;
  ensureParentFolder(path);
  platform::writePropertyListFile(platform::Value(array), path, false);
}

platform::ArrayRef SGSaveFile::getArrayFromDocumentPath(const std::string& path) {
  // Containers come back mutable, so a caller may edit the result and write it back with
  // writeArray.
  return platform::arrayWithContentsOfFile(path, platform::PropertyListMutability::MutableContainers);
}

void SGSaveFile::writeDictionary(const platform::DictionaryRef& dictionary, const std::string& path) {
  if (!dictionary) return;
  ensureParentFolder(path);
  platform::writePropertyListFile(platform::Value(dictionary), path, false);
}

platform::DictionaryRef SGSaveFile::getDictionaryFromDocumentPath(const std::string& path) {
  return platform::dictionaryWithContentsOfFile(path, platform::PropertyListMutability::MutableContainers);
}

void SGSaveFile::saveObjectToSystem(const platform::Value& value, std::string_view key) {
  // The store refuses values a property list cannot hold by raising; here
  // such a value is simply not stored, as no operation of this class fails.
  if (!value.isAbsent() && !platform::PropertyListSerialization::propertyListIsValid(value)) return;
  // An absent value skips the check, so storing it still reaches the store and removes the key.
  platform::UserDefaults::standardUserDefaults()->setObject(value, key);
}

std::optional<std::string> SGSaveFile::getObjectFromSystemWithKey(std::string_view key) {
  return platform::UserDefaults::standardUserDefaults()->stringForKey(key);
}

void SGSaveFile::removeObjectFromSystemWithKey(std::string_view key) {
  platform::UserDefaults::standardUserDefaults()->removeObjectForKey(key);
}

void SGSaveFile::removeFileWithPath(const std::string& path) { FileManager::defaultManager().removeItemAtPath(path); }

}  // namespace talvenor
