// MX4PCEnv: what the analytics events say about the device and the
// application, gathered once: the system, the device's facts (advertising
// and vendor identifiers, carrier codes, jailbreak markers come from the
// platform's device settings, never from the host), the time zone, the
// screen, the shared device identifier, the preferred language and the
// application's version.
//
// Thread safety: a plain value.
#pragma once

#include <optional>
#include <string>

namespace talvenor {

struct MX4PCEnv {
  static constexpr const char* kSDKVersion = "0.5.5";

  std::string platform;
  std::string os_version;
  std::optional<std::string> ifv;
  std::optional<std::string> ifa;
  std::string devicename;
  std::string modulename;
  bool jailbroken = false;
  std::string timezone;
  std::string resolution;
  std::string deviceid;
  std::optional<std::string> language;
  std::optional<std::string> mccmnc;
  std::string app_version;
  std::string sdk_version = kSDKVersion;

  // The environment of this device and application now.
  static MX4PCEnv current();
};

}  // namespace talvenor
