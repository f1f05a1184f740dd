/*
 * Implements the file manager and the directory enumerator on top of POSIX calls and
 * std::filesystem. Most operations reject an empty path first, then turn a failing call's errno
 * into a platform error with fileError() and fail(). Whole-file writes either go straight to the
 * target or, when atomic, go through a hidden temporary file beside the target that is then
 * renamed over it. The enumerator walks a tree depth-first using a stack of sorted name lists. It
 * decides whether to descend only when the next entry is requested, which is what lets
 * skipDescendants() cancel a descent.
 */
#include "platform/foundation/file_manager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/sandbox.h"

namespace talvenor::platform {
namespace {

namespace fs = std::filesystem;

// New files get rw-r--r-- and new folders rwxr-xr-x, before open() and mkdir() apply the process
// umask.
constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kNewFolderMode = 0755;

// lstat does not follow symbolic links, so a dangling link still counts as present for remove,
// move and copy.
bool lstatPath(const std::string& path, struct stat* info) { return ::lstat(path.c_str(), info) == 0; }

// "a/b" gives "a", "/a" gives "/", and "a" gives ".".
std::string parentOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// "/tmp/" and "/tmp" both join with "x" to give "/tmp/x". An empty folder yields the name alone.
std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

Date dateOf(const struct timespec& time) {
  return Date::dateWithTimeIntervalSince1970(static_cast<double>(time.tv_sec) + time.tv_nsec / 1e9);
}

struct timespec timespecOf(const Date& date) {
  double seconds = date.timeIntervalSince1970();
  // Flooring rather than truncating keeps tv_nsec non-negative before 1970. For example, -1.25
  // seconds becomes tv_sec -2 and tv_nsec 750000000.
  double whole = std::floor(seconds);
  struct timespec time {};
  time.tv_sec = static_cast<time_t>(whole);
  time.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
  return time;
}

// The birth time where the file system records one.
std::optional<Date> birthTime(const std::string& path) {
#ifdef STATX_BTIME
  struct statx info {};
  // The call does not follow links and asks only for the birth time. The file system may leave
  // that time out, so stx_mask is checked; without STATX_BTIME at build time the result is always
  // nothing.
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &info) == 0 &&
      (info.stx_mask & STATX_BTIME)) {
    return Date::dateWithTimeIntervalSince1970(static_cast<double>(info.stx_btime.tv_sec) +
                                               info.stx_btime.tv_nsec / 1e9);
  }
#else
  (void)path;
#endif
  return std::nullopt;
}

// Sockets, FIFOs and device files all map to the unknown type.
std::string_view fileTypeOf(mode_t mode) {
  if (S_ISREG(mode)) return NSFileTypeRegular;
  if (S_ISDIR(mode)) return NSFileTypeDirectory;
  if (S_ISLNK(mode)) return NSFileTypeSymbolicLink;
  return NSFileTypeUnknown;
}

DictionaryRef attributesFrom(const std::string& path, const struct stat& info) {
  auto attributes = Dictionary::make(true);
  attributes->setObject(Value(static_cast<unsigned long long>(info.st_size)), NSFileSize);
  Date modified = dateOf(info.st_mtim);
  attributes->setObject(modified, NSFileModificationDate);
  // Where no birth time is recorded, the creation date falls back to the modification date.
  attributes->setObject(birthTime(path).value_or(modified), NSFileCreationDate);
  // Masking with 07777 keeps the permission bits plus setuid, setgid and sticky, and drops the
  // file-type bits.
  attributes->setObject(Value(static_cast<unsigned long>(info.st_mode & 07777)), NSFilePosixPermissions);
  attributes->setObject(std::string(fileTypeOf(info.st_mode)), NSFileType);
  return attributes->copy();
}

// On failure errno still holds the cause, so callers must read it before any other call.
bool writeAll(int fd, const Data& data) {
  std::size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// The function opens the folder, skips "." and "..", and sorts the rest so that listings and
// enumerations come out in a fixed order. If the folder cannot be opened, it returns an empty list
// and stores errno when posixError is given.
std::vector<std::string> sortedNames(const std::string& folder, int* posixError) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    if (posixError) *posixError = errno;
    return names;
  }
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.push_back(std::move(name));
  }
  ::closedir(dir);
  // std::string compares char values, so "B" sorts before "a".
  std::sort(names.begin(), names.end());
  return names;
}

// Writes `data` to a temporary file beside `path` with permissions `mode`
// and renames it over `path`. The temporary file sits beside the target so
// the rename stays on one file system and replaces the target in one step;
// mkstemp makes it owner-only until the mode is applied.
bool replaceFileAtomically(const Data& data, const std::string& path, mode_t mode, ErrorRef* error) {
  // For "/d/f.txt" the pattern becomes "/d/.f.txt.XXXXXX". With no slash, npos + 1 is 0, so "f"
  // gives ".f.XXXXXX" and is joined onto ".".
  std::string hiddenName = ".";
  hiddenName.append(path, path.find_last_of('/') + 1);
  hiddenName += ".XXXXXX";
  std::string pattern = joinPath(parentOf(path), hiddenName);
  // mkstemp rewrites the X characters in place, so it needs a writable, NUL-terminated buffer.
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return fail(error, fileError(errno, FileOperation::Write, path));
  // The mode is applied before any data is written, and fdatasync puts the data on disk before the
  // rename exposes it. Short-circuiting stops at the first failing step, leaving that step's
  // errno.
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data) && ::fdatasync(fd) == 0;
  // errno is captured here because close() may overwrite it.
  int cause = errno;
  // A close failure is recorded only when nothing failed before it, so the first cause is the one
  // reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    cause = errno;
  }
  if (ok && ::rename(temporary.data(), path.c_str()) != 0) {
    ok = false;
    cause = errno;
  }
  if (!ok) {
    ::unlink(temporary.data());
    return fail(error, fileError(cause, FileOperation::Write, path));
  }
  return true;
}

}  // namespace

// ---- DirectoryEnumerator ----

DirectoryEnumerator::DirectoryEnumerator(std::string root, Options options)
    : root_(std::move(root)), options_(options) {
  // The root level has an empty relative path, so top-level names come back bare.
  stack_.push_back(Level{"", sortedNames(root_, nullptr), 0});
}

std::optional<std::string> DirectoryEnumerator::nextObject() {
  // Descend into the folder given last, unless the caller skipped it.
  if (started_ && currentIsDirectory_) {
    // The new level's relative path is the folder just returned, so its children come back as
    // "folder/child".
    stack_.push_back(Level{current_, sortedNames(joinPath(root_, current_), nullptr), 0});
  }
  started_ = true;
  currentIsDirectory_ = false;
  // Exhausted levels are popped until a name is found. For a root holding folder "a" (with "x"
  // inside) and file "b", the calls return "a", "a/x", "b", then nothing.
  while (!stack_.empty()) {
    Level& level = stack_.back();
    if (level.next >= level.names.size()) {
      stack_.pop_back();
      continue;
    }
    const std::string& name = level.names[level.next++];
    // A skipped hidden name is never returned, so its whole subtree is skipped too.
    if (options_.skipsHiddenFiles && !name.empty() && name[0] == '.') continue;
    current_ = level.relative.empty() ? name : level.relative + "/" + name;
    struct stat info {};
    // lstat reports a symbolic link to a folder as a link, so the enumerator never descends
    // through links.
    currentIsDirectory_ = lstatPath(joinPath(root_, current_), &info) && S_ISDIR(info.st_mode);
    return current_;
  }
  // Clearing current_ at the end makes fileAttributes() return null and level() return 0.
  current_.clear();
  return std::nullopt;
}

DictionaryRef DirectoryEnumerator::fileAttributes() const {
  if (current_.empty()) return nullptr;
  return FileManager::defaultManager().attributesOfItemAtPath(joinPath(root_, current_));
}

// Only the entry returned last is affected, because the descent happens at the start of the next
// nextObject() call.
void DirectoryEnumerator::skipDescendants() { currentIsDirectory_ = false; }

std::size_t DirectoryEnumerator::level() const {
  if (current_.empty()) return 0;
  // "a" is level 1 and "a/x" is level 2.
  return static_cast<std::size_t>(std::count(current_.begin(), current_.end(), '/')) + 1;
}

std::vector<std::string> DirectoryEnumerator::allObjects() {
  std::vector<std::string> all;
  while (auto next = nextObject()) all.push_back(std::move(*next));
  return all;
}

// ---- FileManager ----

FileManager& FileManager::defaultManager() {
  // A function-local static is built once, on first use, even when threads race to it.
  static FileManager manager;
  return manager;
}

bool FileManager::fileExistsAtPath(const std::string& path) const { return fileExistsAtPath(path, nullptr); }

bool FileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const {
  struct stat info {};
  // stat follows links, so a dangling link reports false here even though removeItemAtPath would
  // find it.
  if (path.empty() || ::stat(path.c_str(), &info) != 0) {
    if (isDirectory) *isDirectory = false;
    return false;
  }
  if (isDirectory) *isDirectory = S_ISDIR(info.st_mode);
  return true;
}

bool FileManager::isReadableFileAtPath(const std::string& path) const {
  // access() checks against the real user and group IDs, not the effective ones.
  return !path.empty() && ::access(path.c_str(), R_OK) == 0;
}

bool FileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                                        const DictionaryRef& attributes, ErrorRef* error) const {
  if (path.empty()) return fail(error, fileError(ENOENT, FileOperation::Write, path));
  if (!withIntermediateDirectories) {
    if (::mkdir(path.c_str(), kNewFolderMode) != 0) return fail(error, fileError(errno, FileOperation::Write, path));
  } else {
    // Create each missing prefix in turn; an existing folder is fine, an
    // existing file is not.
    std::size_t position = 0;
    // Each pass makes the prefix up to the next slash. "/a/b" tries "/a" then "/a/b", and "a/b"
    // tries "a" then "a/b". The search starts at position + 1, so the root's leading slash is
    // never tried on its own.
    while (position != std::string::npos) {
      position = path.find('/', position + 1);
      std::string prefix = path.substr(0, position);
      if (prefix.empty()) continue;
      if (::mkdir(prefix.c_str(), kNewFolderMode) == 0) continue;
      int cause = errno;
      struct stat info {};
      // EEXIST on a folder is accepted. EEXIST on anything else, or any other errno, stops the
      // loop with mkdir's cause, and folders already made are left in place.
      if (cause == EEXIST && ::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
      return fail(error, fileError(cause, FileOperation::Write, path));
    }
  }
  // The attributes are applied to the final folder only, not to the intermediate ones.
  if (attributes && attributes->count() > 0) return setAttributes(attributes, path, error);
  return true;
}

bool FileManager::createFileAtPath(const std::string& path, const Data* contents,
                                   const DictionaryRef& attributes) const {
  // Null contents create an empty file. kEmpty is static, so the reference passed on stays valid.
  static const Data kEmpty;
  // Files are always written atomically, and the failure detail is dropped because this method
  // returns only a bool.
  if (!writeData(contents ? *contents : kEmpty, path, true)) return false;
  if (attributes && attributes->count() > 0) return setAttributes(attributes, path);
  return true;
}

bool FileManager::removeItemAtPath(const std::string& path, ErrorRef* error) const {
  struct stat info {};
  // Because lstat is used, a dangling link can be removed. remove_all removes a symbolic link
  // itself, not its target.
  if (path.empty() || !lstatPath(path, &info)) return fail(error, fileError(ENOENT, FileOperation::Write, path));
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) return fail(error, fileError(ec.value(), FileOperation::Write, path));
  return true;
}

bool FileManager::moveItemAtPath(const std::string& source, const std::string& destination, ErrorRef* error) const {
  struct stat info {};
  if (source.empty() || !lstatPath(source, &info)) return fail(error, fileError(ENOENT, FileOperation::Write, source));
  if (destination.empty()) return fail(error, fileError(ENOENT, FileOperation::Write, destination));
  // An existing destination is refused, although rename() on its own would replace it.
  if (lstatPath(destination, &info)) return fail(error, fileError(EEXIST, FileOperation::Write, destination));
  if (::rename(source.c_str(), destination.c_str()) == 0) return true;
  // EXDEV means the two paths are on different file systems; any other errno is final.
  if (errno != EXDEV) return fail(error, fileError(errno, FileOperation::Write, destination));
  // Across file systems a move is a copy followed by a removal.
  if (!copyItemAtPath(source, destination, error)) return false;
  // If the copy succeeds but the removal fails, both items remain and the removal's error is
  // reported.
  return removeItemAtPath(source, error);
}

bool FileManager::replaceItemAtPath(const std::string& destination, const std::string& source,
                                    ErrorRef* error) const {
  struct stat info {};
  if (source.empty() || !lstatPath(source, &info)) return fail(error, fileError(ENOENT, FileOperation::Write, source));
  if (destination.empty()) return fail(error, fileError(ENOENT, FileOperation::Write, destination));
  // This relies on rename() replacing the destination, and the source path is gone afterwards.
  // Across file systems the EXDEV error is reported as is.
  if (::rename(source.c_str(), destination.c_str()) == 0) return true;
  return fail(error, fileError(errno, FileOperation::Write, destination));
}

bool FileManager::copyItemAtPath(const std::string& source, const std::string& destination, ErrorRef* error) const {
  struct stat info {};
  if (source.empty() || !lstatPath(source, &info)) return fail(error, fileError(ENOENT, FileOperation::Read, source));
  if (destination.empty()) return fail(error, fileError(ENOENT, FileOperation::Write, destination));
  if (lstatPath(destination, &info)) return fail(error, fileError(EEXIST, FileOperation::Write, destination));
  std::error_code ec;
  // Folders are copied recursively, and symbolic links are copied as links rather than as what
  // they point to.
  fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    fs::remove_all(destination, ec);  // leave nothing half copied
    return fail(error, fileError(ec ? ec.value() : EIO, FileOperation::Write, destination));
  }
  return true;
}

DictionaryRef FileManager::attributesOfItemAtPath(const std::string& path, ErrorRef* error) const {
  struct stat info {};
  if (path.empty() || !lstatPath(path, &info)) {
    // errno comes from lstat. An empty path gives ENOENT because lstat is never called.
    fail(error, fileError(path.empty() ? ENOENT : errno, FileOperation::Read, path));
    return nullptr;
  }
  return attributesFrom(path, info);
}

bool FileManager::setAttributes(const DictionaryRef& attributes, const std::string& path, ErrorRef* error) const {
  // Null attributes succeed without doing anything. Only the permissions and the modification date
  // are applied; all other keys are ignored.
  if (!attributes) return true;
  const Value& permissions = attributes->objectForKey(NSFilePosixPermissions);
  if (permissions.isNumber()) {
    // A stored mode of 0100644 becomes 0644.
    auto mode = static_cast<mode_t>(permissions.asNumber()->longLongValue() & 07777);
    if (::chmod(path.c_str(), mode) != 0) return fail(error, fileError(errno, FileOperation::Write, path));
  }
  const Value& modified = attributes->objectForKey(NSFileModificationDate);
  if (modified.isDate()) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    // With UTIME_OMIT in tv_nsec, utimensat ignores tv_sec for that entry. Flags of 0 make it
    // follow symbolic links.
    times[0].tv_nsec = UTIME_OMIT;  // keep the access time
    times[1] = timespecOf(*modified.asDate());
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
      return fail(error, fileError(errno, FileOperation::Write, path));
    }
  }
  return true;
}

std::vector<std::string> FileManager::contentsOfDirectoryAtPath(const std::string& path, ErrorRef* error) const {
  int cause = 0;
  auto names = sortedNames(path, &cause);
  // On failure the list is empty and the error is set. An empty folder also gives an empty list,
  // but with no error.
  if (cause != 0) fail(error, fileError(cause, FileOperation::Read, path));
  return names;
}

std::vector<std::string> FileManager::subpathsAtPath(const std::string& path) const {
  bool isDirectory = false;
  // Only an existing folder is walked; a file or a missing path gives an empty list.
  if (!fileExistsAtPath(path, &isDirectory) || !isDirectory) return {};
  // The result holds relative paths to everything below the folder, hidden names included, sorted
  // within each level.
  return DirectoryEnumerator(path, {}).allObjects();
}

std::unique_ptr<DirectoryEnumerator> FileManager::enumeratorAtPath(const std::string& path,
                                                                   DirectoryEnumerator::Options options) const {
  bool isDirectory = false;
  if (!fileExistsAtPath(path, &isDirectory) || !isDirectory) return nullptr;
  return std::make_unique<DirectoryEnumerator>(path, options);
}

bool FileManager::createSymbolicLinkAtPath(const std::string& path, const std::string& destination,
                                           ErrorRef* error) const {
  if (path.empty()) return fail(error, fileError(ENOENT, FileOperation::Write, path));
  // The destination is stored as text and is not checked, so a dangling link can be made.
  if (::symlink(destination.c_str(), path.c_str()) != 0) {
    return fail(error, fileError(errno, FileOperation::Write, path));
  }
  return true;
}

std::optional<std::string> FileManager::destinationOfSymbolicLinkAtPath(const std::string& path,
                                                                        ErrorRef* error) const {
  std::string target(4096, '\0');
  // readlink returns a byte count and adds no terminating NUL, so the string is cut to that
  // length.
  ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  if (length < 0) {
    fail(error, fileError(errno, FileOperation::Read, path));
    return std::nullopt;
  }
  target.resize(static_cast<std::size_t>(length));
  return target;
}

std::optional<Data> FileManager::contentsAtPath(const std::string& path, ErrorRef* error) const {
  int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fail(error, fileError(path.empty() ? ENOENT : errno, FileOperation::Read, path));
    return std::nullopt;
  }
  struct stat info {};
  // A folder can be opened read-only but not read as data, so it is rejected with EISDIR.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    int cause = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    fail(error, fileError(cause, FileOperation::Read, path));
    return std::nullopt;
  }
  Data data;
  // st_size is only a hint. The loop reads until end of file, so a file that grows, or one whose
  // reported size is 0, is still read in full.
  data.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int cause = errno;
      ::close(fd);
      fail(error, fileError(cause, FileOperation::Read, path));
      return std::nullopt;
    }
    if (n == 0) break;
    data.insert(data.end(), buffer, buffer + n);
  }
  ::close(fd);
  return data;
}

bool FileManager::writeData(const Data& data, const std::string& path, bool atomically, ErrorRef* error) const {
  if (path.empty()) return fail(error, fileError(ENOENT, FileOperation::Write, path));
  if (!atomically) {
    // O_TRUNC empties an existing file before any byte of the new contents is written.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
    if (fd < 0) return fail(error, fileError(errno, FileOperation::Write, path));
    bool ok = writeAll(fd, data);
    // errno is taken before close() can overwrite it.
    int cause = errno;
    if (::close(fd) != 0 && ok) {
      ok = false;
      cause = errno;
    }
    if (ok) return true;
    // The file was already truncated; a part of the new contents is worth
    // less than no file.
    ::unlink(path.c_str());
    return fail(error, fileError(cause, FileOperation::Write, path));
  }
  // An existing file keeps its permissions.
  struct stat existing {};
  // stat follows links, so a link keeps its target's permissions. The rename then puts a regular
  // file where the link was rather than writing through it.
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return fail(error, fileError(EISDIR, FileOperation::Write, path));
  // An existing file with mode 0600 keeps 0600; a new file gets 0644 before the umask.
  return replaceFileAtomically(data, path, exists ? (existing.st_mode & 07777) : kNewFileMode, error);
}

// The file always ends up rw for the owner only, whatever its earlier mode, and is always replaced
// atomically.
bool FileManager::writeDataOwnerOnly(const Data& data, const std::string& path, ErrorRef* error) const {
  if (path.empty()) return fail(error, fileError(ENOENT, FileOperation::Write, path));
  struct stat existing {};
  // A missing file is fine here; only a folder at the path is rejected.
  if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
    return fail(error, fileError(EISDIR, FileOperation::Write, path));
  }
  return replaceFileAtomically(data, path, S_IRUSR | S_IWUSR, error);
}

// The path is only built, not created, under the temporary directory.
std::string FileManager::uniqueTemporaryPath() const { return joinPath(temporaryDirectory(), globallyUniqueString()); }

std::string globallyUniqueString() {
  // Each thread seeds its own generator once from random_device, so no lock is needed.
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uint64_t high = generator();
  std::uint64_t low = generator();
  char text[40];
  // 128 random bits are printed as 8-4-4-4-12 upper-case hex, 36 characters plus NUL, which fits
  // in the 40-byte buffer.
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
  return text;
}

}  // namespace talvenor::platform
