#include "practice/DisplaySettings.h"

namespace talvenor {

std::string storedDisplaySetting(const DisplaySetting& setting, const platform::DictionaryRef& record) {
  // Only text counts: a number stored under the key is not one of the
  // choices.
  const platform::Value stored = record ? record->objectForKey(setting.key) : platform::Value();
  if (stored.isString()) {
    for (const char* value : setting.values) {
      if (stored.stringValue() == value) return value;
    }
  }
  return setting.fallback;
}

std::string textsetCall(const std::string& size, const std::string& colour, const std::string& background) {
  return "textset('" + size + "px','" + colour + "','" + background + "');";
}

}  // namespace talvenor
