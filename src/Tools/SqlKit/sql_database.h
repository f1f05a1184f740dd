// SqlDatabase: one SQLite connection on one file (or a private in-memory
// database). It runs queries and updates with arguments bound from platform
// Values, keeps an optional cache of prepared statements, retries while
// another connection holds a lock, and offers transactions, savepoints,
// SQL functions backed by closures, and the connection's last error.
// Failures come back as null, false or 0 results and as Error values; the
// layer writes no log.
//
// A connection does not own the result sets it hands out, but it tracks
// them: closing or destroying the connection closes every result set still
// open on it, so a result set never outlives its connection's handle.
//
// Thread safety: none. A connection, its statements and its result sets are
// used by one thread at a time; owners that share one across threads hold
// their own lock around each use (or use SqlDatabaseQueue). SQLite itself
// must be a thread-safe build.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/format.h"
#include "platform/foundation/value.h"

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
struct sqlite3_value;

namespace talvenor {

class SqlResultSet;
class SqlStatement;

// True when the arguments of a variadic call are exactly one array or one
// dictionary: those calls go to the array and dictionary forms instead.
template <typename... Args>
concept SqlArgumentCollection =
    sizeof...(Args) == 1 && ((std::is_convertible_v<const Args&, platform::ArrayRef> && ...) ||
                             (std::is_convertible_v<const Args&, platform::DictionaryRef> && ...));

class SqlDatabase final {
 public:
  using StatementCache = std::unordered_map<std::string, std::shared_ptr<SqlStatement>>;
  // An SQL function's body: the SQLite context, the argument count and the
  // argument values, as sqlite3_create_function passes them.
  using FunctionBlock = std::function<void(sqlite3_context* context, int argc, sqlite3_value** argv)>;

  // A connection object for the file at path, not yet open; no path means a
  // private in-memory database. REQUIRES: a thread-safe SQLite build.
  static std::shared_ptr<SqlDatabase> databaseWithPath(std::optional<std::string> path);
  explicit SqlDatabase(std::optional<std::string> path);
  // Closes the connection first.
  ~SqlDatabase();
  SqlDatabase(const SqlDatabase&) = delete;
  SqlDatabase& operator=(const SqlDatabase&) = delete;

  static std::string sqliteLibVersion();
  static bool isSQLiteThreadSafe();

  // --- Connection ---

  // True when already open, else opens the path with sqlite3_open.
  bool open();
  // Opens with sqlite3_open_v2 and the given SQLITE_OPEN_* flags (for
  // example SQLITE_OPEN_READONLY for a downloaded database).
  bool openWithFlags(int flags);
  // Takes a kept connection to the file as open() would (see
  // setReusesConnections) but opens nothing when there is none: true only
  // when the connection came from the kept ones. For owners that set a
  // file up when they open it afresh and need not again on a connection
  // that one of them left on an unchanged file.
  bool openKeptConnection();
  // Closes cached statements and open result sets, then the connection.
  // False only when a busy retry timeout ran out (the connection stays open).
  bool close();

  // Off by default. When on, close() keeps a connection to a file that has
  // no statement in use, no open transaction and never had an SQL function
  // of this object, and open() and openWithFlags() take a kept connection
  // to the same, unchanged file with the same flags instead of opening it
  // again (see SqlIdleConnections). The statements this object cached go
  // with the connection, and a query of the same SQL on the next owner
  // runs one of them instead of preparing it (so a schema change that
  // slipped past the file check fails the query's step rather than its
  // preparation). For owners that drop and reopen a file often and change
  // no setting of the connection (PRAGMAs, attached or temporary
  // databases) that the next owner would not set the same way.
  bool reusesConnections() const { return reusesConnections_; }
  void setReusesConnections(bool value) { reusesConnections_ = value; }

  const std::optional<std::string>& databasePath() const { return databasePath_; }
  sqlite3* sqliteHandle() const { return db_; }
  // True while a connection is open.
  bool databaseExists() const { return db_ != nullptr; }
  // True when open and the table list of the file can be queried.
  bool goodConnection();
  // Encryption is not supported: both answer false and change nothing.
  bool rekey(std::string_view key);
  bool setKey(std::string_view key);
  void warnInUse() {}

  // --- Queries: a result set positioned before the first row, or null ---

  // One argument per "?" parameter; extra arguments are ignored.
  // REQUIRES: at least as many arguments as parameters (else
  // NSRangeException). A single array or dictionary goes to the forms
  // below; wrap it in a Value to bind it as its description text.
  template <typename... Args>
    requires(!SqlArgumentCollection<Args...>)
  std::shared_ptr<SqlResultSet> executeQuery(std::string_view sql, const Args&... args) {
    const std::vector<platform::Value> values{platform::format_detail::toValue(args)...};
    return runQuery(sql, values, nullptr);
  }
  std::shared_ptr<SqlResultSet> executeQuery(std::string_view sql, const platform::ArrayRef& arguments);
  // Each key K binds the parameter ":K"; the key count must equal the
  // parameter count.
  std::shared_ptr<SqlResultSet> executeQuery(std::string_view sql, const platform::DictionaryRef& arguments);
  // Each placeholder of the format becomes a bound "?" parameter (see
  // sql_format_arguments.h).
  template <typename... Args>
  std::shared_ptr<SqlResultSet> executeQueryWithFormat(std::string_view format, const Args&... args) {
    const std::vector<platform::Value> values{platform::format_detail::toValue(args)...};
    return executeQueryWithFormatValues(format, values);
  }
  std::shared_ptr<SqlResultSet> executeQueryWithFormatValues(std::string_view format,
                                                             std::span<const platform::Value> values);

  // --- Updates: true when the statement ran to its end ---
  // A statement that yields a row (a SELECT with results) answers false.

  template <typename... Args>
    requires(!SqlArgumentCollection<Args...>)
  bool executeUpdate(std::string_view sql, const Args&... args) {
    const std::vector<platform::Value> values{platform::format_detail::toValue(args)...};
    return runUpdate(sql, values, nullptr, nullptr);
  }
  bool executeUpdate(std::string_view sql, const platform::ArrayRef& arguments);
  bool executeUpdate(std::string_view sql, const platform::DictionaryRef& arguments);
  // The arguments bound in order, as the array form binds them, without
  // copying them into an array first.
  bool executeUpdateWithValues(std::string_view sql, std::span<const platform::Value> values);
  template <typename... Args>
  bool executeUpdateWithFormat(std::string_view format, const Args&... args) {
    const std::vector<platform::Value> values{platform::format_detail::toValue(args)...};
    return executeUpdateWithFormatValues(format, values);
  }
  bool executeUpdateWithFormatValues(std::string_view format, std::span<const platform::Value> values);
  // As executeUpdate; when the statement cannot be prepared and outError is
  // given, it receives an error whose domain is SQLite's message and whose
  // code is the preparation's result code.
  template <typename... Args>
  bool update(std::string_view sql, platform::ErrorRef* outError, const Args&... args) {
    const std::vector<platform::Value> values{platform::format_detail::toValue(args)...};
    return runUpdate(sql, values, nullptr, outError);
  }

  // Both answer 0 while a statement of this connection is executing.
  std::int64_t lastInsertRowId() const;
  int changes() const;

  // --- Last error ---

  std::string lastErrorMessage() const;
  int lastErrorCode() const;
  // True when the last result code is an error (1..99), not OK, ROW or DONE.
  bool hadError() const;
  // Domain "SqlDatabase", the last error code and message.
  platform::ErrorRef lastError() const;

  // --- Statement cache ---

  bool shouldCacheStatements() const { return shouldCacheStatements_; }
  // Switching on creates an empty cache when there is none; switching off
  // drops the cache.
  void setShouldCacheStatements(bool value);
  // Exists only while caching is on.
  const std::optional<StatementCache>& cachedStatements() const { return cachedStatements_; }
  void setCachedStatements(std::optional<StatementCache> cache) { cachedStatements_ = std::move(cache); }
  std::shared_ptr<SqlStatement> cachedStatementForQuery(std::string_view sql) const;
  // Stores the statement under the SQL text and sets its query to it.
  void setCachedStatement(const std::shared_ptr<SqlStatement>& statement, std::string_view sql);
  // Closes every cached statement and empties the cache.
  void clearCachedStatements();

  // --- Open result sets ---

  bool hasOpenResultSets() const { return !openResultSets_.empty(); }
  // Detaches and closes every result set still open on this connection.
  void closeOpenResultSets();
  // Called by a result set as it closes.
  void resultSetDidClose(SqlResultSet* resultSet) { openResultSets_.erase(resultSet); }

  // --- SQL functions ---

  // Registers an SQL function on the open connection (UTF-8 text); the
  // closure is kept for the life of this object. No effect while closed.
  void makeFunctionNamed(std::string_view name, int maximumArguments, FunctionBlock block);

  // --- Transactions and savepoints ---

  bool beginTransaction();          // "begin exclusive transaction"
  bool beginDeferredTransaction();  // "begin deferred transaction"
  bool commit();
  bool rollback();
  // Follows this object's successful begin, commit and rollback calls only.
  bool inTransaction() const { return inTransaction_; }

  // On failure, when outError is given, it receives lastError().
  bool startSavePointWithName(std::string_view name, platform::ErrorRef* outError);
  bool releaseSavePointWithName(std::string_view name, platform::ErrorRef* outError);
  bool rollbackToSavePointWithName(std::string_view name, platform::ErrorRef* outError);
  // Runs block inside a savepoint of its own and rolls back to it when the
  // block sets its flag, else releases it. The block does not run when the
  // savepoint cannot start. Answers the error of a failed savepoint
  // statement, or null.
  platform::ErrorRef inSavePoint(const std::function<void(bool& rollback)>& block);

  // --- Flags kept for callers; the layer does not act on them ---

  bool logsErrors() const { return logsErrors_; }
  void setLogsErrors(bool value) { logsErrors_ = value; }
  bool crashOnErrors() const { return crashOnErrors_; }
  void setCrashOnErrors(bool value) { crashOnErrors_ = value; }
  bool traceExecution() const { return traceExecution_; }
  void setTraceExecution(bool value) { traceExecution_ = value; }
  bool checkedOut() const { return checkedOut_; }
  void setCheckedOut(bool value) { checkedOut_ = value; }

  // Busy and locked answers are retried until busyRetryTimeout + 2 have come
  // in a row; 0 (the default) retries without limit.
  int busyRetryTimeout() const { return busyRetryTimeout_; }
  void setBusyRetryTimeout(int value) { busyRetryTimeout_ = value; }

  // --- SqlDatabaseAdditions (sql_database_additions.cpp) ---

  // The first column of the first row, read with the result set's getter of
  // that type; null or 0 when there is no row.
  template <typename... Args>
  std::optional<std::string> stringForQuery(std::string_view sql, const Args&... args) {
    return stringForQueryValues(sql, valuesOf(args...));
  }
  template <typename... Args>
  int intForQuery(std::string_view sql, const Args&... args) {
    return intForQueryValues(sql, valuesOf(args...));
  }
  template <typename... Args>
  long longForQuery(std::string_view sql, const Args&... args) {
    return longForQueryValues(sql, valuesOf(args...));
  }
  template <typename... Args>
  bool boolForQuery(std::string_view sql, const Args&... args) {
    return boolForQueryValues(sql, valuesOf(args...));
  }
  template <typename... Args>
  double doubleForQuery(std::string_view sql, const Args&... args) {
    return doubleForQueryValues(sql, valuesOf(args...));
  }
  template <typename... Args>
  std::optional<platform::Data> dataForQuery(std::string_view sql, const Args&... args) {
    return dataForQueryValues(sql, valuesOf(args...));
  }
  template <typename... Args>
  std::optional<platform::Date> dateForQuery(std::string_view sql, const Args&... args) {
    return dateForQueryValues(sql, valuesOf(args...));
  }
  std::optional<std::string> stringForQueryValues(std::string_view sql, std::span<const platform::Value> args);
  int intForQueryValues(std::string_view sql, std::span<const platform::Value> args);
  long longForQueryValues(std::string_view sql, std::span<const platform::Value> args);
  bool boolForQueryValues(std::string_view sql, std::span<const platform::Value> args);
  double doubleForQueryValues(std::string_view sql, std::span<const platform::Value> args);
  std::optional<platform::Data> dataForQueryValues(std::string_view sql, std::span<const platform::Value> args);
  std::optional<platform::Date> dateForQueryValues(std::string_view sql, std::span<const platform::Value> args);

  // Whether a table of that name exists, ignoring case.
  bool tableExists(std::string_view tableName);
  // Every table, index, view and trigger of the main and temporary schemas.
  std::shared_ptr<SqlResultSet> getSchema();
  // PRAGMA table_info of the table: one row per column.
  std::shared_ptr<SqlResultSet> getTableSchema(std::string_view tableName);
  // Whether the table has a column of that name, ignoring case.
  bool columnExists(std::string_view tableName, std::string_view columnName);
  // Whether the SQL prepares (without running it); on failure, when
  // outError is given, it receives an NSCocoaErrorDomain error with the
  // last error code and message.
  bool validateSQL(std::string_view sql, platform::ErrorRef* outError);

 private:
  template <typename... Args>
  static std::vector<platform::Value> valuesOf(const Args&... args) {
    return {platform::format_detail::toValue(args)...};
  }

  // Prepares sql, or takes its statement from the cache; null on failure.
  // On a preparation failure *prepareResult holds SQLite's result code.
  std::shared_ptr<SqlStatement> statementForSql(std::string_view sql, bool& fromCache, int& prepareResult);
  // Binds positional values, or the dictionary when one is given. On a
  // failure the statement is finalized and false returned (or, for too few
  // positional values, NSRangeException raised).
  bool bindArguments(SqlStatement& statement, bool fromCache, std::span<const platform::Value> values,
                     const platform::Dictionary* dictionary);
  std::shared_ptr<SqlResultSet> runQuery(std::string_view sql, std::span<const platform::Value> values,
                                         const platform::Dictionary* dictionary);
  bool runUpdate(std::string_view sql, std::span<const platform::Value> values,
                 const platform::Dictionary* dictionary, platform::ErrorRef* outError);
  bool isHeldByOpenResultSet(const SqlStatement& statement) const;
  // The file of this object when it may take or keep connections, else null.
  const std::string* reusableFile() const;
  // Moves the cached statements no one else holds, reset and unbound, to
  // the carried ones; the connection is then kept if nothing else runs on
  // it. True when it was kept.
  bool keepConnection(const std::string& file);
  bool takeKeptConnection(int flags);
  // The first row of a query, read by getter, then the result set closed.
  template <typename T, typename Getter>
  T firstValueForQuery(std::string_view sql, std::span<const platform::Value> args, T none, Getter getter);

  sqlite3* db_ = nullptr;  // null while closed
  std::optional<std::string> databasePath_;
  bool logsErrors_ = false;
  bool crashOnErrors_ = false;
  bool traceExecution_ = false;
  bool checkedOut_ = false;
  bool shouldCacheStatements_ = false;
  bool isExecutingStatement_ = false;  // set while preparing, binding and stepping
  bool inTransaction_ = false;
  bool reusesConnections_ = false;
  int openFlags_ = 0;  // of the open connection
  // Statements the connection's earlier owner prepared, handed out instead
  // of preparing the same SQL; reset and unbound.
  std::unordered_map<std::string, sqlite3_stmt*> carriedStatements_;
  int busyRetryTimeout_ = 0;
  std::optional<StatementCache> cachedStatements_;
  // Result sets handed out and not yet closed; they detach themselves on
  // close, so the pointers stay valid.
  std::unordered_set<SqlResultSet*> openResultSets_;
  // SQL function closures; SQLite holds pointers to them.
  std::vector<std::unique_ptr<FunctionBlock>> openFunctions_;
};

}  // namespace talvenor
