/*
 * Builds sandboxes as a normalised home path plus fixed subfolder spellings, and keeps the
 * process-wide current one in a mutex-guarded static slot. open turns the given home into an
 * absolute path without trailing separators, then creates each fixed folder; makeTemporary makes a
 * unique folder and hands it to open. current() fills the slot lazily, falling back from the
 * default home to a temporary sandbox, and the free lookup functions all go through current().
 */
#include "platform/foundation/sandbox.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/foundation/cocoa_error.h"

namespace talvenor::platform {
namespace {

namespace fs = std::filesystem;

// The fixed folders, relative to the home folder. Their spelling is the
// platform's and other code reaches them only through Sandbox::path.
const char* relativePath(SearchPathDirectory directory) {
  switch (directory) {
    case SearchPathDirectory::Home: return "";
    case SearchPathDirectory::Documents: return "Documents";
    case SearchPathDirectory::Library: return "Library";
    case SearchPathDirectory::Caches: return "Library/Caches";
    case SearchPathDirectory::Preferences: return "Library/Preferences";
    case SearchPathDirectory::Temporary: return "tmp";
  }
  // A value outside the enumerators falls back to the home folder.
  return "";
}

// Home and Library are not listed because create_directories makes them as parents of Caches and
// Preferences.
constexpr SearchPathDirectory kCreatedFolders[] = {SearchPathDirectory::Documents, SearchPathDirectory::Caches,
                                                   SearchPathDirectory::Preferences, SearchPathDirectory::Temporary};

std::mutex& currentMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Sandbox>& currentSlot() {
  static std::shared_ptr<Sandbox> sandbox;
  return sandbox;
}

std::string defaultHome() {
  // An empty variable counts as unset, just as an empty HOME falls back to /tmp.
  if (const char* chosen = std::getenv(Sandbox::kDefaultHomeVariable); chosen && *chosen) return chosen;
  const char* user = std::getenv("HOME");
  return std::string(user && *user ? user : "/tmp") + "/.talvenor/sandbox";
}

}  // namespace

std::shared_ptr<Sandbox> Sandbox::open(const std::string& home, ErrorRef* error) {
  std::error_code ec;
  fs::path root = fs::absolute(fs::path(home), ec).lexically_normal();
  std::string rootText = root.string();
  while (rootText.size() > 1 && rootText.back() == '/') rootText.pop_back();
  auto sandbox = std::shared_ptr<Sandbox>(new Sandbox(rootText));
  for (SearchPathDirectory folder : kCreatedFolders) {
    std::string path = sandbox->path(folder);
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path)) {
      // When no error code was reported but the path is still not a folder, ENOTDIR is reported
      // instead.
      fail(error, fileError(ec ? ec.value() : ENOTDIR, FileOperation::Write, path));
      return nullptr;
    }
  }
  return sandbox;
}

std::shared_ptr<Sandbox> Sandbox::makeTemporary(ErrorRef* error) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "talvenor-sandbox-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
  // pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) {
    fail(error, fileError(errno, FileOperation::Write, pattern));
    return nullptr;
  }
  return open(buffer.data(), error);
}

std::shared_ptr<Sandbox> Sandbox::current() {
  std::lock_guard lock(currentMutex());
  auto& slot = currentSlot();
  if (!slot) slot = open(defaultHome());
  // A home that cannot be created must not leave the program without files.
  if (!slot) slot = makeTemporary();
  return slot;
}

std::shared_ptr<Sandbox> Sandbox::setCurrent(std::shared_ptr<Sandbox> sandbox) {
  std::lock_guard lock(currentMutex());
  return std::exchange(currentSlot(), std::move(sandbox));
}

std::string Sandbox::path(SearchPathDirectory directory) const {
  std::string relative = relativePath(directory);
  if (relative.empty()) return home_;
  // A home of "/" gives "/Documents" rather than "//Documents".
  return home_ == "/" ? "/" + relative : home_ + "/" + relative;
}

void Sandbox::removeFromDisk() const {
  std::error_code ec;
  // Failures are swallowed through ec, so nothing is reported to the caller.
  fs::remove_all(home_, ec);
}

std::string homeDirectory() { return Sandbox::current()->home(); }

std::string temporaryDirectory() { return Sandbox::current()->temporary(); }

std::string searchPathForDirectory(SearchPathDirectory directory) { return Sandbox::current()->path(directory); }

}  // namespace talvenor::platform
