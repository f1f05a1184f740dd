// SGSaveFile: stateless class operations over the application's sandbox.
// It names (and creates on demand) the standard folders, writes and reads
// whole files of text, bytes, pictures, arrays and dictionaries, and wraps
// the user-defaults store.
//
// No operation reports failure: a failed folder creation or write returns
// normally, and a read of a missing or unreadable file answers none. Every
// write is in place (not atomic). Arrays and dictionaries are property lists
// and come back as mutable containers; text is UTF-8.
//
// Thread safety: every operation may be called from any thread; concurrent
// writes to one file leave one of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"
#include "platform/ui/image.h"

namespace talvenor {

class SGSaveFile final {
 public:
  SGSaveFile() = delete;

  // Folder paths. Each creates its folder, with missing parents, when it is
  // not there yet (creation errors are ignored) and answers the path.
  static std::string getDocumentsPath();
  static std::string getPublicPath();  // Documents/public
  static std::string getCachePath();   // Library/Caches
  static std::string getPublicPathAppendPath(std::string_view name);
  // Documents/<"username" from the defaults>.
  static std::string getAccountPath();
  // <account path>/<"project_id" from the defaults>.
  static std::string getProjectPath();
  static std::string getOfflinePath();  // <project path>/Offline
  static std::string getMatterPath();   // <project path>/matter
  static std::string getADVPath();      // Documents/adv
  static std::string getDownLoadViewControllerPicsPath();  // Documents/downLoadTableViewPics
  static std::string getOperatePath(std::string_view folder, std::string_view name);

  static bool isFileExists(const std::string& path);
  // Creates the folder with its parents when nothing exists at `path`.
  static void createNewDir(const std::string& path);
  // The folder part of a path: its "/"-separated parts but the last, joined
  // again as path components (empty parts drop out); none when the path
  // has fewer than two parts.
  static std::optional<std::string> getFilePath(std::string_view path);
  // The part after the last "/" (the whole text when there is none).
  static std::string getLastFileName(std::string_view path);

  // Whole files. A write first creates the file's folder when missing.
  static void writeString(std::string_view text, const std::string& path);
  static std::optional<std::string> getStringFromDocumentPath(const std::string& path);
  static void writeData(const platform::Data& bytes, const std::string& path);
  static std::optional<platform::Data> getDataFromDocumentPath(const std::string& path);
  // A picture is stored as its PNG encoding.
  static void writeImage(const std::shared_ptr<platform::Image>& picture, const std::string& path);
  static std::shared_ptr<platform::Image> getImageFromDocumentPath(const std::string& path);
  static void writeArray(const platform::ArrayRef& array, const std::string& path);
  static platform::ArrayRef getArrayFromDocumentPath(const std::string& path);
  static void writeDictionary(const platform::DictionaryRef& dictionary, const std::string& path);
  static platform::DictionaryRef getDictionaryFromDocumentPath(const std::string& path);

  // The user-defaults store. Storing absent removes the key; a value the
  // store cannot hold (the null value, objects) is not stored.
  static void saveObjectToSystem(const platform::Value& value, std::string_view key);
  // The value under `key` as text (a number as its text); none for a
  // missing key or a value of another kind.
  static std::optional<std::string> getObjectFromSystemWithKey(std::string_view key);
  static void removeObjectFromSystemWithKey(std::string_view key);

  // Removes the file or folder at `path`; errors are ignored.
  static void removeFileWithPath(const std::string& path);
};

}  // namespace talvenor
