// The application runner, the project's main program. It starts the
// stand-in for the maker's services on loopback (unless TALVENOR_SERVICE_HOST
// names the services) and the stand-in for the peer platforms (unless
// TALVENOR_PEER_HOST names them), opens a sandbox, launches the application headless
// and plays driver commands against it, printing the screen after each.
// The simulated peer applications are installed at start; the commands
// "peer install NAME [SCHEMES]" and "peer remove NAME" change them. The
// Pim browser is installed too, for the web sign-in in a browser.
//
// Usage: talvenor [--script FILE | --interactive] [--sandbox DIR] | --help
//   (no option)    play a short built-in tour of a first start
//   --script FILE  play the commands in FILE
//   --interactive  read commands from standard input ("help" lists them)
//   --sandbox DIR  keep the application's files in DIR (made if missing)
//                  instead of a fresh temporary folder, which is removed
//                  at exit
//   --help, -h     print this usage and the commands, and exit
// A wrong option is named on standard error, with the usage (exit 2); a
// sandbox that cannot be opened is said in words (exit 1). The program
// exits 1 when a step failed.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/LaunchSettings.h"
#include "app/RunnerSession.h"
#include "sandbox_failure.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/sandbox.h"
#include "platform/security/trust.h"
#include "peerapps/peer_apps.h"
#include "peerapps/web_browser.h"
#include "peers/peers_server.h"
#include "platform/ui/application.h"
#include "sdk/PimApi/PeerHosts.h"
#include "standin/standin_commands.h"
#include "standin/standin_server.h"

namespace {

constexpr const char* kUsage =
    "usage: talvenor [--script FILE | --interactive] [--sandbox DIR] | --help\n"
    "  (no option)    play a short built-in tour of a first start\n"
    "  --script FILE  play the commands in FILE\n"
    "  --interactive  read commands from standard input\n"
    "  --sandbox DIR  keep the application's files in DIR (made if missing)\n"
    "  --help, -h     print this and the commands\n";

// The commands the program plays: the session's own, the stand-in's knobs
// and the simulated peer applications'.
std::string commandList() {
  return talvenor::RunnerSession::commandHelp(
      {talvenor::peerapps::PeerApps::commandUsage(), talvenor::standin::kStandinCommandUsage});
}

bool asksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") return true;
  }
  return false;
}

int help() {
  std::cout << kUsage << commandList();
  return 0;
}

// After parse has said what is wrong.
int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

struct Options {
  std::string script;
  std::string sandbox;
  bool interactive = false;
};

// What is wrong with the options, or "" when nothing is.
std::string readOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--interactive") {
      options->interactive = true;
    } else if (option == "--script" || option == "--sandbox") {
      if (i + 1 == argc) return option + " needs a " + (option == "--script" ? "file" : "folder");
      (option == "--script" ? options->script : options->sandbox) = argv[++i];
    } else {
      return "unknown option \"" + option + "\"";
    }
  }
  if (options->interactive && !options->script.empty()) return "--script and --interactive together";
  return "";
}

// Reads the options; false, once it has said on standard error what is
// wrong, for options the program does not take.
bool parse(int argc, char** argv, Options* options) {
  const std::string wrong = readOptions(argc, argv, options);
  if (!wrong.empty()) std::fprintf(stderr, "talvenor: %s\n", wrong.c_str());
  return wrong.empty();
}

// Whether a setting holds a value: an empty one keeps its default, as
// unset, and the runner's default for a host is a stand-in of its own.
bool isSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

int main(int argc, char** argv) {
  talvenor::platform::RunLoop::setUpMainThread();
  if (asksForHelp(argc, argv)) return help();
  Options options;
  if (!parse(argc, argv, &options)) return usage();
  // A malformed setting stops the launch before anything starts or plays.
  if (const auto problems = talvenor::LaunchSettings::currentProblems(); !problems.empty()) {
    for (const auto& line : problems) std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
  }

  std::ifstream script;
  if (!options.script.empty()) {
    script.open(options.script);
    if (!script) {
      std::fprintf(stderr, "talvenor: cannot read the script %s\n", options.script.c_str());
      return 1;
    }
  }

  std::unique_ptr<talvenor::standin::StandinServer> standin;
  if (!isSet(talvenor::ServiceHosts::kServiceHostVariable)) {
    talvenor::standin::StandinOptions standinOptions;  // an ephemeral loopback port
    std::string error;
    standin = talvenor::standin::StandinServer::start(standinOptions, &error);
    if (!standin) {
      std::fprintf(stderr, "talvenor: the stand-in for the services did not start: %s\n", error.c_str());
      return 1;
    }
    setenv(talvenor::ServiceHosts::kServiceHostVariable, standin->origin().c_str(), 1);
    std::printf("services: the stand-in at %s\n", standin->origin().c_str());
  }

  std::unique_ptr<talvenor::peers::PeersServer> peers;
  if (!isSet(talvenor::PeerHosts::kPeerHostVariable)) {
    std::string error;
    peers = talvenor::peers::PeersServer::start(talvenor::peers::PeersOptions{}, &error);  // an ephemeral port
    if (!peers) {
      std::fprintf(stderr, "talvenor: the stand-in for the peer platforms did not start: %s\n", error.c_str());
      return 1;
    }
    setenv(talvenor::PeerHosts::kPeerHostVariable, peers->origin().c_str(), 1);
    // Its HTTPS side is trusted through the build's test CA.
    if (!isSet(talvenor::platform::Trust::kTrustAnchorsVariable)) {
      setenv(talvenor::platform::Trust::kTrustAnchorsVariable, talvenor::peers::defaultPeerTrustAnchorsPath().c_str(), 1);
    }
    std::printf("peers: the stand-in at %s\n", peers->origin().c_str());
  }

  talvenor::platform::ErrorRef error;
  auto sandbox = options.sandbox.empty() ? talvenor::platform::Sandbox::makeTemporary(&error)
                                         : talvenor::platform::Sandbox::open(options.sandbox, &error);
  if (!sandbox) {
    std::fprintf(stderr, "talvenor: %s\n", talvenor::runner::sandboxFailure(options.sandbox, error).c_str());
    return 1;
  }
  talvenor::platform::Sandbox::setCurrent(sandbox);
  std::printf("sandbox: %s\n", sandbox->home().c_str());

  bool ok = true;
  {
    talvenor::RunnerSession session(std::cout);
    session.addCommand("standin", talvenor::standin::kStandinCommandUsage,
                       [&standin](const std::string& argument, std::ostream& out, std::string* why) {
                         return talvenor::standin::runStandinCommand(standin.get(), argument, out, why);
                       });
    if (standin) session.setHeldAnswerCount([&standin] { return standin->knobs().stalledCount(); });
    session.launch();
    talvenor::peerapps::PeerApps peerApps;
    peerApps.installAll();
    // The peer applications lie outside the application: their steps
    // print no screen.
    session.addCommand(
        "peer", talvenor::peerapps::PeerApps::commandUsage(),
        [&peerApps](const std::string& argument, std::ostream& out, std::string* why) {
          return peerApps.run(argument, out, why);
        },
        talvenor::RunnerSession::StepShows::kNothing);
    talvenor::peerapps::WebBrowser pimBrowser(talvenor::peerapps::WebBrowser::Kind::kNewPimBrowser);
    pimBrowser.install();
    if (options.interactive) {
      std::cout << session.help();
      ok = session.play(std::cin, true);
    } else if (script.is_open()) {
      ok = session.play(script, false);
    } else {
      ok = session.play(talvenor::RunnerSession::builtInTour());
    }
    talvenor::platform::Application::sharedApplication()->terminate();
    talvenor::RunnerSession::settle();
  }
  talvenor::platform::Application::reset();
  if (standin) standin->stop();
  if (peers) peers->stop();
  if (options.sandbox.empty()) sandbox->removeFromDisk();
  std::cout.flush();
  return ok ? 0 : 1;
}
