// The process-wide bandwidth accounting of the request engine: bytes are
// counted in windows of one second, a short history of finished windows
// gives an average, and when a limit is in force and the current window
// has taken more than the limit, a wake-up time says when throttled
// requests may read again. With the WWAN-only flag the limit applies only
// while the device is on a cellular network (the WWAN-active flag).
//
// Throttling never sleeps a thread: requests unschedule their read
// streams until the wake-up time, and body reads are cut to an allowance.
//
// Every operation that needs "now" takes it as an argument (the engine
// passes the clock's reading), so the arithmetic can be shown exactly.
//
// Thread safety: every member may be called from any thread; the state is
// guarded by one plain lock, and no operation calls another one while
// holding it.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/date.h"

namespace talvenor {

class WireBandwidthThrottle final {
 public:
  // The limit WWAN throttling uses unless told otherwise, bytes per second.
  static constexpr std::uint32_t kWWANLimitBytesPerSecond = 14800;

  WireBandwidthThrottle() { usageHistory_.reserve(5); }
  WireBandwidthThrottle(const WireBandwidthThrottle&) = delete;
  WireBandwidthThrottle& operator=(const WireBandwidthThrottle&) = delete;

  // Whether throttling is in force: on a cellular network with WWAN
  // throttling wanted, or with a limit that is not only for WWAN.
  bool isBandwidthThrottled() const;

  std::uint32_t maxBandwidthPerSecond() const;  // bytes per second; 0 = none
  void setMaxBandwidthPerSecond(std::uint32_t bytes);
  // Sets the limit and the WWAN-only flag together.
  void setWWANOnlyLimit(std::uint32_t bytes);
  bool isWWANOnly() const;
  bool isWWANActive() const;
  void setWWANActive(bool active);
  // Limit 0 and both flags cleared: nothing is throttled.
  void turnOff();

  // Adds bytes to the current window.
  void incrementBandwidthUsedInLastSecond(std::uint64_t bytes);
  // Rolls the window when it has ended, then sets the wake-up time when the
  // window has taken more than the limit.
  void measureBandwidthUsage(platform::Date now);
  // Closes the current window and starts the next one at now.
  void recordBandwidthUsage(platform::Date now);
  // How many body bytes one read may take now; sets the wake-up time when
  // the allowance is used up or the window is over.
  std::uint32_t maxUploadReadLength(platform::Date now);
  // The allowance for one response read (used by the response reader):
  // 1 when the window is overdrawn, else a quarter of what is left, never 0.
  std::uint32_t maxDownloadReadLength() const;

  std::uint32_t averageBandwidthUsedPerSecond() const;
  std::uint32_t bandwidthUsedInCurrentWindow() const;
  std::vector<std::uint32_t> usageHistory() const;
  std::optional<platform::Date> windowEnd() const;
  std::optional<platform::Date> wakeUpTime() const;
  // Whether a wake-up time is set and lies after now.
  bool isWaitingToWake(platform::Date now) const;
  // Whether a wake-up time is set at all.
  bool hasWakeUpTime() const;

 private:
  bool throttledLocked() const;  // REQUIRES: mutex_ held
  void recordLocked(platform::Date now);

  mutable std::mutex mutex_;
  std::uint32_t maxBandwidth_ = 0;
  bool wwanOnly_ = false;
  bool wwanActive_ = false;
  std::uint32_t usedThisWindow_ = 0;
  std::optional<platform::Date> windowEnd_;
  std::vector<std::uint32_t> usageHistory_;  // one entry per finished window, oldest first
  std::uint32_t average_ = 0;                // bytes per second
  std::optional<platform::Date> wakeUpTime_;
};

}  // namespace talvenor
