// The Pim SDK's usage reports: one HTTP GET per event to the usage-report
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

#include <optional>
#include <string>

#include "platform/foundation/value.h"

namespace talvenor {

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

 private:
  static bool send(const platform::Value& action, const std::optional<std::string>& appid,
                   std::optional<double> timeInterval, const std::optional<std::string>& ver);
};

}  // namespace talvenor
