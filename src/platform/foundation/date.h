// A point in time, held as seconds since 1970-01-01 00:00:00 UTC.
#pragma once

#include <string>

namespace talvenor::platform {

class Date {
 public:
  Date() = default;
  static Date now();
  static Date dateWithTimeIntervalSince1970(double seconds) { return Date(seconds); }
  // Seconds between 1970 and the platform's reference date 2001-01-01.
  static constexpr double kReferenceDateOffset = 978307200.0;
  static Date dateWithTimeIntervalSinceReferenceDate(double seconds) {
    return Date(seconds + kReferenceDateOffset);
  }
  // A date far in the future, for "run until the distant future".
  static Date distantFuture() { return Date(64092211200.0); }
  static Date distantPast() { return Date(-62135769600.0); }

  double timeIntervalSince1970() const { return seconds_; }
  double timeIntervalSinceReferenceDate() const { return seconds_ - kReferenceDateOffset; }
  double timeIntervalSinceDate(const Date& other) const { return seconds_ - other.seconds_; }
  double timeIntervalSinceNow() const { return seconds_ - now().seconds_; }
  Date dateByAddingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

  // "2001-01-01 00:00:00 +0000", the platform's description form (UTC).
  std::string description() const;

  auto operator<=>(const Date&) const = default;

 private:
  explicit Date(double seconds) : seconds_(seconds) {}
  double seconds_ = 0;
};

}  // namespace talvenor::platform
