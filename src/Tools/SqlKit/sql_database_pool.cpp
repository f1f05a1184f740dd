/*
 * Hands out SqlDatabase connections for one path from two lists: idle connections
 * (databaseInPool_) and checked-out ones (databaseOutPool_). Both lists are read and changed only
 * inside sync blocks on lockQueue_. db() reuses the most recently returned idle connection or
 * creates one, up to the maximum. It then opens it, lets the delegate refuse it, and records it as
 * checked out; pushDatabaseBackInPool moves it back to idle. The in* methods wrap a block between
 * those two calls, and releaseAllDatabases only empties both lists.
 */
#include "Tools/SqlKit/sql_database_pool.h"

#include <algorithm>
#include <atomic>

#include "Tools/SqlKit/sql_database.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"

namespace talvenor {

namespace {

// Names of the savepoints opened through pools, unique in the process.
std::atomic<long> poolSavePointCounter{0};

bool contains(const std::vector<std::shared_ptr<SqlDatabase>>& list, const std::shared_ptr<SqlDatabase>& db) {
  return std::find(list.begin(), list.end(), db) != list.end();
}

// Removes every occurrence of db, not just the first.
void remove(std::vector<std::shared_ptr<SqlDatabase>>& list, const std::shared_ptr<SqlDatabase>& db) {
  list.erase(std::remove(list.begin(), list.end(), db), list.end());
}

}  // namespace

std::shared_ptr<SqlDatabasePool> SqlDatabasePool::databasePoolWithPath(std::optional<std::string> path) {
  return std::make_shared<SqlDatabasePool>(std::move(path));
}

SqlDatabasePool::SqlDatabasePool(std::optional<std::string> path)
    : path_(std::move(path)),
      lockQueue_(platform::DispatchQueue::create(platform::format("sqlkit.%@", Object::description()))) {}

SqlDatabasePool::~SqlDatabasePool() = default;

std::shared_ptr<SqlDatabase> SqlDatabasePool::db() {
  std::shared_ptr<SqlDatabase> db;
  // db stays null when the limit is reached, when open fails, or when the delegate refuses the
  // connection.
  lockQueue_->sync([&] {
    if (!databaseInPool_.empty()) {
      db = databaseInPool_.back();
      databaseInPool_.pop_back();
      databaseOutPool_.push_back(db);
    } else {
      const std::size_t count = databaseOutPool_.size() + databaseInPool_.size();
      // For example, with a maximum of 2 and both connections checked out, count is 2 and db()
      // answers null; 0 means no limit.
      if (maximumNumberOfDatabasesToCreate_ != 0 && count >= maximumNumberOfDatabasesToCreate_) return;
      db = SqlDatabase::databaseWithPath(path_);
    }
    // A reused idle connection is opened again too; open() answers true at once when it is still
    // open.
    bool accepted = db->open();
    if (accepted) {
      if (auto delegate = delegate_.lock()) {
        const std::optional<bool> answer = delegate->databasePoolShouldAddDatabaseToPool(*this, *db);
        // Only an explicit false refuses; no delegate or an empty answer accepts.
        if (answer == false) {
          db->close();
          accepted = false;
        }
      }
    }
    if (!accepted) {
      // A connection that is not handed out must not stay counted as such.
      remove(databaseOutPool_, db);
      db = nullptr;
      return;
    }
    // Skips the push for a reused connection, which is already in the list, so it is never counted
    // twice.
    if (!contains(databaseOutPool_, db)) databaseOutPool_.push_back(db);
  });
  return db;
}

void SqlDatabasePool::pushDatabaseBackInPool(const std::shared_ptr<SqlDatabase>& db) {
  if (!db) return;
  bool alreadyIdle = false;
  // A connection that was never checked out is still added as idle here.
  lockQueue_->sync([&] {
    alreadyIdle = contains(databaseInPool_, db);
    if (alreadyIdle) return;
    databaseInPool_.push_back(db);
    remove(databaseOutPool_, db);
  });
  // Raised here rather than on the lock queue, so the queue is never left
  // mid-block.
  if (alreadyIdle) {
    throw platform::Exception("Database already in pool",
                              "The SqlDatabase being put back into the pool is already present in the pool");
  }
}

void SqlDatabasePool::inDatabase(const SqlDatabaseBlock& block) {
  const std::shared_ptr<SqlDatabase> db = this->db();
  // The block receives null when db() could not supply a connection, and pushDatabaseBackInPool
  // then ignores it.
  block(db);
  pushDatabaseBackInPool(db);
}

void SqlDatabasePool::inTransaction(const SqlRollbackBlock& block) {
  const std::shared_ptr<SqlDatabase> db = this->db();
  runInTransaction(db, false, block);
  pushDatabaseBackInPool(db);
}

void SqlDatabasePool::inDeferredTransaction(const SqlRollbackBlock& block) {
  const std::shared_ptr<SqlDatabase> db = this->db();
  runInTransaction(db, true, block);
  pushDatabaseBackInPool(db);
}

platform::ErrorRef SqlDatabasePool::inSavePoint(const SqlRollbackBlock& block) {
  // fetch_add answers the previous value, so names run "savePoint0", "savePoint1", and so on,
  // across every pool in the process.
  const std::string name = platform::format("savePoint%ld", poolSavePointCounter.fetch_add(1));
  const std::shared_ptr<SqlDatabase> db = this->db();
  platform::ErrorRef error;
  // Without a connection the block does not run and the answer is null.
  if (db) error = runInSavePoint(*db, name, [&](bool& rollback) { block(db, rollback); });
  pushDatabaseBackInPool(db);
  return error;
}

std::size_t SqlDatabasePool::countOfCheckedInDatabases() {
  std::size_t count = 0;
  lockQueue_->sync([&] { count = databaseInPool_.size(); });
  return count;
}

std::size_t SqlDatabasePool::countOfCheckedOutDatabases() {
  std::size_t count = 0;
  lockQueue_->sync([&] { count = databaseOutPool_.size(); });
  return count;
}

std::size_t SqlDatabasePool::countOfOpenDatabases() {
  std::size_t count = 0;
  lockQueue_->sync([&] { count = databaseInPool_.size() + databaseOutPool_.size(); });
  return count;
}

void SqlDatabasePool::releaseAllDatabases() {
  lockQueue_->sync([&] {
    databaseInPool_.clear();
    databaseOutPool_.clear();
  });
}

}  // namespace talvenor
