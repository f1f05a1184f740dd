// The application runner, the project's main program. It starts the
// stand-in for the maker's services on loopback (unless TALVENOR_SERVICE_HOST
// names the services) and the stand-in for the peer platforms (unless
// TALVENOR_PEER_HOST names them), opens a sandbox, launches the application headless
// and plays driver commands against it, printing the screen after each.
// The simulated peer applications are installed at start; the commands
// "peer install NAME [SCHEMES]" and "peer remove NAME" change them. The
// Pim browser is installed too, for the web sign-in in a browser.
//
// Usage: talvenor [--script FILE | --interactive] [--sandbox DIR]
//   (no option)    play a short built-in tour of a first start
//   --script FILE  play the commands in FILE
//   --interactive  read commands from standard input ("help" lists them)
//   --sandbox DIR  keep the application's files in DIR (made if missing)
//                  instead of a fresh temporary folder, which is removed
//                  at exit
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/LaunchSettings.h"
#include "app/RunnerSession.h"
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

int usage() {
  std::fprintf(stderr, "usage: talvenor [--script FILE | --interactive] [--sandbox DIR]\n");
  return 2;
}

struct Options {
  std::string script;
  std::string sandbox;
  bool interactive = false;
};

bool parse(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--interactive") {
      options->interactive = true;
    } else if ((option == "--script" || option == "--sandbox") && i + 1 < argc) {
      (option == "--script" ? options->script : options->sandbox) = argv[++i];
    } else {
      return false;
    }
  }
  return !(options->interactive && !options->script.empty());
}

// Plays the lines through the session, the peer commands through the
// simulated peers; false once the session should end.
bool playLine(talvenor::RunnerSession& session, talvenor::peerapps::PeerApps& peers, const std::string& line,
              bool* failed) {
  bool ok = true;
  if (peers.execute(line, std::cout, &ok)) {
    if (!ok) *failed = true;
    talvenor::RunnerSession::settle();
    return true;
  }
  return session.execute(line);
}

bool play(talvenor::RunnerSession& session, talvenor::peerapps::PeerApps& peers, std::istream& in, bool prompt) {
  bool failed = false;
  std::string line;
  for (;;) {
    if (prompt) std::cout << "talvenor> " << std::flush;
    if (!std::getline(in, line) || !playLine(session, peers, line, &failed)) break;
  }
  return !failed && !session.anyFailed();
}

bool play(talvenor::RunnerSession& session, talvenor::peerapps::PeerApps& peers,
          const std::vector<std::string>& lines) {
  bool failed = false;
  for (const auto& line : lines) {
    if (!playLine(session, peers, line, &failed)) break;
  }
  return !failed && !session.anyFailed();
}

}  // namespace

int main(int argc, char** argv) {
  talvenor::platform::RunLoop::setUpMainThread();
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
  if (!std::getenv(talvenor::ServiceHosts::kServiceHostVariable)) {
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
  if (!std::getenv(talvenor::PeerHosts::kPeerHostVariable)) {
    std::string error;
    peers = talvenor::peers::PeersServer::start(talvenor::peers::PeersOptions{}, &error);  // an ephemeral port
    if (!peers) {
      std::fprintf(stderr, "talvenor: the stand-in for the peer platforms did not start: %s\n", error.c_str());
      return 1;
    }
    setenv(talvenor::PeerHosts::kPeerHostVariable, peers->origin().c_str(), 1);
    // Its HTTPS side is trusted through the build's test CA.
    setenv(talvenor::platform::Trust::kTrustAnchorsVariable, talvenor::peers::defaultPeerTrustAnchorsPath().c_str(), 0);
    std::printf("peers: the stand-in at %s\n", peers->origin().c_str());
  }

  talvenor::platform::ErrorRef error;
  auto sandbox = options.sandbox.empty() ? talvenor::platform::Sandbox::makeTemporary(&error)
                                         : talvenor::platform::Sandbox::open(options.sandbox, &error);
  if (!sandbox) {
    std::fprintf(stderr, "talvenor: the sandbox %s could not be opened: %s\n",
                 options.sandbox.empty() ? "(temporary)" : options.sandbox.c_str(),
                 error ? error->localizedDescription().c_str() : "unknown error");
    return 1;
  }
  talvenor::platform::Sandbox::setCurrent(sandbox);
  std::printf("sandbox: %s\n", sandbox->home().c_str());

  bool ok = true;
  {
    talvenor::RunnerSession session(std::cout);
    session.addCommand("standin", [&standin](const std::string& argument, std::ostream& out) {
      return talvenor::standin::runStandinCommand(standin.get(), argument, out);
    });
    if (standin) session.setHeldAnswerCount([&standin] { return standin->knobs().stalledCount(); });
    session.launch();
    talvenor::peerapps::PeerApps peerApps;
    peerApps.installAll();
    talvenor::peerapps::WebBrowser pimBrowser(talvenor::peerapps::WebBrowser::Kind::kNewPimBrowser);
    pimBrowser.install();
    if (options.interactive) {
      std::cout << talvenor::RunnerSession::commandHelp() << talvenor::peerapps::PeerApps::commandHelp();
      ok = play(session, peerApps, std::cin, true);
    } else if (script.is_open()) {
      ok = play(session, peerApps, script, false);
    } else {
      ok = play(session, peerApps, talvenor::RunnerSession::builtInTour());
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
