/*
 * Builds the User-Agent text from a bundle information dictionary and a device description.
 * defaultUserAgentString gathers the current device, locale and main bundle dictionary and passes
 * them to userAgentString, which picks the name and version text through infoText.
 */
#include "net/WireUserAgent.h"

#include "platform/foundation/bundle.h"
#include "platform/foundation/format.h"
#include "platform/foundation/locale.h"
#include "platform/ui/device.h"

namespace talvenor {

using platform::Value;

namespace {

// A present, non-empty text value of the dictionary.
std::optional<std::string> infoText(const platform::Dictionary& info, std::string_view key) {
  const Value& value = info.objectForKey(key);
  // A missing key, a value that is not text, or empty text all count as absent, so an empty
  // display name falls back to the bundle name.
  if (!value.isString() || value.asString()->empty()) return std::nullopt;
  return *value.asString();
}

}  // namespace

std::optional<std::string> userAgentString(const platform::Dictionary& bundleInfo, const WireUserAgentDevice& device) {
  std::optional<std::string> name = infoText(bundleInfo, platform::kCFBundleDisplayNameKey);
  if (!name) name = infoText(bundleInfo, platform::kCFBundleNameKey);
  if (!name) return std::nullopt;

  const auto shortVersion = infoText(bundleInfo, platform::kCFBundleShortVersionStringKey);
  const auto build = infoText(bundleInfo, platform::kCFBundleVersionKey);
  std::optional<std::string> version;
  // Example: short version "2.1" and build "345" give "2.1 rv:345". Equal values such as "2.1" and
  // "2.1" give just "2.1". A lone build "345" gives "345". With neither present, version stays
  // nullopt.
  if (shortVersion && build && *shortVersion != *build) {
    version = platform::format("%@ rv:%@", *shortVersion, *build);
  } else if (shortVersion) {
    version = shortVersion;
  } else {
    version = build;
  }
  return platform::format("%@ %@ (%@; %@ %@; %@)", *name, version, device.model, device.systemName,
                          device.systemVersion, device.localeIdentifier);
}

std::optional<std::string> defaultUserAgentString() {
  const auto& current = platform::Device::currentDevice();
  WireUserAgentDevice device{current.model(), current.systemName(), current.systemVersion(),
                             platform::Locale::currentLocale().localeIdentifier()};
  return userAgentString(*platform::Bundle::mainBundle()->infoDictionary(), device);
}

}  // namespace talvenor
