// SqlDatabaseAdditions: single-value queries, table and column existence
// tests, schema queries and SQL validation, built on the query methods of
// SqlDatabase.
#include <sqlite3.h>

#include "Tools/SqlKit/sql_busy_retry.h"
#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_result_set.h"
#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/text.h"

namespace talvenor {

using platform::Value;

// Answers none when the SQL fails to prepare or yields no row; otherwise it reads only the first
// row through getter and ignores any further rows.
template <typename T, typename Getter>
T SqlDatabase::firstValueForQuery(std::string_view sql, std::span<const Value> args, T none, Getter getter) {
  auto resultSet = runQuery(sql, args, nullptr);
  if (!resultSet) return none;
  T value = none;
  if (resultSet->next()) value = getter(*resultSet);
  // The result set is closed here rather than left to its owner, so the connection does not keep
  // tracking it, and it is then detached from this connection.
  resultSet->close();
  resultSet->setParentDB(nullptr);
  return value;
}

std::optional<std::string> SqlDatabase::stringForQueryValues(std::string_view sql, std::span<const Value> args) {
  // An empty optional means either no row or a failed query; it cannot be told apart from an error
  // without lastError().
  return firstValueForQuery(sql, args, std::optional<std::string>(),
                            [](SqlResultSet& rs) { return rs.stringForColumnIndex(0); });
}

int SqlDatabase::intForQueryValues(std::string_view sql, std::span<const Value> args) {
  return firstValueForQuery(sql, args, 0, [](SqlResultSet& rs) { return rs.intForColumnIndex(0); });
}

long SqlDatabase::longForQueryValues(std::string_view sql, std::span<const Value> args) {
  return firstValueForQuery(sql, args, 0L, [](SqlResultSet& rs) { return rs.longForColumnIndex(0); });
}

bool SqlDatabase::boolForQueryValues(std::string_view sql, std::span<const Value> args) {
  return firstValueForQuery(sql, args, false, [](SqlResultSet& rs) { return rs.boolForColumnIndex(0); });
}

double SqlDatabase::doubleForQueryValues(std::string_view sql, std::span<const Value> args) {
  return firstValueForQuery(sql, args, 0.0, [](SqlResultSet& rs) { return rs.doubleForColumnIndex(0); });
}

std::optional<platform::Data> SqlDatabase::dataForQueryValues(std::string_view sql, std::span<const Value> args) {
  return firstValueForQuery(sql, args, std::optional<platform::Data>(),
                            [](SqlResultSet& rs) { return rs.dataForColumnIndex(0); });
}

std::optional<platform::Date> SqlDatabase::dateForQueryValues(std::string_view sql, std::span<const Value> args) {
  return firstValueForQuery(sql, args, std::optional<platform::Date>(),
                            [](SqlResultSet& rs) { return rs.dateForColumnIndex(0); });
}

bool SqlDatabase::tableExists(std::string_view tableName) {
  // Both sides are lowercased, so "Users" and "users" match; only rows of type 'table' in
  // sqlite_master are searched, not the temporary schema.
  auto resultSet = executeQuery("select [sql] from sqlite_master where [type] = 'table' and lower(name) = ?",
                                platform::lowercaseString(tableName));
  if (!resultSet) return false;
  const bool found = resultSet->next();
  resultSet->close();
  return found;
}

std::shared_ptr<SqlResultSet> SqlDatabase::getSchema() {
  // Descending type order puts, for each table name, its triggers before its table row and the
  // table row before its indexes.
  return executeQuery(
      "SELECT type, name, tbl_name, rootpage, sql FROM (SELECT * FROM sqlite_master UNION ALL SELECT * FROM "
      "sqlite_temp_master) WHERE type != 'meta' AND name NOT LIKE 'sqlite_%' ORDER BY tbl_name, type DESC, name");
}

std::shared_ptr<SqlResultSet> SqlDatabase::getTableSchema(std::string_view tableName) {
  // The table name is formatted into the SQL text inside single quotes rather than bound as a
  // parameter.
  return executeQuery(platform::format("PRAGMA table_info('%@')", tableName));
}

bool SqlDatabase::columnExists(std::string_view tableName, std::string_view columnName) {
  const std::string table = platform::lowercaseString(tableName);
  const std::string column = platform::lowercaseString(columnName);
  auto resultSet = getTableSchema(table);
  if (!resultSet) return false;
  bool found = false;
  // The loop stops at the first match; a row whose name column is null counts as no match.
  while (!found && resultSet->next()) {
    const auto name = resultSet->stringForColumn("name");
    found = name && platform::lowercaseString(*name) == column;
  }
  resultSet->close();
  return found;
}

// Only prepares the SQL and never steps it, so validation changes no data.
bool SqlDatabase::validateSQL(std::string_view sql, platform::ErrorRef* outError) {
  sqlite3_stmt* statement = nullptr;
  bool valid = true;
  for (;;) {
    // A busy or locked answer loops back to prepare again.
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (rc == SQLITE_OK) break;
    if (SqlBusyRetry::isBusy(rc)) {
      // Validation waits for the lock whatever the connection's timeout.
      SqlBusyRetry(0).pauseAndRetry();
      continue;
    }
    valid = false;
    if (outError) {
      *outError = platform::Error::make(std::string(platform::NSCocoaErrorDomain), lastErrorCode(),
                                        lastErrorMessage());
    }
    break;
  }
  // Runs on both outcomes; finalizing a null statement is a no-op in SQLite.
  sqlite3_finalize(statement);
  return valid;
}

}  // namespace talvenor
