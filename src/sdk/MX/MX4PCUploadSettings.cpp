/*
 * Builds the upload settings from the process environment. The collector origin is taken from the
 * collector variable, else the peer variable, else kDefaultOrigin, each passed through
 * ServiceHosts::normalizedOrigin. The analytics key is used unless it is unset or empty.
 * isUsableAnalyticsKey only checks a key's length against the platform's RC4 bounds.
 */
#include "sdk/MX/MX4PCUploadSettings.h"

#include <cstdlib>
#include <optional>

#include "net/ServiceHosts.h"
#include "platform/security/cryptor.h"

namespace talvenor {

namespace {

constexpr const char* kDefaultKey = "7e05c2b9d14f83a6b2d960e1f5c7a384";

std::optional<std::string> originFrom(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? ServiceHosts::normalizedOrigin(value) : std::nullopt;
}

}  // namespace

bool MX4PCUploadSettings::isUsableAnalyticsKey(std::string_view key) {
  return key.size() >= platform::kCryptKeySizeMinRC4 && key.size() <= platform::kCryptKeySizeMaxRC4;
}

MX4PCUploadSettings MX4PCUploadSettings::current() {
  MX4PCUploadSettings settings;
  // value_or evaluates its argument first, so the peer variable is read and normalized even when
  // the collector variable is set; the collector's origin still wins.
  settings.collectorOrigin =
      originFrom(kCollectorHostVariable).value_or(originFrom(kPeerHostVariable).value_or(kDefaultOrigin));
  const char* key = std::getenv(kAnalyticsKeyVariable);
  settings.analyticsKey = key != nullptr && *key != '\0' ? key : kDefaultKey;
  return settings;
}

}  // namespace talvenor
