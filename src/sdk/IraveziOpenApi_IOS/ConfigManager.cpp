/*
 * Keeps the SDK's policy settings in one dictionary. It starts from built-in defaults, is replaced
 * by the stored property list when one exists, and is refreshed from the network. updateConfig
 * checks the stored timestamp against the frequency period and calls requestConfig, which sends
 * through a reused APIBase whose selector routes the answer to requestConfigResponse. That method
 * copies the fields it recognises, saves them with a new timestamp and re-applies the reporting
 * switch for each accepted answer. GetInstance makes the shared instance once and registers it as
 * the report policy.
 */
#include "sdk/IraveziOpenApi_IOS/ConfigManager.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/sandbox.h"
#include "platform/ui/device.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/PimApi/IVDataReport.h"
#include "sdk/PimApi/PeerHosts.h"

namespace talvenor {

namespace {

// The frequency is stored in hours. Example: the default 24 becomes 86400 seconds.
constexpr double kSecondsPerHour = 3600;

// An answer key, the kind its value must have, and the setting it fills.
struct AnswerField {
  const char* answerKey;
  bool isNumber;  // else text
  const char* setting;
};

// Only these answer keys are read. A value of the wrong kind is skipped, so an answer cannot
// change the type of a setting.
constexpr AnswerField kAnswerFields[] = {
    {"Common_ta_enable", true, ConfigManager::kDataReportEnableKey},
    {"Common_frequency", true, ConfigManager::kConfigTimeFrequencyKey},
    {"Common_SSO", true, ConfigManager::kCommonSSoKey},
    {"Common_SSO_ZaverVersion", false, ConfigManager::kCommonSSoZAverVersionKey},
    {"Common_SSO_ZAverSchema", false, ConfigManager::kCommonSSOZAverSchemaKey},
};

// A timestamp of 0.0 marks the defaults as never refreshed, so updateConfig finds them due as soon
// as now passes the 24-hour period.
platform::DictionaryRef defaultSettings() {
  return platform::Dictionary::make({
      {ConfigManager::kDataReportEnableKey, true},
      {ConfigManager::kSafariEnableKey, true},
      {ConfigManager::kWebViewEnableKey, true},
      {ConfigManager::kConfigTimeStampKey, 0.0},
      {ConfigManager::kConfigTimeFrequencyKey, 24},
      {ConfigManager::kCommonSSoKey, 1},
      {ConfigManager::kCommonSSoZAverVersionKey, "3.5.0"},
      {ConfigManager::kCommonSSOZAverSchemaKey, "newzaversdk"},
  });
}

}  // namespace

// A function-local static, so the lock exists before the first GetInstance call from any
// translation unit.
std::mutex& ConfigManager::classLock() {
  static std::mutex lock;
  return lock;
}

// Making the instance and registering it with IVDataReport both happen under the lock, so
// concurrent first calls make and register exactly one instance.
std::shared_ptr<ConfigManager> ConfigManager::GetInstance() {
  static std::shared_ptr<ConfigManager> instance;
  std::lock_guard<std::mutex> guard(classLock());
  if (!instance) {
    instance = make();
    IVDataReport::setReportPolicy(instance);
  }
  return instance;
}

std::shared_ptr<ConfigManager> ConfigManager::make() {
  auto manager = std::make_shared<ConfigManager>();
  manager->loadLocalConfig();
  return manager;
}

ConfigManager::ConfigManager()
    : config_(defaultSettings()),
      systemVersion_(platform::Device::currentDevice().systemVersion()),
      path_(platform::Sandbox::current()->documents() + "/" + kFileName) {}

void ConfigManager::loadLocalConfig() {
  // With no file the defaults stay in place.
  if (!platform::FileManager::defaultManager().fileExistsAtPath(path_)) return;
  // Mutable containers are needed because saveLocalConfig and requestConfigResponse later change
  // this dictionary in place.
  const auto stored = platform::dictionaryWithContentsOfFile(path_, platform::PropertyListMutability::MutableContainers);
  config_ = stored ? stored : platform::Dictionary::make();
}

void ConfigManager::saveLocalConfig() {
  // The timestamp goes into the settings before the write, so the file and memory agree on when
  // they were last refreshed.
  config_->setObject(platform::Clock::now(), kConfigTimeStampKey);
  platform::writePropertyListFile(platform::Value(config_), path_, true);
}

// Example: stamp 1000 and frequency 24 give a period of 86400, so a request goes out only once now
// exceeds 87400. At exactly 87400 nothing is sent.
void ConfigManager::updateConfig() {
  const double stamp = config_->objectForKey(kConfigTimeStampKey).doubleValue();
  const double period = config_->objectForKey(kConfigTimeFrequencyKey).doubleValue() * kSecondsPerHour;
  if (platform::Clock::now() - stamp > period) requestConfig();
}

bool ConfigManager::requestConfig() {
  // The list ends at the first missing value: without an app id, none.
  auto params = platform::Dictionary::make();
  // Without an app id the request is still sent, carrying only the common parameters that openUrl
  // adds and no consumer key.
  if (appid_) {
    params->setObject(*appid_, "client_id");
    params->setObject("1.3", "sdkv");
    params->setObject("i", "sdkp");
    params->setObject(systemVersion_, "status_os");
    params->setObject("6.0", "status_version");
  }
  // The call is made once and reused, so a new request cancels an outstanding one through start.
  // The static_cast relies on this manager being the only target ever given to that call.
  if (!apiCall_) {
    apiCall_ = APIBase::make(weak_from_this(),
                             [](APIBaseTarget& target, const std::shared_ptr<APIResponse>& response) {
                               static_cast<ConfigManager&>(target).requestConfigResponse(response);
                             },
                             "GET");
  }
  const std::string url = PeerHosts::current().pimConnectHost() + "/" + kPolicyPath;
  apiCall_->openUrl(url, std::nullopt, std::nullopt, appid_, params);
  // Returns true whether or not anything was actually sent.
  return true;
}

void ConfigManager::requestConfigResponse(const std::shared_ptr<APIResponse>& response) {
  // An answer is applied only when the call succeeded, the body is a dictionary, and its ret, when
  // numeric, is 0. A missing or non-numeric ret does not block it.
  if (!response || response->retCode() != 0) return;
  const platform::DictionaryRef answer = response->jsonResponse();
  if (!answer) return;
  const platform::Value ret = answer->objectForKey("ret");
  if (ret.isNumber() && ret.longLongValue() != 0) return;

  bool copied = false;
  for (const AnswerField& field : kAnswerFields) {
    const platform::Value value = answer->objectForKey(field.answerKey);
    const bool fits = field.isNumber ? value.isNumber() : value.isString();
    if (!fits) continue;
    config_->setObject(value, field.setting);
    copied = true;
  }
  // The file is rewritten only when at least one field was copied, but the reporting switch is
  // pushed even when none was.
  if (copied) saveLocalConfig();
  IVDataReport::mxSetEnable(isDataReportEnable());
}

bool ConfigManager::isDataReportEnable() const { return config_->objectForKey(kDataReportEnableKey).boolValue(); }

}  // namespace talvenor
