// The stand-in for the peer platforms as a program: serves on loopback
// until interrupted, HTTP and HTTPS on the same port (a client trusts the
// HTTPS side through the build's test CA, peers/peers_server.h). The application's runner starts it, and every peer
// host of the application defaults to it.
//
// Usage: talvenor-peers [--port N] [--data <folder>]
//   --port  port to listen on (default 18931; 0 picks a free one)
//   --data  the data folder (default: the repository's servers/data/peers)
#include <cstdio>
#include <string>

#include "peers/peers_server.h"
#include "routing/server_program.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: talvenor-peers [--port N] [--data <folder>]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  talvenor::peers::PeersOptions options;
  options.port = talvenor::peers::PeersServer::kDefaultPort;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (option == "--port") {
      if (!talvenor::serving::parsePortOption(value, &options.port)) return usage();
    } else if (option == "--data") {
      options.dataDir = value;
    } else {
      return usage();
    }
  }

  return talvenor::serving::serveUntilInterrupted(
      "talvenor-peers", [&options](std::string* error) { return talvenor::peers::PeersServer::start(options, error); });
}
