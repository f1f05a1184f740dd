/*
 * Keeps the throttle's one-second windows. Each public member takes the single lock, and the
 * shared logic sits in throttledLocked and recordLocked, which expect the lock to be held already.
 * Bytes added by incrementBandwidthUsedInLastSecond gather in the current window until
 * measureBandwidthUsage or recordBandwidthUsage closes it into the history, and the read-length
 * members size each read from what is left of the limit.
 */
#include "net/WireBandwidthThrottle.h"

#include <numeric>

namespace talvenor {

using platform::Date;

// WWAN activity alone counts as throttled, even with a limit of 0. A limit that is not WWAN-only
// counts whatever the network.
bool WireBandwidthThrottle::throttledLocked() const { return wwanActive_ || (maxBandwidth_ != 0 && !wwanOnly_); }

bool WireBandwidthThrottle::isBandwidthThrottled() const {
  std::lock_guard lock(mutex_);
  return throttledLocked();
}

std::uint32_t WireBandwidthThrottle::maxBandwidthPerSecond() const {
  std::lock_guard lock(mutex_);
  return maxBandwidth_;
}

void WireBandwidthThrottle::setMaxBandwidthPerSecond(std::uint32_t bytes) {
  std::lock_guard lock(mutex_);
  maxBandwidth_ = bytes;
}

void WireBandwidthThrottle::setWWANOnlyLimit(std::uint32_t bytes) {
  std::lock_guard lock(mutex_);
  wwanOnly_ = true;
  maxBandwidth_ = bytes;
}

bool WireBandwidthThrottle::isWWANOnly() const {
  std::lock_guard lock(mutex_);
  return wwanOnly_;
}

bool WireBandwidthThrottle::isWWANActive() const {
  std::lock_guard lock(mutex_);
  return wwanActive_;
}

void WireBandwidthThrottle::setWWANActive(bool active) {
  std::lock_guard lock(mutex_);
  wwanActive_ = active;
}

void WireBandwidthThrottle::turnOff() {
  std::lock_guard lock(mutex_);
  maxBandwidth_ = 0;
  wwanOnly_ = false;
  wwanActive_ = false;
}

void WireBandwidthThrottle::incrementBandwidthUsedInLastSecond(std::uint64_t bytes) {
  std::lock_guard lock(mutex_);
  usedThisWindow_ += static_cast<std::uint32_t>(bytes);
}

void WireBandwidthThrottle::measureBandwidthUsage(Date now) {
  std::lock_guard lock(mutex_);
  // Rolling first resets usedThisWindow_ to 0, so the overdraw test below can only fire in a
  // window that has not yet ended.
  if (!windowEnd_ || *windowEnd_ < now) recordLocked(now);
  if (throttledLocked() && maxBandwidth_ != 0 && usedThisWindow_ > maxBandwidth_) {
    // The overdraw is in seconds. With a limit of 1000 and 1500 bytes used, it is 0.5, so readers
    // wake half a second after the window ends.
    const double overdrawn = static_cast<double>(usedThisWindow_ - maxBandwidth_) / maxBandwidth_;
    wakeUpTime_ = windowEnd_->dateByAddingTimeInterval(overdrawn);
  }
}

void WireBandwidthThrottle::recordBandwidthUsage(Date now) {
  std::lock_guard lock(mutex_);
  recordLocked(now);
}

void WireBandwidthThrottle::recordLocked(Date now) {
  // A window with no traffic empties the history, so the average restarts from this window's 0.
  if (usedThisWindow_ == 0) {
    usageHistory_.clear();
  } else {
    // Windows that passed without a measurement count as gone: one history
    // entry is dropped per second elapsed since the window ended.
    double t = windowEnd_ ? windowEnd_->timeIntervalSinceDate(now) : 0;
    // Besides the per-second drops, this trims the history to at most five entries before the new
    // one is appended. For a window that ended 2.5 s ago, t goes -2.5, -1.5, -0.5, 0.5, so three
    // entries go.
    while (!usageHistory_.empty() && (t < 0 || usageHistory_.size() > 5)) {
      usageHistory_.erase(usageHistory_.begin());
      t += 1;
    }
  }
  usageHistory_.push_back(usedThisWindow_);
  windowEnd_ = now.dateByAddingTimeInterval(1);
  usedThisWindow_ = 0;
  // The history holds at least the entry just pushed, so the division never divides by zero.
  const std::uint64_t sum = std::accumulate(usageHistory_.begin(), usageHistory_.end(), std::uint64_t{0});
  average_ = static_cast<std::uint32_t>(sum / usageHistory_.size());
}

std::uint32_t WireBandwidthThrottle::maxUploadReadLength(Date now) {
  std::lock_guard lock(mutex_);
  std::uint32_t allowance = maxBandwidth_ / 4;
  // With a limit of 1000 and 900 bytes used, the quarter (250) would overshoot, so the allowance
  // becomes the 100 bytes left.
  if (maxBandwidth_ != 0 && static_cast<std::uint64_t>(usedThisWindow_) + allowance > maxBandwidth_) {
    allowance = usedThisWindow_ > maxBandwidth_ ? 0 : maxBandwidth_ - usedThisWindow_;
  }
  // When windowEnd_ is unset, this clears the wake-up time rather than setting one.
  if (allowance == 0 || !windowEnd_ || *windowEnd_ < now) wakeUpTime_ = windowEnd_;
  return allowance;
}

std::uint32_t WireBandwidthThrottle::maxDownloadReadLength() const {
  std::lock_guard lock(mutex_);
  // With a limit of 1000 and 998 bytes used, the quarter of 2 is 0, so 1 is returned instead.
  if (usedThisWindow_ > maxBandwidth_) return 1;
  const std::uint32_t quarter = (maxBandwidth_ - usedThisWindow_) / 4;
  return quarter > 0 ? quarter : 1;
}

std::uint32_t WireBandwidthThrottle::averageBandwidthUsedPerSecond() const {
  std::lock_guard lock(mutex_);
  return average_;
}

std::uint32_t WireBandwidthThrottle::bandwidthUsedInCurrentWindow() const {
  std::lock_guard lock(mutex_);
  return usedThisWindow_;
}

std::vector<std::uint32_t> WireBandwidthThrottle::usageHistory() const {
  std::lock_guard lock(mutex_);
  return usageHistory_;
}

std::optional<Date> WireBandwidthThrottle::windowEnd() const {
  std::lock_guard lock(mutex_);
  return windowEnd_;
}

std::optional<Date> WireBandwidthThrottle::wakeUpTime() const {
  std::lock_guard lock(mutex_);
  return wakeUpTime_;
}

bool WireBandwidthThrottle::isWaitingToWake(Date now) const {
  std::lock_guard lock(mutex_);
  return wakeUpTime_ && *wakeUpTime_ > now;
}

bool WireBandwidthThrottle::hasWakeUpTime() const {
  std::lock_guard lock(mutex_);
  return wakeUpTime_.has_value();
}

}  // namespace talvenor
