// The stand-in for the maker's services as a program: serves on loopback
// until interrupted. The application's run command starts it, and every
// service host of the application defaults to it.
//
// Usage: talvenor-standin [--port N] [--data <folder>] [--generated <folder>]
//   --port       port to listen on (default 18930; 0 picks a free one)
//   --data       the data folder (default: the repository's servers/data)
//   --generated  packages and pictures made by the build
#include <cstdio>
#include <string>

#include "routing/server_program.h"
#include "standin/standin_server.h"

namespace {

constexpr int kDefaultPort = 18930;  // the port every service host defaults to

int usage() {
  std::fprintf(stderr, "usage: talvenor-standin [--port N] [--data <folder>] [--generated <folder>]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  talvenor::standin::StandinOptions options;
  options.port = kDefaultPort;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (option == "--port") {
      if (!talvenor::serving::parsePortOption(value, &options.port)) return usage();
    } else if (option == "--data") {
      options.dataDir = value;
    } else if (option == "--generated") {
      options.generatedDir = value;
    } else {
      return usage();
    }
  }

  return talvenor::serving::serveUntilInterrupted(
      "talvenor-standin", [&options](std::string* error) { return talvenor::standin::StandinServer::start(options, error); });
}
