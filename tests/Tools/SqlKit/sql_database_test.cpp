// Connections: opening and closing, updates, errors, the statement cache,
// open result sets and SQL functions.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_result_set.h"
#include "Tools/SqlKit/sql_statement.h"
#include "Tools/SqlKit/temp_folder.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/error.h"

namespace talvenor {
namespace {

using platform::Value;

// A new connection starts closed, with logging, crashing, caching and busy retry all off. Queries
// on it give null and updates give false.
TEST(SqlDatabaseTest, StartsClosedWithEverythingOff) {
  auto db = SqlDatabase::databaseWithPath(std::nullopt);
  EXPECT_FALSE(db->databaseExists());
  EXPECT_EQ(db->sqliteHandle(), nullptr);
  EXPECT_FALSE(db->logsErrors());
  EXPECT_FALSE(db->crashOnErrors());
  EXPECT_FALSE(db->shouldCacheStatements());
  EXPECT_FALSE(db->cachedStatements().has_value());
  EXPECT_EQ(db->busyRetryTimeout(), 0);
  EXPECT_FALSE(db->goodConnection());
  EXPECT_EQ(db->executeQuery("select 1"), nullptr);
  EXPECT_FALSE(db->executeUpdate("select 1"));
  EXPECT_TRUE(SqlDatabase::isSQLiteThreadSafe());
  // Matches the version string of the SQLite library actually linked.
  EXPECT_EQ(SqlDatabase::sqliteLibVersion(), sqlite3_libversion());
}

// A second `open` keeps the existing handle rather than replacing it.
TEST(SqlDatabaseTest, OpenTwiceKeepsTheSameConnection) {
  SqlDatabase db(std::nullopt);
  ASSERT_TRUE(db.open());
  sqlite3* handle = db.sqliteHandle();
  EXPECT_TRUE(db.open());
  EXPECT_EQ(db.sqliteHandle(), handle);
  EXPECT_TRUE(db.goodConnection());
  EXPECT_TRUE(db.close());
  EXPECT_FALSE(db.databaseExists());
  EXPECT_TRUE(db.close());  // closing a closed connection is fine
}

// Each in-memory connection is its own database: the table made in `first` is missing in `second`.
TEST(SqlDatabaseTest, TwoInMemoryDatabasesDoNotShareData) {
  SqlDatabase first(std::nullopt), second(std::nullopt);
  ASSERT_TRUE(first.open());
  ASSERT_TRUE(second.open());
  ASSERT_TRUE(first.executeUpdate("create table t (v)"));
  ASSERT_TRUE(first.executeUpdate("insert into t values (1)"));
  EXPECT_TRUE(first.tableExists("t"));
  EXPECT_FALSE(second.tableExists("t"));
  EXPECT_EQ(second.executeQuery("select v from t"), nullptr);
}

// The inner scope ends the first connection before the second one opens the same file.
TEST(SqlDatabaseTest, FileDatabaseKeepsItsRowsAcrossConnections) {
  testing::TempFolder folder;
  const std::string path = folder.file("user.db");
  {
    SqlDatabase db(path);
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.executeUpdate("create table t (v text)"));
    ASSERT_TRUE(db.executeUpdate("insert into t values (?)", "kept"));
    // The first row gets rowid 1, and the single insert changed 1 row.
    EXPECT_EQ(db.lastInsertRowId(), 1);
    EXPECT_EQ(db.changes(), 1);
  }
  SqlDatabase again(path);
  ASSERT_TRUE(again.open());
  EXPECT_EQ(again.stringForQuery("select v from t"), "kept");
  EXPECT_EQ(again.databasePath(), path);
}

// A read-only open refuses writes with `SQLITE_READONLY`.
TEST(SqlDatabaseTest, ReadOnlyOpenRefusesWritesAndMissingFiles) {
  testing::TempFolder folder;
  const std::string path = folder.file("bank.db");
  {
    SqlDatabase writer(path);
    ASSERT_TRUE(writer.open());
    ASSERT_TRUE(writer.executeUpdate("create table t (v)"));
  }
  SqlDatabase reader(path);
  ASSERT_TRUE(reader.openWithFlags(SQLITE_OPEN_READONLY));
  EXPECT_FALSE(reader.executeUpdate("insert into t values (1)"));
  EXPECT_EQ(reader.lastErrorCode(), SQLITE_READONLY);

  SqlDatabase missing(folder.file("absent.db"));
  // Read-only flags do not create a missing file, so this open fails.
  EXPECT_FALSE(missing.openWithFlags(SQLITE_OPEN_READONLY));
  // A failed open leaves nothing half-open behind it.
  EXPECT_FALSE(missing.databaseExists());
  // A second attempt fails the same way.
  EXPECT_FALSE(missing.openWithFlags(SQLITE_OPEN_READONLY));
}

// `executeUpdate` on a select gives true when no row comes back, and false once the select yields
// a row.
TEST(SqlDatabaseTest, UpdateOfASelectThatYieldsARowAnswersNo) {
  SqlDatabase db(std::nullopt);
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.executeUpdate("create table t (v)"));
  EXPECT_TRUE(db.executeUpdate("select * from t"));  // no row: done
  ASSERT_TRUE(db.executeUpdate("insert into t values (1)"));
  EXPECT_FALSE(db.executeUpdate("select * from t"));
}

// `hadError` is false for OK, ROW and DONE, and true only for real error codes. The cases run in
// order, sharing `rs` and `raw`.
TEST(SqlDatabaseTest, HadErrorOnlyForErrorCodes) {
  SqlDatabase db(std::nullopt);
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.executeUpdate("create table t (v unique)"));
  ASSERT_TRUE(db.executeUpdate("insert into t values (1)"));
  struct Case {
    const char* name;
    std::function<void()> act;
    int code;
    bool hadError;
  };
  std::shared_ptr<SqlResultSet> rs;
  // Closing a statement resets the connection's code, so DONE is seen on a
  // statement stepped directly.
  sqlite3_stmt* raw = nullptr;
  const Case cases[] = {
      {"OK after a prepare", [&] { rs = db.executeQuery("select v from t"); }, SQLITE_OK, false},
      {"ROW after a step", [&] { rs->next(); }, SQLITE_ROW, false},
      {"DONE after the last step",
       [&] {
         // "where 0" yields no row, so the first step on this raw statement returns DONE.
         sqlite3_prepare_v2(db.sqliteHandle(), "select 1 where 0", -1, &raw, nullptr);
         sqlite3_step(raw);
       },
       SQLITE_DONE, false},
      {"ERROR for bad SQL", [&] { db.executeUpdate("selec nonsense"); }, SQLITE_ERROR, true},
      {"CONSTRAINT for a duplicate", [&] { db.executeUpdate("insert into t values (1)"); }, SQLITE_CONSTRAINT,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    EXPECT_EQ(db.lastErrorCode(), c.code);
    EXPECT_EQ(db.hadError(), c.hadError);
  }
  // The raw statement was prepared outside `SqlDatabase`, so it is finalized by hand.
  sqlite3_finalize(raw);
}

// A failed query leaves `lastError` with domain "SqlDatabase", the SQLite code and the message.
TEST(SqlDatabaseTest, LastErrorCarriesDomainCodeAndMessage) {
  SqlDatabase db(std::nullopt);
  ASSERT_TRUE(db.open());
  EXPECT_EQ(db.executeQuery("select * from nowhere"), nullptr);
  const platform::ErrorRef error = db.lastError();
  EXPECT_EQ(error->domain(), "SqlDatabase");
  EXPECT_EQ(error->code(), SQLITE_ERROR);
  EXPECT_EQ(error->localizedDescription(), "no such table: nowhere");
  EXPECT_EQ(db.lastErrorMessage(), "no such table: nowhere");
}

// When preparation fails, the error's domain holds the message text, its code is `SQLITE_ERROR`
// and its `userInfo` is empty.
TEST(SqlDatabaseTest, UpdateErrorFormReportsAFailedPreparation) {
  SqlDatabase db(std::nullopt);
  ASSERT_TRUE(db.open());
  platform::ErrorRef error;
  EXPECT_FALSE(db.update("insert into nowhere values (?)", &error, 1));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), "no such table: nowhere");
  EXPECT_EQ(error->code(), SQLITE_ERROR);
  EXPECT_EQ(error->userInfo()->count(), 0u);

  ASSERT_TRUE(db.executeUpdate("create table t (v)"));
  platform::ErrorRef none;
  // On success the error pointer is left null.
  EXPECT_TRUE(db.update("insert into t values (?)", &none, 1));
  EXPECT_EQ(none, nullptr);
}

// With caching on, the three identical inserts reuse one statement, giving a `useCount` of 3.
TEST(SqlDatabaseTest, CachedStatementsArePreparedOnceAndCounted) {
  SqlDatabase db(std::nullopt);
  ASSERT_TRUE(db.open());
  db.setShouldCacheStatements(true);
  ASSERT_TRUE(db.cachedStatements().has_value());
  ASSERT_TRUE(db.executeUpdate("create table t (v)"));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(db.executeUpdate("insert into t values (?)", i));
  auto insert = db.cachedStatementForQuery("insert into t values (?)");
  ASSERT_TRUE(insert);
  EXPECT_EQ(insert->useCount(), 3);
  EXPECT_EQ(insert->query(), "insert into t values (?)");
  EXPECT_NE(insert->description().find("3 hit(s) for query insert into t values (?)"), std::string::npos);

  for (int i = 0; i < 2; ++i) {
    auto rs = db.executeQuery("select count(*) from t where v >= ?", i);
    ASSERT_TRUE(rs && rs->next());
    // `v >= 0` matches all three rows and `v >= 1` matches two, hence 3 - i.
    EXPECT_EQ(rs->intForColumnIndex(0), 3 - i);
    rs->close();
  }
  EXPECT_EQ(db.cachedStatementForQuery("select count(*) from t where v >= ?")->useCount(), 2);

  // Turning caching off drops the cache, so lookups return null.
  db.setShouldCacheStatements(false);
  EXPECT_FALSE(db.cachedStatements().has_value());
  EXPECT_EQ(db.cachedStatementForQuery("insert into t values (?)"), nullptr);
}

// Running the same SQL while `outer` is still being stepped gives `inner` its own results, and
// leaves `outer` on its row.
TEST(SqlDatabaseTest, ACachedStatementStillBeingSteppedIsNotTakenFromUnderIt) {
  SqlDatabase db(std::nullopt);
  ASSERT_TRUE(db.open());
  db.setShouldCacheStatements(true);
  ASSERT_TRUE(db.executeUpdate("create table t (v)"));
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(db.executeUpdate("insert into t values (?)", i));

  const char* sql = "select v from t where v >= ? order by v";
  auto outer = db.executeQuery(sql, 1);
  ASSERT_TRUE(outer && outer->next());
  auto inner = db.executeQuery(sql, 3);
  ASSERT_TRUE(inner && inner->next());
  EXPECT_EQ(inner->intForColumnIndex(0), 3);
  EXPECT_FALSE(inner->next());
  // The outer walk goes on from where it was.
  EXPECT_EQ(outer->intForColumnIndex(0), 1);
  ASSERT_TRUE(outer->next());
  EXPECT_EQ(outer->intForColumnIndex(0), 2);
}

// Closing the connection detaches its result sets and clears both the result set's and the cached
// statement's handles. The cache stays present but empty.
TEST(SqlDatabaseTest, ClosingTheConnectionClosesItsResultSetsAndStatements) {
  SqlDatabase db(std::nullopt);
  ASSERT_TRUE(db.open());
  db.setShouldCacheStatements(true);
  auto rs = db.executeQuery("select 1 union all select 2");
  ASSERT_TRUE(rs && rs->next());
  auto cached = db.cachedStatementForQuery("select 1 union all select 2");
  ASSERT_TRUE(cached);
  EXPECT_TRUE(db.close());
  EXPECT_FALSE(db.hasOpenResultSets());
  EXPECT_EQ(rs->statement(), nullptr);
  EXPECT_EQ(cached->statement(), nullptr);
  EXPECT_FALSE(rs->next());
  EXPECT_TRUE(db.cachedStatements()->empty());
}

// `closeOpenResultSets` detaches every result set while the connection stays usable.
TEST(SqlDatabaseTest, ClosingOpenResultSetsDetachesThem) {
  SqlDatabase db(std::nullopt);
  ASSERT_TRUE(db.open());
  auto first = db.executeQuery("select 1");
  auto second = db.executeQuery("select 2");
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(db.hasOpenResultSets());
  db.closeOpenResultSets();
  EXPECT_FALSE(db.hasOpenResultSets());
  EXPECT_FALSE(first->next());
  EXPECT_TRUE(db.goodConnection());
}

// A cached statement that was closed is prepared again on its next use.
TEST(SqlDatabaseTest, ACachedStatementThatWasClosedIsPreparedAgain) {
  SqlDatabase db(std::nullopt);
  ASSERT_TRUE(db.open());
  db.setShouldCacheStatements(true);
  const char* sql = "select :a";
  auto one = platform::Dictionary::make({{"a", Value(1)}});
  auto mismatched = platform::Dictionary::make({{"a", Value(1)}, {"b", Value(2)}});
  EXPECT_EQ(db.intForQuery("select 1"), 1);
  db.cachedStatementForQuery("select 1")->close();
  EXPECT_EQ(db.intForQuery("select 1"), 1);

  // A failed binding closes the cached statement rather than leaving the
  // cache holding a finalized handle.
  ASSERT_TRUE(db.executeQuery(sql, one));
  // Binding fails because the dictionary has two keys and the statement has one parameter.
  EXPECT_EQ(db.executeQuery(sql, mismatched), nullptr);
  auto rs = db.executeQuery(sql, one);
  ASSERT_TRUE(rs && rs->next());
  EXPECT_EQ(rs->intForColumnIndex(0), 1);
}

// Both the 100-character string and the array's `description` are temporaries of the call, and are
// read only after it returns.
TEST(SqlDatabaseTest, BoundTextOutlivesTheCallThatBoundIt) {
  SqlDatabase db(std::nullopt);
  ASSERT_TRUE(db.open());
  auto rs = db.executeQuery("select ?, ?", std::string(100, 'x'), Value(platform::Array::make({Value("a")})));
  ASSERT_TRUE(rs);
  // The arguments and the array's description were temporaries of the call.
  ASSERT_TRUE(rs->next());
  EXPECT_EQ(rs->stringForColumnIndex(0), std::string(100, 'x'));
  EXPECT_EQ(rs->stringForColumnIndex(1), Value(platform::Array::make({Value("a")})).description());
}

// The connection is destroyed at the end of the inner scope, leaving the result set with a null
// statement, no row and 0 columns.
TEST(SqlDatabaseTest, AResultSetOutlivingItsConnectionIsClosed) {
  std::shared_ptr<SqlResultSet> rs;
  {
    SqlDatabase db(std::nullopt);
    ASSERT_TRUE(db.open());
    rs = db.executeQuery("select 1 union all select 2");
    ASSERT_TRUE(rs && rs->next());
  }
  EXPECT_EQ(rs->statement(), nullptr);
  EXPECT_FALSE(rs->next());
  EXPECT_FALSE(rs->hasAnotherRow());
  EXPECT_EQ(rs->columnCount(), 0);
}

TEST(SqlDatabaseTest, SqlFunctionsRunTheirClosure) {
  SqlDatabase db(std::nullopt);
  ASSERT_TRUE(db.open());
  // Registers the closure as a one-argument SQL function; `double_it(21)` gives 42.
  db.makeFunctionNamed("double_it", 1, [](sqlite3_context* context, int argc, sqlite3_value** argv) {
    ASSERT_EQ(argc, 1);
    sqlite3_result_int(context, sqlite3_value_int(argv[0]) * 2);
  });
  EXPECT_EQ(db.intForQuery("select double_it(?)", 21), 42);
}

// `innerRan` starts true, so a false value proves the inner update returned false. The inner query
// gives null and the counters read 0. The outer insert still stores 7 as its one row.
TEST(SqlDatabaseTest, AStatementStartedInsideAnotherDoesNothing) {
  SqlDatabase db(std::nullopt);
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.executeUpdate("create table t (v)"));
  bool innerRan = true;
  db.makeFunctionNamed("reenter", 0, [&](sqlite3_context* context, int, sqlite3_value**) {
    innerRan = db.executeUpdate("insert into t values (1)");
    EXPECT_EQ(db.executeQuery("select 1"), nullptr);
    EXPECT_EQ(db.lastInsertRowId(), 0);
    EXPECT_EQ(db.changes(), 0);
    sqlite3_result_int(context, 7);
  });
  EXPECT_TRUE(db.executeUpdate("insert into t values (reenter())"));
  EXPECT_FALSE(innerRan);
  EXPECT_EQ(db.intForQuery("select count(*) from t"), 1);
  EXPECT_EQ(db.intForQuery("select v from t"), 7);
}

// `setKey` and `rekey` both return false, and the connection stays good afterwards.
TEST(SqlDatabaseTest, KeysAreNotSupported) {
  SqlDatabase db(std::nullopt);
  ASSERT_TRUE(db.open());
  EXPECT_FALSE(db.setKey("secret"));
  EXPECT_FALSE(db.rekey("secret"));
  EXPECT_TRUE(db.goodConnection());
}

}  // namespace
}  // namespace talvenor
