// The peer stand-in as a program: it serves on the port it is given until
// interrupted, and refuses, saying why, bad settings.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/child_process.h"

namespace talvenor::peers {
namespace {

using talvenor::testing::ChildProcess;

// Prepends the program path the build supplies as TALVENOR_PEERS_PROGRAM, so callers pass only the
// options; the vector is taken by value, so the insertion changes only this copy.
std::optional<ChildProcess> startPeers(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), TALVENOR_PEERS_PROGRAM);
  return ChildProcess::start(arguments);
}

TEST(PeersProgramTest, ServesUntilInterrupted) {
  // Port 0 lets the system choose a free port, which the program then reports on its first line of
  // output.
  auto program = startPeers({"--port", "0"});
  ASSERT_TRUE(program);
  const std::string line = program->readLine().value_or("");
  const std::string prefix = "talvenor-peers: serving on http://127.0.0.1:";
  // rfind from position 0 can only match at the very start, so this checks that the line begins
  // with the prefix; the port follows it, e.g. "...127.0.0.1:41234" gives 41234 through stoi.
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  httplib::Client client("127.0.0.1", std::stoi(line.substr(prefix.size())));
  auto reply = client.Get("/user/check_page_fans");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "true");
  program->signal(SIGTERM);
  EXPECT_EQ(program->waitForExit(), 0);
}

TEST(PeersProgramTest, RefusesBadSettingsAndSaysWhich) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--port", "0", "--data", "/nonexistent/peers"}, 1, "cannot read /nonexistent/peers/pim/openapi.json"},
      {{"--port", "70000"}, 2, "usage:"},
      {{"--colour", "blue"}, 2, "usage:"},
  };
  for (const auto& c : cases) {
    // Traces each case by its last argument, which differs from case to case.
    SCOPED_TRACE(c.arguments.back());
    auto program = startPeers(c.arguments);
    ASSERT_TRUE(program);
    EXPECT_NE(program->readLine().value_or("").find(c.says), std::string::npos);
    // The table expects exit 1 for a data folder that cannot be read and exit 2, with the usage
    // text, for a bad port or option.
    EXPECT_EQ(program->waitForExit(), c.status);
  }
}

}  // namespace
}  // namespace talvenor::peers
