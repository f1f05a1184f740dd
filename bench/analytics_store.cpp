// The analytics event store against a plain SQLite loop of the same
// statements on the same file system: 10,000 events stored one by one,
// then loaded, marked, uploaded and deleted in batches of 30 until none is
// left. The store should stay within 1.3x of the plain loop.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/sandbox.h"
#include "platform/foundation/user_defaults.h"
#include "sdk/MX/MX4PCStore.h"
#include "support/temporary_sandbox.h"

namespace {

using namespace talvenor;

// With batches of 30, the plain loop empties these 10,000 events in 334 batches (333 of 30 and one
// of 10), then makes one more select that finds none.
constexpr int kEvents = 10000;
constexpr int kBatch = 30;

// The timestamp is i and "n" is i % 97, so i = 100 gives "ts":100 and "n":3; texts grow slightly
// as i gains digits.
std::string eventText(int i) {
  return "{\"ei\":\"page_view\",\"ts\":" + std::to_string(i) + ",\"kv\":{\"screen\":\"question\",\"n\":" +
         std::to_string(i % 97) + "}}";
}

// The databases lie in a sandbox of the program's own, so that runs at once
// never overwrite each other's files.
std::string scratchPath(const char* name) {
  // Entered once, on the first call, and kept for the whole process, so both benchmarks write into
  // the same sandbox.
  static const std::shared_ptr<platform::Sandbox> sandbox = bench::enterTemporarySandbox();
  return sandbox->documents() + "/" + name;
}

// Hands back a ready-made text and timestamp, so the store's own work is all that is timed besides
// building the strings.
class TextEvent final : public MX4PCStorable {
 public:
  TextEvent(std::string text, std::uint32_t ts) : text_(std::move(text)), ts_(ts) {}
  std::optional<std::string> toJsonString() const override { return text_; }
  std::uint32_t ts() const override { return ts_; }

 private:
  std::string text_;
  std::uint32_t ts_;
};

// Reports success inside send itself, so no network or waiting enters the store's figure.
class AcceptingSender final : public MX4PCBatchSender {
 public:
  void send(std::vector<std::string>, std::function<void(bool)> callback) override { callback(true); }
};

void BM_Store(benchmark::State& state) {
  const std::string path = scratchPath("bench_store.db");
  auto defaults = std::make_shared<platform::UserDefaults>(scratchPath("bench_store.plist"));
  for (auto _ : state) {
    // Each iteration starts from an empty database file; the defaults file is kept across
    // iterations.
    std::remove(path.c_str());
    auto store = MX4PCStore::make(path, defaults, [] { return MX4PCStoreIdentity{"device", "1.0"}; });
    // The store limit is set well above kEvents, and the load limit matches the plain loop's batch
    // size.
    store->setSettings({.maxStoreEventCount = 100000, .maxLoadEventCount = kBatch});
    store->setSender(std::make_shared<AcceptingSender>());
    for (int i = 0; i < kEvents; ++i) {
      store->storeEvent(std::make_shared<TextEvent>(eventText(i), static_cast<std::uint32_t>(i)), nullptr);
    }
    store->sendCachedEvents(-1);
    do {
      store->drain();
    } while (store->storedEventCount() != 0);
  }
  std::remove(path.c_str());
}

// Binds the text first, then the numbers in order, so the insert's placeholders take the content,
// status 1, send_count 0 and ts i. Returns the last step's code, and collects columns 0 and 1 only
// when rows is given.
int step(sqlite3* db, const char* sql, const std::vector<long long>& numbers, const std::string* text,
         std::vector<std::pair<long long, std::string>>* rows) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  int index = 1;
  if (text) sqlite3_bind_text(statement, index++, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
  for (long long number : numbers) sqlite3_bind_int64(statement, index++, number);
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    if (rows) {
      const auto* content = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
      // A null content is kept as an empty string.
      rows->emplace_back(sqlite3_column_int64(statement, 0), content ? content : "");
    }
  }
  sqlite3_finalize(statement);
  return rc;
}

void BM_PlainLoop(benchmark::State& state) {
  const std::string path = scratchPath("bench_plain.db");
  for (auto _ : state) {
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    for (const char* create : MX4PCStore::kCreateStatements) sqlite3_exec(db, create, nullptr, nullptr, nullptr);
    for (int i = 0; i < kEvents; ++i) {
      const std::string text = eventText(i);
      step(db, "insert into events(content, status, send_count,ts) values(?, ?, ?, ?)", {1, 0, i}, &text, nullptr);
    }
    for (;;) {
      std::vector<std::pair<long long, std::string>> rows;
      // At most kBatch rows with status 1, oldest first: the first batch holds ts 0 to 29.
      step(db, "select event_id, content, status, send_count,ts from events where status = ? order by ts limit ?",
           {1, kBatch}, nullptr, &rows);
      if (rows.empty()) break;
      // Each batch is marked with status 2 in one transaction and then deleted in another, and the
      // count query is made after each of the two.
      for (const char* sql : {"update events set status = ? where event_id = ?", "delete from events where event_id = ?"}) {
        sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
        for (const auto& row : rows) {
          // The two statements are told apart by their first letter.
          if (sql[0] == 'u') {
            step(db, sql, {2, row.first}, nullptr, nullptr);
          } else {
            step(db, sql, {row.first}, nullptr, nullptr);
          }
        }
        sqlite3_exec(db, "END TRANSACTION", nullptr, nullptr, nullptr);
        // Its result is dropped; only its cost is timed.
        step(db, "select count(*) from events where status=?", {1}, nullptr, nullptr);
      }
    }
    sqlite3_close(db);
  }
  std::remove(path.c_str());
}

BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Store)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
