/*
 * Holds one settings object per process and hands out snapshots of it; every read copies the
 * values and every change runs under the same lock.
 */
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

// `change` runs with the lock held, so it must not call back into this object's accessors.
void MX4PCConfig::update(const std::function<void(Values&)>& change) {
  std::lock_guard lock(mutex_);
  change(values_);
}

MX4PCStoreSettings MX4PCConfig::storeSettings() const {
  const Values v = values();
  MX4PCStoreSettings settings;
  settings.maxStoreEventCount = v.maxStoreEventCount;
  settings.maxStoreBytes = MX4PCStoreSettings::maxStoreBytesSetting();
  settings.maxLoadEventCount = v.maxLoadEventCount;
  settings.maxSendRetryCount = v.maxSendRetryCount;
  settings.statEnable = v.statEnable;
  return settings;
}

}  // namespace talvenor
