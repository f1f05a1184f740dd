#include "Tools/SqlKit/sql_result_set.h"

#include <sqlite3.h>

#include <cstring>

#include "Tools/SqlKit/sql_busy_retry.h"
#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_statement.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/text.h"

namespace talvenor {

using platform::Value;

std::shared_ptr<SqlResultSet> SqlResultSet::resultSetWithStatement(std::shared_ptr<SqlStatement> statement,
                                                                   SqlDatabase* parentDB) {
  return std::make_shared<SqlResultSet>(std::move(statement), parentDB);
}

SqlResultSet::SqlResultSet(std::shared_ptr<SqlStatement> statement, SqlDatabase* parentDB)
    : parentDB_(parentDB), statement_(std::move(statement)) {}

SqlResultSet::~SqlResultSet() { close(); }

bool SqlResultSet::next() {
  sqlite3_stmt* handle = statement_ ? statement_->statement() : nullptr;
  if (!handle) return false;
  SqlBusyRetry retry(parentDB_ ? parentDB_->busyRetryTimeout() : 0);
  int rc;
  for (;;) {
    rc = sqlite3_step(handle);
    if (!SqlBusyRetry::isBusy(rc)) break;
    if (rc == SQLITE_LOCKED) sqlite3_reset(handle);
    if (!retry.pauseAndRetry()) break;
  }
  if (rc == SQLITE_ROW) return true;
  // The end of the rows, an error or giving up: nothing stays open for a
  // caller that reads while next() answers true.
  close();
  return false;
}

bool SqlResultSet::hasAnotherRow() const { return parentDB_ && parentDB_->lastErrorCode() == SQLITE_ROW; }

void SqlResultSet::close() {
  if (statement_) {
    statement_->reset();
    statement_.reset();
  }
  if (parentDB_) {
    SqlDatabase* parent = parentDB_;
    parentDB_ = nullptr;
    parent->resultSetDidClose(this);
  }
}

namespace {

// Equality of two names, without a library call for the short names columns
// usually have: a name read on every row is compared once per row.
bool sameName(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  auto load8 = [](const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  };
  auto load4 = [](const char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  };
  if (n >= 8 && n <= 16) {
    // Two overlapping words cover the whole name.
    return load8(a.data()) == load8(b.data()) && load8(a.data() + n - 8) == load8(b.data() + n - 8);
  }
  if (n >= 4 && n < 8) {
    return load4(a.data()) == load4(b.data()) && load4(a.data() + n - 4) == load4(b.data() + n - 4);
  }
  return a == b;
}

sqlite3_stmt* handleOf(const std::shared_ptr<SqlStatement>& statement) {
  return statement ? statement->statement() : nullptr;
}

// Holds the connection's mutex while a whole row is read: each column call
// takes it again (it is recursive, so that is cheap) instead of taking and
// releasing it on its own. Nothing is held for a connection without one.
class RowReadLock {
 public:
  explicit RowReadLock(sqlite3_stmt* statement)
      : mutex_(statement ? sqlite3_db_mutex(sqlite3_db_handle(statement)) : nullptr) {
    sqlite3_mutex_enter(mutex_);
  }
  ~RowReadLock() { sqlite3_mutex_leave(mutex_); }
  RowReadLock(const RowReadLock&) = delete;
  RowReadLock& operator=(const RowReadLock&) = delete;

 private:
  sqlite3_mutex* mutex_;
};

}  // namespace

int SqlResultSet::columnCount() const { return sqlite3_column_count(handleOf(statement_)); }

std::string SqlResultSet::columnNameForIndex(int columnIndex) const {
  sqlite3_stmt* handle = handleOf(statement_);
  const char* name = handle ? sqlite3_column_name(handle, columnIndex) : nullptr;
  return name ? name : "";
}

void SqlResultSet::setupColumnNames() {
  const int count = columnCount();
  for (int i = 0; i < count; ++i) {
    // A later column with the same name replaces an earlier one.
    columnNameToIndexMap_[platform::lowercaseString(columnNameForIndex(i))] = i;
  }
  columnNamesSetup_ = true;
}

const std::unordered_map<std::string, int>& SqlResultSet::columnNameToIndexMap() {
  if (!columnNamesSetup_) setupColumnNames();
  return columnNameToIndexMap_;
}

int SqlResultSet::columnIndexForName(std::string_view columnName) {
  const std::size_t count = lookedUpNames_.size();
  std::size_t i = nextLookUp_ < count ? nextLookUp_ : 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (sameName(lookedUpNames_[i].first, columnName)) {
      nextLookUp_ = i + 1;
      return lookedUpNames_[i].second;
    }
    if (++i == count) i = 0;
  }
  const auto& map = columnNameToIndexMap();
  auto found = map.find(platform::lowercaseString(columnName));
  const int index = found == map.end() ? -1 : found->second;
  // Remember a bounded number of spellings: callers that build names on the
  // fly should not make every lookup a long walk.
  constexpr std::size_t kMaxRemembered = 64;
  if (count < kMaxRemembered) lookedUpNames_.emplace_back(std::string(columnName), index);
  return index;
}

int SqlResultSet::intForColumnIndex(int columnIndex) const {
  return sqlite3_column_int(handleOf(statement_), columnIndex);
}

long SqlResultSet::longForColumnIndex(int columnIndex) const {
  return static_cast<long>(sqlite3_column_int64(handleOf(statement_), columnIndex));
}

long long SqlResultSet::longLongIntForColumnIndex(int columnIndex) const {
  return sqlite3_column_int64(handleOf(statement_), columnIndex);
}

unsigned long long SqlResultSet::unsignedLongLongIntForColumnIndex(int columnIndex) const {
  return static_cast<unsigned long long>(longLongIntForColumnIndex(columnIndex));
}

bool SqlResultSet::boolForColumnIndex(int columnIndex) const { return intForColumnIndex(columnIndex) != 0; }

double SqlResultSet::doubleForColumnIndex(int columnIndex) const {
  return sqlite3_column_double(handleOf(statement_), columnIndex);
}

bool SqlResultSet::columnIndexIsNull(int columnIndex) const {
  return sqlite3_column_type(handleOf(statement_), columnIndex) == SQLITE_NULL;
}

const char* SqlResultSet::UTF8StringForColumnIndex(int columnIndex) const {
  // SQLite gives no text for a NULL value.
  if (columnIndex < 0) return nullptr;
  return reinterpret_cast<const char*>(sqlite3_column_text(handleOf(statement_), columnIndex));
}

std::optional<std::string> SqlResultSet::stringForColumnIndex(int columnIndex) const {
  // SQLite gives no text for a NULL value.
  if (columnIndex < 0) return std::nullopt;
  sqlite3_stmt* handle = handleOf(statement_);
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, columnIndex));
  if (!text) return std::nullopt;
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(handle, columnIndex)));
}

std::optional<platform::Date> SqlResultSet::dateForColumnIndex(int columnIndex) const {
  if (columnIndex < 0 || columnIndexIsNull(columnIndex)) return std::nullopt;
  return platform::Date::dateWithTimeIntervalSince1970(doubleForColumnIndex(columnIndex));
}

std::optional<std::span<const std::uint8_t>> SqlResultSet::dataNoCopyForColumnIndex(int columnIndex) const {
  if (columnIndex < 0 || columnIndexIsNull(columnIndex)) return std::nullopt;
  sqlite3_stmt* handle = handleOf(statement_);
  // Ask for the bytes before their count: asking converts text to a blob.
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(handle, columnIndex));
  const int length = sqlite3_column_bytes(handle, columnIndex);
  if (!bytes) return std::span<const std::uint8_t>();
  return std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(length));
}

std::optional<platform::Data> SqlResultSet::dataForColumnIndex(int columnIndex) const {
  const auto bytes = dataNoCopyForColumnIndex(columnIndex);
  if (!bytes) return std::nullopt;
  return platform::Data(bytes->begin(), bytes->end());
}

Value SqlResultSet::objectForColumnIndex(int columnIndex) const {
  if (columnIndex < 0) return Value::null();
  switch (sqlite3_column_type(handleOf(statement_), columnIndex)) {
    case SQLITE_INTEGER: return Value(longLongIntForColumnIndex(columnIndex));
    case SQLITE_FLOAT: return Value(doubleForColumnIndex(columnIndex));
    case SQLITE_BLOB: return Value(*dataForColumnIndex(columnIndex));
    case SQLITE_TEXT: return Value(*stringForColumnIndex(columnIndex));
    default: return Value::null();
  }
}

platform::DictionaryRef SqlResultSet::resultDictionary() const {
  if (sqlite3_data_count(handleOf(statement_)) < 1) return nullptr;
  sqlite3_stmt* handle = handleOf(statement_);
  const RowReadLock lock(handle);
  const int count = columnCount();
  auto row = platform::Dictionary::makeWithCapacity(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(handle, i);
    row->setObject(objectForColumnIndex(i), name ? std::string_view(name) : std::string_view());
  }
  return row;
}

std::vector<platform::Value> SqlResultSet::resultValues() const {
  std::vector<platform::Value> values;
  if (sqlite3_data_count(handleOf(statement_)) < 1) return values;
  const RowReadLock lock(handleOf(statement_));
  const int count = columnCount();
  values.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) values.push_back(objectForColumnIndex(i));
  return values;
}

platform::DictionaryRef SqlResultSet::resultDict() {
  if (sqlite3_data_count(handleOf(statement_)) < 1) return nullptr;
  const auto& map = columnNameToIndexMap();
  auto row = platform::Dictionary::make();
  // Walk the columns in order so the keys come out in a stable order; a
  // repeated name takes the value of the column the name map keeps.
  const int count = columnCount();
  for (int i = 0; i < count; ++i) {
    const std::string key = platform::lowercaseString(columnNameForIndex(i));
    row->setObject(objectForColumnIndex(map.at(key)), key);
  }
  return row;
}

void SqlResultSet::kvcMagic(
    const std::function<void(const platform::Value& value, const std::string& key)>& setValueForKey) const {
  const int count = columnCount();
  for (int i = 0; i < count; ++i) {
    if (const auto text = stringForColumnIndex(i)) setValueForKey(Value(*text), columnNameForIndex(i));
  }
}

}  // namespace talvenor
