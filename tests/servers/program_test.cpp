// The stand-in as a program: it serves on the port it is given until
// interrupted, and refuses, saying why, to start on a data folder it cannot
// read or a port already taken.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <string>
#include <vector>

#include "http/http_listener.h"
#include "support/child_process.h"

namespace talvenor::standin {
namespace {

using talvenor::testing::ChildProcess;

// Prepends the path the build supplies as TALVENOR_STANDIN_PROGRAM; arguments is a copy, so the
// caller's vector is left alone.
std::optional<ChildProcess> startStandin(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), TALVENOR_STANDIN_PROGRAM);
  return ChildProcess::start(arguments);
}

TEST(StandinProgramTest, ServesUntilInterrupted) {
  auto program = startStandin({"--port", "0"});
  ASSERT_TRUE(program);
  const std::string line = program->readLine().value_or("");
  const std::string prefix = "talvenor-standin: serving on http://127.0.0.1:";
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  // The port follows the prefix on the first line, e.g. "...127.0.0.1:41234" gives 41234.
  const int port = std::stoi(line.substr(prefix.size()));

  httplib::Client client("127.0.0.1", port);
  auto reply = client.Get("/index.php/Admin/index/index");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  // The admin page embeds image URLs built on the port it serves on, so this checks the reported
  // port is the one actually used.
  EXPECT_NE(reply->body.find("http://127.0.0.1:" + std::to_string(port) + "/images/intro/"), std::string::npos);

  program->signal(SIGTERM);
  EXPECT_EQ(program->waitForExit(), 0);
}

TEST(StandinProgramTest, RefusesBadSettingsAndSaysWhich) {
  // A port some other listener holds.
  std::string error;
  // Default options take a free port and hold it for the whole test, so the program asked for that
  // port cannot listen on it.
  auto taken = serving::HttpListener::listen({}, &error);
  ASSERT_TRUE(taken) << error;
  const std::string takenPort = std::to_string(taken->port());

  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string says;
  };
  // Exit 1 for failures at start (missing data, taken port), exit 2 with the usage text for
  // malformed arguments, including "--port" with no value.
  const std::vector<Case> cases = {
      {{"--port", "0", "--data", "/nonexistent/standin-data"}, 1, "data folder /nonexistent/standin-data is missing"},
      {{"--port", takenPort}, 1, "cannot listen on 127.0.0.1:" + takenPort + ": Address already in use"},
      {{"--port", "seventy"}, 2, "usage:"},
      {{"--colour", "blue"}, 2, "usage:"},
      {{"--port"}, 2, "usage:"},
  };
  for (const auto& c : cases) {
    // The last argument names each case; for "--port" alone it is "--port" itself.
    SCOPED_TRACE(c.arguments.back());
    auto program = startStandin(c.arguments);
    ASSERT_TRUE(program);
    EXPECT_NE(program->readLine().value_or("").find(c.says), std::string::npos);
    EXPECT_EQ(program->waitForExit(), c.status);
  }
}

}  // namespace
}  // namespace talvenor::standin
