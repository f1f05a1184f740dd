// A stand-in for the maker's services running in-process on loopback, with
// every service host (and the package host) pointed at it for the scope of
// a test, inside a fresh sandbox.
//
// Thread safety: create and destroy on the test's main thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "net/ServiceHosts.h"
#include "standin/standin_server.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    standin::StandinOptions options;
    options.extraPackageRoots = extraPackageRoots();
    server_ = standin::StandinServer::start(options, &error);
    ASSERT_TRUE(server_) << error;
    const char* old = std::getenv(ServiceHosts::kServiceHostVariable);
    if (old != nullptr) savedHost_ = old;
    setenv(ServiceHosts::kServiceHostVariable, server_->origin().c_str(), 1);
  }
  void TearDown() override {
    if (server_) server_->stop();
    if (savedHost_) {
      setenv(ServiceHosts::kServiceHostVariable, savedHost_->c_str(), 1);
    } else {
      unsetenv(ServiceHosts::kServiceHostVariable);
    }
  }
  // Package folders a fixture adds before the generated ones.
  virtual std::vector<std::string> extraPackageRoots() const { return {}; }

  standin::StandinServer& server() { return *server_; }
  const ScopedSandbox& sandbox() const { return sandbox_; }

 private:
  ScopedSandbox sandbox_;
  std::unique_ptr<standin::StandinServer> server_;
  std::optional<std::string> savedHost_;
};

}  // namespace talvenor::testing
