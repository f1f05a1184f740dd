// SqlResultSet: the rows of one query, read one at a time. Columns are read
// by index or by name; names are matched without regard to case through a
// map built on the first lookup. Whole rows come out as dictionaries.
//
// A result set owns its statement and refers to its connection without
// owning it; the connection detaches and closes its open result sets before
// it closes, so the reference never dangles. Stepping to the end, close()
// and destruction all close it.
//
// Thread safety: none; used by the thread that uses its connection.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"

namespace talvenor {

class SqlDatabase;
class SqlStatement;

class SqlResultSet final {
 public:
  static std::shared_ptr<SqlResultSet> resultSetWithStatement(std::shared_ptr<SqlStatement> statement,
                                                              SqlDatabase* parentDB);
  SqlResultSet(std::shared_ptr<SqlStatement> statement, SqlDatabase* parentDB);
  ~SqlResultSet();
  SqlResultSet(const SqlResultSet&) = delete;
  SqlResultSet& operator=(const SqlResultSet&) = delete;

  // Steps to the next row (retrying while the file is locked). True when a
  // row is available; otherwise the result set closes itself.
  bool next();
  // True when the connection's last result code is SQLITE_ROW.
  bool hasAnotherRow() const;
  // Resets the statement for reuse, releases it and tells the connection.
  void close();

  int columnCount() const;
  std::string columnNameForIndex(int columnIndex) const;
  // The index of the column with that name in any case, or -1.
  int columnIndexForName(std::string_view columnName);

  // Typed getters: by index, and by name (which looks the index up first).
  int intForColumn(std::string_view columnName) { return intForColumnIndex(columnIndexForName(columnName)); }
  int intForColumnIndex(int columnIndex) const;
  long longForColumn(std::string_view columnName) { return longForColumnIndex(columnIndexForName(columnName)); }
  long longForColumnIndex(int columnIndex) const;
  long long longLongIntForColumn(std::string_view columnName) {
    return longLongIntForColumnIndex(columnIndexForName(columnName));
  }
  long long longLongIntForColumnIndex(int columnIndex) const;
  unsigned long long unsignedLongLongIntForColumn(std::string_view columnName) {
    return unsignedLongLongIntForColumnIndex(columnIndexForName(columnName));
  }
  // The 64-bit value reinterpreted as unsigned.
  unsigned long long unsignedLongLongIntForColumnIndex(int columnIndex) const;
  bool boolForColumn(std::string_view columnName) { return boolForColumnIndex(columnIndexForName(columnName)); }
  bool boolForColumnIndex(int columnIndex) const;
  double doubleForColumn(std::string_view columnName) {
    return doubleForColumnIndex(columnIndexForName(columnName));
  }
  double doubleForColumnIndex(int columnIndex) const;
  // The text; null for NULL or an unknown column.
  std::optional<std::string> stringForColumn(std::string_view columnName) {
    return stringForColumnIndex(columnIndexForName(columnName));
  }
  std::optional<std::string> stringForColumnIndex(int columnIndex) const;
  // The value as seconds since 1970; null for NULL or an unknown column.
  std::optional<platform::Date> dateForColumn(std::string_view columnName) {
    return dateForColumnIndex(columnIndexForName(columnName));
  }
  std::optional<platform::Date> dateForColumnIndex(int columnIndex) const;
  // A copy of the blob bytes; null for NULL or an unknown column.
  std::optional<platform::Data> dataForColumn(std::string_view columnName) {
    return dataForColumnIndex(columnIndexForName(columnName));
  }
  std::optional<platform::Data> dataForColumnIndex(int columnIndex) const;
  // The blob bytes without a copy, valid until the next step or close.
  std::optional<std::span<const std::uint8_t>> dataNoCopyForColumn(std::string_view columnName) {
    return dataNoCopyForColumnIndex(columnIndexForName(columnName));
  }
  std::optional<std::span<const std::uint8_t>> dataNoCopyForColumnIndex(int columnIndex) const;
  // The raw UTF-8 text, valid until the next step or close; null for NULL
  // or an unknown column.
  const char* UTF8StringForColumnName(std::string_view columnName) {
    return UTF8StringForColumnIndex(columnIndexForName(columnName));
  }
  const char* UTF8StringForColumnIndex(int columnIndex) const;
  bool columnIsNull(std::string_view columnName) { return columnIndexIsNull(columnIndexForName(columnName)); }
  bool columnIndexIsNull(int columnIndex) const;

  // By the column's type: a 64-bit integer number, a double number, data or
  // a string. NULL, a negative index or an unknown name give the null value,
  // never absent.
  platform::Value objectForColumnIndex(int columnIndex) const;
  platform::Value objectForColumnName(std::string_view columnName) {
    return objectForColumnIndex(columnIndexForName(columnName));
  }

  // The current row keyed by the column names as SQLite reports them; null
  // when there is no current row.
  platform::DictionaryRef resultDictionary() const;
  // The row's values in column order, as objectForColumnIndex reads them;
  // empty when there is no row. For readers that know their columns.
  std::vector<platform::Value> resultValues() const;
  // The current row keyed by the lower-cased column names; null when there
  // is no current row.
  platform::DictionaryRef resultDict();

  // Calls setValueForKey(text, columnName) for each column whose text is not
  // NULL: the key-value coding fill of an object from the row.
  void kvcMagic(const std::function<void(const platform::Value& value, const std::string& key)>& setValueForKey) const;

  const std::string& query() const { return query_; }
  void setQuery(std::string query) { query_ = std::move(query); }
  // Lower-cased column name to index; built on the first lookup by name.
  const std::unordered_map<std::string, int>& columnNameToIndexMap();
  const std::shared_ptr<SqlStatement>& statement() const { return statement_; }
  void setParentDB(SqlDatabase* parentDB) { parentDB_ = parentDB; }

 private:
  void setupColumnNames();

  SqlDatabase* parentDB_;  // not owned; cleared by the connection before it closes
  std::shared_ptr<SqlStatement> statement_;
  std::string query_;
  std::unordered_map<std::string, int> columnNameToIndexMap_;
  bool columnNamesSetup_ = false;
  // Exact spellings already looked up, with their index, so that reading a
  // column by the same name on every row needs no lower-casing or hashing.
  // Rows are usually read in the same column order, so the search starts
  // where the last hit left off.
  std::vector<std::pair<std::string, int>> lookedUpNames_;
  std::size_t nextLookUp_ = 0;
};

}  // namespace talvenor
