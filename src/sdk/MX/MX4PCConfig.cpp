#include "sdk/MX/MX4PCConfig.h"

namespace talvenor {

MX4PCConfig& MX4PCConfig::getInstance() {
  static MX4PCConfig shared;
  return shared;
}

MX4PCConfig::Values MX4PCConfig::values() const {
  std::lock_guard lock(mutex_);
  return values_;
}

void MX4PCConfig::update(const std::function<void(Values&)>& change) {
  std::lock_guard lock(mutex_);
  change(values_);
}

MX4PCStoreSettings MX4PCConfig::storeSettings() const {
  const Values v = values();
  return MX4PCStoreSettings{v.maxStoreEventCount, v.maxLoadEventCount, v.maxSendRetryCount, v.statEnable};
}

}  // namespace talvenor
