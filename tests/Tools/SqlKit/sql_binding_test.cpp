// How arguments of every kind are bound, and the positional, dictionary and
// format forms that carry them.
#include <gtest/gtest.h>

#include <limits>

#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_result_set.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/error.h"

namespace talvenor {
namespace {

using platform::Array;
using platform::Data;
using platform::Date;
using platform::Dictionary;
using platform::Number;
using platform::Value;

// Fixture: each test gets its own in-memory connection (a `std::nullopt` path) and a table `t`
// whose single column has no declared type.
class SqlBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT in `SetUp` stops the test before its body runs, so no test body runs against an
    // unopened connection.
    ASSERT_TRUE(db_.open());
    // No declared type: the column stores each value with the type it was
    // bound with.
    ASSERT_TRUE(db_.executeUpdate("create table t (v)"));
  }

  // Binds value into a fresh row and reads back its SQLite type and value.
  std::pair<std::string, Value> roundTrip(const Value& value) {
    // Emptying the table first leaves exactly one row, so the select below reads back only the
    // value just bound.
    EXPECT_TRUE(db_.executeUpdate("delete from t"));
    EXPECT_TRUE(db_.executeUpdate("insert into t values (?)", value));
    // `typeof(v)` names the SQLite storage class of the stored value, which is what the cases
    // compare against.
    auto rs = db_.executeQuery("select typeof(v) as kind, v from t");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void.
    EXPECT_TRUE(rs && rs->next());
    // `stringForColumn` gives an optional, so a missing kind comes back as an empty string instead
    // of an empty optional.
    std::pair<std::string, Value> out{rs->stringForColumn("kind").value_or(""), rs->objectForColumnName("v")};
    // Closing releases the statement before the next call deletes from and inserts into the same
    // table.
    rs->close();
    return out;
  }

  // A `std::nullopt` path is the in-memory form, also used by
  // `SqlDatabaseTest.TwoInMemoryDatabasesDoNotShareData`.
  SqlDatabase db_{std::nullopt};
};

// Table-driven: each case pairs an input `Value` with the storage class SQLite reports for it and
// the value read back.
TEST_F(SqlBindingTest, EachKindOfValueBindsAsTheTableSays) {
  auto array = Array::make({Value("a"), Value(1)});
  auto dictionary = Dictionary::make({{"k", Value("v")}});
  struct Case {
    const char* name;
    Value value;
    const char* kind;
    Value stored;
  };
  // Points to note: a char binds as the integer 1. `unsigned long long` max keeps its 64 bits and
  // reads back as signed -1. A short goes in as the text "7". Arrays and dictionaries are stored
  // as their `description` text. Empty `Data` still stores a blob rather than null. A date stores
  // its seconds since 1970 as a real.
  const Case cases[] = {
      {"boolean YES", Value(true), "integer", Value(1LL)},
      {"boolean NO", Value(false), "integer", Value(0LL)},
      {"char holds a boolean", Value('x'), "integer", Value(1LL)},
      {"float widens", Value(0.1f), "real", Value(0.10000000149011612)},
      {"double", Value(0.1), "real", Value(0.1)},
      {"int", Value(42), "integer", Value(42LL)},
      {"long", Value(-7L), "integer", Value(-7LL)},
      {"long long", Value(1LL << 40), "integer", Value(1LL << 40)},
      {"unsigned long long reinterpreted", Value(std::numeric_limits<unsigned long long>::max()), "integer",
       Value(-1LL)},
      {"short goes as text", Value(static_cast<short>(7)), "text", Value("7")},
      {"string", Value("考试 exam"), "text", Value("考试 exam")},
      {"array as its description", Value(array), "text", Value(Value(array).description())},
      {"dictionary as its description", Value(dictionary), "text", Value(Value(dictionary).description())},
      {"absent", Value(), "null", Value::null()},
      {"null", Value::null(), "null", Value::null()},
      {"data", Value(Data{1, 2, 3}), "blob", Value(Data{1, 2, 3})},
      {"empty data", Value(Data{}), "blob", Value(Data{})},
      {"date as seconds since 1970", Value(Date::dateWithTimeIntervalSince1970(1000.5)), "real", Value(1000.5)},
  };
  for (const Case& c : cases) {
    // Names the current case in any failure message from this iteration.
    SCOPED_TRACE(c.name);
    const auto [kind, stored] = roundTrip(c.value);
    EXPECT_EQ(kind, c.kind);
    // On a mismatch, prints the `description` of what actually came back.
    EXPECT_EQ(stored, c.stored) << stored.description();
  }
}

// Widening float 0.1f to double gives exactly 0.10000000149011612, so plain equality is used here,
// not a tolerance.
TEST_F(SqlBindingTest, FloatReadsBackAsTheDoubleNearestToIt) {
  const auto [kind, stored] = roundTrip(Value(0.1f));
  // ASSERT so that `asNumber()` is never dereferenced when the stored value is not a number.
  ASSERT_TRUE(stored.isNumber());
  EXPECT_EQ(stored.asNumber()->doubleValue(), 0.10000000149011612);
}

// Four arguments for three placeholders: the first three bind in order and the fourth is dropped
// without error.
TEST_F(SqlBindingTest, ArrayFormBindsInOrderAndIgnoresExtras) {
  auto rs = db_.executeQuery("select ?, ?, ?", Array::make({Value(1), Value("two"), Value(3.5), Value("extra")}));
  ASSERT_TRUE(rs && rs->next());
  EXPECT_EQ(rs->intForColumnIndex(0), 1);
  EXPECT_EQ(rs->stringForColumnIndex(1), "two");
  EXPECT_EQ(rs->doubleForColumnIndex(2), 3.5);
}

// Two arguments for three placeholders throws `NSRangeException` instead of returning null.
TEST_F(SqlBindingTest, TooFewArgumentsIsACallerErrorThatLeavesTheConnectionUsable) {
  try {
    db_.executeQuery("select ?, ?, ?", Array::make({Value(1), Value(2)}));
    // Reached only if the call above did not throw.
    FAIL() << "expected an exception";
  } catch (const platform::Exception& e) {
    EXPECT_EQ(e.name(), platform::NSRangeException);
  }
  // A placeholder with no argument at all throws from `executeUpdate` too.
  EXPECT_THROW(db_.executeUpdate("insert into t values (?)"), platform::Exception);
  // After both throws the connection still answers queries.
  EXPECT_EQ(db_.intForQuery("select 5"), 5);
}

// Dictionary keys match parameters by name, without the colon prefix.
TEST_F(SqlBindingTest, DictionaryFormBindsNamedParameters) {
  ASSERT_TRUE(db_.executeUpdate("insert into t values (:a)", Dictionary::make({{"a", Value("named")}})));
  EXPECT_EQ(db_.stringForQuery("select v from t"), "named");

  // `y` is listed before `x`, yet `:x` gets 40 and `:y` gets 2, so binding goes by name and not by
  // order; 40 + 2 = 42.
  auto rs = db_.executeQuery("select :x + :y", Dictionary::make({{"y", Value(2)}, {"x", Value(40)}}));
  ASSERT_TRUE(rs && rs->next());
  EXPECT_EQ(rs->intForColumnIndex(0), 42);
}

// Two keys against one named parameter fails without throwing: the query gives null and the update
// gives false.
TEST_F(SqlBindingTest, DictionaryWhoseKeyCountDiffersFromTheParametersFails) {
  auto twoKeys = Dictionary::make({{"a", Value(1)}, {"b", Value(2)}});
  EXPECT_EQ(db_.executeQuery("select :a", twoKeys), nullptr);
  EXPECT_FALSE(db_.executeUpdate("insert into t values (:a)", twoKeys));
  // The count of 0 shows that the failed update inserted nothing.
  EXPECT_EQ(db_.intForQuery("select count(*) from t"), 0);
}

TEST_F(SqlBindingTest, FormatPlaceholdersBecomeBoundParameters) {
  struct Case {
    const char* name;
    std::string format;
    Value argument;
    const char* kind;
    Value stored;
  };
  const Case cases[] = {
      {"object", "%@", Value("it's"), "text", Value("it's")},
      {"character", "%c", Value('z'), "text", Value("z")},
      {"C string", "%s", Value("文字"), "text", Value("文字")},
      {"int", "%d", Value(-3), "integer", Value(-3LL)},
      {"int as i", "%i", Value(4), "integer", Value(4LL)},
      {"unsigned goes as text", "%u", Value(5u), "text", Value("5")},
      {"short goes as text", "%hi", Value(6), "text", Value("6")},
      {"long", "%ld", Value(7L), "integer", Value(7LL)},
      {"long long", "%lld", Value(1LL << 40), "integer", Value(1LL << 40)},
      {"quad", "%qi", Value(9LL), "integer", Value(9LL)},
      {"unsigned long long", "%llu", Value(10ULL), "integer", Value(10LL)},
      {"double", "%f", Value(0.25), "real", Value(0.25)},
      {"float", "%g", Value(0.1), "real", Value(0.10000000149011612)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Inside the loop an ASSERT ends the whole test at the first failing case, not just that
    // iteration.
    ASSERT_TRUE(db_.executeUpdate("delete from t"));
    ASSERT_TRUE(db_.executeUpdateWithFormat("insert into t values (" + c.format + ")", c.argument));
    // The select also goes through the format form: `%d` binds 1, so the `where` clause is `1 = 1`
    // and the row is kept.
    auto rs = db_.executeQueryWithFormat("select typeof(v) as kind, v from t where 1 = %d", 1);
    ASSERT_TRUE(rs && rs->next());
    EXPECT_EQ(rs->stringForColumn("kind"), c.kind);
    // Prints the stored value's `description` when it differs from the expected one.
    EXPECT_EQ(rs->objectForColumnName("v"), c.stored) << rs->objectForColumnName("v").description();
    rs->close();
  }
}

// The `'%x'` inside the quoted literal reads back as `x`: the percent sign is dropped and no
// argument is taken. The single argument goes to `%@`.
TEST_F(SqlBindingTest, FormatPercentSignsTakeNoArgument) {
  // "%%" gives one percent sign; the quote in the argument cannot end the
  // SQL string because it is bound, not pasted.
  auto rs = db_.executeQueryWithFormat("select '100%%', %@, '%x'", "a'b");
  ASSERT_TRUE(rs && rs->next());
  EXPECT_EQ(rs->stringForColumnIndex(0), "100%");
  EXPECT_EQ(rs->stringForColumnIndex(1), "a'b");
  EXPECT_EQ(rs->stringForColumnIndex(2), "x");
}

}  // namespace
}  // namespace talvenor
