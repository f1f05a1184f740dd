// A fresh sandbox for the Tribu client's tests: its own defaults and
// keychain, the login service back to new, the device at its defaults,
// and helpers that read what the client stored.
//
// Thread safety: main thread only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/user_defaults.h"
#include "platform/security/keychain.h"
#include "platform/ui/device.h"
#include "sdk/social/TribClient.h"
#include "sdk/social/TribLoginService.h"
#include "support/sandbox_fixture.h"
#include "support/stored_secrets.h"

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
  static std::vector<std::string> keychainSecrets() { return talvenor::testing::keychainSecrets("talvenor.tribu.token"); }

  // Everything written to disk in the defaults and the keychain.
  static std::string storedBytes() { return talvenor::testing::storedBytes(*defaults()); }

  ScopedSandbox sandbox_;
};

}  // namespace talvenor::testing
