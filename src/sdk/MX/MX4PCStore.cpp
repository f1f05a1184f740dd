/*
 * Keeps analytics events, the device user and the configuration blocks in one SQLite file, and
 * sends every statement through run while the recursive database lock is held. The event, user and
 * configuration writers queue their work on the store's serial queue and capture only a weak
 * reference, so work that runs after the store is released skips the database. Events go from
 * waiting (1) to in flight (2) when a batch is handed to the sender. On success they are deleted;
 * on failure they go back to waiting with a higher send count. numStoredEvents_ follows the number
 * of waiting rows and is recounted after each batch and each trim.
 */
#include "sdk/MX/MX4PCStore.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/bundle.h"
#include "platform/foundation/date.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/sandbox.h"
#include "Tools/share/StrictNumber.h"
#include "platform/foundation/user_defaults.h"
#include "sdk/MX/MX4PCDeviceUDID.h"

namespace talvenor {

// "if not exists" lets initDB run these on every open, and again after a corrupt file is made
// anew; the primary key on type lets storeConfig's "replace into" keep one row per block type.
const char* const MX4PCStore::kCreateStatements[3] = {
    ("create table if not exists events(event_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, content TEXT, status "
     "INTEGER, send_count INTEGER, ts INTEGER)"),
    "create table if not exists user(uid TEXT, user_type INTEGER, app_ver TEXT, ts INTEGER, PRIMARY KEY(uid))",
    "create table if not exists config(type INTEGER, content TEXT, md5sum TEXT, version INTEGER, PRIMARY KEY(type))",
};

namespace {

// The unsigned value of a column's text; 0 for NULL or no number.
std::uint32_t numberOf(const std::optional<std::string>& text) {
  // strtoull stops at the first non-digit, so "12abc" gives 12 and "abc" gives 0; the cast keeps
  // only the low 32 bits of larger values.
  if (!text) return 0;
  return static_cast<std::uint32_t>(std::strtoull(text->c_str(), nullptr, 10));
}

// Whole seconds since 1970, truncated to 32 bits.
std::uint32_t now() { return static_cast<std::uint32_t>(platform::Date::now().timeIntervalSince1970()); }

// A stored event's text size in bytes, as SQLite measures it.
constexpr const char* kContentBytes = "length(CAST(content AS BLOB))";

}  // namespace

std::uint64_t MX4PCStoreSettings::maxStoreBytesSetting() {
  const char* value = std::getenv(kMaxStoreBytesVariable);
  // An unset variable, or a value byteCountSetting gives no result for, leaves the default of 4 <<
  // 20 = 4194304 bytes.
  return value ? byteCountSetting(value).value_or(kDefaultMaxStoreBytes) : kDefaultMaxStoreBytes;
}

std::shared_ptr<MX4PCStore> MX4PCStore::getInstance() {
  // The function-local static is built once, on the first call, even when several threads call at
  // once; the identity lambda runs only when loadUserOnQueue has to create the user row.
  static const std::shared_ptr<MX4PCStore> shared =
      make(platform::Sandbox::current()->documents() + "/" + kFileName,
           platform::UserDefaults::standardUserDefaults(), [] {
             const platform::Value version =
                 platform::Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString");
             return MX4PCStoreIdentity{MX4PCDeviceUDID::value(), version.stringValue()};
           });
  return shared;
}

std::shared_ptr<MX4PCStore> MX4PCStore::make(std::string path, std::shared_ptr<platform::UserDefaults> defaults,
                                             std::function<MX4PCStoreIdentity()> identity) {
  auto store = std::make_shared<MX4PCStore>(std::move(path), std::move(defaults), std::move(identity));
  // initDB needs weak_from_this, which works only once a shared_ptr owns the object, so it runs
  // here after make_shared and not in the constructor.
  store->initDB();
  return store;
}

MX4PCStore::MX4PCStore(std::string path, std::shared_ptr<platform::UserDefaults> defaults,
                       std::function<MX4PCStoreIdentity()> identity)
    : path_(std::move(path)),
      defaults_(std::move(defaults)),
      identity_(std::move(identity)),
      queue_(platform::DispatchQueue::create(kQueueLabel)) {}

// Queued blocks that run after this point fail to lock their weak reference and skip their
// database work.
MX4PCStore::~MX4PCStore() { closeDB(); }

void MX4PCStore::setSettings(const MX4PCStoreSettings& settings) {
  std::lock_guard lock(settingsMutex_);
  settings_ = settings;
}

// Returns a copy, so callers read one consistent set of limits without holding the lock.
MX4PCStoreSettings MX4PCStore::settings() const {
  std::lock_guard lock(settingsMutex_);
  return settings_;
}

void MX4PCStore::setSender(std::shared_ptr<MX4PCBatchSender> sender) {
  std::lock_guard lock(settingsMutex_);
  sender_ = std::move(sender);
}

void MX4PCStore::setStatementTrace(std::function<void(const std::string&)> trace) {
  std::lock_guard lock(settingsMutex_);
  trace_ = std::move(trace);
}

// The callback is copied under the lock and called outside it, so it runs without settingsMutex_
// held.
void MX4PCStore::trace(const std::string& sql) {
  std::function<void(const std::string&)> trace;
  {
    std::lock_guard lock(settingsMutex_);
    trace = trace_;
  }
  if (trace) trace(sql);
}

// ---- The database ----

sqlite3* MX4PCStore::getDB() {
  // Opens lazily and caches the handle; once db_ is set, later calls return it without touching
  // the file.
  std::lock_guard lock(dbMutex_);
  if (db_ != nullptr) return db_;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // SQLite can hand back a handle even when the open fails, so it is closed here; db_ stays null
    // and the next call tries again.
    sqlite3_close(db);
    return nullptr;
  }
  db_ = db;
  return db_;
}

bool MX4PCStore::isOpen() { return getDB() != nullptr; }

void MX4PCStore::initDB() {
  if (getDB() != nullptr) {
    // The marker is written only when it reads 0, so a value already stored is kept.
    if (defaults_ && defaults_->integerForKey(kFormatMarkerKey) == 0) {
      defaults_->setInteger(1, kFormatMarkerKey);
      defaults_->synchronize();
    }
    // The create results are ignored; a table that fails to appear shows up later as failing
    // statements.
    for (const char* statement : kCreateStatements) execConstant(statement);
  }
  std::weak_ptr<MX4PCStore> weakSelf = weak_from_this();
  // Runs after any work already queued: every in-flight row goes back to waiting, because no
  // upload from before this open can still report, and then the waiting count is taken.
  queue_->async([weakSelf] {
    auto self = weakSelf.lock();
    if (!self) return;
    self->updateDatabase("update events set status=?  where status = ?", {kWaiting, kInFlight});
    self->numStoredEvents_ = self->getStoredEventsNum();
  });
}

void MX4PCStore::closeDB() {
  std::lock_guard lock(dbMutex_);
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
}

// The lock is recursive, so closeDB can take it again; a failure of std::remove is ignored.
void MX4PCStore::deleteDB() {
  std::lock_guard lock(dbMutex_);
  closeDB();
  std::remove(path_.c_str());
}

int MX4PCStore::execConstant(const char* sql) {
  std::lock_guard lock(dbMutex_);
  sqlite3* db = getDB();
  // -1 cannot be confused with a SQLite result code, since those are never negative.
  if (db == nullptr) return -1;
  trace(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  // The error text is freed unread; callers see only the code.
  sqlite3_free(message);
  return rc;
}

int MX4PCStore::run(const std::string& sql, const std::vector<Bound>& values, std::vector<Row>* rows) {
  std::lock_guard lock(dbMutex_);
  sqlite3* db = getDB();
  if (db == nullptr) return -1;
  trace(sql);
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(statement);
    return rc;
  }
  for (size_t i = 0; i < values.size(); ++i) {
    // SQLite numbers its parameters from 1, so value i binds to index i + 1.
    const int index = static_cast<int>(i) + 1;
    if (const auto* number = std::get_if<long long>(&values[i])) {
      sqlite3_bind_int64(statement, index, *number);
    } else {
      const std::string& text = std::get<std::string>(values[i]);
      // SQLITE_TRANSIENT makes SQLite copy the text, so the values vector does not have to outlive
      // the statement.
      sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    // Without a rows vector the statement is still stepped to the end, which is what runs an
    // update or a delete.
    if (rows == nullptr) continue;
    const int columns = sqlite3_column_count(statement);
    // A row whose first column is NULL is dropped; for example "select max(x)" on an empty table
    // yields no rows at all.
    if (columns == 0 || sqlite3_column_type(statement, 0) == SQLITE_NULL) continue;
    Row row;
    for (int column = 0; column < columns; ++column) {
      // Every column is read as text, so integers come back as decimal strings for numberOf to
      // parse; the byte count is read after the text, which gives the text's length.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      row.push_back(text != nullptr ? std::optional<std::string>(std::string(
                                          text, static_cast<size_t>(sqlite3_column_bytes(statement, column))))
                                    : std::nullopt);
    }
    rows->push_back(std::move(row));
  }
  sqlite3_finalize(statement);
  // SQLITE_DONE becomes SQLITE_OK; any other code, such as SQLITE_BUSY, is returned as it is,
  // after the rows stepped so far have already been appended.
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int MX4PCStore::updateDatabase(const std::string& sql, const std::vector<Bound>& values) {
  std::lock_guard lock(dbMutex_);
  const int rc = run(sql, values, nullptr);
  if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB) {
    // The file cannot serve again: start afresh.
    deleteDB();
    // initDB recreates the tables right away and queues the in-flight reset; rc is still returned,
    // so the caller sees the failure.
    initDB();
  }
  return rc;
}

int MX4PCStore::query(const std::string& sql, const std::vector<Bound>& values, std::vector<Row>* rows) {
  if (rows == nullptr) return -1;
  return run(sql, values, rows);
}

std::uint32_t MX4PCStore::getStoredEventsNum() {
  std::vector<Row> rows;
  // Any failure reads as 0 waiting events.
  if (query("select count(*) from events where status=?", {kWaiting}, &rows) != SQLITE_OK) return 0;
  if (rows.size() != 1 || rows[0].size() != 1) return 0;
  return numberOf(rows[0][0]);
}

// ---- Events ----

void MX4PCStore::storeEvent(std::shared_ptr<const MX4PCStorable> event, std::function<void()> completion) {
  std::weak_ptr<MX4PCStore> weakSelf = weak_from_this();
  queue_->async([weakSelf, event = std::move(event), completion = std::move(completion)] {
    // completion runs even when the store is gone or the event is null.
    if (auto self = weakSelf.lock(); self && event) self->storeOnQueue(*event, kWaiting);
    if (completion) completion();
  });
}

void MX4PCStore::storeEventForUpload(std::shared_ptr<const MX4PCStorable> event,
                                     std::function<void(std::optional<MX4PCStoreEvent>)> stored) {
  std::weak_ptr<MX4PCStore> weakSelf = weak_from_this();
  queue_->async([weakSelf, event = std::move(event), stored = std::move(stored)] {
    std::optional<MX4PCStoreEvent> row;
    // In those same cases `stored` receives none.
    if (auto self = weakSelf.lock(); self && event) row = self->storeOnQueue(*event, kInFlight);
    if (stored) stored(std::move(row));
  });
}

std::uint64_t MX4PCStore::storedBytes() {
  std::vector<Row> rows;
  // coalesce turns the sum over an empty table into 0 and not NULL, which run would drop; both
  // waiting and in-flight rows are counted.
  if (query(std::string("select coalesce(sum(") + kContentBytes + "), 0) from events", {}, &rows) != SQLITE_OK ||
      rows.size() != 1 || rows[0].size() != 1 || !rows[0][0]) {
    return 0;
  }
  return std::strtoull(rows[0][0]->c_str(), nullptr, 10);
}

int MX4PCStore::deleteOldestWaiting(long long count) {
  // event_id breaks ties between events with the same second, so the earliest inserted go first.
  return updateDatabase("delete from events where event_id in (select event_id from events where status=? "
                        "order by ts, event_id limit ?)",
                        {kWaiting, count});
}

bool MX4PCStore::makeRoomFor(std::uint64_t size, std::uint64_t limit) {
  // An event larger than the whole limit can never fit, whatever is deleted.
  if (size > limit) return false;
  const std::uint64_t total = storedBytes();
  if (total + size <= limit) return true;
  // Example: limit 100, total 90, size 30 gives toFree 20; waiting rows of 8 and then 15 bytes
  // bring it to 12 and then 0 (min keeps it from wrapping), so count is 2.
  std::uint64_t toFree = total + size - limit;
  std::vector<Row> oldest;
  query(std::string("select event_id, ") + kContentBytes + " from events where status=? order by ts, event_id",
        {kWaiting}, &oldest);
  long long count = 0;
  for (const Row& row : oldest) {
    if (toFree == 0) break;
    const std::uint64_t bytes = row.size() == 2 && row[1] ? std::strtoull(row[1]->c_str(), nullptr, 10) : 0;
    toFree -= std::min(toFree, bytes);
    ++count;
  }
  // Nothing has been deleted yet, so an event that cannot fit leaves the table as it was.
  if (toFree > 0) return false;  // what is in flight leaves no room
  const int rc = deleteOldestWaiting(count);
  numStoredEvents_ = getStoredEventsNum();
  return rc == SQLITE_OK;
}

std::optional<MX4PCStoreEvent> MX4PCStore::storeOnQueue(const MX4PCStorable& event, std::uint32_t status) {
  const MX4PCStoreSettings limits = settings();
  const std::uint32_t cap = limits.maxStoreEventCount;
  const std::uint32_t stored = numStoredEvents_.load();
  if (stored >= cap) {
    // Only the oldest waiting events needed to stay at the cap go.
    const long long excess = static_cast<long long>(stored) - cap + 1;
    if (deleteOldestWaiting(excess) == SQLITE_OK) {
      numStoredEvents_ = getStoredEventsNum();
    }
  }
  const auto json = event.toJsonString();
  if (!json) return std::nullopt;
  // Held across the insert and the reading of its row id.
  std::lock_guard lock(dbMutex_);
  if (!makeRoomFor(json->size(), limits.maxStoreBytes)) return std::nullopt;
  if (updateDatabase("insert into events(content, status, send_count,ts) values(?, ?, ?, ?)",
                     {*json, static_cast<long long>(status), 0LL, static_cast<long long>(event.ts())}) != SQLITE_OK) {
    return std::nullopt;
  }
  // Only waiting inserts join the count, since numStoredEvents_ counts waiting rows alone.
  if (status == kWaiting) ++numStoredEvents_;
  sqlite3* db = getDB();
  if (db == nullptr) return std::nullopt;
  // The row id is the event_id (an INTEGER PRIMARY KEY aliases it), cast to 32 bits.
  return MX4PCStoreEvent{static_cast<std::uint32_t>(sqlite3_last_insert_rowid(db)), status, 0, event.ts(), *json};
}

void MX4PCStore::loadCachedEvents(std::vector<MX4PCStoreEvent>* events) {
  std::vector<Row> rows;
  // Rows are ordered by ts alone, so events with the same ts come in an order SQLite chooses;
  // results are appended to *events, which is not cleared.
  query("select event_id, content, status, send_count,ts from events where status = ? order by ts limit ?",
        {kWaiting, static_cast<long long>(settings().maxLoadEventCount)}, &rows);
  for (const Row& row : rows) {
    if (row.size() != 5) continue;
    events->push_back(MX4PCStoreEvent{numberOf(row[0]), numberOf(row[2]), numberOf(row[3]), numberOf(row[4]),
                                      row[1].value_or("")});
  }
}

void MX4PCStore::sendCachedEvents(std::int32_t count) {
  std::weak_ptr<MX4PCStore> weakSelf = weak_from_this();
  queue_->async([weakSelf, count] {
    if (auto self = weakSelf.lock()) self->sendOnQueue(count);
  });
}

void MX4PCStore::sendOnQueue(std::int32_t count) {
  const MX4PCStoreSettings limits = settings();
  // `count` does not size the batch; the batch is capped by maxLoadEventCount, and count only
  // decides what follows in uploadFinished.
  if (!limits.statEnable || numStoredEvents_.load() == 0) return;
  std::shared_ptr<MX4PCBatchSender> sender;
  {
    std::lock_guard lock(settingsMutex_);
    sender = sender_;
  }
  if (!sender) return;
  std::vector<MX4PCStoreEvent> batch;
  loadCachedEvents(&batch);
  if (batch.empty()) return;  // nothing waits although the count says so
  std::vector<std::string> contents;
  contents.reserve(batch.size());
  // The sender receives only the JSON texts; the full rows stay in `batch` for the callback.
  for (const auto& event : batch) contents.push_back(event.content);
  // Marked at once, not queued behind this work: a send queued meanwhile
  // must not load the same events again.
  markOnQueue(batch, kInFlight);

  std::weak_ptr<MX4PCStore> weakSelf = weak_from_this();
  // The batch is captured by value and the store by weak reference, because the sender can call
  // back later, after this work has ended.
  sender->send(std::move(contents), [weakSelf, batch, count](bool sent) {
    if (auto self = weakSelf.lock()) self->uploadFinished(batch, sent, count);
  });
}

void MX4PCStore::uploadFinished(const std::vector<MX4PCStoreEvent>& events, bool sent, std::int32_t count) {
  if (!sent) {
    updateSendFailedEvents(events);
    return;
  }
  // The deletion is queued ahead of the follow-up sends below, so they load only what is still
  // waiting.
  deleteEvents(events);
  // -1 keeps sending one batch after another until nothing waits.
  if (count < 0) sendCachedEvents(-1);
  // Example: count 50 and a batch of 30 ask for 20 more; if 60 still wait, the check below also
  // asks for another 50.
  if (count > 0 && events.size() < static_cast<size_t>(count)) {
    sendCachedEvents(count - static_cast<std::int32_t>(events.size()));
  }
  if (count > 0 && numStoredEvents_.load() >= static_cast<std::uint32_t>(count)) {
    sendCachedEvents(count);
  }
}

void MX4PCStore::runBatch(const std::vector<MX4PCStoreEvent>& events,
                          const std::function<int(const MX4PCStoreEvent&)>& statement) {
  // A single event runs without a transaction.
  const bool transaction = events.size() > 1;
  if (transaction) execConstant("BEGIN TRANSACTION");
  try {
    for (const auto& event : events) {
      // The statements run before the failure are still committed by END TRANSACTION.
      if (statement(event) != SQLITE_OK) break;
    }
    if (transaction) execConstant("END TRANSACTION");
  } catch (...) {
    // A thrown exception rolls back the whole batch.
    if (transaction) execConstant("ROLLBACK");
  }
  // Recounts after every batch, whatever its outcome.
  numStoredEvents_ = getStoredEventsNum();
}

void MX4PCStore::updateEvents(std::vector<MX4PCStoreEvent> events, std::uint32_t status) {
  std::weak_ptr<MX4PCStore> weakSelf = weak_from_this();
  queue_->async([weakSelf, events = std::move(events), status] {
    if (auto self = weakSelf.lock()) self->markOnQueue(events, status);
  });
}

void MX4PCStore::markOnQueue(const std::vector<MX4PCStoreEvent>& events, std::uint32_t status) {
  // Runs on the calling thread; sendOnQueue calls it on the queue so the batch is marked before
  // any later send loads events.
  runBatch(events, [&](const MX4PCStoreEvent& event) {
    return updateDatabase("update events set status = ? where event_id = ?",
                          {static_cast<long long>(status), static_cast<long long>(event.eventId)});
  });
}

void MX4PCStore::deleteEvents(std::vector<MX4PCStoreEvent> events) {
  std::weak_ptr<MX4PCStore> weakSelf = weak_from_this();
  queue_->async([weakSelf, events = std::move(events)] {
    auto self = weakSelf.lock();
    if (!self) return;
    self->runBatch(events, [&](const MX4PCStoreEvent& event) {
      return self->updateDatabase("delete from events where event_id = ?", {static_cast<long long>(event.eventId)});
    });
  });
}

void MX4PCStore::updateSendFailedEvents(std::vector<MX4PCStoreEvent> events) {
  std::weak_ptr<MX4PCStore> weakSelf = weak_from_this();
  queue_->async([weakSelf, events = std::move(events)] {
    auto self = weakSelf.lock();
    if (!self) return;
    const std::uint32_t limit = self->settings().maxSendRetryCount;
    self->runBatch(events, [&](const MX4PCStoreEvent& event) {
      // Example: with a limit of 3, a send count of 0 becomes 1 and the event waits again, while a
      // send count of 2 reaches 3 and the event is deleted; so each event is tried at most three
      // times.
      const std::uint32_t attempts = event.sendCount + 1;
      if (attempts < limit) {
        return self->updateDatabase("update events set status=?,send_count=? where event_id = ?",
                                    {kWaiting, static_cast<long long>(attempts),
                                     static_cast<long long>(event.eventId)});
      }
      return self->updateDatabase("delete from events where event_id = ?", {static_cast<long long>(event.eventId)});
    });
  });
}

// ---- The user and the configuration ----

void MX4PCStore::storeUser(const std::optional<MX4PCUser>& user) {
  // Only the row whose uid matches is updated; if no such row exists the update changes nothing,
  // and no row is inserted.
  if (!user) return;
  std::weak_ptr<MX4PCStore> weakSelf = weak_from_this();
  queue_->async([weakSelf, user = *user] {
    if (auto self = weakSelf.lock()) {
      self->updateDatabase("update user set user_type=?, app_ver=?, ts=? where uid=?",
                           {static_cast<long long>(user.userType), user.appVer, static_cast<long long>(user.tagTime),
                            user.uid});
    }
  });
}

std::optional<MX4PCUser> MX4PCStore::loadUser() {
  // Work already on the store queue (an event whose JSON needs the user)
  // must not wait for the queue it runs on.
  if (queue_->isCurrent()) return loadUserOnQueue();
  std::optional<MX4PCUser> user;
  // A synchronous call from another thread waits behind all queued work, so it sees every earlier
  // store of the user.
  queue_->sync([this, &user] { user = loadUserOnQueue(); });
  return user;
}

std::optional<MX4PCUser> MX4PCStore::loadUserOnQueue() {
  std::vector<Row> rows;
  if (query("select uid,user_type,app_ver,ts from user", {}, &rows) != SQLITE_OK) return std::nullopt;
  if (rows.empty()) {
    // The first load on an empty table makes the row from the identity callback (empty fields
    // without one), with user type 0 and the current time.
    const MX4PCStoreIdentity identity = identity_ ? identity_() : MX4PCStoreIdentity{};
    MX4PCUser user{identity.deviceId, 0, identity.appVersion, now()};
    // The insert's result is ignored; the new user is returned even when it was not stored.
    updateDatabase("insert into user values(?, ?, ?, ?)",
                   {user.uid, static_cast<long long>(user.userType), user.appVer,
                    static_cast<long long>(user.tagTime)});
    return user;
  }
  if (rows.size() != 1 || rows[0].size() != 4) return std::nullopt;
  const Row& row = rows[0];
  // A NULL column reads as an empty string or as 0.
  return MX4PCUser{row[0].value_or(""), static_cast<std::int32_t>(numberOf(row[1])), row[2].value_or(""),
                   numberOf(row[3])};
}

void MX4PCStore::storeConfig(const MX4PCDataConfig& config) {
  std::weak_ptr<MX4PCStore> weakSelf = weak_from_this();
  queue_->async([weakSelf, config] {
    if (auto self = weakSelf.lock()) {
      self->updateDatabase("replace into config(type, content, md5sum, version) values(?, ?, ?, ?)",
                           {static_cast<long long>(config.type), config.content, config.md5,
                            static_cast<long long>(config.version)});
    }
  });
}

void MX4PCStore::loadConfig(const std::function<void(const MX4PCDataConfig&)>& each) {
  std::vector<Row> rows;
  // Runs on the calling thread, not on the store queue.
  query("select type, content, md5sum, version from config;", {}, &rows);
  for (const Row& row : rows) {
    if (row.size() != 4) continue;
    MX4PCDataConfig config;
    config.type = numberOf(row[0]);
    config.content = row[1].value_or("");
    config.md5 = row[2].value_or("");
    config.version = numberOf(row[3]);
    if (each) each(config);
  }
}

void MX4PCStore::drain() {
  // The empty block runs only after everything queued before it, so returning means all of that
  // work has run.
  queue_->sync([] {});
}

}  // namespace talvenor
