// The key the keychain stand-in enciphers its files with, standing for the
// phone's device key: the setting TALVENOR_KEYCHAIN_KEY when it is set,
// else a key file made on first use in the sandbox's "Keychains" folder,
// which lies outside the application's own folders (Documents, Library,
// tmp). The folder is owner-only (0700), the key file too (0600).
//
// Thread safety: every function may be called from any thread at once;
// making the key file is serialized, so every caller gets the same key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"
#include "platform/security/security_status.h"

namespace talvenor::platform {

// The setting: 64 hexadecimal digits (32 bytes). Set to anything else,
// empty included, it is refused as the application launches.
inline constexpr const char* kKeychainKeyVariable = "TALVENOR_KEYCHAIN_KEY";

// The key a value of the setting gives: 64 hexadecimal digits, either
// case; nullopt for anything else.
std::optional<Data> keychainKeyFromSetting(std::string_view text);

// "<sandbox home>/Keychains".
std::string keychainFolder();
// "<keychainFolder>/device.key".
std::string deviceKeyPath();

// The device key. errSecParam when the setting is set but is not 64
// hexadecimal digits (nothing falls back to the file then, so a mistyped
// key never enciphers secrets with another one); errSecDecode when the key
// file does not hold exactly one key; errSecIO when it cannot be read or
// made.
OSStatus deviceKeychainKey(Data* key);

}  // namespace talvenor::platform
