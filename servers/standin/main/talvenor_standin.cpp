// The stand-in for the maker's services as a program: serves on loopback
// until interrupted. The application's run command starts it, and every
// service host of the application defaults to it.
//
// Usage: talvenor-standin [--port N] [--data <folder>] [--generated <folder>]
//   --port       port to listen on (default 18930; 0 picks a free one)
//   --data       the data folder (default: the repository's servers/data)
//   --generated  packages and pictures made by the build
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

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
      char* end = nullptr;
      const long port = std::strtol(value.c_str(), &end, 10);
      if (*end != '\0' || port < 0 || port > 65535) return usage();
      options.port = static_cast<int>(port);
    } else if (option == "--data") {
      options.dataDir = value;
    } else if (option == "--generated") {
      options.generatedDir = value;
    } else {
      return usage();
    }
  }

  // Interrupts are taken in this thread with sigwait, not in a handler.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::string error;
  auto server = talvenor::standin::StandinServer::start(options, &error);
  if (!server) {
    std::fprintf(stderr, "talvenor-standin: %s\n", error.c_str());
    return 1;
  }
  std::printf("talvenor-standin: serving on %s\n", server->origin().c_str());
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  server->stop();
  return 0;
}
