// Connections handed out from a pool and taken back.
#include <gtest/gtest.h>

#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_database_pool.h"
#include "Tools/SqlKit/temp_folder.h"

namespace talvenor {
namespace {

using DB = std::shared_ptr<SqlDatabase>;

// Fixture: a pool on a temporary file. `SetUp` creates table `t` through the first connection
// checked out, which then sits in the pool as its one checked-in connection.
class SqlDatabasePoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = SqlDatabasePool::databasePoolWithPath(folder_.file("pool.db"));
    pool_->inDatabase([](const DB& db) { ASSERT_TRUE(db && db->executeUpdate("create table t (v)")); });
  }
  // `count` stays -1 only if the closure never sets it.
  int rows() {
    int count = -1;
    pool_->inDatabase([&](const DB& db) { count = db->intForQuery("select count(*) from t"); });
    return count;
  }

  testing::TempFolder folder_;
  std::shared_ptr<SqlDatabasePool> pool_;
};

// A connection handed back after one closure is the same object handed to the next one.
TEST_F(SqlDatabasePoolTest, ReusesAnIdleConnection) {
  EXPECT_EQ(pool_->countOfCheckedInDatabases(), 1u);
  EXPECT_EQ(pool_->countOfCheckedOutDatabases(), 0u);
  DB first, second;
  pool_->inDatabase([&](const DB& db) {
    first = db;
    EXPECT_EQ(pool_->countOfCheckedOutDatabases(), 1u);
    EXPECT_EQ(pool_->countOfCheckedInDatabases(), 0u);
  });
  pool_->inDatabase([&](const DB& db) { second = db; });
  EXPECT_EQ(first, second);
  EXPECT_EQ(pool_->countOfOpenDatabases(), 1u);
  // Releasing all connections closes the idle one, so the open count falls to 0.
  pool_->releaseAllDatabases();
  EXPECT_EQ(pool_->countOfOpenDatabases(), 0u);
}

// The nested calls keep `a` and `b` checked out at once, so the third checkout hits the limit of
// two.
TEST_F(SqlDatabasePoolTest, AMaximumOfTwoRefusesAThirdCheckout) {
  pool_->setMaximumNumberOfDatabasesToCreate(2);
  bool thirdRan = false;
  pool_->inDatabase([&](const DB& a) {
    ASSERT_TRUE(a);
    pool_->inDatabase([&](const DB& b) {
      ASSERT_TRUE(b);
      EXPECT_NE(a, b);
      EXPECT_EQ(pool_->countOfCheckedOutDatabases(), 2u);
      pool_->inDatabase([&](const DB& c) {
        thirdRan = true;  // the closure still runs, with no connection
        EXPECT_EQ(c, nullptr);
      });
    });
  });
  EXPECT_TRUE(thirdRan);
  // When the closures finish, both connections come back to the pool.
  EXPECT_EQ(pool_->countOfCheckedInDatabases(), 2u);
  EXPECT_EQ(pool_->countOfCheckedOutDatabases(), 0u);
}

// `kept` went back into the pool when `inDatabase` returned, so pushing it back again throws with
// this name and reason.
TEST_F(SqlDatabasePoolTest, ReturningAConnectionTwiceRaises) {
  DB kept;
  pool_->inDatabase([&](const DB& db) { kept = db; });
  try {
    pool_->pushDatabaseBackInPool(kept);
    FAIL() << "expected an exception";
  } catch (const platform::Exception& e) {
    EXPECT_EQ(e.name(), "Database already in pool");
    EXPECT_EQ(e.reason(), "The SqlDatabase being put back into the pool is already present in the pool");
  }
  // The failed push added no second entry.
  EXPECT_EQ(pool_->countOfCheckedInDatabases(), 1u);
  // A null push has no effect on the counts.
  pool_->pushDatabaseBackInPool(nullptr);  // ignored
  EXPECT_EQ(pool_->countOfOpenDatabases(), 1u);
}

// Refuses every connection it is asked about and counts how many times it was asked.
struct RefusingDelegate : SqlDatabasePoolDelegate {
  int asked = 0;
  std::optional<bool> databasePoolShouldAddDatabaseToPool(SqlDatabasePool&, SqlDatabase&) override {
    ++asked;
    return false;
  }
};

// With every connection refused, the closure still runs, with null, and the delegate is asked
// exactly once.
TEST_F(SqlDatabasePoolTest, ADelegateCanRefuseAConnection) {
  auto delegate = std::make_shared<RefusingDelegate>();
  pool_->setDelegate(delegate);
  bool ran = false;
  pool_->inDatabase([&](const DB& db) {
    ran = true;
    EXPECT_EQ(db, nullptr);
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(delegate->asked, 1);
  // The refused idle connection is not left counted as handed out.
  EXPECT_EQ(pool_->countOfCheckedOutDatabases(), 0u);
}

// A rolled-back exclusive transaction leaves 0 rows. A deferred one whose flag stays false
// commits, giving 1 row. A rolled-back savepoint leaves that 1 row and returns a null error.
TEST_F(SqlDatabasePoolTest, TransactionsAndSavepointsRunOnACheckedOutConnection) {
  pool_->inTransaction([](const DB& db, bool& rollback) {
    EXPECT_TRUE(db->inTransaction());
    EXPECT_TRUE(db->executeUpdate("insert into t values (1)"));
    rollback = true;
  });
  EXPECT_EQ(rows(), 0);
  pool_->inDeferredTransaction([](const DB& db, bool&) { EXPECT_TRUE(db->executeUpdate("insert into t values (1)")); });
  EXPECT_EQ(rows(), 1);
  const platform::ErrorRef error = pool_->inSavePoint([](const DB& db, bool& rollback) {
    EXPECT_TRUE(db->executeUpdate("insert into t values (2)"));
    rollback = true;
  });
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(rows(), 1);
  // Every connection used for these blocks has been checked back in.
  EXPECT_EQ(pool_->countOfCheckedOutDatabases(), 0u);
}

}  // namespace
}  // namespace talvenor
