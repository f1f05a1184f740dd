// Keeps the installed Pim script package current and trustworthy: asks the
// package service ("pub/check_bizup" of TALVENOR_PIM_PACKAGE_HOST) whether
// a newer package exists, downloads it (http or https only, within the
// download cap), unpacks it into a private staging folder, checks it
// there (the certificate's signature over "verify.json", the SHA-1 of every
// listed file) and installs it into "finaljs" of the caches folder by
// rename, with its "config.json" beside it. The built-in package of the
// resource bundle is installed the same way when none is.
//
// Only a newer offer is taken. A package's version is the one of the
// "config.json" its signed file list covers (in its "js" folder); a package
// whose top-level "config.json" or offer states another version is
// refused as tampered, and one older than the installed version is
// refused, so an older signed package never replaces a newer one. Only the
// files "verify.json" lists are installed. A package that fails at any
// step leaves the installed one byte-identical.
//
// With no package in place (an install killed half-way, a cleared caches
// folder), the built-in package installs whatever version the settings
// still name, and they are reset to it. What an interrupted install left
// behind is cleared by recoverInterruptedInstall.
//
// Every package-folder operation of every manager, and the bridge's
// reading of the installed package, hold one process-wide lock
// (packageFolderMutex). Periodic updates run on the manager's
// JsUpdateTimer; a stopped or destroyed manager's timer fires no more.
//
// Thread safety: `update` may run on the timer's queue while the bridge
// calls `loadBundleJsZip` on the main thread; both serialise on the
// package-folder lock and `isWorking` keeps a second update out. The
// remaining operations are for one thread at a time.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "sdk/PimApi/JsUpdateTimer.h"
#include "sdk/PimApi/JsUpdateVersionController.h"

namespace talvenor {

class JsPackageStaging;

class JsUpdateManager final : public std::enable_shared_from_this<JsUpdateManager> {
 public:
  static constexpr const char* kCheckPath = "pub/check_bizup";
  static constexpr const char* kCheckQuery = "?uin=0&qver=2.0.1&pf=2&hver=";
  static constexpr double kCheckTimeout = 180;  // seconds
  static constexpr const char* kBundleZipName = "bundlejs.zip";
  static constexpr const char* kTmpFolderName = "js";
  static constexpr const char* kFinalFolderName = "finaljs";
  static constexpr const char* kConfigFileName = "config.json";

  // Sets the paths (the platform's caches folder is the unpacking folder)
  // and the version controller over "finaljs".
  JsUpdateManager();
  ~JsUpdateManager();
  JsUpdateManager(const JsUpdateManager&) = delete;
  JsUpdateManager& operator=(const JsUpdateManager&) = delete;

  // The lock of every package-folder operation in the process.
  static std::recursive_mutex& packageFolderMutex();

  // ---- Timer (minutes) ----
  // Stops an existing timer and makes a new one.
  void setTimer(unsigned interval, unsigned delay);
  // Starts it: each firing runs `update(bizId)` on the timer's queue.
  // REQUIRES: the manager is owned by a shared_ptr.
  void startTimer(const std::string& bizId);
  void stopTimer();
  const JsUpdateTimer* updateTimer() const { return updateTimer_.get(); }

  // ---- Steps ----
  // One whole update; does nothing while another is running.
  void update(const std::string& bizId);
  // Asks the package service; YES when a newer package is offered
  // (its URL and version are kept).
  bool checkUpdate(const std::string& bizId);
  // Downloads the offered package to the temporary folder; `zipLocalPath`
  // is the file, or empty when the download failed or was refused.
  void loadZip();
  // Unpacks `zipLocalPath` into a fresh staging folder and reads its
  // "config.json"; does nothing for an empty path.
  void unzip();
  // Checks and installs the unpacked package; YES when it was installed
  // and its version recorded (with the update time for a download).
  bool validate(bool downloaded);
  // Installs the built-in package (copied to the temporary folder's
  // "bundlejs.zip" first, a copy already there stays unless it fails).
  bool loadBundleJsZip();
  // Clears what an install killed in the middle left in the caches folder,
  // putting the earlier package back when none took its place.
  void recoverInterruptedInstall();

  // ---- Helpers ----
  // "frequency" and "version" of the unpacked "config.json".
  long getFrequency() const;
  platform::Value getVersion() const;
  void clearJsTmpStorage();
  void clearJsFinalStorage();
  static void deleteFolder(const std::string& path);
  // Puts `folder` in the place of the folder `newName` beside "finaljs",
  // keeping what was there until the move succeeded.
  bool renameFolder(const std::string& folder, const std::string& newName);
  bool verifyFolder(const std::string& folder) const;
  static bool cryptoVerifyFolder(const std::optional<std::string>& folder);
  static platform::Value JSONValue(std::string_view text);

  // ---- State ----
  const std::string& libCachesFolderPath() const { return libCachesFolderPath_; }
  const std::string& jsTmpFolderPath() const { return jsTmpFolderPath_; }
  const std::string& jsFinalFolderPath() const { return jsFinalFolderPath_; }
  const std::string& zipLocalPath() const { return zipLocalPath_; }
  const std::string& zipVersion() const { return zipVersion_; }
  const std::string& zipRequestPath() const { return zipRequestPath_; }
  // Declared by the package interface and never set.
  const std::optional<std::string>& requestUrl() const { return requestUrl_; }
  bool isWorking() const { return isWorking_; }
  const platform::DictionaryRef& configDic() const { return configDic_; }
  JsUpdateVersionController& versionController() { return versionController_; }

 private:
  // The offered package downloaded to the temporary folder; empty when the
  // download failed or was refused.
  std::string downloadOffer() const;
  // Installs the built-in package from `copy`, made afresh from the
  // bundle unless `reuse`.
  bool installBundleCopy(const std::string& copy, bool reuse);
  // The configuration a checked package folder's signature covers; nullptr
  // when "verify.json" does not list it or it is no JSON object.
  static platform::DictionaryRef signedConfigOf(const std::string& checkedFolder);
  // The installed version as a number, when one is recorded.
  std::optional<double> installedVersion() const;

  std::string libCachesFolderPath_;
  std::string jsTmpFolderPath_;
  std::string jsFinalFolderPath_;
  std::string zipLocalPath_;
  std::string zipVersion_;
  std::string zipRequestPath_;
  std::optional<std::string> requestUrl_;
  std::atomic<bool> isWorking_{false};
  platform::DictionaryRef configDic_;
  std::unique_ptr<JsPackageStaging> staging_;  // what unzip unpacked, until validate
  std::unique_ptr<JsUpdateTimer> updateTimer_;
  JsUpdateVersionController versionController_;
};

}  // namespace talvenor
