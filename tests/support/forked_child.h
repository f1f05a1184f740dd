// Running a piece of a test in a forked child process: for what only the
// end of a process can show (an uncaught exception's handler, a write cut
// off by a kill).
//
// Thread safety: called from the test thread; the child runs only the body
// on its single thread.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace talvenor::testing {

// Runs `body` in a child process and answers its wait status. The child
// never returns into the test framework: it ends with _exit(0) unless the
// body ends it first. It leaves no core file.
inline int runInChild(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    body();
    ::_exit(0);
  }
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  return status;
}

}  // namespace talvenor::testing
