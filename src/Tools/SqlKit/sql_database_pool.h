// SqlDatabasePool: connections on one file, handed out one per closure call
// and taken back afterwards, so that several threads can each work on a
// connection of their own. An optional maximum caps how many connections
// the pool creates; a delegate may veto each connection as it is handed out.
//
// Thread safety: every member may be called from any thread; the lists of
// idle and handed-out connections are guarded by a serial lock queue.
// Closures run on the caller's thread with a connection nobody else holds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tools/SqlKit/sql_closure_runs.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace talvenor {

namespace platform {
class DispatchQueue;
}

class SqlDatabase;
class SqlDatabasePool;

class SqlDatabasePoolDelegate {
 public:
  virtual ~SqlDatabasePoolDelegate() = default;
  // Whether a connection the pool has just opened may be handed out. The
  // default answers nothing (nullopt), which lets every connection through.
  // Called on the pool's lock queue: it must not call back into the pool.
  virtual std::optional<bool> databasePoolShouldAddDatabaseToPool(SqlDatabasePool& pool, SqlDatabase& db) {
    (void)pool;
    (void)db;
    return std::nullopt;
  }
};

class SqlDatabasePool final : public platform::Object {
 public:
  static std::shared_ptr<SqlDatabasePool> databasePoolWithPath(std::optional<std::string> path);
  explicit SqlDatabasePool(std::optional<std::string> path);
  ~SqlDatabasePool() override;
  SqlDatabasePool(const SqlDatabasePool&) = delete;
  SqlDatabasePool& operator=(const SqlDatabasePool&) = delete;

  const std::optional<std::string>& path() const { return path_; }
  std::weak_ptr<SqlDatabasePoolDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<SqlDatabasePoolDelegate> delegate) { delegate_ = std::move(delegate); }
  // 0 means no limit.
  std::uint32_t maximumNumberOfDatabasesToCreate() const { return maximumNumberOfDatabasesToCreate_; }
  void setMaximumNumberOfDatabasesToCreate(std::uint32_t maximum) { maximumNumberOfDatabasesToCreate_ = maximum; }

  // Returns a handed-out connection to the idle list; null is ignored.
  // Raises "Database already in pool" when the connection is already idle.
  void pushDatabaseBackInPool(const std::shared_ptr<SqlDatabase>& db);

  // Each checks a connection out (null when the maximum is reached, the
  // file cannot be opened or the delegate refuses), runs block as
  // SqlDatabaseQueue does, and puts the connection back.
  void inDatabase(const SqlDatabaseBlock& block);
  void inTransaction(const SqlRollbackBlock& block);
  void inDeferredTransaction(const SqlRollbackBlock& block);
  platform::ErrorRef inSavePoint(const SqlRollbackBlock& block);

  std::size_t countOfCheckedInDatabases();
  std::size_t countOfCheckedOutDatabases();
  // Idle plus handed out.
  std::size_t countOfOpenDatabases();
  // Forgets every connection, idle or handed out.
  void releaseAllDatabases();

  std::string className() const override { return "SqlDatabasePool"; }

 private:
  // Checks a connection out: the last idle one, or a new one while the
  // maximum allows; open, and accepted by the delegate. Null otherwise.
  std::shared_ptr<SqlDatabase> db();

  std::optional<std::string> path_;
  std::shared_ptr<platform::DispatchQueue> lockQueue_;  // serial, labelled "sqlkit.<pool>"
  std::vector<std::shared_ptr<SqlDatabase>> databaseInPool_;   // idle; on lockQueue_ only
  std::vector<std::shared_ptr<SqlDatabase>> databaseOutPool_;  // handed out; on lockQueue_ only
  std::weak_ptr<SqlDatabasePoolDelegate> delegate_;
  std::uint32_t maximumNumberOfDatabasesToCreate_ = 0;
};

}  // namespace talvenor
