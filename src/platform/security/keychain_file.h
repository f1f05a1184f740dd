// The keychain stand-in's storage: all items in one file, readable and
// writable by its owner only (mode 0600), enciphered and authenticated
// with a 32-byte key (AES-256-GCM), replaced whole on every change so that
// a failed write never leaves half a keychain behind.
//
// Thread safety: none; the Keychain serializes calls.
#pragma once

#include <string>
#include <vector>

#include "platform/security/keychain_item.h"
#include "platform/security/security_status.h"

namespace talvenor::platform {

// Reads every item. A missing file is an empty keychain. errSecIO when the
// file cannot be read, errSecDecode when it is not a keychain file, was
// altered, or was enciphered with another key.
OSStatus readKeychainFile(const std::string& path, const Data& key, std::vector<KeychainItem>* items);

// Replaces the file with these items: written to a new owner-only file
// beside it, flushed, then renamed over it. Creates missing folders (the
// innermost owner-only).
// errSecIO when any step fails (the old file is then left as it was).
// REQUIRES: key.size() == kSealedBoxKeySize.
OSStatus writeKeychainFile(const std::string& path, const Data& key, const std::vector<KeychainItem>& items);

}  // namespace talvenor::platform
