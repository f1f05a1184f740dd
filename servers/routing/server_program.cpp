/*
 * Reads the port option and waits for SIGINT or SIGTERM by blocking both and then taking them with
 * sigwait.
 */
#include "routing/server_program.h"

#include <pthread.h>

#include <csignal>
#include <cstdlib>

namespace talvenor::serving {

namespace {

sigset_t interruptSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

bool parsePortOption(const std::string& text, int* port) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The whole text must be a number in range: "8080" passes, while "80x", "-1" and "65536" fail.
  if (text.empty() || *end != '\0' || value < 0 || value > 65535) return false;
  *port = static_cast<int>(value);
  return true;
}

// Interrupts are taken by the main thread with sigwait, not in a handler.
void blockInterrupts() {
  const sigset_t signals = interruptSignals();
  // The mask is inherited by threads started afterwards, so these signals wait for sigwait instead
  // of reaching a worker.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void waitForInterrupt() {
  const sigset_t signals = interruptSignals();
  int received = 0;
  sigwait(&signals, &received);
}

}  // namespace talvenor::serving
