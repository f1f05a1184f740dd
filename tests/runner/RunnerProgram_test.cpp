// The runner as a person starts it: the built-in tour against its own
// stand-in shows the screens kept in the fixture, ends promptly after its
// last step, leaves no temporary sandbox behind, and refuses a script it
// cannot read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "net/ServiceHosts.h"
#include "sdk/PimApi/PeerHosts.h"
#include "support/bank_fixture.h"
#include "support/child_process.h"

namespace talvenor::testing {
namespace {

// The parts of a transcript that change from run to run.
std::string normalized(const std::string& line) {
  static const std::regex port("127\\.0\\.0\\.1:[0-9]+");
  if (line.rfind("sandbox: ", 0) == 0) return "sandbox: <sandbox>";
  return std::regex_replace(line, port, "127.0.0.1:<port>");
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<ChildProcess> startRunner(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), TALVENOR_RUNNER_PROGRAM);
  // Unset, so the runner starts stand-ins of its own.
  return ChildProcess::start(arguments, {ServiceHosts::kServiceHostVariable, PeerHosts::kPeerHostVariable});
}

TEST(RunnerProgramTest, TheTourShowsItsScreensAndEndsPromptly) {
  auto runner = startRunner({});
  ASSERT_TRUE(runner);
  std::string transcript;
  std::string sandbox;
  std::chrono::steady_clock::time_point lastStep;
  while (auto line = runner->readLine()) {
    if (line->rfind("sandbox: ", 0) == 0) sandbox = line->substr(9);
    if (*line == "> quit") lastStep = std::chrono::steady_clock::now();
    transcript += normalized(*line) + "\n";
  }
  EXPECT_EQ(runner->waitForExit(), 0);
  const auto afterLastStep = std::chrono::steady_clock::now() - lastStep;
  EXPECT_LT(afterLastStep, std::chrono::seconds(2)) << "the tour ended long after its last step";
  EXPECT_EQ(transcript, readText(fixturesDir() + "/runner/tour.txt"));
  ASSERT_FALSE(sandbox.empty());
  EXPECT_FALSE(std::filesystem::exists(sandbox)) << "the temporary sandbox was left behind";
}

TEST(RunnerProgramTest, AKeptSandboxStaysAndAnUnreadableScriptIsRefused) {
  const auto kept = std::filesystem::temp_directory_path() / ("runner-sandbox-" + std::to_string(::getpid()));
  const auto script = kept.string() + ".script";
  std::ofstream(script) << "screen\nquit\n";
  auto runner = startRunner({"--script", script, "--sandbox", kept.string()});
  ASSERT_TRUE(runner);
  while (runner->readLine()) {
  }
  EXPECT_EQ(runner->waitForExit(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(kept / "Documents"));
  std::filesystem::remove_all(kept);
  std::filesystem::remove(script);

  auto refused = startRunner({"--script", "/nonexistent/tour.txt"});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->readLine().value_or(""), "talvenor: cannot read the script /nonexistent/tour.txt");
  EXPECT_EQ(refused->waitForExit(), 1);
}

}  // namespace
}  // namespace talvenor::testing
