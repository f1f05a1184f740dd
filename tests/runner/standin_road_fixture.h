// A test that drives the application through runner sessions against the
// stand-in started in-process, in a sandbox of its own and under a virtual
// clock. The process-wide stores name this test's sandbox files only while
// it runs, so they are forgotten before and after.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "app/RunnerSession.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "standin/standin_commands.h"
#include "standin/standin_server.h"
#include "store/MangerCache.h"
#include "store/TalvenorDB.h"
#include "store/Talvenor_VorqDB.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {

class StandinRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    forgetSharedStores();
    platform::Application::reset();
    platform::UserDefaults::resetStandardUserDefaults();
    std::string error;
    server_ = standin::StandinServer::start(standin::StandinOptions{}, &error);
    ASSERT_TRUE(server_) << error;
    setenv(ServiceHosts::kServiceHostVariable, server_->origin().c_str(), 1);
  }
  void TearDown() override {
    forgetSharedStores();
    platform::Application::reset();
    platform::UserDefaults::resetStandardUserDefaults();
    unsetenv(ServiceHosts::kServiceHostVariable);
  }

  static void forgetSharedStores() {
    TalvenorDB::clearDataBase();
    Talvenor_VorqDB::clearDataBase();
    MangerCache::clearMangerCache();
  }

  // Lets the session turn this stand-in's knobs, as the program does.
  void addStandinCommands(RunnerSession& session) {
    session.addCommand("standin", [this](const std::string& argument, std::ostream& out) {
      return standin::runStandinCommand(server_.get(), argument, out);
    });
  }

  VirtualClock clock_;
  ScopedSandbox sandbox_;
  std::unique_ptr<standin::StandinServer> server_;
  std::ostringstream out_;
};

}  // namespace talvenor::testing
