#include "support/test_time_limit.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace talvenor::testing {
namespace {

class TimeLimitListener final : public ::testing::EmptyTestEventListener {
 public:
  explicit TimeLimitListener(std::chrono::seconds limit) : limit_(limit), watcher_([this] { watch(); }) {}

  // GoogleTest deletes its listeners as the process exits: the watch ends
  // first.
  ~TimeLimitListener() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      changed_.notify_all();
    }
    watcher_.join();
  }

  void OnTestStart(const ::testing::TestInfo& info) override {
    std::lock_guard lock(mutex_);
    running_ = std::string(info.test_suite_name()) + "." + info.name();
    deadline_ = std::chrono::steady_clock::now() + limit_;
    changed_.notify_all();
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    std::lock_guard lock(mutex_);
    deadline_.reset();
    changed_.notify_all();
  }

 private:
  // Waits for each running test's deadline; a test that ends first moves the
  // watch on to the next one.
  void watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (!deadline_) {
        changed_.wait(lock);
        continue;
      }
      auto deadline = *deadline_;
      if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && deadline_ == deadline) {
        std::fprintf(stderr, "\n[  TIMEOUT ] %s ran past its limit of %lld s\n", running_.c_str(),
                     static_cast<long long>(limit_.count()));
        std::fflush(stderr);
        std::fflush(stdout);
        std::_Exit(124);
      }
    }
  }

  const std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string running_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool stopping_ = false;
  std::thread watcher_;  // last: starts once the state above is made
};

}  // namespace

void installTestTimeLimit(std::chrono::seconds limit) {
  // GoogleTest owns and never deletes appended listeners before exit.
  ::testing::UnitTest::GetInstance()->listeners().Append(new TimeLimitListener(limit));
}

}  // namespace talvenor::testing
