// The database queue a store keeps beside its connection: made on first
// use rather than with every (re)opening of the store, since opening it
// opens a second connection to the file and nothing asks for it on the way.
//
// Thread safety: get() may be called from any thread; the queue is made
// once, under the holder's lock.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Tools/SqlKit/sql_database_queue.h"

namespace talvenor {

class LazyDatabaseQueue {
 public:
  // The queue will be made on the database at `path` (none: in memory).
  void allow(std::optional<std::string> path) {
    std::lock_guard guard(lock_);
    path_ = std::move(path);
    allowed_ = true;
  }

  // The queue, made now if it has not been (nullptr when its database
  // cannot be opened, or when allow() was not called).
  const std::shared_ptr<SqlDatabaseQueue>& get() const {
    std::lock_guard guard(lock_);
    if (allowed_ && !tried_) {
      tried_ = true;
      queue_ = SqlDatabaseQueue::databaseQueueWithPath(path_);
    }
    return queue_;
  }

 private:
  mutable std::mutex lock_;
  std::optional<std::string> path_;
  bool allowed_ = false;
  mutable bool tried_ = false;
  mutable std::shared_ptr<SqlDatabaseQueue> queue_;
};

}  // namespace talvenor
