// Values as the per-user database binds and reads them, shared by the
// files that implement TalvenorDB. Not part of the store's interface.
//
// Thread safety: pure functions.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_result_set.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"
#include "platform/foundation/value.h"

namespace talvenor::talvenor_db {

inline constexpr const char* kOnlineMode = "talvenor";
inline constexpr const char* kFavouritesModule = "我的收藏";
inline constexpr const char* kWrongModule = "错题重做";
inline constexpr const char* kStatisticsModule = "成绩统计";

// The text a value had in the statement texts ("%@"): a string itself, a
// number its digits, none "(null)". Bound as a parameter, it compares and
// stores exactly as the quoted text did.
inline platform::Value quoted(const platform::Value& value) {
  return platform::Value(value.description());
}
inline platform::Value quoted(const std::optional<std::string>& value) {
  return platform::Value(value ? *value : std::string("(null)"));
}
inline platform::Value quoted(std::string_view value) {
  return platform::Value(std::string(value));
}

// A value an INSERT binds: an unset field binds NULL, not the text
// "(null)".
inline platform::Value nullable(const std::optional<std::string>& value) {
  return value ? platform::Value(*value) : platform::Value::null();
}

inline bool isOnline(std::string_view mode) {
  return mode == kOnlineMode;
}

inline bool hasText(const std::optional<std::string>& value) {
  return value && !value->empty();
}

inline std::string textOf(const platform::Value& value) {
  return value.isNilOrNull() ? std::string() : value.stringValue();
}

// Bound arguments; an absent value binds NULL, as a missing reply field
// did.
inline platform::ArrayRef argumentsOf(std::initializer_list<platform::Value> arguments) {
  platform::ArrayRef bound = platform::Array::make();
  for (const platform::Value& argument : arguments) {
    bound->addObject(argument.isAbsent() ? platform::Value::null() : argument);
  }
  return bound;
}

// The rows a query yields, each as its columns' values in the order
// selected: for readers that know their columns and need no dictionary a
// row. None when the query does not run. The arguments come bound as each
// store binds them.
inline std::vector<std::vector<platform::Value>> columnRows(SqlDatabase& db, std::string_view sql,
                                                            const platform::ArrayRef& arguments) {
  std::vector<std::vector<platform::Value>> rows;
  std::shared_ptr<SqlResultSet> set = db.executeQuery(sql, arguments);
  while (set && set->next()) rows.push_back(set->resultValues());
  return rows;
}

// The first column of the rows a query yields, each as textOf gives it:
// for readers of one column of ids, which need no row of values. Empty
// when the query does not run.
inline std::vector<std::string> firstColumnTexts(SqlDatabase& db, std::string_view sql,
                                                 const platform::ArrayRef& arguments) {
  std::vector<std::string> texts;
  std::shared_ptr<SqlResultSet> set = db.executeQuery(sql, arguments);
  while (set && set->next()) texts.push_back(textOf(set->objectForColumnIndex(0)));
  return texts;
}

// A row's value under a column name in any case: the bank reader's rows
// carry the names SQLite reports, whatever case its query used.
inline platform::Value columnValue(const platform::DictionaryRef& row, std::string_view name) {
  platform::Value found;
  row->forEach([&](const std::string& key, const platform::Value& value) {
    if (found.isAbsent() && platform::caseInsensitiveCompare(key, name) == 0) found = value;
  });
  return found;
}

inline std::string decimal(std::size_t count) {
  return platform::format("%lu", static_cast<unsigned long>(count));
}

}  // namespace talvenor::talvenor_db
