// Retrying while a second connection holds an exclusive lock on the file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <latch>
#include <thread>

#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_result_set.h"
#include "Tools/SqlKit/temp_folder.h"

namespace talvenor {
namespace {

// Counts the busy answers SQLite gives a connection: the handler runs once
// per failed lock attempt and, answering 0, makes that attempt return
// SQLITE_BUSY at once, as it does with no handler.
struct BusyCounter {
  std::atomic<int> count{0};
  std::function<void()> onBusy;

  void install(sqlite3* db) {
    sqlite3_busy_handler(
        db,
        [](void* self, int) -> int {
          auto* counter = static_cast<BusyCounter*>(self);
          if (counter->count.fetch_add(1) == 0 && counter->onBusy) counter->onBusy();
          return 0;
        },
        this);
  }
};

class SqlBusyRetryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.open());
    ASSERT_TRUE(db_.executeUpdate("create table t (v)"));
    ASSERT_TRUE(db_.executeUpdate("insert into t values (1)"));
    counter_.install(db_.sqliteHandle());
  }

  testing::TempFolder folder_;
  SqlDatabase db_{folder_.file("shared.db")};
  BusyCounter counter_;
};

TEST_F(SqlBusyRetryTest, WithATimeoutGivesUpAfterTimeoutPlusTwoBusyAnswers) {
  SqlDatabase holder(folder_.file("shared.db"));
  ASSERT_TRUE(holder.open());
  ASSERT_TRUE(holder.beginTransaction());  // exclusive

  for (int timeout : {1, 3, 10}) {
    SCOPED_TRACE(timeout);
    db_.setBusyRetryTimeout(timeout);
    counter_.count = 0;
    EXPECT_FALSE(db_.executeUpdate("insert into t values (2)"));
    EXPECT_EQ(counter_.count, timeout + 2);
    EXPECT_EQ(db_.lastErrorCode(), SQLITE_BUSY);

    counter_.count = 0;
    auto rs = db_.executeQuery("select v from t");
    ASSERT_TRUE(rs);
    EXPECT_FALSE(rs->next());
    EXPECT_EQ(counter_.count, timeout + 2);
  }
  ASSERT_TRUE(holder.commit());
  EXPECT_TRUE(db_.executeUpdate("insert into t values (2)"));
}

TEST_F(SqlBusyRetryTest, WithoutATimeoutWaitsUntilTheLockIsReleased) {
  std::latch locked(1);
  std::latch busySeen(1);
  std::thread other([&] {
    SqlDatabase holder(folder_.file("shared.db"));
    EXPECT_TRUE(holder.open());
    EXPECT_TRUE(holder.beginTransaction());
    locked.count_down();
    busySeen.wait();
    EXPECT_TRUE(holder.commit());
  });
  locked.wait();
  counter_.onBusy = [&] { busySeen.count_down(); };

  db_.setBusyRetryTimeout(0);
  EXPECT_TRUE(db_.executeUpdate("insert into t values (2)"));
  other.join();
  EXPECT_GE(counter_.count, 1);
  EXPECT_EQ(db_.intForQuery("select count(*) from t"), 2);
}

TEST_F(SqlBusyRetryTest, CloseWithATimeoutGivesUpWhileAStatementIsUnfinished) {
  // A statement prepared behind the layer's back keeps the connection busy;
  // close finalizes such leftovers on its first retry.
  sqlite3_stmt* stray = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db_.sqliteHandle(), "select 1", -1, &stray, nullptr), SQLITE_OK);
  db_.setBusyRetryTimeout(5);
  EXPECT_TRUE(db_.close());
  EXPECT_FALSE(db_.databaseExists());
}

}  // namespace
}  // namespace talvenor
