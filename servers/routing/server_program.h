// What the stand-in programs share: reading a port option and serving
// until the process is interrupted.
//
// Thread safety: call from the program's main thread.
#pragma once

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

}  // namespace talvenor::serving
