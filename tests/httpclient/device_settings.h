// Puts the device facts the request serializers read (preferred languages,
// device model and system version, screen scale, main bundle) back to what
// they were when a test ends, so each test may change them freely.
//
// Thread safety: main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "platform/ui/device.h"

namespace talvenor::testing {

class ScopedDeviceSettings final {
 public:
  ScopedDeviceSettings()
      : languages_(platform::Locale::preferredLanguages()),
        bundlePath_(platform::Bundle::mainBundle()->bundlePath()) {}
  ~ScopedDeviceSettings() {
    platform::Locale::setPreferredLanguages(languages_);
    platform::Bundle::setMainBundlePath(bundlePath_);
    platform::Device::currentDevice().resetToDefaults();
    platform::Screen::mainScreen().resetToDefaults();
  }
  ScopedDeviceSettings(const ScopedDeviceSettings&) = delete;
  ScopedDeviceSettings& operator=(const ScopedDeviceSettings&) = delete;

 private:
  std::vector<std::string> languages_;
  std::string bundlePath_;
};

}  // namespace talvenor::testing
