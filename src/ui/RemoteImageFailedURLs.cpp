/*
 * Keeps a bounded list of failed image URLs behind a mutex. Lookups scan the list in order, and
 * new failures go at the back, pushing the oldest out once the capacity is passed.
 */
#include "ui/RemoteImageFailedURLs.h"

#include <algorithm>

#include "platform/net/network_errors.h"

namespace talvenor {

// A linear search over at most capacity URLs, done under the lock.
bool RemoteImageFailedURLs::contains(const platform::URL& url) const {
  std::lock_guard lock(mutex_);
  return std::find(urls_.begin(), urls_.end(), url) != urls_.end();
}

void RemoteImageFailedURLs::recordFailure(const platform::URL& url, const platform::Error& error) {
  // An offline failure returns before the lock is taken, so such a URL is never remembered and can
  // be tried again later.
  if (error.code() == platform::NSURLErrorNotConnectedToInternet) return;
  std::lock_guard lock(mutex_);
  // Duplicates are not checked, so a URL that fails twice takes two places and leaves when its
  // oldest copy does.
  urls_.push_back(url);
  while (urls_.size() > capacity_) urls_.pop_front();
}

std::vector<platform::URL> RemoteImageFailedURLs::all() const {
  std::lock_guard lock(mutex_);
  return std::vector<platform::URL>(urls_.begin(), urls_.end());
}

}  // namespace talvenor
