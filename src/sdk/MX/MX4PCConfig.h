// MX4PCConfig: the analytics settings, one set per process (getInstance),
// in memory only, with their defaults: statistics on, sessions end after
// 30 s away, batches of 30, 3 attempts, strategy 2 at 30 stored events, at
// most 1024 stored and 1024 timed events, strategy 5 every 1440 minutes,
// report strategy 3, smart reporting on, channel "appstore".
//
// Thread safety: every accessor may be called from any thread (a lock
// guards the values).
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "sdk/MX/MX4PCStore.h"

namespace talvenor {

class MX4PCConfig final {
 public:
  struct Values {
    bool debugEnable = false;
    bool statEnable = true;
    std::uint32_t sessionTimeoutSecs = 30;
    std::uint32_t maxLoadEventCount = 30;
    std::uint32_t maxSendRetryCount = 3;
    std::uint32_t minBatchReportCount = 30;
    std::uint32_t maxStoreEventCount = 1024;
    std::uint32_t sendPeriodMinutes = 1440;
    std::int32_t reportStrategy = 3;
    std::uint32_t maxParallelTimingEvents = 1024;
    bool smartReporting = true;
    bool autoExceptionCaught = true;
    std::string channel = "appstore";
    std::optional<std::string> appkey;
    std::optional<std::string> pim;
  };

  static MX4PCConfig& getInstance();

  Values values() const;
  void update(const std::function<void(Values&)>& change);
  bool statEnable() const { return values().statEnable; }
  void setStatEnable(bool on) {
    update([on](Values& v) { v.statEnable = on; });
  }
  std::int32_t reportStrategy() const { return values().reportStrategy; }
  void setReportStrategy(std::int32_t strategy) {
    update([strategy](Values& v) { v.reportStrategy = strategy; });
  }
  // The limits the event store works with (its size from the process
  // environment, TALVENOR_PIM_ANALYTICS_STORE_BYTES).
  MX4PCStoreSettings storeSettings() const;

  MX4PCConfig() = default;

 private:
  mutable std::mutex mutex_;
  Values values_;
};

}  // namespace talvenor
