#include "sdk/MX/MX4PCUploadSettings.h"

#include <cstdlib>
#include <optional>

namespace talvenor {

namespace {

constexpr const char* kDefaultKey = "7e05c2b9d14f83a6b2d960e1f5c7a384";

// An http or https origin: scheme, host and optional port, no path.
bool isOrigin(const std::string& text) {
  for (const char* scheme : {"http://", "https://"}) {
    const std::string prefix = scheme;
    if (text.rfind(prefix, 0) == 0) {
      const std::string rest = text.substr(prefix.size());
      return !rest.empty() && rest.find_first_of("/?#@ ") == std::string::npos;
    }
  }
  return false;
}

std::optional<std::string> originFrom(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || !isOrigin(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace

MX4PCUploadSettings MX4PCUploadSettings::current() {
  MX4PCUploadSettings settings;
  settings.collectorOrigin =
      originFrom(kCollectorHostVariable).value_or(originFrom(kPeerHostVariable).value_or(kDefaultOrigin));
  const char* key = std::getenv(kAnalyticsKeyVariable);
  settings.analyticsKey = key != nullptr && *key != '\0' ? key : kDefaultKey;
  return settings;
}

}  // namespace talvenor
