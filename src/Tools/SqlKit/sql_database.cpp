/*
 * Wraps one SQLite connection: opening it, running queries and updates through prepared
 * statements, and closing it. A statement comes from the per-connection cache, from statements
 * carried over with a kept connection, or from a fresh prepare that is retried while SQLite
 * reports busy. It is then bound and either handed to a result set or stepped once.
 * isExecutingStatement_ guards each run, so a query or update started while another is being set
 * up answers null or false. When connection reuse is on for a file path, close hands the handle
 * and its idle prepared statements to SqlIdleConnections, and a later open with the same file and
 * flags takes them back. Open result sets are tracked by raw pointer, so close can detach and
 * close them before closing the handle.
 */
#include "Tools/SqlKit/sql_database.h"

#include <sqlite3.h>

#include <atomic>
#include <cassert>

#include "Tools/SqlKit/sql_binding.h"
#include "Tools/SqlKit/sql_busy_retry.h"
#include "Tools/SqlKit/sql_closure_runs.h"
#include "Tools/SqlKit/sql_format_arguments.h"
#include "Tools/SqlKit/sql_idle_connections.h"
#include "Tools/SqlKit/sql_result_set.h"
#include "Tools/SqlKit/sql_statement.h"

namespace talvenor {

using platform::Value;

namespace {

// Runs an SQL function's closure; SQLite hands back the closure as user data.
void callFunctionBlock(sqlite3_context* context, int argc, sqlite3_value** argv) {
  // The pointer is the FunctionBlock that makeFunctionNamed stored in openFunctions_; it stays
  // valid while that vector owns it.
  auto* block = static_cast<SqlDatabase::FunctionBlock*>(sqlite3_user_data(context));
  (*block)(context, argc, argv);
}

// Names of the savepoints opened by inSavePoint, unique in the process.
std::atomic<long> savePointCounter{0};

}  // namespace

std::shared_ptr<SqlDatabase> SqlDatabase::databaseWithPath(std::optional<std::string> path) {
  return std::make_shared<SqlDatabase>(std::move(path));
}

SqlDatabase::SqlDatabase(std::optional<std::string> path) : databasePath_(std::move(path)) {
  // Connections are handed between threads by their owners; a build without
  // SQLite's own locking cannot allow that.
  assert(sqlite3_threadsafe());
}

SqlDatabase::~SqlDatabase() { close(); }

std::string SqlDatabase::sqliteLibVersion() { return sqlite3_libversion(); }

bool SqlDatabase::isSQLiteThreadSafe() { return sqlite3_threadsafe() != 0; }

// --- Connection ---

bool SqlDatabase::open() {
  // As sqlite3_open: read and write, made when missing.
  return openWithFlags(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

// This only takes a kept connection and never opens a new one. It answers false when the
// connection is already open.
bool SqlDatabase::openKeptConnection() { return !db_ && takeKeptConnection(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE); }

bool SqlDatabase::takeKeptConnection(int flags) {
  // reusableFile answers null when reuse is off or the path is missing, empty or in-memory.
  const std::string* file = reusableFile();
  if (!file) return false;
  std::optional<SqlIdleConnections::Connection> kept = SqlIdleConnections::take(*file, flags);
  if (!kept) return false;
  db_ = kept->handle;
  // Carried statements are matched by SQL text in statementForSql, so a query with the same text
  // reuses one without preparing it again.
  carriedStatements_ = std::move(kept->statements);
  openFlags_ = flags;
  return true;
}

bool SqlDatabase::openWithFlags(int flags) {
  // An already open connection answers true without comparing its flags with the ones asked for.
  if (db_) return true;
  if (takeKeptConnection(flags)) return true;
  // With no path, the connection is an in-memory database.
  const char* path = databasePath_ ? databasePath_->c_str() : ":memory:";
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(path, &handle, flags, nullptr) != SQLITE_OK) {
    // SQLite hands back a handle even when opening fails; keeping it would
    // make the next open() answer true on a connection that never worked.
    sqlite3_close(handle);
    return false;
  }
  db_ = handle;
  openFlags_ = flags;
  return true;
}

bool SqlDatabase::keepConnection(const std::string& file) {
  // SQLite still holds the closures of this object's functions.
  if (!openFunctions_.empty()) return false;
  // Result sets are closed first so that their statements are released and can be reset below.
  closeOpenResultSets();
  if (cachedStatements_) {
    for (auto entry = cachedStatements_->begin(); entry != cachedStatements_->end();) {
      const std::shared_ptr<SqlStatement>& holder = entry->second;
      sqlite3_stmt* statement = holder->statement();
      // A statement stays in the cache when its holder has no handle, when someone outside the
      // cache still holds it (use_count above 1), or when its SQL already has a carried statement.
      // Such statements are closed with the rest by clearCachedStatements below.
      if (!statement || holder.use_count() > 1 || carriedStatements_.count(entry->first)) {
        ++entry;
        continue;
      }
      // The handle is reset and its bindings cleared so that it carries no stepping state or
      // values into its next user.
      sqlite3_reset(statement);
      sqlite3_clear_bindings(statement);
      // The holder gives up the handle, which now belongs to carriedStatements_.
      holder->setStatement(nullptr);
      carriedStatements_.emplace(entry->first, statement);
      entry = cachedStatements_->erase(entry);
    }
  }
  clearCachedStatements();
  // Idle: no transaction open and no statement but the carried ones, none
  // of them running.
  bool idle = sqlite3_get_autocommit(db_) != 0;
  std::size_t statements = 0;
  // Every statement on the connection is counted. For example, two carried statements plus one
  // still held by a caller count 3, not 2, so the connection is not kept.
  for (sqlite3_stmt* statement = sqlite3_next_stmt(db_, nullptr); idle && statement;
       statement = sqlite3_next_stmt(db_, statement)) {
    ++statements;
    idle = !sqlite3_stmt_busy(statement);
  }
  if (!idle || statements != carriedStatements_.size()) return false;
  SqlIdleConnections::Connection connection{db_, std::move(carriedStatements_)};
  // If the pool refuses, the statements come back here so the rest of close can finalize them and
  // close the handle itself.
  if (!SqlIdleConnections::keep(connection, file, openFlags_)) {
    carriedStatements_ = std::move(connection.statements);
    return false;
  }
  carriedStatements_.clear();
  // db_ is cleared so that this object no longer uses the handle the pool now owns.
  db_ = nullptr;
  return true;
}

const std::string* SqlDatabase::reusableFile() const {
  if (!reusesConnections_ || !databasePath_ || databasePath_->empty() || *databasePath_ == ":memory:") {
    return nullptr;
  }
  return &*databasePath_;
}

bool SqlDatabase::close() {
  if (db_) {
    if (const std::string* file = reusableFile()) {
      if (keepConnection(*file)) return true;
    }
  }
  // Cached statements, result sets and carried statements are finished before sqlite3_close,
  // because SQLite answers busy while statements of the connection remain unfinalized.
  clearCachedStatements();
  closeOpenResultSets();
  for (auto& [sql, statement] : carriedStatements_) sqlite3_finalize(statement);
  carriedStatements_.clear();
  if (!db_) return true;

  // With busyRetryTimeout_ 0 the loop retries until the close succeeds. With a positive limit it
  // can give up and answer false, leaving db_ set.
  SqlBusyRetry retry(busyRetryTimeout_);
  bool finalizedLeftovers = false;
  for (;;) {
    const int rc = sqlite3_close(db_);
    if (!SqlBusyRetry::isBusy(rc)) break;
    if (!retry.pauseAndRetry()) return false;
    if (!finalizedLeftovers) {
      // Statements nobody holds any more still keep the connection busy.
      finalizedLeftovers = true;
      while (sqlite3_stmt* statement = sqlite3_next_stmt(db_, nullptr)) sqlite3_finalize(statement);
    }
  }
  db_ = nullptr;
  return true;
}

bool SqlDatabase::goodConnection() {
  if (!db_) return false;
  // Only preparing and binding are checked; the result set is closed without any row being
  // stepped.
  auto resultSet = executeQuery("select name from sqlite_master where type='table'");
  if (!resultSet) return false;
  resultSet->close();
  return true;
}

// Both key calls answer false and make no use of the key given.
bool SqlDatabase::rekey(std::string_view) { return false; }

bool SqlDatabase::setKey(std::string_view) { return false; }

// --- Running statements ---

bool SqlDatabase::isHeldByOpenResultSet(const SqlStatement& statement) const {
  // Statements are compared by address, so two statements with the same SQL are told apart.
  for (const SqlResultSet* resultSet : openResultSets_) {
    if (resultSet->statement().get() == &statement) return true;
  }
  return false;
}

std::shared_ptr<SqlStatement> SqlDatabase::statementForSql(std::string_view sql, bool& fromCache,
                                                            int& prepareResult) {
  // Both outputs are set first so that every return leaves them defined.
  fromCache = false;
  prepareResult = SQLITE_OK;
  std::shared_ptr<SqlStatement> holder;
  if (shouldCacheStatements_) {
    holder = cachedStatementForQuery(sql);
    // A cached statement that an open result set is still stepping cannot be
    // rebound under it; such a query gets a fresh statement of its own.
    if (holder && isHeldByOpenResultSet(*holder)) holder = nullptr;
    // fromCache stays true when the cached holder has lost its handle. That holder is then
    // refilled below rather than replaced.
    fromCache = holder != nullptr;
    if (holder && holder->statement()) return holder;
  }

  sqlite3_stmt* statement = nullptr;
  int rc = SQLITE_OK;
  // A carried statement is used once: erasing it hands the handle to the holder made below.
  if (auto carried = carriedStatements_.find(std::string(sql)); carried != carriedStatements_.end()) {
    statement = carried->second;
    carriedStatements_.erase(carried);
  } else {
    SqlBusyRetry retry(busyRetryTimeout_);
    for (;;) {
      rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
      if (!SqlBusyRetry::isBusy(rc)) break;
      // A prepare still busy when the retries run out leaves rc busy, and that is reported as the
      // failure below.
      if (!retry.pauseAndRetry()) break;
    }
  }
  if (rc != SQLITE_OK) {
    // Finalizing a null statement does nothing, so this also covers a prepare that produced none.
    sqlite3_finalize(statement);
    prepareResult = rc;
    return nullptr;
  }
  if (holder) {
    holder->setStatement(statement);  // a cached holder whose statement was closed
    return holder;
  }
  return std::make_shared<SqlStatement>(statement);
}

bool SqlDatabase::bindArguments(SqlStatement& statement, bool fromCache, std::span<const Value> values,
                                const platform::Dictionary* dictionary) {
  if (dictionary) {
    // A dictionary whose key count does not match closes the statement and answers false quietly;
    // only positional arguments raise.
    if (bindSqlParameterDictionary(statement.statement(), *dictionary)) return true;
    statement.close();
    return false;
  }
  if (bindSqlArguments(statement.statement(), values)) return true;
  // Fewer arguments than parameters is a caller error. Leave the connection
  // usable before raising it.
  const int parameterCount = sqlite3_bind_parameter_count(statement.statement());
  // The SQL for the message comes from the holder, falling back to SQLite's copy of the prepared
  // text.
  const std::string sql = statement.query().empty() ? sqlite3_sql(statement.statement()) : statement.query();
  if (fromCache) {
    // A cached statement is only reset, so the cache keeps it; a statement outside the cache is
    // closed.
    statement.reset();
  } else {
    statement.close();
  }
  // This is cleared before the throw, or every later call on this connection would answer null or
  // false.
  isExecutingStatement_ = false;
  throw platform::Exception(
      platform::NSRangeException,
      platform::format("%lu arguments given for %d parameters of: %@", values.size(), parameterCount, sql));
}

std::shared_ptr<SqlResultSet> SqlDatabase::runQuery(std::string_view sql, std::span<const Value> values,
                                                    const platform::Dictionary* dictionary) {
  if (!db_ || isExecutingStatement_) return nullptr;
  isExecutingStatement_ = true;

  bool fromCache = false;
  int prepareResult = SQLITE_OK;
  std::shared_ptr<SqlStatement> statement = statementForSql(sql, fromCache, prepareResult);
  if (!statement) {
    isExecutingStatement_ = false;
    return nullptr;
  }
  if (!bindArguments(*statement, fromCache, values, dictionary)) {
    isExecutingStatement_ = false;
    return nullptr;
  }
  // Only a freshly prepared statement goes into the cache, and only when no entry exists for its
  // SQL. A statement prepared because the cached one was held by a result set therefore stays out.
  if (!fromCache && shouldCacheStatements_ && !cachedStatementForQuery(sql)) {
    setCachedStatement(statement, sql);
  }

  auto resultSet = SqlResultSet::resultSetWithStatement(statement, this);
  resultSet->setQuery(std::string(sql));
  // The set holds a raw pointer and does not own the result set; closeOpenResultSets detaches each
  // one before closing it.
  openResultSets_.insert(resultSet.get());
  // The use count grows by one for each run handed to a result set.
  statement->setUseCount(statement->useCount() + 1);
  isExecutingStatement_ = false;
  return resultSet;
}

bool SqlDatabase::runUpdate(std::string_view sql, std::span<const Value> values,
                            const platform::Dictionary* dictionary, platform::ErrorRef* outError) {
  if (!db_ || isExecutingStatement_) return false;
  isExecutingStatement_ = true;

  bool fromCache = false;
  int prepareResult = SQLITE_OK;
  std::shared_ptr<SqlStatement> statement = statementForSql(sql, fromCache, prepareResult);
  if (!statement) {
    if (outError) {
      // The message text serves as the domain, as callers of this form expect.
      *outError = std::make_shared<platform::Error>(sqlite3_errmsg(db_), prepareResult);
    }
    isExecutingStatement_ = false;
    return false;
  }
  if (!bindArguments(*statement, fromCache, values, dictionary)) {
    isExecutingStatement_ = false;
    return false;
  }

  sqlite3_stmt* handle = statement->statement();
  SqlBusyRetry retry(busyRetryTimeout_);
  int rc;
  for (;;) {
    rc = sqlite3_step(handle);
    if (!SqlBusyRetry::isBusy(rc)) break;
    // On SQLITE_LOCKED the statement is reset before the next try, and rc takes the reset's code.
    // If retries run out, that code decides the result.
    if (rc == SQLITE_LOCKED) rc = sqlite3_reset(handle);
    if (!retry.pauseAndRetry()) break;
  }

  // For example, on the first run of an uncached SQL with caching on, cacheable is true, so the
  // statement is stored, counted and reset for the next run.
  const bool cacheable = !fromCache && shouldCacheStatements_ && !cachedStatementForQuery(sql);
  if (fromCache || cacheable) {
    if (cacheable) setCachedStatement(statement, sql);
    statement->setUseCount(statement->useCount() + 1);
    statement->reset();
  } else {
    statement->close();
  }
  isExecutingStatement_ = false;
  // SQLITE_ROW counts as failure here, so an update whose first step yields a row answers false.
  return rc == SQLITE_DONE || rc == SQLITE_OK;
}

std::shared_ptr<SqlResultSet> SqlDatabase::executeQuery(std::string_view sql, const platform::ArrayRef& arguments) {
  // A null array runs with no arguments, which binds only when the SQL has no parameters.
  const std::vector<Value> values = arguments ? arguments->toVector() : std::vector<Value>{};
  return runQuery(sql, values, nullptr);
}

std::shared_ptr<SqlResultSet> SqlDatabase::executeQuery(std::string_view sql,
                                                        const platform::DictionaryRef& arguments) {
  if (!arguments) return runQuery(sql, {}, nullptr);
  return runQuery(sql, {}, arguments.get());
}

std::shared_ptr<SqlResultSet> SqlDatabase::executeQueryWithFormatValues(std::string_view format,
                                                                        std::span<const Value> values) {
  // extractSqlFormatArguments turns the format and values into SQL text and a positional argument
  // list, which then run like any positional query.
  const SqlWithArguments extracted = extractSqlFormatArguments(format, values);
  return runQuery(extracted.sql, extracted.arguments, nullptr);
}

bool SqlDatabase::executeUpdate(std::string_view sql, const platform::ArrayRef& arguments) {
  const std::vector<Value> values = arguments ? arguments->toVector() : std::vector<Value>{};
  return runUpdate(sql, values, nullptr, nullptr);
}

bool SqlDatabase::executeUpdateWithValues(std::string_view sql, std::span<const Value> values) {
  return runUpdate(sql, values, nullptr, nullptr);
}

bool SqlDatabase::executeUpdate(std::string_view sql, const platform::DictionaryRef& arguments) {
  if (!arguments) return runUpdate(sql, {}, nullptr, nullptr);
  return runUpdate(sql, {}, arguments.get(), nullptr);
}

bool SqlDatabase::executeUpdateWithFormatValues(std::string_view format, std::span<const Value> values) {
  const SqlWithArguments extracted = extractSqlFormatArguments(format, values);
  return runUpdate(extracted.sql, extracted.arguments, nullptr, nullptr);
}

std::int64_t SqlDatabase::lastInsertRowId() const {
  // This answers 0 while a statement is being set up or when there is no connection; otherwise it
  // answers SQLite's own value.
  if (!db_ || isExecutingStatement_) return 0;
  return sqlite3_last_insert_rowid(db_);
}

int SqlDatabase::changes() const {
  if (!db_ || isExecutingStatement_) return 0;
  return sqlite3_changes(db_);
}

// --- Last error ---

std::string SqlDatabase::lastErrorMessage() const { return sqlite3_errmsg(db_); }

int SqlDatabase::lastErrorCode() const { return sqlite3_errcode(db_); }

bool SqlDatabase::hadError() const {
  const int code = lastErrorCode();
  // Only codes strictly between SQLITE_OK (0) and SQLITE_ROW (100) count as errors; ROW and DONE
  // do not.
  return code > SQLITE_OK && code < SQLITE_ROW;
}

platform::ErrorRef SqlDatabase::lastError() const {
  return platform::Error::make("SqlDatabase", lastErrorCode(), lastErrorMessage());
}

// --- Statement cache ---

void SqlDatabase::setShouldCacheStatements(bool value) {
  shouldCacheStatements_ = value;
  // Turning caching on creates an empty map if there is none; turning it off discards the map.
  if (value && !cachedStatements_) cachedStatements_.emplace();
  if (!value) cachedStatements_.reset();
}

std::shared_ptr<SqlStatement> SqlDatabase::cachedStatementForQuery(std::string_view sql) const {
  if (!cachedStatements_) return nullptr;
  auto it = cachedStatements_->find(std::string(sql));
  return it == cachedStatements_->end() ? nullptr : it->second;
}

void SqlDatabase::setCachedStatement(const std::shared_ptr<SqlStatement>& statement, std::string_view sql) {
  // The query text is set even when there is no map, so that messages can name the SQL.
  statement->setQuery(std::string(sql));
  if (!cachedStatements_) return;
  (*cachedStatements_)[std::string(sql)] = statement;
}

void SqlDatabase::clearCachedStatements() {
  if (!cachedStatements_) return;
  // Each holder is closed before the map is emptied, so holders still referenced elsewhere are
  // closed as well.
  for (auto& [sql, statement] : *cachedStatements_) statement->close();
  cachedStatements_->clear();
}

// --- Open result sets ---

void SqlDatabase::closeOpenResultSets() {
  // Detach each one first so that its close does not call back into the set
  // being walked.
  const std::unordered_set<SqlResultSet*> open = std::move(openResultSets_);
  // A moved-from set is valid but unspecified, so it is cleared explicitly.
  openResultSets_.clear();
  for (SqlResultSet* resultSet : open) {
    resultSet->setParentDB(nullptr);
    resultSet->close();
  }
}

// --- SQL functions ---

void SqlDatabase::makeFunctionNamed(std::string_view name, int maximumArguments, FunctionBlock block) {
  if (!db_) return;
  // The closure is heap-held at a stable address because SQLite keeps the raw pointer as user
  // data; growing the vector moves only the unique_ptrs.
  openFunctions_.push_back(std::make_unique<FunctionBlock>(std::move(block)));
  const std::string functionName(name);
  // No destructor is passed, so SQLite never frees the closure. openFunctions_ owns it, which is
  // why keepConnection refuses while any exist.
  sqlite3_create_function(db_, functionName.c_str(), maximumArguments, SQLITE_UTF8, openFunctions_.back().get(),
                          callFunctionBlock, nullptr, nullptr);
}

// --- Transactions and savepoints ---

bool SqlDatabase::beginTransaction() {
  // An exclusive transaction takes its lock at once, while the deferred form below waits for the
  // first read or write.
  const bool ok = executeUpdate("begin exclusive transaction");
  // inTransaction_ changes only when the statement succeeds; the same holds in the three methods
  // below.
  if (ok) inTransaction_ = true;
  return ok;
}

bool SqlDatabase::beginDeferredTransaction() {
  const bool ok = executeUpdate("begin deferred transaction");
  if (ok) inTransaction_ = true;
  return ok;
}

bool SqlDatabase::commit() {
  const bool ok = executeUpdate("commit transaction");
  if (ok) inTransaction_ = false;
  return ok;
}

bool SqlDatabase::rollback() {
  const bool ok = executeUpdate("rollback transaction");
  if (ok) inTransaction_ = false;
  return ok;
}

namespace {

bool runSavePointStatement(SqlDatabase& db, const std::string& sql, platform::ErrorRef* outError) {
  const bool ok = db.executeUpdate(sql);
  // The error is read right after the failed statement, before another call can replace SQLite's
  // last error.
  if (!ok && outError) *outError = db.lastError();
  return ok;
}

}  // namespace

bool SqlDatabase::startSavePointWithName(std::string_view name, platform::ErrorRef* outError) {
  return runSavePointStatement(*this, platform::format("savepoint '%@';", name), outError);
}

bool SqlDatabase::releaseSavePointWithName(std::string_view name, platform::ErrorRef* outError) {
  return runSavePointStatement(*this, platform::format("release savepoint '%@';", name), outError);
}

bool SqlDatabase::rollbackToSavePointWithName(std::string_view name, platform::ErrorRef* outError) {
  return runSavePointStatement(*this, platform::format("rollback transaction to savepoint '%@';", name),
                               outError);
}

platform::ErrorRef SqlDatabase::inSavePoint(const std::function<void(bool& rollback)>& block) {
  // Names run dbSavePoint0, dbSavePoint1 and so on across all connections in the process, so
  // nested savepoints never share a name.
  const std::string name = platform::format("dbSavePoint%ld", savePointCounter.fetch_add(1));
  return runInSavePoint(*this, name, block);
}

}  // namespace talvenor
