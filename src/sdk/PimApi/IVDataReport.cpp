/*
 * Sends the SDK's usage reports and routes every analytics call through one IVAnalytics held in
 * process-wide state. Every report call ends in send, which builds the query dictionary and fires
 * a GET through IraveziRequest. Analytics calls fetch the analytics object lazily, and the native
 * ones check the weakly held report policy first. scriptTarget binds selectors to lambdas that
 * pull typed arguments out of the script's value list, defaulting missing or mistyped ones, and
 * then call the matching js_ method.
 */
#include "sdk/PimApi/IVDataReport.h"

#include <cmath>

#include "platform/foundation/collections.h"
#include "sdk/PimApi/IVAnalytics.h"
#include "sdk/PimApi/IVReportPolicy.h"
#include "sdk/PimApi/IraveziJSObject.h"
#include "sdk/PimApi/IraveziRequest.h"
#include "sdk/PimApi/PeerHosts.h"

namespace talvenor {

namespace {

// "elt": the whole part of the time value, cut toward zero. Values no
// integer can hold are cut to its range rather than left undefined.
std::string wholeSeconds(double seconds) {
  // NaN has no whole part, so it reports "0" instead of reaching the cast.
  if (std::isnan(seconds)) return "0";
  // trunc cuts toward zero: 12.75 gives 12 and -7.9 gives -7.
  const double whole = std::trunc(seconds);
  // Casting a double outside int's range is undefined, so both ends are clamped first; 3e9, for
  // example, gives "2147483647".
  if (whole >= 2147483647.0) return "2147483647";
  if (whole <= -2147483648.0) return "-2147483648";
  return std::to_string(static_cast<int>(whole));
}

constexpr const char* kRequireApiEvent = "requireApi";

// What the class holds between calls (main thread only).
struct AnalyticsState {
  // Null until analytics() first runs or after setAnalytics(nullptr); analytics() then installs an
  // MX4PCAnalytics.
  std::shared_ptr<IVAnalytics> analytics;
  // Held weakly so the state never keeps the policy alive; a policy that was never set or has
  // expired counts as enabled.
  std::weak_ptr<IVReportPolicy> policy;
};

// Built on first use; its members are then read and written without any lock.
AnalyticsState& state() {
  static AnalyticsState held;
  return held;
}

std::string reportURL() { return PeerHosts::current().pimReportHost() + "/" + IVDataReport::kReportPath; }

std::optional<std::string> textArgument(const std::vector<platform::Value>& arguments, size_t index) {
  // An index past the end and a non-text value both give nullopt, so script callers may leave out
  // trailing arguments.
  const std::string* text = index < arguments.size() ? arguments[index].asString() : nullptr;
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

platform::DictionaryRef dictionaryArgument(const std::vector<platform::Value>& arguments, size_t index) {
  // A missing argument gives a null reference; otherwise the result is whatever asDictionary
  // returns for that value.
  return index < arguments.size() ? arguments[index].asDictionary() : nullptr;
}

}  // namespace

bool IVDataReport::reportData(bool skip, const platform::Value& action, const std::optional<std::string>& appid,
                              const std::optional<std::string>& ver) {
  // Skip answers YES without looking at the action, so even a non-text action succeeds here.
  if (skip) return true;
  return reportBonuliData(action, appid, ver);
}

bool IVDataReport::reportDataWithTime(bool skip, const platform::Value& action,
                                      const std::optional<std::string>& appid, double timeInterval,
                                      const std::optional<std::string>& ver) {
  if (skip) return true;
  return reportBonuliDataWithTime(action, appid, timeInterval, ver);
}

bool IVDataReport::reportBonuliData(const platform::Value& action, const std::optional<std::string>& appid,
                                    const std::optional<std::string>& ver) {
  return send(action, appid, std::nullopt, ver);
}

bool IVDataReport::reportBonuliDataWithTime(const platform::Value& action, const std::optional<std::string>& appid,
                                            double timeInterval, const std::optional<std::string>& ver) {
  return send(action, appid, timeInterval, ver);
}

bool IVDataReport::send(const platform::Value& action, const std::optional<std::string>& appid,
                        std::optional<double> timeInterval, const std::optional<std::string>& ver) {
  // Only a text action is reported; any other value is rejected before a dictionary is built or a
  // request is made.
  const std::string* actionText = action.asString();
  if (!actionText) return false;

  // The list ends at the first missing value: without an app id nothing
  // follows it.
  const platform::DictionaryRef params = platform::Dictionary::make();
  // Without an app id the dictionary stays empty, yet a GET with no query is still sent and the
  // answer is YES.
  if (appid) {
    params->setObject(*appid, "strValue");
    params->setObject(*actionText, "nValue");
    // A present but empty version is sent as it is; only a missing one falls back to
    // kDefaultVersion.
    params->setObject(ver.value_or(kDefaultVersion), "qver");
    if (timeInterval) params->setObject(wholeSeconds(*timeInterval), "elt");
    // Example: app id "a1", action "7", no version and 12.75 seconds give strValue=a1, nValue=7,
    // qver=ios.SDK.1.8, elt=12, tag=0.
    params->setObject("0", "tag");
  }
  return http(params);
}

bool IVDataReport::http(const platform::DictionaryRef& params) {
  // The request is built and connected in one expression with no delegate, and YES is returned
  // whatever the network does.
  IraveziRequest::getRequestWithParams(params, "GET", {}, reportURL())->connect();
  return true;
}

// ---- Analytics ----------------------------------------------------------------------

void IVDataReport::setAnalytics(std::shared_ptr<IVAnalytics> analytics) { state().analytics = std::move(analytics); }

void IVDataReport::setReportPolicy(std::weak_ptr<IVReportPolicy> policy) { state().policy = std::move(policy); }

IVAnalytics& IVDataReport::analytics() {
  // Lazy default: the first call at start or after setAnalytics(nullptr) installs an
  // MX4PCAnalytics, which stays until it is replaced.
  if (!state().analytics) state().analytics = std::make_shared<MX4PCAnalytics>();
  return *state().analytics;
}

bool IVDataReport::reportsEnabled() {
  // lock() gives null for a policy that is unset or destroyed, and null counts as enabled, so
  // reports flow until a live policy says otherwise.
  const auto policy = state().policy.lock();
  return !policy || policy->isDataReportEnable();
}

void IVDataReport::refreshPolicy() {
  if (const auto policy = state().policy.lock()) policy->updateConfig();
}

void IVDataReport::mxStart(const std::string& appKey) {
  if (reportsEnabled()) start4PimConnect(appKey);
}

void IVDataReport::start4PimConnect(const std::string& appKey) { analytics().start4PimConnect(appKey); }

void IVDataReport::mxSetEnable(bool on) { analytics().setStatEnable(on); }

void IVDataReport::mxReportApi(const std::string& apiName) {
  refreshPolicy();
  if (reportsEnabled()) analytics().trackCustomEvent(kRequireApiEvent, platform::Array::make({apiName}));
}

void IVDataReport::mxSetAccount(const std::string& account) {
  if (reportsEnabled()) analytics().reportPim(account);
}

// ---- Script operations ------------------------------------------------------------------

void IVDataReport::js_mxStart(const std::optional<std::string>& appKey) {
  // A key that is absent or not text starts nothing.
  if (appKey) start4PimConnect(*appKey);
}

void IVDataReport::js_mxSetEnable(bool on) { mxSetEnable(on); }

void IVDataReport::js_mxReportApi(const std::optional<std::string>& eventName,
                                  const std::optional<std::string>& argument) {
  refreshPolicy();
  // The policy is refreshed even when the event name is missing, but it is never consulted: the
  // event is sent whatever the policy says.
  if (!eventName) return;
  auto args = platform::Array::make();
  // Without the second argument the event is still sent, with an empty array.
  if (argument) args->addObject(*argument);
  analytics().trackCustomEvent(*eventName, args);
}

void IVDataReport::js_mxSetAccount(const std::optional<std::string>& account) {
  if (account) analytics().reportPim(*account);
}

bool IVDataReport::js_reportData() { return true; }

bool IVDataReport::js_reportDataWithTime() { return true; }

void IVDataReport::js_trackCustomKVEvent(const std::optional<std::string>& eventName,
                                         const platform::DictionaryRef& props) {
  if (eventName) analytics().trackCustomKeyValueEvent(*eventName, props);
}

void IVDataReport::js_trackCustomBeginKVEvent(const std::optional<std::string>& eventName,
                                              const platform::DictionaryRef& props) {
  if (eventName) analytics().trackCustomKeyValueEventBegin(*eventName, props);
}

void IVDataReport::js_trackCustomEndKVEvent(const std::optional<std::string>& eventName,
                                            const platform::DictionaryRef& props) {
  if (eventName) analytics().trackCustomKeyValueEventEnd(*eventName, props);
}

void IVDataReport::js_reportError(const platform::Value&) {}

const std::vector<IVDataReport::ScriptOperation>& IVDataReport::scriptOperations() {
  // Built once on first call. Every selector listed here is one of the keys scriptTarget
  // registers.
  static const std::vector<ScriptOperation> operations = {
      {"startPim4Connect", "js_mxStart:"},
      {"mxSetEnable", "js_mxSetEnable:"},
      {"trackCustomEvent", "js_mxReportApi:arrayStr:"},
      {"reportPim", "js_mxSetAccount:"},
      {"reportData", "js_reportData"},
      {"reportDataWithTime", "js_reportDataWithTime"},
      {"trackCustomKVEvent", "js_trackCustomKVEvent:props:"},
      {"trackCustomBeginKVEventt", "js_trackCustomBeginKVEvent:props:"},
  };
  return operations;
}

std::shared_ptr<IraveziSelectorTable> IVDataReport::scriptTarget() {
  using Arguments = std::vector<platform::Value>;
  auto target = std::make_shared<IraveziSelectorTable>("IVDataReport");
  target->addMethod("js_mxStart:", [](const Arguments& a) {
    js_mxStart(textArgument(a, 0));
    return platform::Value();
  });
  target->addMethod("js_mxSetEnable:", [](const Arguments& a) {
    // A missing argument means off; otherwise the value's boolValue decides.
    js_mxSetEnable(!a.empty() && a[0].boolValue());
    return platform::Value();
  });
  target->addMethod("js_mxReportApi:arrayStr:", [](const Arguments& a) {
    js_mxReportApi(textArgument(a, 0), textArgument(a, 1));
    return platform::Value();
  });
  target->addMethod("js_mxSetAccount:", [](const Arguments& a) {
    js_mxSetAccount(textArgument(a, 0));
    return platform::Value();
  });
  target->addMethod("js_reportData", [](const Arguments&) { return platform::Value(js_reportData()); });
  target->addMethod("js_reportDataWithTime", [](const Arguments&) { return platform::Value(js_reportDataWithTime()); });
  target->addMethod("js_trackCustomKVEvent:props:", [](const Arguments& a) {
    js_trackCustomKVEvent(textArgument(a, 0), dictionaryArgument(a, 1));
    return platform::Value();
  });
  target->addMethod("js_trackCustomBeginKVEvent:props:", [](const Arguments& a) {
    js_trackCustomBeginKVEvent(textArgument(a, 0), dictionaryArgument(a, 1));
    return platform::Value();
  });
  target->addMethod("js_trackCustomEndKVEvent:props:", [](const Arguments& a) {
    js_trackCustomEndKVEvent(textArgument(a, 0), dictionaryArgument(a, 1));
    return platform::Value();
  });
  target->addMethod("js_reportError:", [](const Arguments& a) {
    js_reportError(a.empty() ? platform::Value() : a[0]);
    return platform::Value();
  });
  return target;
}

}  // namespace talvenor
