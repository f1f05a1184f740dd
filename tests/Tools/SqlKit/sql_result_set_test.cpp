// Reading rows: stepping, typed getters, lookups by name and whole rows.
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_result_set.h"
#include "platform/foundation/collections.h"

namespace talvenor {
namespace {

using platform::Data;
using platform::Value;

// One table paper with one row: a text id, a column named in mixed case, a real, a blob and a
// NULL.
class SqlResultSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.open());
    ASSERT_TRUE(db_.executeUpdate(
        "create table paper (exam_id text, Paper_Name text, score real, blob_value blob, missing text)"));
    // Value::null() stores SQL NULL in the column missing.
    ASSERT_TRUE(db_.executeUpdate("insert into paper values (?, ?, ?, ?, ?)", "41", "模拟试卷", 2.5,
                                  Data{0xDE, 0xAD}, Value::null()));
  }

  // It uses EXPECT, not ASSERT, so it returns the result set even if stepping failed, and that
  // result set may be null.
  std::shared_ptr<SqlResultSet> firstRow(const std::string& sql) {
    auto rs = db_.executeQuery(sql);
    EXPECT_TRUE(rs && rs->next());
    return rs;
  }

  // Constructed with no path.
  SqlDatabase db_{std::nullopt};
};

TEST_F(SqlResultSetTest, ColumnLookupByNameIgnoresCase) {
  auto rs = firstRow("select exam_id, Paper_Name from paper");
  // Each name is paired with the index it should find; -1 stands for an unknown name.
  const std::pair<const char*, int> cases[] = {
      {"exam_id", 0}, {"EXAM_ID", 0}, {"Exam_Id", 0}, {"paper_name", 1}, {"PAPER_NAME", 1}, {"nope", -1}};
  for (const auto& [name, index] : cases) {
    EXPECT_EQ(rs->columnIndexForName(name), index) << name;
  }
  EXPECT_EQ(rs->stringForColumn("EXAM_ID"), "41");
  // The keys of the map are lower case: Paper_Name is found as paper_name.
  EXPECT_EQ(rs->columnNameToIndexMap().count("paper_name"), 1u);
}

TEST_F(SqlResultSetTest, ALaterColumnWithTheSameNameWins) {
  // The two columns differ only in case, and the lookup gives index 1, the later one.
  auto rs = firstRow("select 1 as n, 2 as N");
  EXPECT_EQ(rs->columnIndexForName("n"), 1);
  EXPECT_EQ(rs->intForColumn("n"), 2);
}

TEST_F(SqlResultSetTest, NamesOfEveryLengthAreTold) {
  // Names that differ in one character only, at the start, the middle or
  // the end, looked up row after row.
  const std::vector<std::string> names = {"a",        "abc",       "abcd",   "abcdefg",         "abcdefgh",
                                          "abcdefghi", "abcdefghijklmnop",   "abcdefghijklmnopq"};
  // Builds "select 0 as a, 1 as abc, ...", so each column holds its own position.
  std::string sql = "select ";
  for (std::size_t i = 0; i < names.size(); ++i) sql += (i ? ", " : "") + std::to_string(i) + " as " + names[i];
  // create ... as select makes the table and its first row; the insert adds a second, so the loop
  // below runs over two rows.
  ASSERT_TRUE(db_.executeUpdate("create table many as " + sql));
  ASSERT_TRUE(db_.executeUpdate("insert into many " + sql));
  auto rs = db_.executeQuery("select * from many");
  ASSERT_TRUE(rs);
  while (rs->next()) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[i];
      EXPECT_EQ(rs->intForColumn(name), static_cast<int>(i)) << name;
      // Changes the first, middle and last character. For "a" all three are position 0. No name
      // holds a 'z', so each changed name matches no column.
      for (std::size_t at : {std::size_t{0}, name.size() / 2, name.size() - 1}) {
        std::string other = name;
        other[at] = 'z';
        EXPECT_EQ(rs->columnIndexForName(other), -1) << other;
      }
    }
  }
}

TEST_F(SqlResultSetTest, ResultDictionaryKeepsNamesAndResultDictLowerCasesThem) {
  auto rs = firstRow("select exam_id, Paper_Name, score from paper");
  auto kept = rs->resultDictionary();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->allKeys(), (std::vector<std::string>{"exam_id", "Paper_Name", "score"}));
  EXPECT_EQ(kept->objectForKey("Paper_Name"), Value("模拟试卷"));
  EXPECT_EQ(kept->objectForKey("score"), Value(2.5));

  auto lowered = rs->resultDict();
  ASSERT_TRUE(lowered);
  EXPECT_EQ(lowered->allKeys(), (std::vector<std::string>{"exam_id", "paper_name", "score"}));
  EXPECT_EQ(lowered->objectForKey("paper_name"), Value("模拟试卷"));

  // By position, the values the dictionary holds, in the order selected.
  const std::vector<Value> values = rs->resultValues();
  ASSERT_EQ(values.size(), 3u);
  // resultValues follows the same order as the keys of resultDictionary.
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], kept->objectForKey(kept->allKeys()[i]));
  EXPECT_EQ(values[2], Value(2.5));
}

TEST_F(SqlResultSetTest, RowDictionariesAreNullWithoutACurrentRow) {
  auto rs = db_.executeQuery("select exam_id from paper");
  ASSERT_TRUE(rs);
  // next() has not been called yet, so there is no current row.
  EXPECT_EQ(rs->resultDictionary(), nullptr);  // not stepped yet
  EXPECT_EQ(rs->resultDict(), nullptr);
  EXPECT_TRUE(rs->resultValues().empty());
}

TEST_F(SqlResultSetTest, NullIsNilForStringsButTheNullValueForObjects) {
  auto rs = firstRow("select * from paper");
  EXPECT_EQ(rs->stringForColumn("missing"), std::nullopt);
  EXPECT_TRUE(rs->objectForColumnName("missing").isNull());
  EXPECT_TRUE(rs->objectForColumnName("no_such_column").isNull());
  // Index -1 also gives the null value rather than failing.
  EXPECT_TRUE(rs->objectForColumnIndex(-1).isNull());
  EXPECT_EQ(rs->stringForColumn("no_such_column"), std::nullopt);
  EXPECT_EQ(rs->dateForColumn("missing"), std::nullopt);
  EXPECT_EQ(rs->dataForColumn("missing"), std::nullopt);
  EXPECT_EQ(rs->dataNoCopyForColumn("missing"), std::nullopt);
  // The C string getter gives nullptr for NULL.
  EXPECT_EQ(rs->UTF8StringForColumnName("missing"), nullptr);
  EXPECT_TRUE(rs->columnIsNull("missing"));
  EXPECT_FALSE(rs->columnIsNull("exam_id"));
}

TEST_F(SqlResultSetTest, ObjectsTakeTheKindOfTheirColumnType) {
  auto rs = firstRow("select 7 as i, 2.5 as f, x'0102' as b, 'text' as t, null as n");
  const Value i = rs->objectForColumnName("i");
  ASSERT_TRUE(i.isNumber());
  // An integer column gives a LongLong number and a real column gives a Double.
  EXPECT_EQ(i.asNumber()->kind(), platform::Number::Kind::LongLong);
  const Value f = rs->objectForColumnName("f");
  ASSERT_TRUE(f.isNumber());
  EXPECT_EQ(f.asNumber()->kind(), platform::Number::Kind::Double);
  EXPECT_EQ(rs->objectForColumnName("b"), Value(Data{1, 2}));
  EXPECT_EQ(rs->objectForColumnName("t"), Value("text"));
  EXPECT_TRUE(rs->objectForColumnName("n").isNull());
}

TEST_F(SqlResultSetTest, TypedGettersReadTheStoredValue) {
  auto rs = firstRow("select 41 as i, -1 as neg, 2.5 as d, 0 as zero, 86400.5 as seconds, x'DEAD' as b, 'ab' as t");
  EXPECT_EQ(rs->intForColumn("i"), 41);
  EXPECT_EQ(rs->longForColumn("i"), 41L);
  EXPECT_EQ(rs->longLongIntForColumn("i"), 41LL);
  // -1 read as unsigned long long wraps round to its maximum.
  EXPECT_EQ(rs->unsignedLongLongIntForColumn("neg"), std::numeric_limits<unsigned long long>::max());
  EXPECT_EQ(rs->doubleForColumn("d"), 2.5);
  EXPECT_TRUE(rs->boolForColumn("i"));
  EXPECT_FALSE(rs->boolForColumn("zero"));
  // The number is read as seconds since 1970.
  EXPECT_EQ(rs->dateForColumn("seconds")->timeIntervalSince1970(), 86400.5);
  EXPECT_EQ(rs->dataForColumn("b"), (Data{0xDE, 0xAD}));
  // A view onto the blob rather than a copy; it is only checked while the row is current.
  const auto view = rs->dataNoCopyForColumn("b");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->size(), 2u);
  EXPECT_STREQ(rs->UTF8StringForColumnName("t"), "ab");
  EXPECT_EQ(rs->stringForColumnIndex(-1), std::nullopt);
}

TEST_F(SqlResultSetTest, ReadingToTheEndClosesTheResultSet) {
  // This second row sets only exam_id.
  ASSERT_TRUE(db_.executeUpdate("insert into paper (exam_id) values ('42')"));
  auto rs = db_.executeQuery("select exam_id from paper");
  ASSERT_TRUE(rs);
  EXPECT_TRUE(db_.hasOpenResultSets());
  int rows = 0;
  while (rs->next()) {
    // True while the result set stands on a row.
    EXPECT_TRUE(rs->hasAnotherRow());
    ++rows;
  }
  EXPECT_EQ(rows, 2);
  EXPECT_FALSE(rs->hasAnotherRow());
  // Once next() returns false, the result set is closed: its connection has none open, its
  // statement is null, and later calls to next() stay false.
  EXPECT_FALSE(db_.hasOpenResultSets());
  EXPECT_EQ(rs->statement(), nullptr);
  EXPECT_FALSE(rs->next());
}

TEST_F(SqlResultSetTest, ColumnNamesAndCount) {
  auto rs = firstRow("select exam_id, Paper_Name from paper");
  EXPECT_EQ(rs->columnCount(), 2);
  EXPECT_EQ(rs->columnNameForIndex(1), "Paper_Name");
  EXPECT_EQ(rs->query(), "select exam_id, Paper_Name from paper");
}

TEST_F(SqlResultSetTest, KvcMagicSetsEachNonNullColumnAsText) {
  auto rs = firstRow("select exam_id, score, missing from paper");
  std::map<std::string, Value> set;
  // The setter is called with a value and a key. NULL columns are skipped, and the other columns
  // come as text, so the real 2.5 arrives as "2.5".
  rs->kvcMagic([&](const Value& value, const std::string& key) { set[key] = value; });
  EXPECT_EQ(set, (std::map<std::string, Value>{{"exam_id", Value("41")}, {"score", Value("2.5")}}));
}

TEST_F(SqlResultSetTest, DestroyingAResultSetTellsItsConnection) {
  {
    // rs is the only owner, so it is destroyed at the end of this block.
    auto rs = firstRow("select exam_id from paper");
    EXPECT_TRUE(db_.hasOpenResultSets());
  }
  EXPECT_FALSE(db_.hasOpenResultSets());
}

}  // namespace
}  // namespace talvenor
