/*
 * Implements SqlDatabaseQueue by running every closure call synchronously on the serial queue_.
 * The factory opens the connection up front and answers null when opening fails. Each call reaches
 * the connection through database(), which reopens the path after close(), and passes it to the
 * block or to the shared transaction and savepoint runners. db_ is read and written only inside
 * queue_ closures.
 */
#include "Tools/SqlKit/sql_database_queue.h"

#include <atomic>

#include "Tools/SqlKit/sql_database.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"

namespace talvenor {

namespace {

// Names of the savepoints opened through queues, unique in the process.
std::atomic<long> queueSavePointCounter{0};

// Opens path and answers the connection, or null when open() fails.
std::shared_ptr<SqlDatabase> openDatabase(const std::optional<std::string>& path) {
  auto db = SqlDatabase::databaseWithPath(path);
  return db->open() ? db : nullptr;
}

}  // namespace

std::shared_ptr<SqlDatabaseQueue> SqlDatabaseQueue::databaseQueueWithPath(std::optional<std::string> path) {
  std::shared_ptr<SqlDatabaseQueue> queue(new SqlDatabaseQueue(std::move(path)));
  queue->db_ = openDatabase(queue->path_);
  return queue->db_ ? queue : nullptr;
}

SqlDatabaseQueue::SqlDatabaseQueue(std::optional<std::string> path)
    : path_(std::move(path)),
      queue_(platform::DispatchQueue::create(platform::format("sqlkit.%@", Object::description()))) {}

SqlDatabaseQueue::~SqlDatabaseQueue() = default;

const std::shared_ptr<SqlDatabase>& SqlDatabaseQueue::database() {
  if (!db_) db_ = openDatabase(path_);
  return db_;
}

void SqlDatabaseQueue::inDatabase(const SqlDatabaseBlock& block) {
  queue_->sync([&] { block(database()); });
}

void SqlDatabaseQueue::inTransaction(const SqlRollbackBlock& block) {
  queue_->sync([&] { runInTransaction(database(), false, block); });
}

void SqlDatabaseQueue::inDeferredTransaction(const SqlRollbackBlock& block) {
  queue_->sync([&] { runInTransaction(database(), true, block); });
}

platform::ErrorRef SqlDatabaseQueue::inSavePoint(const SqlRollbackBlock& block) {
  platform::ErrorRef error;
  queue_->sync([&] {
    // The number is taken before the connection is checked, so a call that finds no connection
    // still uses one up. Names only need to differ: two calls give savePoint0 and savePoint1.
    const std::string name = platform::format("savePoint%ld", queueSavePointCounter.fetch_add(1));
    const std::shared_ptr<SqlDatabase>& db = database();
    // With no connection the block never runs and the answer stays null. inDatabase instead passes
    // the null to its block.
    if (!db) return;
    error = runInSavePoint(*db, name, [&](bool& rollback) { block(db, rollback); });
  });
  return error;
}

void SqlDatabaseQueue::close() {
  queue_->sync([&] {
    // db_ is dropped after closing, so database() opens the path anew on the next closure call.
    if (db_) db_->close();
    db_.reset();
  });
}

}  // namespace talvenor
