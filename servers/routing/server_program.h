// What the stand-in programs share: reading a port option and serving
// until the process is interrupted.
//
// Thread safety: call from the program's main thread.
#pragma once

#include <cstdio>
#include <string>

namespace talvenor::serving {

// Reads a port number 0-65535 (0 picks a free port); false for anything
// else.
bool parsePortOption(const std::string& text, int* port);

// Blocks SIGINT and SIGTERM in the calling thread and the threads it starts
// afterwards. REQUIRES: called before the server starts its threads.
void blockInterrupts();
// Waits until SIGINT or SIGTERM arrives. REQUIRES: blockInterrupts() first.
void waitForInterrupt();

// A stand-in program's life: starts the server with `start(&error)`, says
// "<program>: serving on <origin>", serves until interrupted and stops it;
// answers the exit status (1, saying why, when the server did not start).
template <typename Start>
int serveUntilInterrupted(const char* program, Start start) {
  blockInterrupts();
  std::string error;
  auto server = start(&error);
  if (!server) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return 1;
  }
  std::printf("%s: serving on %s\n", program, server->origin().c_str());
  std::fflush(stdout);
  waitForInterrupt();
  server->stop();
  return 0;
}

}  // namespace talvenor::serving
