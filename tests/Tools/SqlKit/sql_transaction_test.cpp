// Transactions and savepoints on one connection.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Tools/SqlKit/sql_database.h"
#include "platform/foundation/error.h"

namespace talvenor {
namespace {

// Each test starts with an empty table t on a connection made with no path.
class SqlTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.open());
    ASSERT_TRUE(db_.executeUpdate("create table t (v)"));
  }
  int rows() { return db_.intForQuery("select count(*) from t"); }

  SqlDatabase db_{std::nullopt};
};

TEST_F(SqlTransactionTest, CommitKeepsAndRollbackDiscards) {
  struct Case {
    const char* name;
    // Pointers to member functions, so each case chooses how to begin and how to end.
    bool (SqlDatabase::*begin)();
    bool (SqlDatabase::*end)();
    int rowsAfter;
  };
  const Case cases[] = {
      {"exclusive, commit", &SqlDatabase::beginTransaction, &SqlDatabase::commit, 1},
      {"exclusive, rollback", &SqlDatabase::beginTransaction, &SqlDatabase::rollback, 0},
      {"deferred, commit", &SqlDatabase::beginDeferredTransaction, &SqlDatabase::commit, 1},
      {"deferred, rollback", &SqlDatabase::beginDeferredTransaction, &SqlDatabase::rollback, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties t so each case counts only its own insert.
    ASSERT_TRUE(db_.executeUpdate("delete from t"));
    EXPECT_FALSE(db_.inTransaction());
    ASSERT_TRUE((db_.*c.begin)());
    EXPECT_TRUE(db_.inTransaction());
    ASSERT_TRUE(db_.executeUpdate("insert into t values (1)"));
    ASSERT_TRUE((db_.*c.end)());
    EXPECT_FALSE(db_.inTransaction());
    EXPECT_EQ(rows(), c.rowsAfter);
  }
}

// The inTransaction flag changes only when a call of the wrapper succeeds, and SQL run directly
// does not change it at all.
TEST_F(SqlTransactionTest, FailedCallsLeaveTheFlagAlone) {
  EXPECT_FALSE(db_.commit());  // nothing to commit
  EXPECT_FALSE(db_.inTransaction());
  ASSERT_TRUE(db_.beginTransaction());
  EXPECT_FALSE(db_.beginTransaction());  // already inside one
  EXPECT_TRUE(db_.inTransaction());
  // A transaction ended by other SQL is not tracked.
  ASSERT_TRUE(db_.executeUpdate("commit"));
  // The flag still reads true after the raw commit ended the transaction.
  EXPECT_TRUE(db_.inTransaction());
}

TEST_F(SqlTransactionTest, NamedSavepointsReleaseAndRollBack) {
  platform::ErrorRef error;
  ASSERT_TRUE(db_.startSavePointWithName("outer", &error));
  ASSERT_TRUE(db_.executeUpdate("insert into t values (1)"));
  ASSERT_TRUE(db_.startSavePointWithName("inner", &error));
  ASSERT_TRUE(db_.executeUpdate("insert into t values (2)"));
  // Rolling back to inner undoes row 2, but inner stays open, so it is still released next.
  ASSERT_TRUE(db_.rollbackToSavePointWithName("inner", &error));
  EXPECT_EQ(rows(), 1);
  ASSERT_TRUE(db_.releaseSavePointWithName("inner", &error));
  ASSERT_TRUE(db_.releaseSavePointWithName("outer", &error));
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(rows(), 1);
}

TEST_F(SqlTransactionTest, AFailedSavepointStatementReportsTheLastError) {
  platform::ErrorRef error;
  // Releasing an unknown savepoint fills the error with domain SqlDatabase, the SQLite code and
  // the message of the engine.
  EXPECT_FALSE(db_.releaseSavePointWithName("never_started", &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), "SqlDatabase");
  EXPECT_EQ(error->code(), SQLITE_ERROR);
  EXPECT_EQ(error->localizedDescription(), "no such savepoint: never_started");
  // A null error pointer is accepted; only the false return reports the failure.
  EXPECT_FALSE(db_.rollbackToSavePointWithName("never_started", nullptr));  // no place for an error
}

TEST_F(SqlTransactionTest, SavepointClosureKeepsOrUndoesItsWork) {
  struct Case {
    const char* name;
    bool rollback;
    int rowsAfter;
  };
  for (const Case& c : {Case{"released", false, 1}, Case{"rolled back", true, 0}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db_.executeUpdate("delete from t"));
    bool ran = false;
    // The closure is handed rollback as false; setting it to true undoes the closure's work
    // instead of releasing it.
    const platform::ErrorRef error = db_.inSavePoint([&](bool& rollback) {
      ran = true;
      EXPECT_FALSE(rollback);
      EXPECT_TRUE(db_.executeUpdate("insert into t values (1)"));
      rollback = c.rollback;
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(rows(), c.rowsAfter);
  }
}

TEST_F(SqlTransactionTest, SavepointClosureThatCannotStartDoesNotRun) {
  // On a closed connection every statement fails, the savepoint's too.
  SqlDatabase closed(std::nullopt);
  bool ran = false;
  // The savepoint cannot start on a closed connection, so the closure is skipped and an error
  // comes back.
  const platform::ErrorRef error = closed.inSavePoint([&](bool&) { ran = true; });
  EXPECT_FALSE(ran);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), "SqlDatabase");
}

TEST_F(SqlTransactionTest, SavepointClosureReportsAFailedRelease) {
  // The closure ends the surrounding transaction, so releasing the
  // savepoint afterwards fails.
  const platform::ErrorRef error = db_.inSavePoint([&](bool&) {
    // With no outer transaction, the savepoint acts as one, and the raw commit ends it. The row is
    // kept, and the later release finds no savepoint.
    EXPECT_TRUE(db_.executeUpdate("insert into t values (1)"));
    EXPECT_TRUE(db_.executeUpdate("commit"));
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), SQLITE_ERROR);
  EXPECT_NE(error->localizedDescription().find("no such savepoint"), std::string::npos);
  EXPECT_EQ(rows(), 1);
}

}  // namespace
}  // namespace talvenor
