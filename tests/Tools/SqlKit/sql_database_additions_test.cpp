// Single-value queries, existence tests, schema queries and validation.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_result_set.h"
#include "platform/foundation/cocoa_error.h"

namespace talvenor {
namespace {

using platform::Data;

// Fixture: an in-memory connection with one row in `tab_Exam_Offline`, holding id "41", a name,
// count 27, rate 0.75 and a two-byte icon blob.
class SqlDatabaseAdditionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.open());
    ASSERT_TRUE(db_.executeUpdate(
        "CREATE TABLE tab_Exam_Offline (exam_id TEXT, exam_name TEXT, exam_q_count INTEGER, rate REAL, icon BLOB)"));
    // The variadic arguments bind to the five placeholders in order, each keeping its own kind.
    ASSERT_TRUE(db_.executeUpdate("insert into tab_Exam_Offline values (?, ?, ?, ?, ?)", "41", "初级会计实务", 27,
                                  0.75, Data{9, 8}));
  }

  SqlDatabase db_{std::nullopt};
};

// Each helper reads the first column of the first row. The count 27 reads as true for
// `boolForQuery`. The real 60.0 becomes a date 60 seconds after 1970.
TEST_F(SqlDatabaseAdditionsTest, SingleValueQueriesReadTheFirstColumnOfTheFirstRow) {
  EXPECT_EQ(db_.stringForQuery("select exam_name from tab_Exam_Offline where exam_id = ?", "41"), "初级会计实务");
  EXPECT_EQ(db_.intForQuery("select exam_q_count from tab_Exam_Offline"), 27);
  EXPECT_EQ(db_.longForQuery("select exam_q_count from tab_Exam_Offline"), 27L);
  EXPECT_TRUE(db_.boolForQuery("select exam_q_count from tab_Exam_Offline"));
  EXPECT_EQ(db_.doubleForQuery("select rate from tab_Exam_Offline"), 0.75);
  EXPECT_EQ(db_.dataForQuery("select icon from tab_Exam_Offline"), (Data{9, 8}));
  EXPECT_EQ(db_.dateForQuery("select 60.0")->timeIntervalSince1970(), 60.0);
  // No result set is left open, so each helper closes the one it ran.
  EXPECT_FALSE(db_.hasOpenResultSets());
}

// With no row, optional results are empty and numeric results are 0 or false. A query on a missing
// table gives an empty optional and does not throw.
TEST_F(SqlDatabaseAdditionsTest, SingleValueQueriesWithoutARowGiveNothing) {
  const char* none = "select exam_name from tab_Exam_Offline where exam_id = ?";
  EXPECT_EQ(db_.stringForQuery(none, "99"), std::nullopt);
  EXPECT_EQ(db_.intForQuery(none, "99"), 0);
  EXPECT_EQ(db_.longForQuery(none, "99"), 0L);
  EXPECT_FALSE(db_.boolForQuery(none, "99"));
  EXPECT_EQ(db_.doubleForQuery(none, "99"), 0.0);
  EXPECT_EQ(db_.dataForQuery(none, "99"), std::nullopt);
  EXPECT_EQ(db_.dateForQuery(none, "99"), std::nullopt);
  EXPECT_EQ(db_.stringForQuery("select * from nowhere"), std::nullopt);
  EXPECT_FALSE(db_.hasOpenResultSets());
}

// Table and column names match regardless of case. A missing column of an existing table is false,
// and any column of a missing table is false.
TEST_F(SqlDatabaseAdditionsTest, TableAndColumnExistenceIgnoreCase) {
  struct Case {
    const char* table;
    const char* column;
    bool tableExists;
    bool columnExists;
  };
  const Case cases[] = {
      {"tab_Exam_Offline", "exam_id", true, true},
      {"TAB_EXAM_OFFLINE", "EXAM_NAME", true, true},
      {"tab_exam_offline", "Exam_Q_Count", true, true},
      {"tab_exam_offline", "status", true, false},
      {"tab_question_online", "exam_id", false, false},
  };
  // Each case checks the table first, then the column within it.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.column);
    EXPECT_EQ(db_.tableExists(c.table), c.tableExists);
    EXPECT_EQ(db_.columnExists(c.table, c.column), c.columnExists);
  }
  // The existence checks leave no result set open.
  EXPECT_FALSE(db_.hasOpenResultSets());
}

// `getSchema` rows carry `type` and `name`; here the table comes before the index created after
// it.
TEST_F(SqlDatabaseAdditionsTest, SchemaListsTablesAndIndexes) {
  ASSERT_TRUE(db_.executeUpdate("create index idx_exam on tab_Exam_Offline (exam_id)"));
  auto rs = db_.getSchema();
  ASSERT_TRUE(rs);
  std::vector<std::pair<std::string, std::string>> entries;
  while (rs->next()) entries.emplace_back(*rs->stringForColumn("type"), *rs->stringForColumn("name"));
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{{"table", "tab_Exam_Offline"},
                                                                       {"index", "idx_exam"}}));

  // `getTableSchema` lists the columns by `name` in declaration order.
  auto columns = db_.getTableSchema("tab_Exam_Offline");
  ASSERT_TRUE(columns);
  std::vector<std::string> names;
  while (columns->next()) names.push_back(*columns->stringForColumn("name"));
  EXPECT_EQ(names, (std::vector<std::string>{"exam_id", "exam_name", "exam_q_count", "rate", "icon"}));
}

// `validateSQL` only prepares the statement: a valid `delete` passes and leaves the error null.
TEST_F(SqlDatabaseAdditionsTest, ValidationPreparesWithoutRunning) {
  platform::ErrorRef error;
  EXPECT_TRUE(db_.validateSQL("delete from tab_Exam_Offline", &error));
  EXPECT_EQ(error, nullptr);
  // The row is still there, so validation did not run the delete.
  EXPECT_EQ(db_.intForQuery("select count(*) from tab_Exam_Offline"), 1);

  // A statement naming a missing table fails to prepare and fills the error.
  EXPECT_FALSE(db_.validateSQL("delete from nowhere", &error));
  ASSERT_TRUE(error);
  // This error uses `NSCocoaErrorDomain` with the SQLite code, unlike `lastError`, whose domain is
  // "SqlDatabase".
  EXPECT_EQ(error->domain(), platform::NSCocoaErrorDomain);
  EXPECT_EQ(error->code(), SQLITE_ERROR);
  EXPECT_EQ(error->localizedDescription(), "no such table: nowhere");
  // A null error pointer is accepted and only the result is returned.
  EXPECT_FALSE(db_.validateSQL("selec", nullptr));
}

}  // namespace
}  // namespace talvenor
