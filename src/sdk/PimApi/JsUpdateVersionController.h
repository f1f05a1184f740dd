// What the application knows of its installed script package, kept in the
// standard user defaults: the installed version ("latest_js_version"),
// whether a package is installed ("is_js_updated"), the minutes between
// update checks ("update_frequency", 0 read as 30) and when a downloaded
// package was last installed ("last_update_time"); and the package's
// script files in loading order ("init.js" first).
//
// A package's folder also holds its configuration, "config.json", listed
// in "verify.json" like the scripts so that the signature covers the
// package's version; it is read, never run.
//
// JsUpdateVersionInfo describes one installed package.
//
// Thread safety: the user defaults are safe to share; a controller may be
// used from one thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"

namespace talvenor {

class JsUpdateVersionInfo final {
 public:
  JsUpdateVersionInfo(bool isUpdated, std::vector<std::string> files, std::string folder)
      : isUpdated_(isUpdated), folder_(std::move(folder)), files_(std::move(files)) {}

  bool isUpdated() const { return isUpdated_; }
  const std::string& folder() const { return folder_; }
  // Full paths in loading order.
  const std::vector<std::string>& files() const { return files_; }

 private:
  bool isUpdated_;
  std::string folder_;
  std::vector<std::string> files_;
};

class JsUpdateVersionController final {
 public:
  static constexpr const char* kLatestVersionKey = "latest_js_version";
  static constexpr const char* kIsUpdatedKey = "is_js_updated";
  static constexpr const char* kFrequencyKey = "update_frequency";
  static constexpr const char* kLastUpdateTimeKey = "last_update_time";
  static constexpr long kDefaultFrequency = 30;  // minutes, for a stored 0
  // The signed configuration in the package's folder and its
  // "verify.json" key.
  static constexpr const char* kSignedConfigFileName = "config.json";
  static constexpr const char* kSignedConfigKey = "config_json";

  explicit JsUpdateVersionController(std::string localFolderPath);

  const std::string& localJsFolderPath() const { return localJsFolderPath_; }

  bool isUpdated() const;
  std::optional<std::string> latestVersion() const { return getVersion(); }
  // The installed version, as the scripts' version query answers it.
  static std::optional<std::string> getVersion();

  // Stores the version, "is_js_updated" and the frequency; with
  // `updateTime` also "last_update_time" = now. A frequency that is not a
  // positive whole number of minutes is stored as 0.
  void setVersionInfo(const std::string& version, const platform::Value& frequency, bool updateTime);
  // Forgets the installed package (not the last update time).
  void clearVersionInfo();

  long getFrequency() const;
  std::optional<platform::Date> getLastUpdateTime() const;
  // The stored frequency, or 30 when it is 0.
  long getFinalFrequency() const;
  // Minutes before the first check: 0 without a last update time or when
  // more than the stored frequency has passed since; else what is left of
  // it, in whole minutes.
  long getTimerDelay() const;

  // The installed package, when one is and it lists files; else nullptr.
  std::shared_ptr<JsUpdateVersionInfo> getJsInfo() const;
  // The installed scripts named by the folder's "verify.json" (not the
  // signed configuration), "init.js" first, the others in the order the
  // file lists them. Empty when
  // "verify.json" is missing, unreadable, or names a file that is no plain
  // file name.
  std::vector<std::string> getFinalJsPaths() const;
  // A "verify.json" key as a file name: its last "_" becomes ".".
  static std::string formatFileNameInJson(const std::string& key);
  // Whether a "verify.json" key names a plain file of the folder: not
  // empty, and no "/", "\", NUL or "..".
  static bool isPlainFileKey(const std::string& key);

 private:
  std::string localJsFolderPath_;
};

}  // namespace talvenor
