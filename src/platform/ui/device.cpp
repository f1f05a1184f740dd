/*
 * Both singletons are function-local statics, built once on first use. The orientation
 * notification is gated by a counter: begin increments it, end decrements it, and setOrientation
 * posts only while it is above zero. resetToDefaults restores every device fact and also zeroes
 * that counter.
 */
#include "platform/ui/device.h"

#include <cstdlib>

#include "platform/foundation/notification_center.h"

namespace talvenor::platform {

Device& Device::currentDevice() {
  static Device device;
  return device;
}

// strtod reads the leading number and stops at the second dot; a version with no leading number
// gives 0.
double Device::systemVersionNumber() const { return std::strtod(systemVersion().c_str(), nullptr); }

void Device::setOrientation(DeviceOrientation orientation) {
  bool notify = false;
  {
    std::lock_guard guard(mutex_);
    // Setting the same orientation posts nothing.
    if (orientation == orientation_) return;
    orientation_ = orientation;
    notify = generating_ > 0;
  }
  // Observers may read the device: the lock is let go of first.
  if (notify) {
    NotificationCenter::defaultCenter()->postNotificationFromSender(kDeviceOrientationDidChangeNotification, this);
  }
}

void Device::beginGeneratingDeviceOrientationNotifications() {
  std::lock_guard guard(mutex_);
  ++generating_;
}

void Device::endGeneratingDeviceOrientationNotifications() {
  std::lock_guard guard(mutex_);
  // An end without a matching begin is ignored, so the count never goes below zero.
  if (generating_ > 0) --generating_;
}

void Device::resetToDefaults() {
  std::lock_guard guard(mutex_);
  systemName_ = "iPhone OS";
  systemVersion_ = "7.0";
  model_ = "iPhone";
  name_ = "iPhone";
  machine_ = "iPhone6,1";
  vendorIdentifier_ = "6F2B4A4E-6C0B-4E8B-9E64-1D2C3B4A5F60";
  idiom_ = UserInterfaceIdiom::Phone;
  multitasking_ = true;
  orientation_ = DeviceOrientation::Portrait;
  // Earlier begin calls stop counting after a reset.
  generating_ = 0;
  advertisingIdentifier_.reset();
  carrierCodes_.reset();
  hardwareAddress_.reset();
  jailbreakMarkers_ = false;
}

Screen& Screen::mainScreen() {
  static Screen screen;
  return screen;
}

void Screen::resetToDefaults() {
  size_ = Size{320, 568};
  scale_ = 2;
  brightness_ = 0.5;
}

}  // namespace talvenor::platform
