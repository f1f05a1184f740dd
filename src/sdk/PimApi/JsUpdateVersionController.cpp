/*
 * Stores and reads the installed package's record in the standard user defaults, and turns the
 * installed folder's "verify.json" into script paths. setVersionInfo writes the version, the
 * installed flag and a cleaned frequency, and optionally the time. getTimerDelay combines the
 * stored time and frequency. getJsInfo reports a package only when the installed flag is set and
 * getFinalJsPaths finds files. getFinalJsPaths parses "verify.json", rejects the whole list if any
 * key is not a plain name, skips the signed configuration and puts "init.js" first.
 */
#include "sdk/PimApi/JsUpdateVersionController.h"

#include <cmath>
#include <limits>

#include "codec/json/rd_json_categories.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/user_defaults.h"

namespace talvenor {

namespace {

constexpr const char* kVerifyFileName = "verify.json";
constexpr const char* kFirstScript = "init.js";

platform::UserDefaults& defaults() { return *platform::UserDefaults::standardUserDefaults(); }

// Whole minutes above 0 that a long holds; anything else is 0.
long storedMinutes(const platform::Value& frequency) {
  if (!frequency.isNumber()) return 0;
  const double minutes = frequency.doubleValue();
  // The negated comparison also sends NaN to 0, and 2.5 fails the floor test. The upper bound
  // keeps minutes times 60 within a long.
  if (!(minutes >= 1) || minutes != std::floor(minutes) ||
      minutes > static_cast<double>(std::numeric_limits<long>::max() / 60)) {
    return 0;
  }
  return static_cast<long>(minutes);
}

}  // namespace

JsUpdateVersionController::JsUpdateVersionController(std::string localFolderPath)
    : localJsFolderPath_(std::move(localFolderPath)) {}

bool JsUpdateVersionController::isUpdated() const { return defaults().boolForKey(kIsUpdatedKey); }

std::optional<std::string> JsUpdateVersionController::getVersion() { return defaults().stringForKey(kLatestVersionKey); }

void JsUpdateVersionController::setVersionInfo(const std::string& version, const platform::Value& frequency,
                                               bool updateTime) {
  defaults().setObject(platform::Value(version), kLatestVersionKey);
  defaults().setBool(true, kIsUpdatedKey);
  // A frequency that is missing or malformed is stored as 0, which getFinalFrequency later reads
  // as 30.
  defaults().setInteger(storedMinutes(frequency), kFrequencyKey);
  if (updateTime) defaults().setObject(platform::Value(platform::Date::now()), kLastUpdateTimeKey);
  defaults().synchronize();
}

void JsUpdateVersionController::clearVersionInfo() {
  defaults().removeObjectForKey(kIsUpdatedKey);
  defaults().removeObjectForKey(kLatestVersionKey);
  defaults().removeObjectForKey(kFrequencyKey);
  defaults().synchronize();
}

long JsUpdateVersionController::getFrequency() const { return defaults().integerForKey(kFrequencyKey); }

std::optional<platform::Date> JsUpdateVersionController::getLastUpdateTime() const {
  const platform::Value stored = defaults().objectForKey(kLastUpdateTimeKey);
  if (const platform::Date* date = stored.asDate()) return *date;
  return std::nullopt;
}

long JsUpdateVersionController::getFinalFrequency() const {
  const long frequency = getFrequency();
  return frequency == 0 ? kDefaultFrequency : frequency;
}

// A last update time in the future (the clock was set back) counts as now,
// so the delay never exceeds the frequency.
long JsUpdateVersionController::getTimerDelay() const {
  const std::optional<platform::Date> last = getLastUpdateTime();
  if (!last) return 0;
  // Elapsed minutes stay fractional here; only the final result is truncated.
  const double elapsedMinutes = std::max(0.0, platform::Date::now().timeIntervalSinceDate(*last) / 60.0);
  const long frequency = getFrequency();
  // With a stored frequency of 30 and 45 minutes elapsed, the check is due, so there is no delay.
  if (elapsedMinutes > static_cast<double>(frequency)) return 0;
  // With a frequency of 30 and 12.5 minutes elapsed, 17.5 truncates to a delay of 17.
  return static_cast<long>(static_cast<double>(frequency) - elapsedMinutes);
}

std::shared_ptr<JsUpdateVersionInfo> JsUpdateVersionController::getJsInfo() const {
  if (!isUpdated()) return nullptr;
  std::vector<std::string> files = getFinalJsPaths();
  // A set installed flag alone is not enough; an empty or rejected file list also yields no
  // package.
  if (files.empty()) return nullptr;
  return std::make_shared<JsUpdateVersionInfo>(true, std::move(files), localJsFolderPath_);
}

std::vector<std::string> JsUpdateVersionController::getFinalJsPaths() const {
  const std::string verifyPath = platform::stringByAppendingPathComponent(localJsFolderPath_, kVerifyFileName);
  const std::optional<platform::Data> bytes = platform::FileManager::defaultManager().contentsAtPath(verifyPath);
  if (!bytes) return {};
  const platform::DictionaryRef listed =
      JSONValue(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())).asDictionary();
  if (!listed) return {};
  std::vector<std::string> paths;
  bool plain = true;
  // Returning from the lambda only ends the callback for this key. The flag, checked after the
  // loop, is what discards the whole list.
  listed->forEach([&](const std::string& key, const platform::Value&) {
    if (!isPlainFileKey(key)) {
      plain = false;
      return;
    }
    if (key == kSignedConfigKey) return;
    const std::string name = formatFileNameInJson(key);
    const std::string path = platform::stringByAppendingPathComponent(localJsFolderPath_, name);
    // "init_js" maps to "init.js" and is moved to the front; the other scripts keep the order the
    // dictionary visits them.
    if (name == kFirstScript) {
      paths.insert(paths.begin(), path);
    } else {
      paths.push_back(path);
    }
  });
  return plain ? paths : std::vector<std::string>{};
}

std::string JsUpdateVersionController::formatFileNameInJson(const std::string& key) {
  std::string name = key;
  const std::size_t underscore = name.rfind('_');
  // Only the last underscore changes, so "app_main_js" becomes "app_main.js".
  if (underscore != std::string::npos) name[underscore] = '.';
  return name;
}

bool JsUpdateVersionController::isPlainFileKey(const std::string& key) {
  // The view is given length 3 so the NUL is part of the searched set; a plain literal would end
  // before it. Any "..", even inside "a..b", is refused.
  return !key.empty() && key.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos &&
         key.find("..") == std::string::npos;
}

}  // namespace talvenor
