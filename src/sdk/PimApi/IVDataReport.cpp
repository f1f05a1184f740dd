#include "sdk/PimApi/IVDataReport.h"

#include <cmath>

#include "platform/foundation/collections.h"
#include "sdk/PimApi/IraveziRequest.h"
#include "sdk/PimApi/PeerHosts.h"

namespace talvenor {

namespace {

// "elt": the whole part of the time value, cut toward zero. Values no
// integer can hold are cut to its range rather than left undefined.
std::string wholeSeconds(double seconds) {
  if (std::isnan(seconds)) return "0";
  const double whole = std::trunc(seconds);
  if (whole >= 2147483647.0) return "2147483647";
  if (whole <= -2147483648.0) return "-2147483648";
  return std::to_string(static_cast<int>(whole));
}

}  // namespace

bool IVDataReport::reportData(bool skip, const platform::Value& action, const std::optional<std::string>& appid,
                              const std::optional<std::string>& ver) {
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
  const std::string* actionText = action.asString();
  if (!actionText) return false;

  // The list ends at the first missing value: without an app id nothing
  // follows it.
  const platform::DictionaryRef params = platform::Dictionary::make();
  if (appid) {
    params->setObject(*appid, "strValue");
    params->setObject(*actionText, "nValue");
    params->setObject(ver.value_or(kDefaultVersion), "qver");
    if (timeInterval) params->setObject(wholeSeconds(*timeInterval), "elt");
    params->setObject("0", "tag");
  }
  const std::string url = PeerHosts::current().pimReportHost() + "/" + kReportPath;
  IraveziRequest::getRequestWithParams(params, "GET", {}, url)->connect();
  return true;
}

}  // namespace talvenor
