/*
 * Holds the device's current locale identifier and an optional preferred-language list in one
 * process-wide struct guarded by a mutex, and reads language and country codes out of identifiers
 * through ICU's uloc functions. preferredLanguages falls back to the current locale's language
 * code until a list is set.
 */
#include "platform/foundation/locale.h"

#include <unicode/uloc.h>

#include <mutex>
#include <optional>

namespace talvenor::platform {

namespace {

struct DeviceLocale {
  std::mutex mutex;
  std::string identifier = "en_US";
  std::optional<std::vector<std::string>> preferredLanguages;
};

DeviceLocale& device() {
  // A function-local static is built once, on first use, even when threads race to it.
  static DeviceLocale settings;
  return settings;
}

std::string localePart(const std::string& identifier, int32_t (*part)(const char*, char*, int32_t, UErrorCode*)) {
  char buffer[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  // One byte less than the buffer is offered, so the zero-filled buffer always keeps a terminating
  // zero; a failing status or empty part gives an empty string.
  const int32_t length = part(identifier.c_str(), buffer, sizeof buffer - 1, &status);
  if (U_FAILURE(status) || length <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

Locale Locale::currentLocale() {
  std::lock_guard lock(device().mutex);
  return Locale(device().identifier);
}

void Locale::setCurrentLocaleIdentifier(std::string_view identifier) {
  std::lock_guard lock(device().mutex);
  device().identifier = std::string(identifier);
}

std::vector<std::string> Locale::preferredLanguages() {
  std::string identifier;
  {
    std::lock_guard lock(device().mutex);
    if (device().preferredLanguages) return *device().preferredLanguages;
    // Only the identifier is copied under the lock; the ICU lookup runs after the lock is
    // released.
    identifier = device().identifier;
  }
  return {Locale(identifier).languageCode()};
}

void Locale::setPreferredLanguages(std::vector<std::string> languages) {
  std::lock_guard lock(device().mutex);
  device().preferredLanguages = std::move(languages);
}

std::string Locale::languageCode() const {
  // Identifiers too long for ICU's buffer are refused up front with an empty code.
  if (identifier_.size() >= ULOC_FULLNAME_CAPACITY) return {};
  return localePart(identifier_, uloc_getLanguage);
}

std::string Locale::countryCode() const {
  if (identifier_.size() >= ULOC_FULLNAME_CAPACITY) return {};
  return localePart(identifier_, uloc_getCountry);
}

}  // namespace talvenor::platform
