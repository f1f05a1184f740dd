// A connection reached through closures on a serial queue.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>
#include <vector>

#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_database_queue.h"
#include "Tools/SqlKit/temp_folder.h"

namespace talvenor {
namespace {

using DB = std::shared_ptr<SqlDatabase>;

// Fixture: a queue on a temporary file, with table `t` created through its connection.
class SqlDatabaseQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    queue_ = SqlDatabaseQueue::databaseQueueWithPath(folder_.file("queue.db"));
    ASSERT_TRUE(queue_);
    queue_->inDatabase([](const DB& db) { ASSERT_TRUE(db->executeUpdate("create table t (v)")); });
  }
  // `count` keeps -1 only if the closure never assigns it.
  int rows() {
    int count = -1;
    queue_->inDatabase([&](const DB& db) { count = db->intForQuery("select count(*) from t"); });
    return count;
  }

  testing::TempFolder folder_;
  std::shared_ptr<SqlDatabaseQueue> queue_;
};

// A path inside folders that do not exist yields no queue at all, and the existing queue keeps its
// own path.
TEST_F(SqlDatabaseQueueTest, AQueueThatCannotOpenItsFileIsNotMade) {
  EXPECT_EQ(SqlDatabaseQueue::databaseQueueWithPath(folder_.file("no/such/folder/x.db")), nullptr);
  EXPECT_EQ(queue_->path(), folder_.file("queue.db"));
}

// Member-function pointers let one closure body run under both exclusive and deferred
// transactions.
TEST_F(SqlDatabaseQueueTest, TransactionsCommitOrRollBackByTheFlag) {
  struct Case {
    const char* name;
    void (SqlDatabaseQueue::*run)(const SqlRollbackBlock&);
    bool rollback;
    int rowsAfter;
  };
  const Case cases[] = {
      {"exclusive, kept", &SqlDatabaseQueue::inTransaction, false, 1},
      {"exclusive, undone", &SqlDatabaseQueue::inTransaction, true, 0},
      {"deferred, kept", &SqlDatabaseQueue::inDeferredTransaction, false, 1},
      {"deferred, undone", &SqlDatabaseQueue::inDeferredTransaction, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the table so each case starts with 0 rows.
    queue_->inDatabase([](const DB& db) { ASSERT_TRUE(db->executeUpdate("delete from t")); });
    ((*queue_).*c.run)([&](const DB& db, bool& rollback) {
      EXPECT_TRUE(db->inTransaction());
      EXPECT_FALSE(rollback);
      EXPECT_TRUE(db->executeUpdate("insert into t values (1)"));
      rollback = c.rollback;
    });
    EXPECT_EQ(rows(), c.rowsAfter);
  }
}

// A savepoint returns a null error whether its work is kept or rolled back.
TEST_F(SqlDatabaseQueueTest, SavepointsKeepOrUndoTheirWork) {
  for (bool undo : {false, true}) {
    queue_->inDatabase([](const DB& db) { ASSERT_TRUE(db->executeUpdate("delete from t")); });
    const platform::ErrorRef error = queue_->inSavePoint([&](const DB& db, bool& rollback) {
      EXPECT_TRUE(db->executeUpdate("insert into t values (1)"));
      rollback = undo;
    });
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(rows(), undo ? 0 : 1);
  }
}

// After `close`, the old connection object reports no open database.
TEST_F(SqlDatabaseQueueTest, ReopensAfterClose) {
  DB before;
  queue_->inDatabase([&](const DB& db) {
    before = db;
    EXPECT_TRUE(db->executeUpdate("insert into t values (1)"));
  });
  queue_->close();
  EXPECT_FALSE(before->databaseExists());
  DB after;
  // The next closure gets a freshly opened connection object.
  queue_->inDatabase([&](const DB& db) {
    after = db;
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->databaseExists());
  });
  EXPECT_NE(after, before);
  // The row inserted before closing is still in the file.
  EXPECT_EQ(rows(), 1);
}

// Four threads of 25 inserts each must leave exactly 100 rows, with every insert reporting
// success.
TEST_F(SqlDatabaseQueueTest, ClosuresFromManyThreadsRunOneAtATime) {
  constexpr int kThreads = 4, kInserts = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kInserts; ++i) {
        queue_->inDatabase([](const DB& db) { EXPECT_TRUE(db->executeUpdate("insert into t values (1)")); });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(rows(), kThreads * kInserts);
}

}  // namespace
}  // namespace talvenor
