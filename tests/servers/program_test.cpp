// The stand-in as a program: it serves on the port it is given until
// interrupted, and refuses to start on a data folder it cannot read.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace talvenor::standin {
namespace {

struct Launched {
  pid_t pid = -1;
  int output = -1;  // the program's standard output and error
};

Launched launch(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), TALVENOR_STANDIN_PROGRAM);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  Launched launched;
  if (posix_spawn(&launched.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) launched.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  launched.output = pipeEnds[0];
  return launched;
}

// The program's output up to the first line end or its exit, waiting for it
// at most ten seconds.
std::string firstLine(int output) {
  std::string line;
  char c = 0;
  pollfd readable{output, POLLIN, 0};
  while (poll(&readable, 1, 10000) > 0 && read(output, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

int exitStatus(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(StandinProgramTest, ServesUntilInterrupted) {
  Launched program = launch({"--port", "0"});
  ASSERT_GT(program.pid, 0);
  const std::string line = firstLine(program.output);
  const std::string prefix = "talvenor-standin: serving on http://127.0.0.1:";
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  const int port = std::stoi(line.substr(prefix.size()));

  httplib::Client client("127.0.0.1", port);
  auto reply = client.Get("/index.php/Admin/index/index");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_NE(reply->body.find("http://127.0.0.1:" + std::to_string(port) + "/images/intro/"), std::string::npos);

  kill(program.pid, SIGTERM);
  EXPECT_EQ(exitStatus(program.pid), 0);
  close(program.output);
}

TEST(StandinProgramTest, RefusesAMissingDataFolderAndBadOptions) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  const std::vector<Case> cases = {
      {{"--port", "0", "--data", "/nonexistent/standin-data"}, 1},
      {{"--port", "seventy"}, 2},
      {{"--colour", "blue"}, 2},
      {{"--port"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    Launched program = launch(c.arguments);
    ASSERT_GT(program.pid, 0);
    EXPECT_FALSE(firstLine(program.output).empty());
    EXPECT_EQ(exitStatus(program.pid), c.status);
    close(program.output);
  }
}

}  // namespace
}  // namespace talvenor::standin
