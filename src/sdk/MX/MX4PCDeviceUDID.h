// MX4PCDeviceUDID: a stable 40-character device identifier that every
// application on the device carrying the analytics component shares. Each
// application keeps one copy in its user defaults ("DeviceUDID") and one
// in a persistent pasteboard slot ("org.DeviceUDID.slot.0" to "99"); a
// new application adopts the identifier most slots carry.
//
// This application's own UUID ("DeviceUDID_appUID") is stored on first
// use, so a later run finds its own slot again. The identifier is computed
// once per process and then served from a cache until `setOptOut` changes
// the record.
//
// Thread safety: the class methods may be called from any thread (the
// cache is locked); `valueFromDefaults` works on the defaults and
// pasteboards given and is used from one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {
class Pasteboard;
class UserDefaults;
}  // namespace talvenor::platform

namespace talvenor {

class MX4PCDeviceUDID final {
 public:
  MX4PCDeviceUDID() = delete;

  static constexpr const char* kErrorDomain = "org.DeviceUDID";
  static constexpr const char* kPasteboardType = "org.DeviceUDID";
  static constexpr const char* kSlotPrefix = "org.DeviceUDID.slot.";
  static constexpr int kSlotCount = 100;
  // The user-defaults keys and the record's keys.
  static constexpr const char* kRecordKey = "DeviceUDID";
  static constexpr const char* kAppUIDKey = "DeviceUDID_appUID";
  static constexpr const char* kCreatedKey = "DeviceUDID_createdTS";
  static constexpr const char* kSlotKey = "DeviceUDID_slot";
  static constexpr const char* kOptOutKey = "DeviceUDID_optOutTS";

  // Error codes (domain kErrorDomain, the text under "description").
  enum Code : long { kRetrieved = 0, kOptedOut = 1, kDiscrepancy = 2 };

  static std::string value();
  // The identifier, and in *error (when given) how it was found.
  static std::string valueWithError(platform::ErrorRef* error);
  // Records (or removes) the opt-out date in the local record and clears
  // the cache.
  static void setOptOut(bool optOut);

  // The identifier as one application with these defaults finds it,
  // without the cache: reads and writes the defaults and the slots.
  static std::string valueFromDefaults(platform::UserDefaults& defaults, platform::ErrorRef* error);
  // setOptOut for these defaults (the cache untouched).
  static void setOptOutInDefaults(platform::UserDefaults& defaults, bool optOut);

  static std::string _generateFreshDeviceUDID();
  // The slot's record; an empty mutable dictionary when it holds none or
  // it cannot be read.
  static platform::DictionaryRef _getDictFromPasteboard(const std::shared_ptr<platform::Pasteboard>& pasteboard);
  static bool _setDictForPasteboard(const platform::DictionaryRef& dictionary,
                                    const std::shared_ptr<platform::Pasteboard>& pasteboard);
};

}  // namespace talvenor
