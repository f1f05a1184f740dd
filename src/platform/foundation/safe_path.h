// Writing below a folder from names that come from outside (archive
// entries): names are checked and normalised first, and every step below
// the folder goes through directory handles opened without following
// symbolic links, so nothing can be created, replaced or changed outside
// the folder whatever the names and whatever links already lie inside it.
//
// Thread safety: the free functions are pure. A SafeDirectory or SafeFile
// belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"

namespace talvenor::platform {

// A relative path checked to stay below the folder it is joined to.
struct SafeRelativePath {
  std::vector<std::string> components;  // never empty, never "." or ".."
  bool isDirectory = false;             // the name ended in a separator

  // The components joined with "/".
  std::string joined() const;
  // The components of the folder that holds the last one.
  std::vector<std::string> parentComponents() const { return {components.begin(), components.end() - 1}; }
};

// An entry name made safe: "\" becomes "/", then the name is refused
// (nullopt) when it is empty, absolute, starts with a drive prefix ("C:"),
// holds a NUL, a ".." component or an empty component (a trailing "/"
// marks a folder and is allowed); "." components are dropped.
std::optional<SafeRelativePath> safeRelativePathForEntryName(std::string_view name);

// Whether a symbolic link placed in a folder `linkDepth` levels below the
// root, pointing at `target`, resolves inside the root: the target must be
// relative, hold no NUL or empty component, and may climb with ".." only at
// its start and no higher than the root. (Folders made here are real
// folders, so climbing from the link's folder stays inside; everything after
// the climb only descends.)
bool isSafeLinkTarget(std::string_view target, std::size_t linkDepth);

// A file being written through a SafeDirectory.
class SafeFile final {
 public:
  explicit SafeFile(int fd) : fd_(fd) {}
  ~SafeFile();
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  // Writes all the bytes; false on failure (errno set).
  bool write(const void* bytes, std::size_t length);
  // Sets the permission bits through the open file.
  bool setPermissions(std::uint32_t mode);
  // Closes the file; false when the last writes failed.
  bool close();

 private:
  int fd_;
};

class SafeDirectory final {
 public:
  // Opens the folder at `path` (creating it and its parents when `create`
  // is set). The path itself is trusted and may pass through links; only
  // what lies below it is guarded. nullptr (errno set) on failure.
  static std::unique_ptr<SafeDirectory> open(const std::string& path, bool create);

  SafeDirectory(const SafeDirectory&) = delete;
  SafeDirectory& operator=(const SafeDirectory&) = delete;
  ~SafeDirectory();

  // The folder reached through `components` below this one, each made
  // (mode 0755) when missing and `create` is set. nullptr when a component
  // is a link, is not a folder, or cannot be made.
  std::unique_ptr<SafeDirectory> openSubdirectory(const std::vector<std::string>& components, bool create) const;

  // Whether an entry of any kind (a link included, not followed) exists.
  bool exists(const std::string& name) const;
  bool isDirectory(const std::string& name) const;
  bool isRegularFile(const std::string& name) const;

  // Renames the entry `from` to `to` within this folder, replacing a file
  // or link at `to` (the link itself, never what it points to).
  bool moveEntry(const std::string& from, const std::string& to) const;
  // Removes a file, a link or an empty folder named `name`.
  bool removeEntry(const std::string& name) const;

  // Opens `name` in this folder for writing, never through a link: with
  // `replace` an existing regular file is truncated, else an existing entry
  // makes this fail. New files get `mode` (masked by the umask). nullptr
  // (errno set) on failure.
  std::unique_ptr<SafeFile> createFile(const std::string& name, bool replace, std::uint32_t mode = 0644) const;

  // Makes a symbolic link `name` -> `target`, first removing a file or link
  // already there when `replace` is set (never a folder).
  bool createSymbolicLink(const std::string& name, const std::string& target, bool replace) const;

  // Sets the modification (and access) time of `name` without following a
  // link; an empty name means this folder.
  bool setModificationDate(const std::string& name, Date date) const;
  // Sets this folder's permission bits.
  bool setPermissions(std::uint32_t mode) const;

 private:
  explicit SafeDirectory(int fd) : fd_(fd) {}
  int fd_;
};

// The permission bits allowed on files made from outside data: at most
// rwx for the owner and r-x for group and others (no setuid, setgid,
// sticky or group/world write).
inline constexpr std::uint32_t kSafePermissionMask = 0755;

}  // namespace talvenor::platform
