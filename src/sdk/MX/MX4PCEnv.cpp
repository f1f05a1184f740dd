/*
 * Builds one MX4PCEnv snapshot from the current device, the screen, the time zone, the standard
 * user defaults and the main bundle. An optional field stays empty when its source gives nothing.
 * The device identifier comes from MX4PCDeviceUDID::value.
 */
#include "sdk/MX/MX4PCEnv.h"

#include <cstdio>

#include "platform/foundation/bundle.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/time_zone.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/device.h"
#include "sdk/MX/MX4PCDeviceUDID.h"

namespace talvenor {

namespace {

std::string applicationVersion() {
  const auto bundle = platform::Bundle::mainBundle();
  // The short version string wins over the build version; a missing or empty value falls through
  // to the next key, and then to "unknown".
  for (const char* key : {"CFBundleShortVersionString", "CFBundleVersion"}) {
    const platform::Value value = bundle->objectForInfoDictionaryKey(key);
    if (const std::string* text = value.asString(); text != nullptr && !text->empty()) return *text;
  }
  return "unknown";
}

}  // namespace

MX4PCEnv MX4PCEnv::current() {
  const platform::Device& device = platform::Device::currentDevice();
  const platform::Screen& screen = platform::Screen::mainScreen();
  MX4PCEnv env;
  env.platform = device.systemName();
  env.os_version = device.systemVersion();
  // On systems below 6.0 both identifiers stay unset. An empty vendor identifier is also left
  // unset, while the advertising identifier is taken as it comes.
  if (device.systemVersionNumber() >= 6.0) {
    if (!device.identifierForVendor().empty()) env.ifv = device.identifierForVendor();
    env.ifa = device.advertisingIdentifier();
  }
  env.devicename = device.machine();
  env.modulename = device.model();
  env.jailbroken = device.hasJailbreakMarkers();
  env.timezone = platform::TimeZone::localTimeZone().name();
  char resolution[64];
  // The screen size in points is multiplied by the scale and printed with no decimals: 375 by 667
  // at scale 2 gives "750x1334".
  std::snprintf(resolution, sizeof resolution, "%.fx%.f", screen.bounds().size.width * screen.scale(),
                screen.bounds().size.height * screen.scale());
  env.resolution = resolution;
  env.deviceid = MX4PCDeviceUDID::value();
  const platform::ArrayRef languages = platform::UserDefaults::standardUserDefaults()->arrayForKey("AppleLanguages");
  // Only the first preferred language is used; a missing or empty list, or a first entry that is
  // not text, leaves the language unset.
  if (languages && !languages->empty()) {
    if (const std::string* first = languages->firstObject().asString()) env.language = *first;
  }
  env.mccmnc = device.carrierCodes();
  env.app_version = applicationVersion();
  return env;
}

}  // namespace talvenor
