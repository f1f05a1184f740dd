// MX4PCStore: the analytics component's event store, one SQLite database
// ("iravezi_analysis_qc.db" in Documents) with the events waiting to be
// sent, the device user's row and the online configuration blocks.
//
// Every write runs on the store's serial queue "MX4PCStatStore"; so do the
// start-up reset of events left in flight, sending and loading the user
// (when already on that queue, loading runs there at once instead of
// waiting on itself). Every statement that takes a value is prepared and
// its values bound, so texts of any length and with any characters are
// stored as they are; only constant texts run unprepared.
//
// At the cap (`maxStoreEventCount`) storing an event first deletes the
// oldest waiting events needed to stay at the cap (never one in flight)
// and keeps the count right. The events' texts together stay within
// `maxStoreBytes` the same way: the oldest waiting events make room, and an
// event that cannot fit even so is not stored. A file that is corrupt or
// not a database is removed and made anew; the statement that met it loses
// its data.
//
// An event sent at once is stored first, in flight, and deleted only once
// the collector has accepted it (storeEventForUpload); an event left in
// flight by a process that ended is sent again after the next start.
//
// Batches go to a sender (`MX4PCBatchSender`, the uploader) that calls
// back YES or NO; on NO every event's retry count grows and it is deleted
// once the count reaches `maxSendRetryCount`.
//
// Thread safety: every public method may be called from any thread; the
// database handle is used under a lock. `storedEventCount` is advisory.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sdk/MX/MX4PCRecords.h"

struct sqlite3;

namespace talvenor::platform {
class DispatchQueue;
class UserDefaults;
}  // namespace talvenor::platform

namespace talvenor {

// An event the store can keep: its JSON text and creation time.
class MX4PCStorable {
 public:
  virtual ~MX4PCStorable() = default;
  // None when the event cannot be written as JSON.
  virtual std::optional<std::string> toJsonString() const = 0;
  virtual std::uint32_t ts() const = 0;
};

// The uploader: sends the texts of a batch and calls back with the outcome.
class MX4PCBatchSender {
 public:
  virtual ~MX4PCBatchSender() = default;
  virtual void send(std::vector<std::string> contents, std::function<void(bool sent)> callback) = 0;
};

// The limits the analytics configuration sets.
struct MX4PCStoreSettings {
  static constexpr const char* kMaxStoreBytesVariable = "TALVENOR_PIM_ANALYTICS_STORE_BYTES";
  static constexpr std::uint64_t kDefaultMaxStoreBytes = 4u << 20;
  // The setting's value: a whole number of bytes above 0, as
  // byteCountSetting reads it; the default when unset or empty.
  // Any other value stops the launch (LaunchSettings); read here all the
  // same, it leaves the default.
  static std::uint64_t maxStoreBytesSetting();

  std::uint32_t maxStoreEventCount = 1024;
  std::uint64_t maxStoreBytes = kDefaultMaxStoreBytes;  // the stored events' texts together
  std::uint32_t maxLoadEventCount = 30;
  std::uint32_t maxSendRetryCount = 3;
  bool statEnable = true;
};

// Who the user row is made for.
struct MX4PCStoreIdentity {
  std::string deviceId;
  std::string appVersion;
};

class MX4PCStore final : public std::enable_shared_from_this<MX4PCStore> {
 public:
  static constexpr const char* kFileName = "iravezi_analysis_qc.db";
  static constexpr const char* kQueueLabel = "MX4PCStatStore";
  static constexpr const char* kFormatMarkerKey = "MX4PC_SDK_DB_VER";
  static constexpr std::uint32_t kWaiting = 1;
  static constexpr std::uint32_t kInFlight = 2;
  static const char* const kCreateStatements[3];

  using Row = std::vector<std::optional<std::string>>;
  using Bound = std::variant<long long, std::string>;

  // The process's store: the database in Documents, the standard defaults,
  // the identity of the device and the main bundle. Made on first use.
  static std::shared_ptr<MX4PCStore> getInstance();
  // A store of the database at `path` (opened and prepared at once).
  static std::shared_ptr<MX4PCStore> make(std::string path, std::shared_ptr<platform::UserDefaults> defaults,
                                          std::function<MX4PCStoreIdentity()> identity);
  ~MX4PCStore();
  MX4PCStore(const MX4PCStore&) = delete;
  MX4PCStore& operator=(const MX4PCStore&) = delete;

  void setSettings(const MX4PCStoreSettings& settings);
  MX4PCStoreSettings settings() const;
  void setSender(std::shared_ptr<MX4PCBatchSender> sender);
  // Every statement the store runs, as its text (values not filled in).
  void setStatementTrace(std::function<void(const std::string&)> trace);
  const std::shared_ptr<platform::DispatchQueue>& queue() const { return queue_; }
  const std::string& path() const { return path_; }

  // Opens the database, writes the format marker, creates the tables,
  // and on the queue turns in-flight events back to waiting and counts.
  void initDB();
  // Whether the database is open (opening it on first use).
  bool isOpen();
  void closeDB();
  void close() { closeDB(); }
  // Closes and removes the file.
  void deleteDB();

  // Runs a statement with its values; the SQLite result code, -1 without
  // a database. A corrupt file (or one that is no database) is removed and
  // made anew.
  int updateDatabase(const std::string& sql, const std::vector<Bound>& values = {});
  // Runs a query; -1 without a database. Rows whose first column is NULL
  // are skipped.
  int query(const std::string& sql, const std::vector<Bound>& values, std::vector<Row>* rows);

  std::uint32_t getStoredEventsNum();
  std::uint32_t storedEventCount() const { return numStoredEvents_.load(); }

  void storeEvent(std::shared_ptr<const MX4PCStorable> event, std::function<void()> completion);
  // Stores the event in flight, for an upload of its own, and hands the
  // stored row to `stored` (on the store queue); none when it could not
  // be stored.
  void storeEventForUpload(std::shared_ptr<const MX4PCStorable> event,
                           std::function<void(std::optional<MX4PCStoreEvent>)> stored);
  // The bytes of all stored events' texts.
  std::uint64_t storedBytes();
  // On the store queue: the oldest waiting events, up to the load limit.
  void loadCachedEvents(std::vector<MX4PCStoreEvent>* events);
  // Sends waiting events; -1 sends them all, batch after batch.
  void sendCachedEvents(std::int32_t count);
  void updateEvents(std::vector<MX4PCStoreEvent> events, std::uint32_t status);
  void deleteEvents(std::vector<MX4PCStoreEvent> events);
  void updateSendFailedEvents(std::vector<MX4PCStoreEvent> events);
  // After an upload of stored `events`: when sent, deletes them and sends
  // what waits next (`count` as for sendCachedEvents); when not, counts a
  // failed try for each (updateSendFailedEvents).
  void uploadFinished(const std::vector<MX4PCStoreEvent>& events, bool sent, std::int32_t count);

  void storeUser(const std::optional<MX4PCUser>& user);
  // The user row: made when the table is empty; none when the query fails
  // or the table holds more than one row.
  std::optional<MX4PCUser> loadUser();
  void storeConfig(const MX4PCDataConfig& config);
  void loadConfig(const std::function<void(const MX4PCDataConfig&)>& each);

  // Waits until the work queued so far has run.
  void drain();

  // Use make().
  MX4PCStore(std::string path, std::shared_ptr<platform::UserDefaults> defaults,
             std::function<MX4PCStoreIdentity()> identity);

 private:
  sqlite3* getDB();
  void trace(const std::string& sql);
  // sqlite3_exec of a constant text; the result code.
  int execConstant(const char* sql);
  int run(const std::string& sql, const std::vector<Bound>& values, std::vector<Row>* rows);
  // Runs `statement` for each event, inside a transaction when there are
  // several; the first failure ends the batch. Then recounts.
  void runBatch(const std::vector<MX4PCStoreEvent>& events,
                const std::function<int(const MX4PCStoreEvent&)>& statement);
  std::optional<MX4PCStoreEvent> storeOnQueue(const MX4PCStorable& event, std::uint32_t status);
  // Deletes the `count` oldest waiting events (never one in flight); the
  // SQLite result code.
  int deleteOldestWaiting(long long count);
  // Deletes the oldest waiting events until `size` more bytes fit within
  // the limit; false when they cannot.
  bool makeRoomFor(std::uint64_t size, std::uint64_t limit);
  void sendOnQueue(std::int32_t count);
  void markOnQueue(const std::vector<MX4PCStoreEvent>& events, std::uint32_t status);
  std::optional<MX4PCUser> loadUserOnQueue();

  const std::string path_;
  const std::shared_ptr<platform::UserDefaults> defaults_;
  const std::function<MX4PCStoreIdentity()> identity_;
  const std::shared_ptr<platform::DispatchQueue> queue_;
  std::atomic<std::uint32_t> numStoredEvents_{0};

  mutable std::mutex settingsMutex_;
  MX4PCStoreSettings settings_;
  std::shared_ptr<MX4PCBatchSender> sender_;
  std::function<void(const std::string&)> trace_;

  std::recursive_mutex dbMutex_;  // the handle and every statement
  sqlite3* db_ = nullptr;
};

}  // namespace talvenor
