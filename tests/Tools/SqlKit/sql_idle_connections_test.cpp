// Connections kept after close for the next open of the same file: when
// they are taken back, when the next open opens the file afresh, and that a
// taken connection answers as a fresh one.
#include "Tools/SqlKit/sql_idle_connections.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_statement.h"
#include "Tools/SqlKit/temp_folder.h"

namespace talvenor {
namespace {

// A setting of the connection, not of the file: it shows whether an open
// took back a kept connection (the value set before) or opened afresh.
constexpr int kMarkedCacheSize = -777;

// Sets cache_size, which belongs to the connection and not to the file. An ASSERT inside a void
// helper returns only from the helper, so the calling test goes on after a failed mark.
void mark(SqlDatabase& db, int value = kMarkedCacheSize) {
  ASSERT_TRUE(db.executeUpdate("PRAGMA cache_size=" + std::to_string(value)));
}
// Reading back the marked value means this object got the very connection that was marked; any
// other value means it opened afresh.
int markOf(SqlDatabase& db) { return db.intForQuery("PRAGMA cache_size"); }

// Reuse is switched on for both sides: the close of this object may keep its connection, and its
// open may take a kept one.
std::shared_ptr<SqlDatabase> reusing(const std::string& path) {
  auto db = SqlDatabase::databaseWithPath(path);
  db->setReusesConnections(true);
  return db;
}

// A database file with one table t holding one row, its connection closed
// without being kept.
void makeFile(const std::string& path, const char* table = "t") {
  // The local object is destroyed on return, and its connection closes there. If an ASSERT fails
  // partway, the file is left without the table or the row.
  SqlDatabase db(path);
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.executeUpdate(std::string("create table ") + table + " (v)"));
  ASSERT_TRUE(db.executeUpdate(std::string("insert into ") + table + " values ('first')"));
}

TEST(SqlIdleConnectionsTest, TheNextOpenOfTheSameFileTakesTheClosedConnectionBackAsIfFresh) {
  testing::TempFolder folder;
  const std::string path = folder.file("user.db");
  makeFile(path);
  auto first = reusing(path);
  ASSERT_TRUE(first->open());
  mark(*first);
  ASSERT_TRUE(first->executeUpdate("insert into t values ('second')"));
  // Rowid 2 because the row made by makeFile took rowid 1.
  EXPECT_EQ(first->lastInsertRowId(), 2);
  // Leaves an error on the connection on purpose, so the checks at the end can show it does not
  // follow the connection to its next owner.
  EXPECT_FALSE(first->executeUpdate("insert into nowhere values (1)"));
  EXPECT_TRUE(first->hadError());
  ASSERT_TRUE(first->close());
  // After close the object reports no open database, even though its connection lives on.
  EXPECT_FALSE(first->databaseExists());

  auto next = reusing(path);
  ASSERT_TRUE(next->open());
  // The mark survived the close, so this is the same connection.
  EXPECT_EQ(markOf(*next), kMarkedCacheSize);
  // Two rows: the kept connection sees the insert made before it closed.
  EXPECT_EQ(next->intForQuery("select count(*) from t"), 2);

  // Taken back, it answers as a fresh connection would.
  auto again = reusing(path);
  // again exists before next closes, but only its open takes a connection, so it gets the one next
  // has just given back.
  ASSERT_TRUE(next->close());
  ASSERT_TRUE(again->open());
  EXPECT_EQ(markOf(*again), kMarkedCacheSize);
  // Neither the failed insert nor the rowid 2 from the first owner shows through; lastInsertRowId
  // reads 0, as on a connection that has inserted nothing.
  EXPECT_FALSE(again->hadError());
  EXPECT_EQ(again->lastErrorCode(), SQLITE_OK);
  EXPECT_EQ(again->lastInsertRowId(), 0);
}

// Each case changes one thing from the defaults, and in every case the next open must not get the
// marked connection back.
TEST(SqlIdleConnectionsTest, TheNextOpenIsFreshWhenTheConnectionMayNotBeKeptOrTheFileChanged) {
  struct Case {
    const char* name;
    bool closerReuses = true;
    bool openerReuses = true;
    // Only this exact flag set matches the first connection's open, so the READONLY case asks for
    // a different kind of connection.
    int openerFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // Runs on the first connection before it closes, then between the close
    // and the next open.
    std::function<void(SqlDatabase& db)> beforeClose = [](SqlDatabase&) {};
    std::function<void(const std::string& path)> afterClose = [](const std::string&) {};
    // One row is the row from makeFile; a case that writes another row before the next open
    // expects 2.
    int rowsAfter = 1;  // rows of t the next open finds
    bool functionGone = false;  // the closer's SQL function is unknown to the next open
  };
  const Case cases[] = {
      {.name = "the closer does not keep connections", .closerReuses = false},
      {.name = "the opener does not take them", .openerReuses = false},
      {.name = "the opener asks for other flags", .openerFlags = SQLITE_OPEN_READONLY},
      {.name = "closed inside a transaction",
       .beforeClose =
           [](SqlDatabase& db) {
             // The transaction is still open when close runs. The expected count of 1 shows this
             // row never reaches the file.
             ASSERT_TRUE(db.beginTransaction());
             ASSERT_TRUE(db.executeUpdate("insert into t values ('rolled back')"));
           }},
      {.name = "an SQL function of the closer",
       .beforeClose =
           [](SqlDatabase& db) {
             // The function is registered on the connection itself. A kept connection would still
             // know it, so functionGone checks that the next open cannot run it.
             db.makeFunctionNamed("twice", 1, [](sqlite3_context* context, int, sqlite3_value** argv) {
               sqlite3_result_int(context, 2 * sqlite3_value_int(argv[0]));
             });
             // Proves the function works on the closer before it closes.
             ASSERT_EQ(db.intForQuery("select twice(2)"), 4);
           },
       .functionGone = true},
      {.name = "a statement left unfinished",
       .beforeClose =
           [](SqlDatabase& db) {
             // Prepared on the raw handle, around the wrapper, and never stepped or finalized
             // here, so the connection still has a live statement when close() runs.
             sqlite3_stmt* statement = nullptr;
             ASSERT_EQ(sqlite3_prepare_v2(db.sqliteHandle(), "select v from t", -1, &statement, nullptr), SQLITE_OK);
             // Finalized only when close() finds it keeping the connection busy.
           }},
      {.name = "permissions changed",
       .afterClose = [](const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0600), 0); }},
      {.name = "written by another connection",
       .afterClose =
           [](const std::string& path) {
             // A separate connection, not reusing, writes a 64 KiB row between the close and the
             // next open; the next open must see it as a second row.
             SqlDatabase other(path);
             ASSERT_TRUE(other.open());
             ASSERT_TRUE(other.executeUpdate("insert into t values (?)", std::string(64 * 1024, 'x')));
           },
       .rowsAfter = 2},
      {.name = "replaced by another file",
       .afterClose =
           [](const std::string& path) {
             // Builds a second file with its own row, plus one more row, under another name.
             makeFile(path + ".new");
             {
               // Scoped so this connection is closed before the file is renamed over the path.
               SqlDatabase other(path + ".new");
               ASSERT_TRUE(other.open());
               ASSERT_TRUE(other.executeUpdate("insert into t values ('new file')"));
             }
             // Path now names a different file holding two rows.
             ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
           },
       .rowsAfter = 2},
      {.name = "removed and made again", .afterClose = [](const std::string& path) {
         // The same path and the same one row as before, but a newly made file.
         ASSERT_EQ(std::remove(path.c_str()), 0);
         makeFile(path);
       }},
  };
  testing::TempFolder folder;
  int fileNumber = 0;
  // Each case runs in order on its own file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh file per case (case1.db, case2.db, ...), so a connection kept by one case can never
    // be taken by a later one.
    const std::string path = folder.file("case" + std::to_string(++fileNumber) + ".db");
    makeFile(path);
    // Sets a known mode, so that the permissions case has something to change.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    {
      // Scoped so first is destroyed right after its close, before afterClose touches the file.
      SqlDatabase first(path);
      first.setReusesConnections(c.closerReuses);
      ASSERT_TRUE(first.open());
      mark(first);
      c.beforeClose(first);
      // Close must succeed even with a transaction open or a statement left unfinished.
      ASSERT_TRUE(first.close());
    }
    c.afterClose(path);
    SqlDatabase next(path);
    next.setReusesConnections(c.openerReuses);
    ASSERT_TRUE(next.openWithFlags(c.openerFlags));
    // The mark must be gone, whatever the case, so the connection is a fresh one.
    EXPECT_NE(markOf(next), kMarkedCacheSize);
    EXPECT_EQ(next.intForQuery("select count(*) from t"), c.rowsAfter);
    if (c.functionGone) {
      // A fresh connection does not know the closer's function, so the query cannot even be
      // prepared and no result set comes back.
      EXPECT_EQ(next.executeQuery("select twice(2)"), nullptr);
    }
  }
}

// A statement prepared and cached by one owner travels with the connection, and the next owner
// that caches statements uses it again.
TEST(SqlIdleConnectionsTest, CachedStatementsGoWithTheConnectionAndRunWithTheNextOwnersArguments) {
  testing::TempFolder folder;
  const std::string path = folder.file("statements.db");
  makeFile(path);
  // One query with a parameter, shared by every owner below, so each run must bind its own
  // argument.
  const char* byValue = "select count(*) from t where v = ?";
  sqlite3_stmt* prepared = nullptr;
  {
    auto first = reusing(path);
    first->setShouldCacheStatements(true);
    ASSERT_TRUE(first->open());
    // t now holds 'first' and 'second'.
    ASSERT_TRUE(first->executeUpdate("insert into t values (?)", "second"));
    EXPECT_EQ(first->intForQuery(byValue, "first"), 1);
    ASSERT_TRUE(first->cachedStatementForQuery(byValue));
    // The raw statement pointer is kept, so the hand-over can be checked by identity.
    prepared = first->cachedStatementForQuery(byValue)->statement();
    ASSERT_TRUE(first->close());
  }
  auto next = reusing(path);
  next->setShouldCacheStatements(true);
  ASSERT_TRUE(next->open());
  // As on a fresh connection, nothing is cached before it runs.
  EXPECT_TRUE(next->cachedStatements()->empty());
  // 'second' gives 1 and then 'none' gives 0, which shows each run binds its own argument over
  // whatever was bound before.
  EXPECT_EQ(next->intForQuery(byValue, "second"), 1);
  EXPECT_EQ(next->intForQuery(byValue, "none"), 0);
  ASSERT_TRUE(next->cachedStatementForQuery(byValue));
  // Same sqlite3_stmt pointer: next runs the very statement first prepared.
  EXPECT_EQ(next->cachedStatementForQuery(byValue)->statement(), prepared);

  // An owner that caches nothing runs a carried statement once, and its
  // close leaves none behind.
  ASSERT_TRUE(next->close());
  // plain does not turn on statement caching.
  auto plain = reusing(path);
  ASSERT_TRUE(plain->open());
  // It still gets the right count for its own argument with the carried statement.
  EXPECT_EQ(plain->intForQuery(byValue, "first"), 1);
  EXPECT_EQ(plain->intForQuery("select count(*) from t"), 2);
  ASSERT_TRUE(plain->close());
  auto last = reusing(path);
  last->setShouldCacheStatements(true);
  ASSERT_TRUE(last->open());
  // The last owner caches again and still counts correctly, so nothing stale was left bound by
  // plain.
  EXPECT_EQ(last->intForQuery(byValue, "second"), 1);
}

// Two connections that are open at the same time are both kept. Later opens take each one at most
// once.
TEST(SqlIdleConnectionsTest, ConnectionsOpenAtOnceAreEachKeptAndTakenOnce) {
  testing::TempFolder folder;
  const std::string path = folder.file("shared.db");
  makeFile(path);
  auto a = reusing(path), b = reusing(path);
  ASSERT_TRUE(a->open());
  ASSERT_TRUE(b->open());
  // Distinct marks tell the two connections apart.
  mark(*a, -701);
  mark(*b, -702);
  ASSERT_TRUE(a->close());
  ASSERT_TRUE(b->close());

  auto c = reusing(path), d = reusing(path), e = reusing(path);
  ASSERT_TRUE(c->open());
  ASSERT_TRUE(d->open());
  ASSERT_TRUE(e->open());
  // c and d get the two kept connections in either order; comparing sets ignores the order.
  EXPECT_EQ((std::set<int>{markOf(*c), markOf(*d)}), (std::set<int>{-701, -702}));
  // Both kept connections are taken by then, so e must open afresh.
  EXPECT_NE(markOf(*e), -701);
  EXPECT_NE(markOf(*e), -702);
}

// Keeping one connection more than the limit pushes out the connection kept first.
TEST(SqlIdleConnectionsTest, TheOldestKeptConnectionMakesRoom) {
  testing::TempFolder folder;
  std::vector<std::string> paths;
  // i <= kMostKept runs kMostKept + 1 times, one file past the limit, and each file's connection
  // is marked and closed to be kept.
  for (std::size_t i = 0; i <= SqlIdleConnections::kMostKept; ++i) {
    paths.push_back(folder.file("file" + std::to_string(i) + ".db"));
    makeFile(paths.back());
    auto db = reusing(paths.back());
    ASSERT_TRUE(db->open());
    mark(*db);
    ASSERT_TRUE(db->close());
  }
  auto oldest = reusing(paths.front());
  ASSERT_TRUE(oldest->open());
  // The first file's connection was dropped to make room, so this open is fresh.
  EXPECT_NE(markOf(*oldest), kMarkedCacheSize);
  auto newest = reusing(paths.back());
  ASSERT_TRUE(newest->open());
  // The last one kept is still there.
  EXPECT_EQ(markOf(*newest), kMarkedCacheSize);
}

// Several threads each open, write, read and close the same file over and over through kept
// connections.
TEST(SqlIdleConnectionsTest, ThreadsOpeningAndClosingOneFileEachSeeEveryWrite) {
  testing::TempFolder folder;
  const std::string path = folder.file("threads.db");
  makeFile(path);
  constexpr int kThreads = 4;
  constexpr int kRounds = 25;
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, so the threads never write the same element.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop variable moves on while the threads run.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        auto db = reusing(path);
        // Round r must find r+1 rows with the value t, so every earlier write by this thread is
        // visible through whichever connection it got. Because of &&, a failed step skips the
        // steps after it.
        const bool ok = db->open() && db->executeUpdate("insert into t values (?)", t) &&
                        db->intForQuery("select count(*) from t where v = ?", t) == round + 1 && db->close();
        if (!ok) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  SqlDatabase check(path);
  ASSERT_TRUE(check.open());
  // 1 row from makeFile plus 4 × 25 inserts makes 101.
  EXPECT_EQ(check.intForQuery("select count(*) from t"), 1 + kThreads * kRounds);
}

}  // namespace
}  // namespace talvenor
