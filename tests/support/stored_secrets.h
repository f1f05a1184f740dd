// What a test reads back of the secrets a client stored: the keychain items
// of one service, and every byte written to the user defaults and the
// keychain file, so a test can check that a secret was never stored in the
// clear.
//
// Thread safety: call from the test's thread while nothing else writes.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/user_defaults.h"
#include "platform/security/keychain.h"

namespace talvenor::testing {

// The service's keychain items as "account=secret".
inline std::vector<std::string> keychainSecrets(const std::string& service) {
  platform::KeychainQuery query;
  query.service = service;
  std::vector<platform::KeychainItem> items;
  platform::Keychain(platform::applicationKeychainPath()).copyAllMatching(query, &items);
  std::vector<std::string> secrets;
  for (const auto& item : items) secrets.push_back(item.account + "=" + std::string(item.data.begin(), item.data.end()));
  return secrets;
}

// Everything written to disk in the defaults and the keychain.
inline std::string storedBytes(platform::UserDefaults& defaults) {
  const auto fileText = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  defaults.synchronize();
  return fileText(defaults.path()) + fileText(platform::applicationKeychainPath());
}

}  // namespace talvenor::testing
