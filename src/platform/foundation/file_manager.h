// The file manager: existence tests, folders, copies and moves, removal,
// attributes, listings and symbolic links on the local file system, with
// failures reported as the platform's Cocoa-domain errors (for example
// NSFileNoSuchFileError 4, NSFileReadNoSuchFileError 260,
// NSFileWriteFileExistsError 516), each carrying NSFilePath and the POSIX
// error underneath.
//
// Whole-file reads and writes of bytes live here too: a write is either
// atomic (a temporary file in the same folder renamed over the target, so a
// reader sees the old or the new file, never a part) or in place.
//
// Thread safety: FileManager has no state; every member may be called from
// any thread. A DirectoryEnumerator belongs to one thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

// Attribute keys and the values of NSFileType.
inline constexpr std::string_view NSFileSize = "NSFileSize";  // unsigned long long, bytes
inline constexpr std::string_view NSFileModificationDate = "NSFileModificationDate";
inline constexpr std::string_view NSFileCreationDate = "NSFileCreationDate";
inline constexpr std::string_view NSFilePosixPermissions = "NSFilePosixPermissions";  // e.g. 0644
inline constexpr std::string_view NSFileType = "NSFileType";
inline constexpr std::string_view NSFileTypeRegular = "NSFileTypeRegular";
inline constexpr std::string_view NSFileTypeDirectory = "NSFileTypeDirectory";
inline constexpr std::string_view NSFileTypeSymbolicLink = "NSFileTypeSymbolicLink";
inline constexpr std::string_view NSFileTypeUnknown = "NSFileTypeUnknown";

// Walks a folder tree depth first, giving paths relative to the root, in
// name order within each folder. Symbolic links are listed, not followed.
class DirectoryEnumerator final {
 public:
  struct Options {
    bool skipsHiddenFiles = false;  // names starting with "."
  };
  DirectoryEnumerator(std::string root, Options options);
  DirectoryEnumerator(const DirectoryEnumerator&) = delete;
  DirectoryEnumerator& operator=(const DirectoryEnumerator&) = delete;

  // The next relative path, or nullopt when the walk is over.
  std::optional<std::string> nextObject();
  // The attributes of the entry nextObject gave last (as
  // attributesOfItemAtPath answers them); nullptr before the first entry.
  DictionaryRef fileAttributes() const;
  // Skips the contents of the folder nextObject gave last.
  void skipDescendants();
  // The depth of the entry nextObject gave last: 1 for the root's children.
  std::size_t level() const;
  // Every remaining relative path.
  std::vector<std::string> allObjects();

 private:
  struct Level {
    std::string relative;  // of the folder, "" for the root
    std::vector<std::string> names;
    std::size_t next = 0;
  };
  std::string root_;
  Options options_;
  std::vector<Level> stack_;
  std::string current_;  // relative path of the last entry given
  bool currentIsDirectory_ = false;
  bool started_ = false;
};

class FileManager final {
 public:
  // The shared manager (stateless; any instance behaves the same).
  static FileManager& defaultManager();

  bool fileExistsAtPath(const std::string& path) const;
  // As above, and tells whether the item (after following symbolic links)
  // is a folder.
  bool fileExistsAtPath(const std::string& path, bool* isDirectory) const;
  bool isReadableFileAtPath(const std::string& path) const;

  // Creates a folder. With intermediates, missing parents are created and
  // an existing folder is success; without, a missing parent fails with
  // NSFileNoSuchFileError and an existing item with
  // NSFileWriteFileExistsError. An existing file is always an error.
  // `attributes` may carry NSFilePosixPermissions and dates.
  bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                             const DictionaryRef& attributes = nullptr, ErrorRef* error = nullptr) const;

  // Creates (or replaces) a file holding `contents` (empty when null),
  // written atomically. Returns false when the folder is missing or the
  // write fails.
  bool createFileAtPath(const std::string& path, const Data* contents, const DictionaryRef& attributes = nullptr) const;

  // Removes a file, link or folder with everything inside.
  bool removeItemAtPath(const std::string& path, ErrorRef* error = nullptr) const;

  // Moves an item. Fails with NSFileWriteFileExistsError when anything
  // exists at the destination, and with NSFileNoSuchFileError when the
  // source is missing.
  bool moveItemAtPath(const std::string& source, const std::string& destination, ErrorRef* error = nullptr) const;

  // Moves `source` to `destination` in one step, replacing a file already
  // there: the old file is never removed first, so a reader sees the old
  // or the new one. Both must be on one file system. Fails with
  // NSFileNoSuchFileError when the source is missing.
  bool replaceItemAtPath(const std::string& destination, const std::string& source, ErrorRef* error = nullptr) const;

  // Copies a file or a whole folder. Fails like moveItemAtPath when the
  // destination exists or the source is missing. Symbolic links are copied
  // as links.
  bool copyItemAtPath(const std::string& source, const std::string& destination, ErrorRef* error = nullptr) const;

  // NSFileSize, NSFileModificationDate, NSFileCreationDate,
  // NSFilePosixPermissions and NSFileType of the item itself (a symbolic
  // link is not followed). nullptr and NSFileReadNoSuchFileError when it is
  // missing. The creation date is the file system's birth time where it
  // keeps one, else the modification date.
  DictionaryRef attributesOfItemAtPath(const std::string& path, ErrorRef* error = nullptr) const;

  // Applies NSFilePosixPermissions and NSFileModificationDate. Linux cannot
  // set a birth time, so NSFileCreationDate is accepted and not applied.
  bool setAttributes(const DictionaryRef& attributes, const std::string& path, ErrorRef* error = nullptr) const;

  // The names in a folder (no "." or ".."), sorted. Empty with
  // NSFileReadNoSuchFileError when the folder is missing.
  std::vector<std::string> contentsOfDirectoryAtPath(const std::string& path, ErrorRef* error = nullptr) const;

  // Every path below a folder, relative to it, folders included, at any
  // depth. Empty when the folder is missing.
  std::vector<std::string> subpathsAtPath(const std::string& path) const;

  // A depth-first walk of a folder; nullptr when it is not a folder.
  std::unique_ptr<DirectoryEnumerator> enumeratorAtPath(const std::string& path,
                                                        DirectoryEnumerator::Options options = {}) const;

  // Makes `path` a symbolic link whose target is `destination`, stored as
  // given. Fails with NSFileWriteFileExistsError when `path` exists.
  bool createSymbolicLinkAtPath(const std::string& path, const std::string& destination,
                                ErrorRef* error = nullptr) const;
  // The stored target of a symbolic link; nullopt when `path` is not one.
  std::optional<std::string> destinationOfSymbolicLinkAtPath(const std::string& path, ErrorRef* error = nullptr) const;

  // The whole file, or nullopt when it is missing or unreadable.
  std::optional<Data> contentsAtPath(const std::string& path, ErrorRef* error = nullptr) const;

  // Writes the whole file: atomically (temporary file renamed over the
  // target; on failure the old file is left as it was) or in place
  // (truncate and write; a write that fails part way removes the file
  // rather than leave a part). The folder must exist.
  bool writeData(const Data& data, const std::string& path, bool atomically, ErrorRef* error = nullptr) const;
  // Writes the whole file atomically, readable and writable by its owner
  // only (0600) from the moment it exists, whatever it was before.
  bool writeDataOwnerOnly(const Data& data, const std::string& path, ErrorRef* error = nullptr) const;

  // A path in the sandbox's temporary folder that nothing uses yet.
  std::string uniqueTemporaryPath() const;
};

// A text that is unique on this machine across runs, like the platform's
// globallyUniqueString ("8A3C...-..."): a random 128-bit identifier.
std::string globallyUniqueString();

}  // namespace talvenor::platform
