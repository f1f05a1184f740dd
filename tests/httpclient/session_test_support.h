// Helpers of the session manager tests: managers invalidated and let go
// at the end of each test, a recorder of the client's notifications (some
// arrive on the delegate queue), and what a completion handler saw.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "httpclient/HcURLSessionManager.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/thread.h"
#include "support/run_until.h"

namespace talvenor::testing {

// The notifications of one name, with their objects and user info.
class NoticeRecorder final {
 public:
  explicit NoticeRecorder(std::string_view name)
      : token_(platform::NotificationCenter::defaultCenter()->addObserver(
            name, nullptr, [this](const platform::Notification& note) {
              std::lock_guard guard(mutex_);
              notes_.push_back(note);
            })) {}
  std::vector<platform::Notification> notes() const {
    std::lock_guard guard(mutex_);
    return notes_;
  }
  // The notes whose object is `object`.
  std::vector<platform::Notification> about(const platform::Object* object) const {
    std::vector<platform::Notification> found;
    for (const auto& note : notes()) {
      if (note.object.asObject().get() == object) found.push_back(note);
    }
    return found;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<platform::Notification> notes_;
  platform::NotificationToken token_;
};

// What a completion handler saw.
struct Completion {
  std::atomic<int> calls{0};
  std::atomic<bool> onMain{true};
  platform::URLResponseRef response;
  platform::Value object;
  platform::ErrorRef error;

  HcURLSessionManager::CompletionHandler handler() {
    return [this](const platform::URLResponseRef& r, const platform::Value& o, const platform::ErrorRef& e) {
      response = r;
      object = o;
      error = e;
      onMain = onMain && platform::Thread::isMainThread();
      ++calls;
    };
  }
  bool wait() { return runUntil([this] { return calls.load() > 0; }); }
};

// Keeps the managers a test makes and invalidates each at the end, waiting
// until its session has let it go.
class SessionManagerTest : public ::testing::Test {
 protected:
  template <typename Manager>
  std::shared_ptr<Manager> keep(std::shared_ptr<Manager> manager) {
    managers_.push_back(manager);
    return manager;
  }
  void TearDown() override {
    for (const auto& manager : managers_) manager->invalidateSessionCancelingTasks(true);
    std::vector<std::weak_ptr<HcURLSessionManager>> gone(managers_.begin(), managers_.end());
    managers_.clear();
    EXPECT_TRUE(runUntil([&] {
      for (const auto& weak : gone) {
        if (!weak.expired()) return false;
      }
      return true;
    }));
  }

 private:
  std::vector<std::shared_ptr<HcURLSessionManager>> managers_;
};

}  // namespace talvenor::testing
