// The image manager's list of URLs whose download failed, so that later
// loads of them fail at once instead of asking the network again. A failure
// because the device is offline (-1009) is not remembered: such a URL may
// well load later. The list is bounded: when it is full, the URL added
// longest ago leaves to make room.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"

namespace talvenor {

class RemoteImageFailedURLs final {
 public:
  static constexpr std::size_t kDefaultCapacity = 512;

  explicit RemoteImageFailedURLs(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}
  RemoteImageFailedURLs(const RemoteImageFailedURLs&) = delete;
  RemoteImageFailedURLs& operator=(const RemoteImageFailedURLs&) = delete;

  bool contains(const platform::URL& url) const;
  // Appends the URL unless the error says the device was offline.
  void recordFailure(const platform::URL& url, const platform::Error& error);
  // The URLs, oldest first.
  std::vector<platform::URL> all() const;
  std::size_t capacity() const { return capacity_; }

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<platform::URL> urls_;
};

}  // namespace talvenor
