/*
 * Checks entry names and link targets so that each stays beneath a root, and does file work
 * through an open directory descriptor so that every name resolves inside it.
 * safeRelativePathForEntryName turns a name into checked components, which openSubdirectory then
 * walks one openat at a time, refusing links, so each step stays below the starting directory.
 * SafeDirectory owns its descriptor and names its entries directly; SafeFile owns a writable
 * descriptor, closed by close() or by its destructor.
 */
#include "platform/foundation/safe_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cmath>
#include <filesystem>

namespace talvenor::platform {

namespace {

// Any ASCII letter followed by a colon counts, so "c:x" is refused just like "C:\x".
bool hasDrivePrefix(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// Splits at "/"; empty pieces are kept so the caller can refuse them.
std::vector<std::string> splitAtSlash(std::string_view text) {
  // Every piece is kept: "a//b/" gives "a", "", "b", "", and an empty text gives one empty piece.
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = text.find('/', start);
    pieces.emplace_back(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return pieces;
    start = slash + 1;
  }
}

}  // namespace

std::string SafeRelativePath::joined() const {
  std::string out;
  for (const std::string& component : components) {
    if (!out.empty()) out += '/';
    out += component;
  }
  return out;
}

std::optional<SafeRelativePath> safeRelativePathForEntryName(std::string_view name) {
  // A NUL would cut the name short once it reaches the C file calls.
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  std::string normalised(name);
  for (char& c : normalised) {
    // Backslashes count as separators, so "a\..\b" is refused like "a/../b".
    if (c == '\\') c = '/';
  }
  if (normalised.front() == '/' || hasDrivePrefix(normalised)) return std::nullopt;

  SafeRelativePath path;
  std::string_view rest = normalised;
  // Only one trailing slash is removed: "a//" leaves "a/", whose empty last piece is refused
  // below.
  if (rest.back() == '/') {
    path.isDirectory = true;
    rest.remove_suffix(1);
  }
  for (std::string& piece : splitAtSlash(rest)) {
    if (piece.empty() || piece == "..") return std::nullopt;
    // "./a/./b" gives the components a and b; "." alone leaves none and is refused next.
    if (piece == ".") continue;
    path.components.push_back(std::move(piece));
  }
  if (path.components.empty()) return std::nullopt;
  return path;
}

// ".." may appear only before any named piece and at most linkDepth times: with depth 2, "../../x"
// passes, while "../../../x" and "a/../b" fail.
bool isSafeLinkTarget(std::string_view target, std::size_t linkDepth) {
  if (target.empty() || target.front() == '/' || target.find('\0') != std::string_view::npos) return false;
  std::size_t climbs = 0;
  bool descended = false;
  std::string_view rest = target;
  if (rest.back() == '/') rest.remove_suffix(1);
  for (const std::string& piece : splitAtSlash(rest)) {
    if (piece.empty()) return false;
    if (piece == ".") continue;
    if (piece == "..") {
      if (descended) return false;
      if (++climbs > linkDepth) return false;
      continue;
    }
    descended = true;
  }
  return true;
}

// --- SafeFile ---------------------------------------------------------------

SafeFile::~SafeFile() {
  close();
}

bool SafeFile::write(const void* bytes, std::size_t length) {
  const auto* cursor = static_cast<const char*>(bytes);
  while (length > 0) {
    // write may take fewer bytes than asked, so the loop goes on from the cursor; EINTR is
    // retried, and any other error returns false with part of the data already written.
    const ssize_t written = ::write(fd_, cursor, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    cursor += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

bool SafeFile::setPermissions(std::uint32_t mode) {
  return fd_ >= 0 && ::fchmod(fd_, mode) == 0;
}

bool SafeFile::close() {
  if (fd_ < 0) return true;
  const int result = ::close(fd_);
  // The descriptor is cleared even when close fails, so the destructor never closes it a second
  // time.
  fd_ = -1;
  return result == 0;
}

// --- SafeDirectory ----------------------------------------------------------

std::unique_ptr<SafeDirectory> SafeDirectory::open(const std::string& path, bool create) {
  if (create) {
    std::error_code ignored;
    // Errors are ignored here; a folder that could not be made shows up as the open below failing.
    std::filesystem::create_directories(path, ignored);
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<SafeDirectory>(new SafeDirectory(fd));
}

SafeDirectory::~SafeDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<SafeDirectory> SafeDirectory::openSubdirectory(const std::vector<std::string>& components,
                                                               bool create) const {
  // The walk starts on a duplicate, so this directory keeps its own descriptor; each reset closes
  // the previous step's descriptor.
  const int first = ::dup(fd_);
  if (first < 0) return nullptr;
  std::unique_ptr<SafeDirectory> current(new SafeDirectory(first));
  for (const std::string& component : components) {
    if (component.empty() || component == "." || component == ".." || component.find('/') != std::string::npos) {
      errno = EINVAL;
      return nullptr;
    }
    // EEXIST is accepted so that existing folders are reused; the openat below then checks that
    // the entry really is a directory.
    if (create && ::mkdirat(current->fd_, component.c_str(), 0755) != 0 && errno != EEXIST) return nullptr;
    // O_NOFOLLOW refuses a link in the place of a folder.
    const int next = ::openat(current->fd_, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return nullptr;
    current.reset(new SafeDirectory(next));
  }
  return current;
}

bool SafeDirectory::exists(const std::string& name) const {
  struct stat info;
  return ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool SafeDirectory::isDirectory(const std::string& name) const {
  struct stat info;
  return ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

std::unique_ptr<SafeFile> SafeDirectory::createFile(const std::string& name, bool replace, std::uint32_t mode) const {
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  // With replace an existing file is truncated; without it O_EXCL makes the call fail if the name
  // exists. O_NOFOLLOW refuses a link in the file's place.
  flags |= replace ? O_TRUNC : O_EXCL;
  const int fd = ::openat(fd_, name.c_str(), flags, static_cast<mode_t>(mode));
  if (fd < 0) return nullptr;
  struct stat info;
  // Never write into a device or pipe that happens to carry the name.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return nullptr;
  }
  return std::make_unique<SafeFile>(fd);
}

bool SafeDirectory::isRegularFile(const std::string& name) const {
  struct stat info;
  return ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

bool SafeDirectory::moveEntry(const std::string& from, const std::string& to) const {
  return ::renameat(fd_, from.c_str(), fd_, to.c_str()) == 0;
}

bool SafeDirectory::removeEntry(const std::string& name) const {
  // isDirectory does not follow links, so a link to a folder is unlinked itself; AT_REMOVEDIR
  // succeeds only on an empty folder.
  return ::unlinkat(fd_, name.c_str(), isDirectory(name) ? AT_REMOVEDIR : 0) == 0;
}

bool SafeDirectory::createSymbolicLink(const std::string& name, const std::string& target, bool replace) const {
  // The unlink result is ignored; if the name is still taken, symlinkat fails and returns false.
  if (replace && exists(name) && !isDirectory(name)) ::unlinkat(fd_, name.c_str(), 0);
  return ::symlinkat(target.c_str(), fd_, name.c_str()) == 0;
}

bool SafeDirectory::setModificationDate(const std::string& name, Date date) const {
  const double seconds = date.timeIntervalSince1970();
  timespec times[2];
  // floor keeps the nanoseconds non-negative: 1.25 gives 1 s and 250000000 ns, and -0.5 gives -1 s
  // and 500000000 ns. Access and modification times get the same value.
  times[0].tv_sec = static_cast<time_t>(std::floor(seconds));
  times[0].tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  times[1] = times[0];
  // An empty name sets the date of this directory itself.
  if (name.empty()) return ::futimens(fd_, times) == 0;
  return ::utimensat(fd_, name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool SafeDirectory::setPermissions(std::uint32_t mode) const {
  return ::fchmod(fd_, mode) == 0;
}

}  // namespace talvenor::platform
