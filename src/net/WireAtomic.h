// A value read and written as a whole from any thread: the request's
// "atomic" properties of object type (strings, URLs, shared objects).
// Scalars use std::atomic instead.
//
// Thread safety: load and store may be called from any thread.
#pragma once

#include <mutex>
#include <utility>

namespace talvenor {

template <typename T>
class WireAtomic final {
 public:
  WireAtomic() = default;
  explicit WireAtomic(T value) : value_(std::move(value)) {}
  WireAtomic(const WireAtomic&) = delete;
  WireAtomic& operator=(const WireAtomic&) = delete;

  T load() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void store(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  // Replaces the value and answers the one it held.
  T exchange(T value) {
    std::lock_guard lock(mutex_);
    std::swap(value_, value);
    return value;
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace talvenor
