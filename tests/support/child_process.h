// A program the tests start as a child process, with its standard output
// and error read through one pipe: the stand-in and the runner are tested
// as the programs a person starts.
//
// Thread safety: one test thread uses a ChildProcess.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "support/hang_deadline.h"

namespace talvenor::testing {

class ChildProcess final {
 public:
  // Starts `arguments[0]` with the rest as its arguments, in this process's
  // environment less the variables named in `unset` and GoogleTest's shard
  // settings. nullopt when it could not be started.
  static std::optional<ChildProcess> start(const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& unset = {});
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  // Kills a child still running and reaps it.
  ~ChildProcess();

  // The next line of output (without its end); nullopt once the output ends
  // or when no whole line came within `timeoutSeconds`.
  std::optional<std::string> readLine(double timeoutSeconds = kHangSeconds);
  // Waits for the child to exit, at most `timeoutSeconds` (then kills it);
  // its exit status, or -1 when it did not exit by itself.
  int waitForExit(double timeoutSeconds = kHangSeconds);
  // Sends a signal (SIGTERM, say).
  void signal(int number);

 private:
  ChildProcess(pid_t pid, int output) : pid_(pid), output_(output) {}

  pid_t pid_;
  int output_;
  std::string buffered_;
};

}  // namespace talvenor::testing
