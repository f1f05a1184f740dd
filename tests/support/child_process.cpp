#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace talvenor::testing {

namespace {

using SteadyClock = std::chrono::steady_clock;

SteadyClock::time_point deadlineAfter(double seconds) {
  return SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

int millisecondsUntil(SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

std::optional<ChildProcess> ChildProcess::start(const std::vector<std::string>& arguments,
                                                const std::vector<std::string>& unset) {
  if (arguments.empty()) return std::nullopt;
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // A test executable's shard settings never pass to a child: a test that
  // starts its own executable for one case must run that case whatever
  // shard the parent is.
  std::vector<std::string> dropped_names = unset;
  dropped_names.insert(dropped_names.end(), {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"});
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool dropped = false;
    for (const auto& name : dropped_names) {
      dropped = dropped || (std::strncmp(*entry, name.c_str(), name.size()) == 0 && (*entry)[name.size()] == '=');
    }
    if (!dropped) environment.push_back(*entry);
  }
  environment.push_back(nullptr);

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    return std::nullopt;
  }
  return ChildProcess(pid, ends[0]);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), output_(other.output_), buffered_(std::move(other.buffered_)) {
  other.pid_ = -1;
  other.output_ = -1;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (output_ >= 0) close(output_);
}

std::optional<std::string> ChildProcess::readLine(double timeoutSeconds) {
  const auto deadline = deadlineAfter(timeoutSeconds);
  for (;;) {
    const auto end = buffered_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    pollfd readable{output_, POLLIN, 0};
    if (output_ < 0 || poll(&readable, 1, millisecondsUntil(deadline)) <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t n = read(output_, chunk, sizeof chunk);
    if (n <= 0) {
      if (buffered_.empty()) return std::nullopt;
      std::string rest;
      rest.swap(buffered_);
      return rest;
    }
    buffered_.append(chunk, static_cast<size_t>(n));
  }
}

int ChildProcess::waitForExit(double timeoutSeconds) {
  if (pid_ <= 0) return -1;
  // A process descriptor becomes readable when the child exits, so the
  // wait needs no polling loop.
  const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (exited >= 0) {
    pollfd done{exited, POLLIN, 0};
    poll(&done, 1, millisecondsUntil(deadlineAfter(timeoutSeconds)));
    close(exited);
  }
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return -1;
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::signal(int number) {
  if (pid_ > 0) kill(pid_, number);
}

}  // namespace talvenor::testing
