// A private folder in which one script package is unpacked, checked and
// from which it is installed, so that nothing of a package reaches the
// installed folder before its check passed.
//
// The folder is fresh and owner-only, made inside the unpacking folder (so
// installing is a rename on one file system). A package may hold only
// "config.json" and "js/<plain file name>": anything else, a link among
// them, or more than the unpacking limits refuses it. Installing moves the
// checked "js" folder into the installed folder's place and "config.json"
// over the installed one, keeping the earlier package until both moved:
// a failed install leaves it as it was.
//
// A process killed in the middle leaves its traces in the unpacking
// folder: a staging folder, or the earlier package moved aside with no
// package in its place. recoverInterruptedInstall clears them on the next
// start, putting the aside copy back when nothing took its place.
//
// Thread safety: an instance belongs to one thread; callers serialise
// installs into the same folders (JsUpdateManager's package-folder lock).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace talvenor {

class JsPackageStaging final {
 public:
  static constexpr const char* kScriptsFolderName = "js";
  static constexpr const char* kConfigFileName = "config.json";
  // An unpacked package may be this many times the download cap.
  static constexpr std::uint64_t kUnpackedSizeFactor = 8;
  static constexpr std::uint64_t kMaxEntries = 1024;

  // A fresh staging folder inside `parent`; nullptr when it cannot be made.
  static std::unique_ptr<JsPackageStaging> create(const std::string& parent);
  // Removes the folder with whatever is left in it.
  ~JsPackageStaging();
  JsPackageStaging(const JsPackageStaging&) = delete;
  JsPackageStaging& operator=(const JsPackageStaging&) = delete;

  const std::string& path() const { return path_; }
  std::string scriptsFolder() const;
  std::string configPath() const;

  // Unpacks the zip here. False when it cannot be unpacked within the
  // limits or holds anything but the package's entries.
  bool unpack(const std::string& zipPath);
  // Removes every file of the scripts folder that its "verify.json" does
  // not list (the two verify files stay). REQUIRES: the folder's check
  // passed.
  bool dropUnlistedFiles();
  // Moves the scripts folder to `installedFolder` and the configuration to
  // `installedConfig`. False, with both left as they were, when a move
  // fails.
  bool install(const std::string& installedFolder, const std::string& installedConfig);

  // What an install killed in the middle left beside `installedFolder`:
  // staging folders no live instance owns are removed; an earlier package
  // moved aside goes back when `installedFolder` is missing and is removed
  // otherwise. REQUIRES: the caller holds the package-folder lock.
  static void recoverInterruptedInstall(const std::string& installedFolder);

  // Puts `folder` in the place of `destination` (made when missing),
  // keeping what was there until the move succeeded; false, with
  // `destination` as it was, when a move fails.
  static bool replaceFolder(const std::string& folder, const std::string& destination);

 private:
  explicit JsPackageStaging(std::string path) : path_(std::move(path)) {}
  // replaceFolder that also needs `thenAlso` to succeed once the folder
  // moved; when it fails, the folder moves back.
  static bool replaceFolder(const std::string& folder, const std::string& destination,
                            const std::function<bool()>& thenAlso);
  bool holdsOnlyPackageEntries() const;

  std::string path_;
};

}  // namespace talvenor
