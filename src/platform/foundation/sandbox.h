// The application's sandbox: one home folder holding the platform's fixed
// folders "Documents", "Library/Caches", "Library/Preferences" and "tmp".
// The program chooses its sandbox once at start (Sandbox::setCurrent, or the
// default below); tests take a fresh temporary one each.
//
// Thread safety: a Sandbox is immutable once made. current() and
// setCurrent() may be called from any thread; code that caches a path keeps
// the old sandbox's path after a switch, so switch only at start or between
// tests.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/error.h"

namespace talvenor::platform {

// The folders the platform's directory lookup answers.
enum class SearchPathDirectory {
  Home,
  Documents,
  Library,
  Caches,       // Library/Caches
  Preferences,  // Library/Preferences
  Temporary,    // tmp
};

class Sandbox final {
 public:
  // Opens the sandbox rooted at `home`, creating the home and the fixed
  // folders when missing. Returns nullptr (and sets *error) when they cannot
  // be created.
  static std::shared_ptr<Sandbox> open(const std::string& home, ErrorRef* error = nullptr);

  // Makes a fresh, empty sandbox under the system's temporary folder. The
  // folder is left in place; the caller removes it (see removeFromDisk).
  static std::shared_ptr<Sandbox> makeTemporary(ErrorRef* error = nullptr);

  // The sandbox the program runs in. Until setCurrent is called this opens,
  // on first use, the folder named by the TALVENOR_SANDBOX environment
  // variable, or "$HOME/.talvenor/sandbox".
  static constexpr const char* kDefaultHomeVariable = "TALVENOR_SANDBOX";
  static std::shared_ptr<Sandbox> current();
  // Makes `sandbox` the current one and returns the one it replaces
  // (nullptr when none had been chosen yet; no default is opened).
  static std::shared_ptr<Sandbox> setCurrent(std::shared_ptr<Sandbox> sandbox);

  // Absolute paths without a trailing separator.
  const std::string& home() const { return home_; }
  std::string path(SearchPathDirectory directory) const;
  std::string documents() const { return path(SearchPathDirectory::Documents); }
  std::string library() const { return path(SearchPathDirectory::Library); }
  std::string caches() const { return path(SearchPathDirectory::Caches); }
  std::string preferences() const { return path(SearchPathDirectory::Preferences); }
  std::string temporary() const { return path(SearchPathDirectory::Temporary); }

  // Deletes the whole sandbox folder. Meant for temporary sandboxes.
  void removeFromDisk() const;

 private:
  explicit Sandbox(std::string home) : home_(std::move(home)) {}
  std::string home_;
};

// Directory lookup in the current sandbox, as the platform's
// NSHomeDirectory, NSTemporaryDirectory and search-path functions answer.
std::string homeDirectory();
std::string temporaryDirectory();
std::string searchPathForDirectory(SearchPathDirectory directory);

}  // namespace talvenor::platform
