// The runner as a person starts it: the built-in tour against its own
// stand-in shows the screens kept in the fixture, ends promptly after its
// last step, leaves no temporary sandbox behind, and refuses a script it
// cannot read and a malformed setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "net/ServiceHosts.h"
#include "platform/security/trust.h"
#include "platform/ui/image.h"
#include "sdk/PimApi/PeerHosts.h"
#include "support/bank_fixture.h"
#include "support/child_process.h"
#include "support/http_server/test_certificate.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {
namespace {

// The parts of a transcript that change from run to run, each with a text
// every line holding it contains: the tour prints tens of thousands of
// lines, and a pattern is tried only on the few that may hold it.
struct Varying {
  // Text that every line the pattern can match must contain; normalized tries the regex only when
  // this text is found, so most lines skip regex work.
  const char* marker;
  // Matched anywhere in the line and replaced at every match by regex_replace, so a line holding
  // two ports gets both rewritten.
  std::regex pattern;
  const char* replacement;
};

std::string normalized(const std::string& line) {
  // A function-local static, built once on the first call and reused for every later line.
  static const Varying kVarying[] = {
      // The results show when a paper was started and how long it took.
      {"-", std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"), "<date> <time>"},
      {"小时", std::regex("[0-9]+小时[0-9]+分钟[0-9]+秒"), "<h>小时<m>分钟<s>秒"},
      {"127.0.0.1:", std::regex("127\\.0\\.0\\.1:[0-9]+"), "127.0.0.1:<port>"},
      // The same in an escaped address, and an authorize page's random state.
      {"127.0.0.1%3A", std::regex("127\\.0\\.0\\.1%3A[0-9]+"), "127.0.0.1%3A<port>"},
      {"state=", std::regex("state=[0-9a-f]{32}"), "state=<state>"},
      // The temporary account is named after the time of the first start.
      {"@", std::regex("tv[0-9]{18}@"), "tv<time>@"},
      // The lists' pull-down header shows the time of their last update.
      {"最后更新: ", std::regex("最后更新: [^\"]*"), "最后更新: <time>"},
  };
  // The sandbox line is replaced whole and returned at once, so no pattern is tried on the
  // folder's path.
  if (line.rfind("sandbox: ", 0) == 0) return "sandbox: <sandbox>";
  std::string stable = line;
  for (const Varying& varying : kVarying) {
    // The marker test is a plain substring search. The "-" marker passes many lines, but the date
    // pattern then replaces only a full date and time.
    if (stable.find(varying.marker) != std::string::npos) {
      stable = std::regex_replace(stable, varying.pattern, varying.replacement);
    }
  }
  return stable;
}

// Reads a whole file into a string. A file that cannot be opened reads as empty text, which a
// caller's find then treats as holding nothing.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// "" when the texts are equal, else the first line where they differ, with
// its number and both sides.
std::string firstDifference(const std::string& actual, const std::string& expected) {
  std::istringstream left(actual), right(expected);
  std::string a, b;
  // Numbers from 1. The loop ends only through one of its returns, once at least one side has run
  // out or two lines differ.
  for (int number = 1;; ++number) {
    // std::getline does not yield an empty last line after a final newline, so "a\n" and "a"
    // compare equal.
    const bool moreLeft = static_cast<bool>(std::getline(left, a));
    const bool moreRight = static_cast<bool>(std::getline(right, b));
    if (!moreLeft && !moreRight) return "";
    if (moreLeft != moreRight || a != b) {
      return "line " + std::to_string(number) + ": got \"" + (moreLeft ? a : "<end>") + "\", expected \"" +
             (moreRight ? b : "<end>") + "\"";
    }
  }
}

// Takes the arguments by value, so putting the program path first leaves the caller's vector
// untouched.
std::optional<ChildProcess> startRunner(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), TALVENOR_RUNNER_PROGRAM);
  // Unset, so the runner starts stand-ins of its own.
  return ChildProcess::start(arguments, {ServiceHosts::kServiceHostVariable, PeerHosts::kPeerHostVariable});
}

// What the program printed on one of its streams, and how it ended; the
// other stream is dropped by the shell that starts it.
struct Printed {
  // Every line the kept stream printed, in order.
  std::vector<std::string> lines;
  // Stays -1 when the shell could not be started, and no line is read then either.
  int exitCode = -1;
};

// Runs the runner through /bin/sh to keep just one of its two streams. `exec` replaces the shell
// with the runner, so the exit code read is the runner's own. Each argument is wrapped in single
// quotes.
Printed runKeeping(const std::vector<std::string>& arguments, bool standardError) {
  std::string command = std::string("exec '") + TALVENOR_RUNNER_PROGRAM + "'";
  for (const auto& argument : arguments) command += " '" + argument + "'";
  // The order of the redirections matters. `2>&1` first points standard error at the pipe that
  // standard output holds at that moment, and only then is standard output sent to /dev/null.
  // Swapped, both streams would go to /dev/null.
  command += standardError ? " 2>&1 >/dev/null" : " 2>/dev/null";
  auto program = ChildProcess::start({"/bin/sh", "-c", command},
                                     {ServiceHosts::kServiceHostVariable, PeerHosts::kPeerHostVariable});
  Printed printed;
  if (!program) return printed;
  while (auto line = program->readLine()) printed.lines.push_back(*line);
  printed.exitCode = program->waitForExit();
  return printed;
}

// Both spellings of the help option must print the same usage to standard output and exit 0.
TEST(RunnerProgramTest, HelpPrintsTheUsageAndEveryCommandOnStandardOutput) {
  // SCOPED_TRACE tags any failure inside the loop with the option being tried.
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const Printed out = runKeeping({option}, false);
    EXPECT_EQ(out.exitCode, 0);
    ASSERT_FALSE(out.lines.empty());
    // The usage line must be the very first line printed.
    EXPECT_EQ(out.lines.front(), "usage: talvenor [--script FILE | --interactive] [--sandbox DIR] | --help");
    // The forms a person could not find before, and the program's own.
    for (const char* form :
         {"  open search | open older-home", "  sdk chirp login",
          "  sdk iravezi-chirp authorize | call [oauth1|oauth2]", "  sdk tribu-pay submit AMOUNT | orders",
          "  standin publish BANK | standin stall PATH | standin release",
          "  peer install NAME [SCHEMES] | peer install pim|zaver VERSION | peer remove NAME (NAME: pim, zaver, tribu)",
          "  peer answer pim|zaver|tribu approve|cancel", "  quit | exit"}) {
      // std::find compares whole lines, so a form's two leading spaces and its exact wording must
      // match.
      EXPECT_NE(std::find(out.lines.begin(), out.lines.end(), form), out.lines.end()) << form;
    }
    // A second run keeps only standard error, and it must print nothing.
    EXPECT_TRUE(runKeeping({option}, true).lines.empty()) << "nothing on standard error";
  }
}

// A usage error exits with 2, unlike the exit code 1 that the sandbox and script errors below
// give. It prints the reason, then the usage line.
TEST(RunnerProgramTest, AWrongOptionIsNamedWithTheUsageOnStandardError) {
  struct Case {
    std::vector<std::string> arguments;
    const char* said;
  };
  const Case cases[] = {
      {{"--x"}, "talvenor: unknown option \"--x\""},
      {{"--script"}, "talvenor: --script needs a file"},
      {{"--sandbox"}, "talvenor: --sandbox needs a folder"},
      {{"--script", "tour.txt", "--interactive"}, "talvenor: --script and --interactive together"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    // Only standard error is kept here. Any lines after the first two are not checked.
    const Printed err = runKeeping(c.arguments, true);
    EXPECT_EQ(err.exitCode, 2);
    ASSERT_GE(err.lines.size(), 2u);
    EXPECT_EQ(err.lines[0], c.said);
    EXPECT_EQ(err.lines[1], "usage: talvenor [--script FILE | --interactive] [--sandbox DIR] | --help");
    // The same arguments run again with only standard output kept, and it must stay silent.
    EXPECT_TRUE(runKeeping(c.arguments, false).lines.empty()) << "nothing on standard output";
  }
}

TEST(RunnerProgramTest, ASandboxThatCannotBeAFolderIsSaidInWords) {
  // The process id in the name keeps test runs that share a temporary folder from touching each
  // other's file.
  const auto file = std::filesystem::temp_directory_path() / ("runner-not-a-folder-" + std::to_string(::getpid()));
  std::ofstream(file) << "a file";
  struct Case {
    std::string sandbox;
    std::string said;
  };
  // One case names the file itself as the sandbox. The other asks for a folder beneath it, which
  // cannot be created because its parent is a file.
  const Case cases[] = {
      {file.string(), "talvenor: the sandbox " + file.string() + " is a file, not a folder"},
      {file.string() + "/sub",
       "talvenor: the sandbox " + file.string() + "/sub cannot be made: " + file.string() + " is a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sandbox);
    const Printed err = runKeeping({"--sandbox", c.sandbox}, true);
    EXPECT_EQ(err.exitCode, 1);
    // The vector comparison requires exactly one line, the message, with no usage line after it.
    EXPECT_EQ(err.lines, std::vector<std::string>{c.said});
  }
  // Removed only after the loop. An ASSERT failing inside the loop would leave the file behind.
  std::filesystem::remove(file);
}

TEST(RunnerProgramTest, TheTourShowsItsScreensAndEndsPromptly) {
  const auto started = std::chrono::steady_clock::now();
  auto runner = startRunner({});
  ASSERT_TRUE(runner);
  std::string transcript;
  std::string sandbox;
  std::chrono::steady_clock::time_point lastStep;
  while (auto line = runner->readLine()) {
    // The sandbox path is taken from the raw line (9 is the length of "sandbox: "), before
    // normalized replaces it with a placeholder.
    if (line->rfind("sandbox: ", 0) == 0) sandbox = line->substr(9);
    // If "> quit" never prints, lastStep keeps its default of the clock's epoch. The measured wait
    // is then huge and the check below fails.
    if (*line == "> quit") lastStep = std::chrono::steady_clock::now();
    transcript += normalized(*line) + "\n";
  }
  EXPECT_EQ(runner->waitForExit(), 0);
  // Ending takes a small share of the tour, however fast the machine runs
  // both: a wait for a timer or a stuck thread at the end would show.
  const auto afterLastStep = std::chrono::steady_clock::now() - lastStep;
  // For example, a 60-second tour allows 6 seconds after its last step, while a 10-second tour
  // gets the 2-second floor.
  const auto allowed = std::max<std::chrono::steady_clock::duration>(std::chrono::seconds(2), (lastStep - started) / 10);
  EXPECT_LT(afterLastStep, allowed) << "the tour ended long after its last step";
  // Compared line by line: a whole-text comparison of two transcripts this
  // long makes the failure message's diff take more memory than a machine has.
  EXPECT_EQ(firstDifference(transcript, readText(fixturesDir() + "/runner/tour.txt")), "");
  // Guards the check that follows: an empty path would make `exists` false and pass without
  // meaning anything.
  ASSERT_FALSE(sandbox.empty());
  EXPECT_FALSE(std::filesystem::exists(sandbox)) << "the temporary sandbox was left behind";
}

// A sandbox named with --sandbox must survive the run. A script path that cannot be read must stop
// the runner with exit 1.
TEST(RunnerProgramTest, AKeptSandboxStaysAndAnUnreadableScriptIsRefused) {
  const auto kept = std::filesystem::temp_directory_path() / ("runner-sandbox-" + std::to_string(::getpid()));
  const auto script = kept.string() + ".script";
  // A two-command script, so the run stays short.
  std::ofstream(script) << "screen\nquit\n";
  auto runner = startRunner({"--script", script, "--sandbox", kept.string()});
  ASSERT_TRUE(runner);
  // Drains all output before waiting for the exit. The lines themselves are not checked.
  while (runner->readLine()) {
  }
  EXPECT_EQ(runner->waitForExit(), 0);
  // The sandbox is judged by its Documents folder.
  EXPECT_TRUE(std::filesystem::is_directory(kept / "Documents"));
  std::filesystem::remove_all(kept);
  std::filesystem::remove(script);

  auto refused = startRunner({"--script", "/nonexistent/tour.txt"});
  ASSERT_TRUE(refused);
  // The refusal must be the first line printed. value_or("") makes a closed stream compare unequal
  // instead of throwing.
  EXPECT_EQ(refused->readLine().value_or(""), "talvenor: cannot read the script /nonexistent/tour.txt");
  EXPECT_EQ(refused->waitForExit(), 1);
}

// Each row is a short script, the exit code it must give, a line the runner must print, and a text
// the device's application registry must then hold.
TEST(RunnerProgramTest, PeersAreInstalledAtStartAndChangedByPeerCommands) {
  const auto kept = std::filesystem::temp_directory_path() / ("runner-peers-" + std::to_string(::getpid()));
  const auto script = kept.string() + ".script";
  // The plist of installed applications, which the runner writes inside the kept sandbox.
  const auto registry = kept / "Device" / "installed-applications.plist";
  struct Case {
    const char* commands;
    int exitCode;
    const char* reply;        // a line the runner prints
    const char* registered;   // text the registry holds afterwards, or "" for none
  } cases[] = {
      {"quit\n", 0, "> quit", "mpimopensdkapiv2"},
      {"peer remove pim\nquit\n", 0, "peer pim removed", ""},
      {"peer install pim mpim,mpimapi\nquit\n", 0, "peer pim installed", "<string>mpimapi</string>"},
      {"peer install zaver mzaver\nquit\n", 0, "peer zaver installed", "<string>mzaver</string>"},
      {"peer install chirp\nquit\n", 1, "! could not: peer install chirp: no peer application named chirp", "mpimwpa"},
      {"peer install nosuch\nquit\n", 1, "! could not: peer install nosuch: no peer application named nosuch",
       "mpimwpa"},
      {"peer install tribu tribuios\nquit\n", 0, "peer tribu installed", "<string>tribuios</string>"},
      {"peer answer tribu approve\nquit\n", 1,
       "! could not: peer answer tribu approve: no authorization waits for an answer", "mpimwpa"},
      {"peer install pim mpimnothing\nquit\n", 1, "! could not: peer install pim mpimnothing: pim has no such scheme",
       "mpimwpa"},
  };
  for (const Case& c : cases) {
    // Each row from a first start: a second start's tabs keep a timer
    // running, which holds every step to its settling cap.
    std::filesystem::remove_all(kept);
    // The script is rewritten for each row, at the same path.
    std::ofstream(script) << c.commands;
    auto runner = startRunner({"--script", script, "--sandbox", kept.string()});
    ASSERT_TRUE(runner);
    bool replied = false;
    std::size_t failures = 0;  // lines saying why a step failed
    while (auto line = runner->readLine()) {
      // An exact, whole-line match, so a reply that is only part of a longer line does not count.
      replied = replied || *line == c.reply;
      // Counts lines that start with "!". Together with the exit-code check, one failed step means
      // exit 1 and no failures means exit 0.
      failures += line->rfind("!", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(runner->waitForExit(), c.exitCode) << c.commands;
    EXPECT_TRUE(replied) << c.commands;
    EXPECT_EQ(failures, c.exitCode == 0 ? 0u : 1u) << c.commands;
    const std::string stored = readText(registry.string());
    // Rows whose command failed still expect the default "mpimwpa" entry, so a refused command
    // must leave the registry as it was.
    if (*c.registered) {
      EXPECT_NE(stored.find(c.registered), std::string::npos) << c.commands << stored;
    } else {
      // The Pim application's entry (the Pim browser's stays installed).
      EXPECT_EQ(stored.find("<string>com.iravezi.mpim</string>"), std::string::npos) << c.commands << stored;
    }
    // For the two-scheme Pim install, the default scheme must be gone from the registry, so the
    // install replaces the scheme list and does not add to it.
    if (std::string(c.commands).rfind("peer install pim mpim,", 0) == 0) {
      EXPECT_EQ(stored.find("mpimwpa"), std::string::npos) << "only the schemes given";
    }
  }
  std::filesystem::remove_all(kept);
  std::filesystem::remove(script);
}

// The same Tribu single sign-on and user call, run under three settings of the trust-anchors
// variable.
TEST(RunnerProgramTest, AfterATribuSingleSignOnTheUserCallGoesOverTheStandInsHttps) {
  const auto script = std::filesystem::temp_directory_path() / ("runner-tribu-" + std::to_string(::getpid()));
  std::ofstream(script) << "sdk tribu login\npeer answer tribu approve\nsdk tribu user\nquit\n";
  const auto otherRoot = script.string() + ".pem";
  std::ofstream(otherRoot) << test::TestCertificate::makeAuthority("Another Root")->certificatePEM();
  struct Case {
    const char* name;
    std::optional<std::string> anchors;  // the trust-anchors setting the runner starts with; none: unset
    const char* reply;
  } cases[] = {
      // The runner trusts the stand-in it started through the build's test CA.
      {"unset", std::nullopt, "tribu: user 700001 田小园"},
      // Empty is unset too.
      {"empty", std::string(), "tribu: user 700001 田小园"},
      // A setting of the person's own is kept, and verification stays on.
      {"other anchors", otherRoot, "tribu: request failed: NSURLErrorDomain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Scoped to one case, so each case sets or clears the variable on its own and the test's own
    // environment comes back afterwards.
    ScopedEnvironment environment;
    if (c.anchors) {
      environment.set(platform::Trust::kTrustAnchorsVariable, *c.anchors);
    } else {
      environment.unset(platform::Trust::kTrustAnchorsVariable);
    }
    auto runner = startRunner({"--script", script.string()});
    ASSERT_TRUE(runner);
    std::string transcript;
    while (auto line = runner->readLine()) transcript += *line + "\n";
    // Exit 0 in every case, even in the "other anchors" case whose request fails. That failure
    // prints as a reply line, not as a failed step.
    EXPECT_EQ(runner->waitForExit(), 0) << transcript;
    // Sign-in succeeds under every setting; only the later user call depends on the trust anchors.
    EXPECT_NE(transcript.find("tribu: logged in, uid 700001\n"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find(std::string(c.reply) + "\n"), std::string::npos) << transcript;
  }
  std::filesystem::remove(script);
  std::filesystem::remove(otherRoot);
}

// Each bad value must stop the runner with exit 1, and its one explaining line must be all it
// prints.
TEST(RunnerProgramTest, AMalformedSettingStopsTheLaunchBeforeAnythingStartsOrPlays) {
  struct Case {
    const char* variable;
    const char* value;
    const char* line;  // all the runner prints
  } cases[] = {
      {"TALVENOR_PIM_PACKAGE_MAX_BYTES", "abc",
       "talvenor: TALVENOR_PIM_PACKAGE_MAX_BYTES is \"abc\"; it must be a whole number of bytes above 0, in decimal "
       "digits only, below 2^63"},
      {"TALVENOR_KEYCHAIN_KEY", "0123456789",
       "talvenor: TALVENOR_KEYCHAIN_KEY is not 64 hexadecimal digits (its value is secret and not shown)"},
  };
  // A script that ends at once, should the launch go on.
  const auto script = std::filesystem::temp_directory_path() / ("runner-settings-" + std::to_string(::getpid()));
  // The script is written once and shared by both cases.
  std::ofstream(script) << "quit\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    ScopedEnvironment environment;
    environment.set(c.variable, c.value);
    // Neither host set: a launch would start both stand-ins and say so.
    auto runner = startRunner({"--script", script.string()});
    ASSERT_TRUE(runner);
    std::string transcript;
    while (auto line = runner->readLine()) transcript += *line + "\n";
    EXPECT_EQ(runner->waitForExit(), 1);
    // A whole-text comparison, so any extra line, even the launch's own, fails the case.
    EXPECT_EQ(transcript, std::string(c.line) + "\n") << "no stand-in, no sandbox, no \"> launch\"";
  }
  std::filesystem::remove(script);
}

// The variables are set to empty strings, not unset: ChildProcess::start is called directly,
// without the unset list that startRunner passes.
TEST(RunnerProgramTest, AnEmptyHostSettingIsUnsetAndTheRunnerStartsItsOwnStandIns) {
  const auto script = std::filesystem::temp_directory_path() / ("runner-empty-" + std::to_string(::getpid()));
  std::ofstream(script) << "quit\n";
  ScopedEnvironment environment;
  environment.set(ServiceHosts::kServiceHostVariable, "");
  environment.set(PeerHosts::kPeerHostVariable, "");
  auto runner = ChildProcess::start({TALVENOR_RUNNER_PROGRAM, "--script", script.string()});
  ASSERT_TRUE(runner);
  std::string transcript;
  while (auto line = runner->readLine()) transcript += *line + "\n";
  EXPECT_EQ(runner->waitForExit(), 0) << transcript;
  EXPECT_NE(transcript.find("services: the stand-in at http://127.0.0.1:"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("peers: the stand-in at http://127.0.0.1:"), std::string::npos) << transcript;
  std::filesystem::remove(script);
}

// The script calls once before authorizing, then authorizes by tapping the web page, then calls
// with each signing scheme.
TEST(RunnerProgramTest, TheIraveziChirpSdkAuthorizesInAWebViewAndSendsSignedCalls) {
  const auto script = std::filesystem::temp_directory_path() / ("runner-iravezi-" + std::to_string(::getpid()));
  std::ofstream(script) << "sdk iravezi-chirp call\nsdk iravezi-chirp authorize\ntap Approve\n"
                           "sdk iravezi-chirp call oauth1\nsdk iravezi-chirp call oauth2\nquit\n";
  auto runner = startRunner({"--script", script.string()});
  ASSERT_TRUE(runner);
  std::string transcript;
  while (auto line = runner->readLine()) transcript += *line + "\n";
  // Exit 1 comes only from the first, unauthorized call. Every later command is expected to
  // succeed.
  EXPECT_EQ(runner->waitForExit(), 1) << "the call before authorizing fails" << transcript;
  for (const char* expected :
       {"! could not: sdk iravezi-chirp call: not authorized (sdk iravezi-chirp authorize first)\n",
        "授权失败或没有授权，请重新授权", "iravezi-chirp: the authorize page is shown\n",
        "iravezi-chirp: authorized, openid 0C9A3E5B71D24F68A0B1C2D3E4F50617\n",
        "> sdk iravezi-chirp call oauth1\niravezi-chirp: result 0, ret 0, msg ok, nick Ivo Marsh\n",
        "> sdk iravezi-chirp call oauth2\niravezi-chirp: result 0, ret 0, msg ok, nick Ivo Marsh\n"}) {
    // Each expected text is searched anywhere in the transcript. The two call results include
    // their "> " command line, which ties each result to its scheme.
    EXPECT_NE(transcript.find(expected), std::string::npos) << expected << transcript;
  }
  // The hexadecimal string must never appear in the transcript.
  EXPECT_EQ(transcript.find("9d6963e98d17b8df1a4c62b0c922e172"), std::string::npos) << "the secret was shown";
  std::filesystem::remove(script);
}

TEST(RunnerProgramTest, ThePimWebSignInPageSignsInAgainstTheStandIn) {
  const auto script = std::filesystem::temp_directory_path() / ("runner-pim-web-" + std::to_string(::getpid()));
  std::ofstream(script) << "sdk pim web-login\nquit\n";
  auto runner = startRunner({"--script", script.string()});
  ASSERT_TRUE(runner);
  std::string transcript;
  while (auto line = runner->readLine()) transcript += *line + "\n";
  EXPECT_EQ(runner->waitForExit(), 0) << transcript;
  EXPECT_NE(transcript.find("pim web-login: signed in, open id 6A1F0C4E9B2D8753A1F0C4E9B2D87530\n"), std::string::npos)
      << transcript;
  EXPECT_EQ(transcript.find("access_token"), std::string::npos) << "the token was shown";
  std::filesystem::remove(script);
}

TEST(RunnerProgramTest, ThePimWebSignInGoesThroughTheBrowserAndBack) {
  const auto script = std::filesystem::temp_directory_path() / ("runner-pim-browser-" + std::to_string(::getpid()));
  std::ofstream(script) << "sdk pim web-login browser\nquit\n";
  auto runner = startRunner({"--script", script.string()});
  ASSERT_TRUE(runner);
  std::string transcript;
  while (auto line = runner->readLine()) transcript += *line + "\n";
  EXPECT_EQ(runner->waitForExit(), 0) << transcript;
  // Both lines are found by position so their order can be compared below.
  const std::size_t handed = transcript.find("pim web-login: handed to the browser\n");
  const std::size_t signedIn = transcript.find("pim web-login: signed in, open id 6A1F0C4E9B2D8753A1F0C4E9B2D87530\n");
  ASSERT_NE(handed, std::string::npos) << transcript;
  ASSERT_NE(signedIn, std::string::npos) << transcript;
  // The browser hand-off must be printed before the sign-in completes.
  EXPECT_LT(handed, signedIn);
  EXPECT_EQ(transcript.find("access_token"), std::string::npos) << "the token was shown";
  std::filesystem::remove(script);
}

TEST(RunnerProgramTest, ThePimSignInClientSignsInThroughThePimApplication) {
  const auto script = std::filesystem::temp_directory_path() / ("runner-pim-login-" + std::to_string(::getpid()));
  // The script answers the Pim application's sign-in request through the peer command.
  std::ofstream(script) << "sdk pim login\npeer answer pim approve\nwait 2\nquit\n";
  auto runner = startRunner({"--script", script.string()});
  ASSERT_TRUE(runner);
  std::string transcript;
  while (auto line = runner->readLine()) transcript += *line + "\n";
  EXPECT_EQ(runner->waitForExit(), 0) << transcript;
  // Besides the peer's answer and the open id, the nickname line must print.
  for (const char* expected : {"peer pim answered\n", "pim login: signed in, open id 5F2C0D41A7E94B03B1C8E6D2F0A39B71\n",
                               "pim login: nickname Pim user\n"}) {
    EXPECT_NE(transcript.find(expected), std::string::npos) << expected << transcript;
  }
  EXPECT_EQ(transcript.find("access_token"), std::string::npos) << "the token was shown";
  std::filesystem::remove(script);
}

// A 400 × 300 picture goes to the avatar screen. A second screen opened while one is shown must be
// refused, and a missing picture must fail.
TEST(RunnerProgramTest, TheAvatarScreenHandsTheSquareOverShowsTheSuccessAndCloses) {
  const auto base = std::filesystem::temp_directory_path() / ("runner-avatar-" + std::to_string(::getpid()));
  const auto picture = base.string() + ".png";
  const auto script = base.string() + ".txt";
  // Four bytes per pixel, every byte 0x80.
  auto pixels = std::vector<std::uint8_t>(400 * 300 * 4, 0x80);
  const auto png = platform::ImagePNGRepresentation(*platform::Image::imageWithPixels(400, 300, std::move(pixels)));
  ASSERT_TRUE(png);
  // Binary mode, so the PNG bytes are written unchanged.
  std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                                  static_cast<std::streamsize>(png->size()));
  // The first command names a nickname. The second, given while that screen is still shown, must
  // print the "already shown" line. Then the square is chosen, and the last command's missing
  // picture is the only failure.
  std::ofstream(script) << "sdk pim avatar-screen " << picture << " 阿明\nsdk pim avatar-screen " << picture
                        << "\ntap 选取\nwait 2\nsdk pim avatar-screen /no/such/picture.png\nquit\n";
  auto runner = startRunner({"--script", script});
  ASSERT_TRUE(runner);
  std::string transcript;
  while (auto line = runner->readLine()) transcript += *line + "\n";
  // Exit 1 comes from the missing picture alone. The refused second screen is expected on a line
  // of its own and does not count as a failed step.
  EXPECT_EQ(runner->waitForExit(), 1) << "the missing picture is refused" << transcript;
  for (const char* expected :
       {"pim avatar-screen: shown with a 400 x 300 picture\n", ": an avatar screen is already shown\n",
        "pim avatar-screen: notice \"设置成功\"\n", "pim avatar-screen: closed\n",
        "! could not: sdk pim avatar-screen /no/such/picture.png: no picture in /no/such/picture.png\n"}) {
    // The "already shown" text is matched without its prefix, so any command prefix may precede
    // it.
    EXPECT_NE(transcript.find(expected), std::string::npos) << expected << transcript;
  }
  // Zoom 320 / 300: the square's side is 298.1, made whole outwards.
  EXPECT_TRUE(std::regex_search(transcript, std::regex("handed a 300 x 300 square as \"pimPic\", sequence [0-9]+\n")))
      << transcript;
  std::filesystem::remove(picture);
  std::filesystem::remove(script);
}

// Tribu is removed first, so its sign-in falls back to the web authorize dialog. Chirp is denied
// once, then approved, and its dialog page is tapped by button text.
TEST(RunnerProgramTest, WebLoginsGoThroughTheDialogsPagesTappedByText) {
  const auto script = std::filesystem::temp_directory_path() / ("runner-web-login-" + std::to_string(::getpid()));
  std::ofstream(script) << "peer remove tribu\nsdk tribu login\ntap Approve\nsdk tribu user\n"
                           "sdk chirp login\ntap Deny\nsdk chirp login\ntap Approve\nquit\n";
  auto runner = startRunner({"--script", script.string()});
  ASSERT_TRUE(runner);
  std::string transcript;
  while (auto line = runner->readLine()) transcript += *line + "\n";
  // Exit 0: a cancelled sign-in prints a line of its own, not a failed step.
  EXPECT_EQ(runner->waitForExit(), 0) << transcript;
  for (const char* expected :
       {"tribu: the web authorize dialog is shown\n", "tribu: logged in, uid 700001\n", "tribu: user 700001 田小园\n",
        "chirp: the web authorize dialog is shown\n", "chirp: login cancelled\n", "chirp: logged in, uid 5820174396\n",
        "chirp: user 5820174396 青木学友\n"}) {
    EXPECT_NE(transcript.find(expected), std::string::npos) << expected << transcript;
  }
  // The hexadecimal string must never appear in the transcript.
  EXPECT_EQ(transcript.find("e2ff559d85f87cc640c8c156a8a0a37b"), std::string::npos) << "the secret was shown";
  std::filesystem::remove(script);
}

}  // namespace
}  // namespace talvenor::testing
