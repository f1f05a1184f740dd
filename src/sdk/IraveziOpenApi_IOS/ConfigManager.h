// The Pim SDK's policy settings: whether usage data may be reported, how
// often the policy is refreshed, and single sign-on hints for ZAver, kept
// in Documents/"IVSdkConfig.plist" and refreshed from the open platform's
// policy service ("pimconnectopen/openapi/policy_conf" on
// PeerHosts::pimConnectHost) once they are older than their refresh
// period. After every applied answer the analytics switch follows the
// reporting setting (IVDataReport::mxSetEnable).
//
// It is the usage reports' policy (IVReportPolicy): the shared instance
// installs itself with IVDataReport when it is made.
//
// Thread safety: GetInstance may be called from any thread (the instance
// is made under a class lock); everything else runs on the main thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "sdk/IraveziOpenApi_IOS/APIBase.h"
#include "sdk/PimApi/IVReportPolicy.h"

namespace talvenor {

class ConfigManager final : public IVReportPolicy,
                            public APIBaseTarget,
                            public std::enable_shared_from_this<ConfigManager> {
 public:
  static constexpr const char* kFileName = "IVSdkConfig.plist";
  static constexpr const char* kPolicyPath = "pimconnectopen/openapi/policy_conf";
  static constexpr const char* kDataReportEnableKey = "DataReportEnable";
  static constexpr const char* kSafariEnableKey = "SafariEnable";
  static constexpr const char* kWebViewEnableKey = "WebViewEnable";
  static constexpr const char* kConfigTimeStampKey = "ConfigTimeStamp";
  static constexpr const char* kConfigTimeFrequencyKey = "ConfigTimeFrequency";
  static constexpr const char* kCommonSSoKey = "CommonSSo";
  static constexpr const char* kCommonSSoZAverVersionKey = "CommonSSoZAverVersion";
  static constexpr const char* kCommonSSOZAverSchemaKey = "CommonSSOZAverSchema";

  // The shared instance, made on first use under the class lock.
  static std::shared_ptr<ConfigManager> GetInstance();
  // A manager of its own over the current sandbox (tests): the defaults,
  // then the file when there is one.
  static std::shared_ptr<ConfigManager> make();

  ConfigManager();
  ConfigManager(const ConfigManager&) = delete;
  ConfigManager& operator=(const ConfigManager&) = delete;

  // When the file exists its dictionary replaces the settings whole (keys
  // it lacks are then missing; a file that is no property-list dictionary
  // leaves no settings).
  void loadLocalConfig();
  // Sets "ConfigTimeStamp" to now and writes the settings atomically.
  void saveLocalConfig();
  // Sends the policy request when the settings are older than their period.
  void updateConfig() override;
  // Sends the policy request; a new one replaces one still outstanding.
  bool requestConfig();
  // Applies a policy answer.
  void requestConfigResponse(const std::shared_ptr<APIResponse>& response);
  bool isDataReportEnable() const override;

  const platform::DictionaryRef& config() const { return config_; }
  void setConfig(platform::DictionaryRef config) { config_ = std::move(config); }
  const std::optional<std::string>& appid() const { return appid_; }
  void setAppid(std::optional<std::string> appid) { appid_ = std::move(appid); }
  const std::string& path() const { return path_; }
  // The policy call, none before the first request.
  const std::shared_ptr<APIBase>& apiCall() const { return apiCall_; }

 private:
  static std::mutex& classLock();

  platform::DictionaryRef config_;
  std::optional<std::string> appid_;
  std::string systemVersion_;
  std::string path_;
  std::shared_ptr<APIBase> apiCall_;  // made on the first request and reused
};

}  // namespace talvenor
