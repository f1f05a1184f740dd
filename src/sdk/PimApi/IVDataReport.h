// The Pim SDK's usage reports and its only door to the analytics library.
//
// Usage reports: one HTTP GET per event to the usage-report
// service ("report/report" on PeerHosts::pimReportHost), sent through an
// IraveziRequest without a delegate, so nothing waits for it and its
// answer is never read. No queue, retry or batching.
//
// The query's entries, in order, the first missing value ending the list:
// "strValue" (the app id), "nValue" (the action code), "qver" (the given
// version or kDefaultVersion), "elt" (timed reports only: the whole part
// of the time value) and "tag" ("0").
//
// Thread safety: main thread only (the request runs on the calling
// thread's run loop).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"

namespace talvenor {

class IVAnalytics;
class IVReportPolicy;
class IraveziSelectorTable;

class IVDataReport final {
 public:
  IVDataReport() = delete;

  static constexpr const char* kReportPath = "report/report";
  // The version text a report carries when the caller gives none.
  static constexpr const char* kDefaultVersion = "ios.SDK.1.8";

  // With `skip` set answers YES and sends nothing; otherwise
  // reportBonuliData.
  static bool reportData(bool skip, const platform::Value& action, const std::optional<std::string>& appid,
                         const std::optional<std::string>& ver);
  // The same with the time value (seconds) sent as "elt".
  static bool reportDataWithTime(bool skip, const platform::Value& action, const std::optional<std::string>& appid,
                                 double timeInterval, const std::optional<std::string>& ver);
  // NO when the action is missing or not text; otherwise sends the report
  // and answers YES.
  static bool reportBonuliData(const platform::Value& action, const std::optional<std::string>& appid,
                               const std::optional<std::string>& ver);
  static bool reportBonuliDataWithTime(const platform::Value& action, const std::optional<std::string>& appid,
                                       double timeInterval, const std::optional<std::string>& ver);
  // A GET with these parameters to the report path; nothing calls it.
  static bool http(const platform::DictionaryRef& params);

  // ---- Analytics ----
  // nullptr goes back to the process's MX4PC.
  static void setAnalytics(std::shared_ptr<IVAnalytics> analytics);
  // Held weakly; the policy manager installs itself.
  static void setReportPolicy(std::weak_ptr<IVReportPolicy> policy);
  // start4PimConnect when reports are enabled.
  static void mxStart(const std::string& appKey);
  static void start4PimConnect(const std::string& appKey);
  static void mxSetEnable(bool on);
  // Refreshes the policy, then, when reports are enabled, the event
  // "requireApi" with the API's name.
  static void mxReportApi(const std::string& apiName);
  // When reports are enabled, the account to the analytics library.
  static void mxSetAccount(const std::string& account);

  // ---- Script operations (none of them asks the policy first) ----
  static void js_mxStart(const std::optional<std::string>& appKey);
  static void js_mxSetEnable(bool on);
  // Refreshes the policy, then the event with the one argument.
  static void js_mxReportApi(const std::optional<std::string>& eventName, const std::optional<std::string>& argument);
  static void js_mxSetAccount(const std::optional<std::string>& account);
  // Answer YES and send nothing.
  static bool js_reportData();
  static bool js_reportDataWithTime();
  static void js_trackCustomKVEvent(const std::optional<std::string>& eventName, const platform::DictionaryRef& props);
  static void js_trackCustomBeginKVEvent(const std::optional<std::string>& eventName,
                                         const platform::DictionaryRef& props);
  static void js_trackCustomEndKVEvent(const std::optional<std::string>& eventName,
                                       const platform::DictionaryRef& props);
  static void js_reportError(const platform::Value& error);

  // The class as a script target: its operations by selector.
  static std::shared_ptr<IraveziSelectorTable> scriptTarget();
  // The script's function names of "sdk_reportUtils" and their selectors
  // (js_trackCustomEndKVEvent:props: and js_reportError: have none).
  struct ScriptOperation {
    const char* function;
    const char* selector;
  };
  static const std::vector<ScriptOperation>& scriptOperations();

 private:
  static bool send(const platform::Value& action, const std::optional<std::string>& appid,
                   std::optional<double> timeInterval, const std::optional<std::string>& ver);
  static IVAnalytics& analytics();
  static bool reportsEnabled();
  static void refreshPolicy();
};

}  // namespace talvenor
