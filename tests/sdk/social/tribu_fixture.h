// A fresh sandbox for the Tribu client's tests: its own defaults and
// keychain, the login service back to new, the device at its defaults,
// and helpers that read what the client stored.
//
// Thread safety: main thread only.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/user_defaults.h"
#include "platform/security/keychain.h"
#include "platform/ui/device.h"
#include "sdk/social/TribClient.h"
#include "sdk/social/TribLoginService.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {

class TribuTest : public ::testing::Test {
 protected:
  void SetUp() override { TribLoginService::sharedTribLoginService().reset(); }
  void TearDown() override {
    TribLoginService::sharedTribLoginService().reset();
    platform::Device::currentDevice().resetToDefaults();
  }

  static std::shared_ptr<platform::UserDefaults> defaults() {
    return platform::UserDefaults::standardUserDefaults();
  }

  // The keychain items the token store keeps, as "account=secret".
  static std::vector<std::string> keychainSecrets() {
    platform::KeychainQuery query;
    query.service = "talvenor.tribu.token";
    std::vector<platform::KeychainItem> items;
    platform::Keychain(platform::applicationKeychainPath()).copyAllMatching(query, &items);
    std::vector<std::string> secrets;
    for (const auto& item : items) secrets.push_back(item.account + "=" + std::string(item.data.begin(), item.data.end()));
    return secrets;
  }

  static std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Everything written to disk in the defaults and the keychain.
  static std::string storedBytes() {
    defaults()->synchronize();
    return fileText(defaults()->path()) + fileText(platform::applicationKeychainPath());
  }

  ScopedSandbox sandbox_;
};

}  // namespace talvenor::testing
