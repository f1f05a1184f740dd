// Records the start and finish notifications that connection operations
// post on the main queue, per operation, for tests to wait on and count.
//
// Thread safety: main thread only.
#pragma once

#include <map>
#include <string>

#include "httpclient/HcURLConnectionOperation.h"
#include "platform/foundation/notification_center.h"

namespace talvenor::testing {

class OperationNotices final {
 public:
  OperationNotices()
      : start_(observe(HcNetworkingOperationDidStartNotification, starts_)),
        finish_(observe(HcNetworkingOperationDidFinishNotification, finishes_)) {}

  int starts(const HcURLConnectionOperation& operation) const { return count(starts_, operation); }
  int finishes(const HcURLConnectionOperation& operation) const { return count(finishes_, operation); }

 private:
  // Keyed by the operation itself, held, so that a later operation made
  // at the same address is never counted as an earlier one.
  using Counts = std::map<platform::ObjectRef, int>;
  static platform::NotificationToken observe(std::string_view name, Counts& counts) {
    return platform::NotificationCenter::defaultCenter()->addObserver(
        name, nullptr, [&counts](const platform::Notification& note) { ++counts[note.object.asObject()]; });
  }
  static int count(const Counts& counts, const HcURLConnectionOperation& operation) {
    for (const auto& [object, n] : counts) {
      if (object.get() == static_cast<const platform::Object*>(&operation)) return n;
    }
    return 0;
  }

  Counts starts_;
  Counts finishes_;
  platform::NotificationToken start_;
  platform::NotificationToken finish_;
};

}  // namespace talvenor::testing
