// Locales by identifier ("en_US", "zh_CN", "en_US_POSIX") and the device's
// current locale and preferred languages. The current locale is a device
// setting, "en_US" unless tests or the runner change it.
//
// Thread safety: Locale values are immutable and may be shared; the device
// settings may be read and changed from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvenor::platform {

class Locale final {
 public:
  explicit Locale(std::string_view identifier) : identifier_(identifier) {}
  static Locale localeWithLocaleIdentifier(std::string_view identifier) { return Locale(identifier); }

  // The device's locale.
  static Locale currentLocale();
  static void setCurrentLocaleIdentifier(std::string_view identifier);

  // The device's preferred languages, most preferred first ("en", "zh-Hans").
  // Unless set, the language code of the current locale alone.
  static std::vector<std::string> preferredLanguages();
  static void setPreferredLanguages(std::vector<std::string> languages);

  const std::string& localeIdentifier() const { return identifier_; }
  // "en" for "en_US"; empty when the identifier names no language.
  std::string languageCode() const;
  // "US" for "en_US"; empty when there is none.
  std::string countryCode() const;

  bool operator==(const Locale&) const = default;

 private:
  std::string identifier_;
};

}  // namespace talvenor::platform
