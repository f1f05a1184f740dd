// SqlDatabaseQueue: one connection on one file, reached only through
// closures that run one at a time on a serial dispatch queue. Every call
// waits for its closure to finish.
//
// Thread safety: every member may be called from any thread. A closure must
// not call back into the same queue (that would wait on itself).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Tools/SqlKit/sql_closure_runs.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace talvenor {

namespace platform {
class DispatchQueue;
}

class SqlDatabase;

class SqlDatabaseQueue final : public platform::Object {
 public:
  // A queue with its connection open; null when the file cannot be opened.
  static std::shared_ptr<SqlDatabaseQueue> databaseQueueWithPath(std::optional<std::string> path);
  ~SqlDatabaseQueue() override;
  SqlDatabaseQueue(const SqlDatabaseQueue&) = delete;
  SqlDatabaseQueue& operator=(const SqlDatabaseQueue&) = delete;

  const std::optional<std::string>& path() const { return path_; }

  // Runs block with the connection (null when a closed queue cannot reopen).
  void inDatabase(const SqlDatabaseBlock& block);
  // Runs block inside an exclusive (or deferred) transaction, then rolls
  // back when the block set its flag, else commits.
  void inTransaction(const SqlRollbackBlock& block);
  void inDeferredTransaction(const SqlRollbackBlock& block);
  // Runs block inside a savepoint of its own; answers the error of a failed
  // savepoint statement, or null.
  platform::ErrorRef inSavePoint(const SqlRollbackBlock& block);
  // Closes and drops the connection; the next closure call reopens the path.
  void close();

  std::string className() const override { return "SqlDatabaseQueue"; }

 private:
  explicit SqlDatabaseQueue(std::optional<std::string> path);
  // The connection, reopened when close() dropped it. On the queue only.
  const std::shared_ptr<SqlDatabase>& database();

  std::optional<std::string> path_;
  std::shared_ptr<platform::DispatchQueue> queue_;  // serial, labelled "sqlkit.<queue>"
  std::shared_ptr<SqlDatabase> db_;                 // touched only on queue_
};

}  // namespace talvenor
