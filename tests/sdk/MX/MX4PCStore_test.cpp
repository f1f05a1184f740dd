// The analytics event store on a real SQLite file: its tables, the
// start-up reset, the cap, batches through a fake uploader, corruption,
// the user row, the configuration and hostile texts.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "platform/foundation/collections.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/user_defaults.h"
#include "sdk/MX/MX4PCStore.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {
namespace {

// A storable event whose JSON text and timestamp are fixed when it is built, so each test decides
// exactly what lands in the content and ts columns.
class TextEvent final : public MX4PCStorable {
 public:
  TextEvent(std::string text, std::uint32_t ts) : text_(std::move(text)), ts_(ts) {}
  // This always returns a value and never nullopt, so the store always has a text to write for
  // these events.
  std::optional<std::string> toJsonString() const override { return text_; }
  std::uint32_t ts() const override { return ts_; }

 private:
  std::string text_;
  std::uint32_t ts_;
};

// An uploader that answers each batch as told and records what it got.
class FakeSender final : public MX4PCBatchSender {
 public:
  // Records the batch, then takes the front of answers as the verdict, or success once answers is
  // used up. For example, answers {false, false, true} fail the first two batches, accept the
  // third and accept every later one. The callback runs on the caller's thread while the mutex is
  // still held.
  void send(std::vector<std::string> contents, std::function<void(bool)> callback) override {
    std::lock_guard lock(mutex);
    batches.push_back(contents);
    const bool ok = answers.empty() ? true : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    callback(ok);
  }
  // Takes the lock so that a read from the test thread does not race with a send made on another
  // thread.
  size_t batchCount() {
    std::lock_guard lock(mutex);
    return batches.size();
  }
  std::mutex mutex;
  // Each element is one batch's contents, in the order the batches arrived.
  std::vector<std::vector<std::string>> batches;
  std::vector<bool> answers;
};

// Rows of the events table as "id:status:send_count:ts:content".
std::vector<std::string> eventRows(const std::string& path) {
  // Opens a separate connection to the file, so it sees what the store has written, not the
  // store's counters. For example, "1:1:0:10:a" is id 1, status 1 (waiting), no attempts, ts 10
  // and content a. Status 2 marks an event in flight.
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  std::vector<std::string> rows;
  sqlite3_exec(
      db, "select event_id, status, send_count, ts, content from events order by event_id",
      [](void* out, int columns, char** values, char**) {
        std::string row;
        // A colon goes before every column except the first. A NULL column becomes the text NULL,
        // so rows with missing values still compare as strings.
        for (int i = 0; i < columns; ++i) row += std::string(i ? ":" : "") + (values[i] ? values[i] : "NULL");
        // out is the &rows passed as the callback argument of sqlite3_exec, and returning 0 lets
        // it continue to the next row.
        static_cast<std::vector<std::string>*>(out)->push_back(row);
        return 0;
      },
      &rows, nullptr);
  sqlite3_close(db);
  return rows;
}

// Edits the file behind the store's back to set up states that the store did not make itself. A
// failing ASSERT_EQ here leaves only this helper, not the test that called it.
void rawExec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(db);
}

class MX4PCStoreTest : public SandboxTest {
 protected:
  std::string dbPath() const { return sandbox().documents() + "/iravezi_analysis_qc.db"; }
  // Reads sender_ at call time, so a test that replaces sender_ before calling open gives the new
  // store that sender. The drain lets the start-up work finish before the test looks at the file.
  std::shared_ptr<MX4PCStore> open() {
    auto store = MX4PCStore::make(dbPath(), defaults_, [] { return MX4PCStoreIdentity{"device-1", "2.5"}; });
    store->setSender(sender_);
    store->drain();
    return store;
  }
  void store(MX4PCStore& s, const std::string& text, std::uint32_t ts) {
    // No completion callback is passed, so these tests learn about completion only by draining.
    s.storeEvent(std::make_shared<TextEvent>(text, ts), nullptr);
  }

  // The defaults live in their own file, outside the database, so the version marker outlasts each
  // store made during a test.
  std::shared_ptr<platform::UserDefaults> defaults_ =
      std::make_shared<platform::UserDefaults>(sandbox().home() + "/defaults.plist");
  std::shared_ptr<FakeSender> sender_ = std::make_shared<FakeSender>();
};

TEST_F(MX4PCStoreTest, TheTablesAreMadeWithTheirStatementsAndTheMarkerIsSet) {
  auto s = open();
  sqlite3* db = nullptr;
  sqlite3_open(dbPath().c_str(), &db);
  // Ordering by rowid lists the tables in the order they were created, which must match the order
  // of kCreateStatements.
  std::vector<std::string> sql;
  sqlite3_exec(
      db, "select sql from sqlite_master where type='table' and name in ('events','user','config') order by rowid",
      [](void* out, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
        return 0;
      },
      &sql, nullptr);
  sqlite3_close(db);
  ASSERT_EQ(sql.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    std::string expected = MX4PCStore::kCreateStatements[i];
    // sqlite_master keeps a table's statement with its opening rewritten to "CREATE TABLE " and
    // with IF NOT EXISTS dropped. This line assumes that each of the three statements begins with
    // exactly this lowercase prefix.
    expected.replace(0, std::string("create table if not exists ").size(), "CREATE TABLE ");
    EXPECT_EQ(sql[i], expected);
  }
  // The marker is written only once the tables exist (compare the test where the file cannot be
  // opened, which leaves it at 0).
  EXPECT_EQ(defaults_->integerForKey("MX4PC_SDK_DB_VER"), 1);
}

TEST_F(MX4PCStoreTest, StartUpTurnsInFlightEventsBackToWaiting) {
  {
    auto s = open();
    store(*s, "a", 10);
    store(*s, "b", 11);
    s->drain();
  }
  rawExec(dbPath(), "update events set status=2");
  auto s = open();
  // Both rows are back to status 1 and keep send_count 0, and the count of waiting events is
  // rebuilt from the file.
  EXPECT_EQ(eventRows(dbPath()), (std::vector<std::string>{"1:1:0:10:a", "2:1:0:11:b"}));
  EXPECT_EQ(s->storedEventCount(), 2u);
}

TEST_F(MX4PCStoreTest, AtTheCapOnlyTheOldestWaitingEventGoes) {
  auto s = open();
  // The designated initialiser leaves every other setting at its default.
  s->setSettings({.maxStoreEventCount = 4});
  store(*s, "old-1", 100);
  store(*s, "old-2", 100);
  store(*s, "old-3", 100);
  store(*s, "newer", 101);
  s->drain();
  // This leaves only rows 3 and 4 (old-3 and newer) waiting.
  rawExec(dbPath(), "update events set status=2 where event_id in (1, 2)");  // in flight
  s->updateEvents({}, 1);  // a batch recounts: 2 waiting
  s->drain();
  // The counter covers waiting events only, not the two in flight.
  EXPECT_EQ(s->storedEventCount(), 2u);
  store(*s, "new-1", 102);
  store(*s, "new-2", 103);
  store(*s, "new-3", 104);
  s->drain();
  // 2 waiting + 3 stored = 5 > 4: one waiting row (the oldest) went.
  EXPECT_EQ(eventRows(dbPath()), (std::vector<std::string>{"1:2:0:100:old-1", "2:2:0:100:old-2", "4:1:0:101:newer",
                                                           "5:1:0:102:new-1", "6:1:0:103:new-2", "7:1:0:104:new-3"}));
  // Both counters report the four waiting rows, although the file holds six. Row 3 was deleted,
  // while rows 1 and 2 stay because they are in flight, even though they are just as old.
  EXPECT_EQ(s->storedEventCount(), 4u);
  EXPECT_EQ(s->getStoredEventsNum(), 4u);
}

// The waiting events' texts together stay within the store's size: the
// oldest waiting ones make room, events in flight are never dropped, and an
// event that cannot fit is not stored.
TEST_F(MX4PCStoreTest, TheStoresSizeIsCappedOldestWaitingFirst) {
  auto s = open();
  s->setSettings({.maxStoreEventCount = 1000, .maxStoreBytes = 1000});
  const std::string text(300, 'e');
  // Each text is one digit plus 300 'e', which is 301 bytes, so three of them make 903.
  for (std::uint32_t ts = 1; ts <= 3; ++ts) store(*s, std::to_string(ts) + text, ts);
  s->drain();
  EXPECT_EQ(s->storedBytes(), 903u);
  // A fourth text would bring the total to 1204, over 1000. Deleting the oldest waiting row (id 1)
  // brings it back to 903.
  store(*s, "4" + text, 4);
  s->drain();
  EXPECT_EQ(eventRows(dbPath()).size(), 3u);
  // rfind with position 0 works as a prefix check: the first row left is id 2, waiting, ts 2, with
  // content that begins with "2".
  EXPECT_EQ(eventRows(dbPath()).front().rfind("2:1:0:2:2", 0), 0u) << "the oldest went";
  EXPECT_LE(s->storedBytes(), 1000u);
  EXPECT_EQ(s->storedEventCount(), 3u);

  // In flight, the rest cannot go: a new event that needs their room is not stored.
  rawExec(dbPath(), "update events set status=2");
  s->updateEvents({}, 1);  // recounts
  store(*s, "5" + text, 5);
  s->drain();
  EXPECT_EQ(eventRows(dbPath()).size(), 3u);
  // The file still holds only the three rows in flight, and nothing is counted as waiting.
  EXPECT_EQ(s->storedEventCount(), 0u);

  // Larger than the whole store: never stored, nothing dropped for it.
  rawExec(dbPath(), "update events set status=1");
  s->updateEvents({}, 1);
  // 1001 bytes is over the 1000 limit on its own, so the event is refused before any waiting row
  // is deleted, and the three rows remain.
  store(*s, std::string(1001, 'x'), 6);
  s->drain();
  EXPECT_EQ(eventRows(dbPath()).size(), 3u);

  // Many small events never pass the size either.
  s->setSettings({.maxStoreEventCount = 100000, .maxStoreBytes = 1024});
  // Each text is "event-" (6 bytes) plus two digits plus 40 'z', which is 48 bytes. Fifty of them,
  // 2400 bytes, keep pushing older rows out, starting with the three 301-byte ones.
  for (std::uint32_t ts = 10; ts < 60; ++ts) store(*s, "event-" + std::to_string(ts) + std::string(40, 'z'), ts);
  s->drain();
  EXPECT_LE(s->storedBytes(), 1024u);
  // The lower bound allows less than 60 bytes of unused room, little more than one 48-byte text,
  // so the store cannot have dropped far more than the new events needed.
  EXPECT_GT(s->storedBytes(), 1024u - 60);
  EXPECT_NE(eventRows(dbPath()).back().find(":event-59"), std::string::npos) << "the newest is kept";
}

// Only a positive decimal that fits gives its own value. Zero, negative numbers, non-numeric text,
// trailing units and overflow all fall back to 4u << 20, which is 4194304 bytes.
TEST(MX4PCStoreSettingsTest, TheSizeIsASettingWithA4MiBDefault) {
  struct Case {
    const char* name;
    std::optional<std::string> value;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {"unset", std::nullopt, 4u << 20},
      {"a number of bytes", "65536", 65536},
      {"zero", "0", 4u << 20},
      {"not a number", "lots", 4u << 20},
      {"a negative number", "-5", 4u << 20},
      {"trailing text", "10MB", 4u << 20},
      {"too large", "99999999999999999999999", 4u << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // It is made inside the loop, so each case has its own scope for the variable.
    ScopedEnvironment environment;
    if (c.value) {
      environment.set(MX4PCStoreSettings::kMaxStoreBytesVariable, *c.value);
    } else {
      environment.unset(MX4PCStoreSettings::kMaxStoreBytesVariable);
    }
    EXPECT_EQ(MX4PCStoreSettings::maxStoreBytesSetting(), c.bytes);
  }
  // A default-constructed settings value carries the same 4 MiB.
  EXPECT_EQ(MX4PCStoreSettings{}.maxStoreBytes, 4u << 20);
}

TEST_F(MX4PCStoreTest, BatchTable) {
  // events is the number of events stored, count is the argument to sendCachedEvents, answers are
  // the sender's verdicts, load is maxLoadEventCount (the batch size), and batches is the expected
  // number of send calls.
  struct Case {
    const char* name;
    int events;
    std::int32_t count;
    std::vector<bool> answers;
    std::uint32_t load;
    size_t batches;
    std::vector<std::string> left;  // the events rows afterwards
  };
  // With load 2 and five events: -1 sends 2, 2 and 1 in three batches. Count 2 sends two batches
  // and leaves e5. Count 3 sends three batches and empties the table. A refusal puts rows back to
  // status 1 with one attempt, and the third refusal deletes the row.
  const Case cases[] = {
      {"one batch sent", 3, 0, {true}, 30, 1, {}},
      {"a failed batch comes back with one attempt", 2, 0, {false}, 30, 1, {"1:1:1:1:e1", "2:1:1:2:e2"}},
      {"-1 goes on until nothing waits", 5, -1, {}, 2, 3, {}},
      {"n repeats while n are waiting", 5, 2, {}, 2, 2, {"5:1:0:5:e5"}},
      {"n larger than a batch asks for the rest", 5, 3, {}, 2, 3, {}},
      {"three failures delete", 1, 0, {false, false, false}, 30, 3, {}},
      {"nothing waiting sends nothing", 0, -1, {}, 30, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new file. remove simply fails if there is no file to remove.
    std::remove(dbPath().c_str());
    // The sender is replaced before open so that this case's store uploads through it.
    sender_ = std::make_shared<FakeSender>();
    sender_->answers = c.answers;
    auto s = open();
    s->setSettings({.maxLoadEventCount = c.load});
    for (int i = 1; i <= c.events; ++i) store(*s, "e" + std::to_string(i), static_cast<std::uint32_t>(i));
    s->drain();
    // There is one sendCachedEvents call for each answer, so each retry is a round of its own.
    // With no answers there is a single call.
    const size_t rounds = c.answers.empty() ? 1 : c.answers.size();
    for (size_t round = 0; round < rounds; ++round) {
      s->sendCachedEvents(c.count);
      // Draining several times lets the batches that follow one callback run through before the
      // counts are checked.
      for (int settle = 0; settle < 8; ++settle) s->drain();
    }
    EXPECT_EQ(sender_->batchCount(), c.batches);
    EXPECT_EQ(eventRows(dbPath()), c.left);
  }
}

TEST_F(MX4PCStoreTest, OneEventRunsWithoutATransaction) {
  auto s = open();
  std::mutex mutex;
  std::vector<std::string> statements;
  // The hook may be called away from the test thread, so the list is guarded by a mutex.
  s->setStatementTrace([&](const std::string& sql) {
    std::lock_guard lock(mutex);
    statements.push_back(sql);
  });
  store(*s, "only", 1);
  s->sendCachedEvents(0);
  for (int i = 0; i < 4; ++i) s->drain();
  auto count = [&](const std::string& text) {
    std::lock_guard lock(mutex);
    return std::count(statements.begin(), statements.end(), text);
  };
  // With a single event, marking it in flight and deleting it are single statements, with no
  // transaction around them.
  EXPECT_EQ(count("BEGIN TRANSACTION"), 0);
  // The delete takes the id as a bound parameter, not as text placed into the statement.
  EXPECT_EQ(count("delete from events where event_id = ?"), 1);
  store(*s, "two-1", 2);
  store(*s, "two-2", 3);
  s->sendCachedEvents(0);
  for (int i = 0; i < 4; ++i) s->drain();
  EXPECT_EQ(count("BEGIN TRANSACTION"), 2);  // marking in flight, then deleting
  EXPECT_EQ(count("END TRANSACTION"), 2);
  std::lock_guard lock(mutex);
  // No traced statement holds an apostrophe, which shows that every value is bound and never
  // written into the SQL text.
  for (const std::string& sql : statements) {
    EXPECT_EQ(sql.find('\''), std::string::npos) << "a value in the text: " << sql;
  }
}

TEST_F(MX4PCStoreTest, ApostrophesAndLongTextsAreStoredIntact) {
  auto s = open();
  // The text has apostrophes, a closing parenthesis and a SQL comment marker, to show that they
  // are not read as SQL.
  const std::string quoted = R"({"k":"it's '); drop table events; --"})";
  const std::string longText = "{\"x\":\"" + std::string(5000, 'y') + "\"}";
  store(*s, quoted, 1);
  store(*s, longText, 2);
  s->sendCachedEvents(0);
  for (int i = 0; i < 4; ++i) s->drain();
  ASSERT_EQ(sender_->batches.size(), 1u);
  // Both texts arrive unchanged, in one batch, in the order they were stored.
  EXPECT_EQ(sender_->batches[0], (std::vector<std::string>{quoted, longText}));

  // The fields are uid, user type, app version and tag time, matching the order used in
  // UserRowTable.
  MX4PCUser user{"it's me", 2, "1.0'beta", 7};
  // The first load creates the user row from the identity, so there is a row to edit.
  s->loadUser();
  // The apostrophe is doubled as SQL escaping, so the row on file has the same uid as user before
  // storeUser writes it.
  rawExec(dbPath(), "update user set uid = 'it''s me'");
  s->storeUser(user);
  EXPECT_EQ(s->loadUser()->appVer, "1.0'beta");
}

TEST_F(MX4PCStoreTest, CorruptAndForeignFilesAreMadeAfresh) {
  for (const bool foreign : {true, false}) {
    SCOPED_TRACE(foreign ? "not a database" : "corrupt");
    std::remove(dbPath().c_str());
    if (foreign) {
      // 8192 bytes of 'x' carry no database header at all.
      std::ofstream(dbPath()) << std::string(8192, 'x');
    } else {
      {
        auto s = open();
        // 400 texts of 200 bytes fill many pages, so the page overwritten below holds table data.
        for (int i = 0; i < 400; ++i) store(*s, std::string(200, 'c'), static_cast<std::uint32_t>(i));
        s->drain();
      }
      std::fstream file(dbPath(), std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(4096);  // the events table's root page
      // The first 4096 bytes, with the file header, are left untouched.
      file << std::string(4096, '\xAB');
    }
    auto s = open();
    // The first event may be lost while the store finds the damage and starts over; the second
    // must survive.
    store(*s, "lost-or-kept", 1);
    store(*s, "kept", 2);
    s->drain();
    s->drain();
    const auto rows = eventRows(dbPath());
    ASSERT_FALSE(rows.empty());
    // The content is what follows the last colon, since "kept" contains no colon.
    EXPECT_EQ(rows.back().substr(rows.back().rfind(':') + 1), "kept");
    EXPECT_LE(rows.size(), 2u);
    // After the rebuild the counter agrees with the rows that are actually in the file.
    EXPECT_EQ(s->getStoredEventsNum(), rows.size());
  }
}

TEST_F(MX4PCStoreTest, UserRowTable) {
  auto s = open();
  // With no row on file, the first load builds one from the identity: uid device-1, type 0, app
  // version 2.5.
  const auto first = s->loadUser();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->uid, "device-1");
  EXPECT_EQ(first->userType, 0);
  EXPECT_EQ(first->appVer, "2.5");
  // Read back, not made again.
  const auto again = s->loadUser();
  ASSERT_TRUE(again);
  // An equal tagTime shows the row was read back, not made a second time.
  EXPECT_EQ(again->tagTime, first->tagTime);
  // A changed device id keeps the old row.
  auto changed = MX4PCStore::make(dbPath(), defaults_, [] { return MX4PCStoreIdentity{"device-2", "3.0"}; });
  EXPECT_EQ(changed->loadUser()->uid, "device-1");
  changed->storeUser(MX4PCUser{"device-1", 2, "3.0", 99});
  // storeUser overwrites the single row, so type 2 and tag time 99 are read back.
  EXPECT_EQ(changed->loadUser()->userType, 2);
  EXPECT_EQ(changed->loadUser()->tagTime, 99u);
  // Two rows give none.
  rawExec(dbPath(), "insert into user values('other', 0, '1', 1)");
  // The row added behind the store's back is seen, so loadUser reads the file each time it is
  // called.
  EXPECT_FALSE(changed->loadUser());
}

TEST_F(MX4PCStoreTest, ConfigurationByTypeAndBadRows) {
  auto s = open();
  MX4PCDataConfig sdk;
  sdk.type = 1;
  sdk.version = 3;
  sdk.md5 = "m1";
  sdk.content = R"({"a":1})";
  // The copy keeps version 3 and md5 m1 and differs only in type and content.
  MX4PCDataConfig app = sdk;
  app.type = 2;
  app.content = R"({"b":2})";
  s->storeConfig(sdk);
  s->storeConfig(app);
  sdk.version = 4;
  sdk.content = R"({"a":"it's"})";
  // Storing type 1 again replaces that type's row, so the last write wins: version 4, with an
  // apostrophe in the content.
  s->storeConfig(sdk);
  s->drain();
  std::vector<MX4PCDataConfig> loaded;
  // The callback runs once for each stored type. No order is assumed, which is why the results are
  // sorted.
  s->loadConfig([&](const MX4PCDataConfig& config) { loaded.push_back(config); });
  ASSERT_EQ(loaded.size(), 2u);
  std::sort(loaded.begin(), loaded.end(), [](const auto& a, const auto& b) { return a.type < b.type; });
  EXPECT_EQ(loaded[0].version, 4u);
  EXPECT_EQ(loaded[0].content, R"({"a":"it's"})");
  EXPECT_EQ(loaded[1].version, 3u);
  EXPECT_EQ(loaded[1].content, R"({"b":2})");

  // Rows with NULL or text where numbers belong.
  rawExec(dbPath(), "insert into events(content, status, send_count, ts) values(NULL, 1, 'x', 'later')");
  rawExec(dbPath(), "insert into events(content, status, send_count, ts) values('ok', 1, NULL, NULL)");
  std::vector<MX4PCStoreEvent> events;
  // sync runs the load on the store's own queue and waits for it to finish.
  s->queue()->sync([&] { s->loadCachedEvents(&events); });
  ASSERT_EQ(events.size(), 2u);
  // Both bad rows are still loaded: a send_count of 'x' reads as 0, and a NULL ts reads as 0.
  EXPECT_EQ(events[0].sendCount, 0u);
  EXPECT_EQ(events[1].ts, 0u);
}

TEST_F(MX4PCStoreTest, AnEventWhoseTextNeedsTheUserIsStoredWithoutWaitingOnItself) {
  auto s = open();
  class SessionEvent final : public MX4PCStorable {
   public:
    // A weak pointer, so that the event, which the store holds while storing it, does not keep the
    // store alive.
    explicit SessionEvent(std::weak_ptr<MX4PCStore> store) : store_(std::move(store)) {}
    std::optional<std::string> toJsonString() const override {
      auto store = store_.lock();
      const auto user = store ? store->loadUser() : std::nullopt;
      // If the store is gone or has no user, the text carries -1.
      return std::string("{\"ut\":") + std::to_string(user ? user->userType : -1) + "}";
    }
    std::uint32_t ts() const override { return 5; }

   private:
    std::weak_ptr<MX4PCStore> store_;
  };
  std::atomic<bool> done{false};
  s->storeEvent(std::make_shared<SessionEvent>(s), [&done] { done = true; });
  // If storing waited on work queued behind itself while loadUser ran, done would never be set and
  // runUntil would fail. The expected "ut" of 0 is the type of a freshly made user row.
  ASSERT_TRUE(runUntil([&] { return done.load(); }));
  s->drain();
  EXPECT_EQ(eventRows(dbPath()), std::vector<std::string>{"1:1:0:5:{\"ut\":0}"});
}

TEST_F(MX4PCStoreTest, ADatabaseThatCannotBeOpenedLosesEventsQuietly) {
  // The parent folder does not exist, so the database file cannot be created there.
  const std::string path = sandbox().home() + "/missing-folder/iravezi_analysis_qc.db";
  auto s = MX4PCStore::make(path, defaults_, [] { return MX4PCStoreIdentity{"d", "1"}; });
  std::atomic<bool> done{false};
  s->storeEvent(std::make_shared<TextEvent>("lost", 1), [&done] { done = true; });
  s->sendCachedEvents(-1);
  s->drain();
  // The completion callback still runs, even though the event was never written.
  EXPECT_TRUE(done);
  EXPECT_EQ(s->storedEventCount(), 0u);
  EXPECT_FALSE(s->loadUser());
  EXPECT_EQ(s->updateDatabase("delete from events"), -1);
  // The marker is never written, and integerForKey gives 0 for a missing key.
  EXPECT_EQ(defaults_->integerForKey("MX4PC_SDK_DB_VER"), 0);
}

TEST_F(MX4PCStoreTest, StoresFromSeveralThreadsWhileBatchesRun) {
  auto s = open();
  // The count limit is high enough that nothing is dropped, and batches of 7 mean many batches
  // overlap with the stores.
  s->setSettings({.maxStoreEventCount = 100000, .maxLoadEventCount = 7});
  std::vector<std::thread> threads;
  std::atomic<int> stored{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Each thread stores 50 distinct texts, starts a send at i = 0, 10, 20, 30 and 40, and reads
      // the counter while other threads write.
      for (int i = 0; i < 50; ++i) {
        s->storeEvent(std::make_shared<TextEvent>("t" + std::to_string(t) + "-" + std::to_string(i),
                                                  static_cast<std::uint32_t>(i)),
                      [&stored] { ++stored; });
        if (i % 10 == 0) s->sendCachedEvents(-1);
        (void)s->storedEventCount();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // All 200 completion callbacks have run, so every event has reached the store.
  ASSERT_TRUE(runUntil([&] { return stored.load() == 200; }));
  s->sendCachedEvents(-1);
  // Only the store touches the file while it works.
  for (int i = 0; i < 64 && s->getStoredEventsNum() != 0; ++i) s->drain();
  s->drain();
  EXPECT_TRUE(eventRows(dbPath()).empty());
  std::set<std::string> sent;
  size_t copies = 0;
  for (const auto& batch : sender_->batches) {
    sent.insert(batch.begin(), batch.end());
    copies += batch.size();
  }
  // 200 distinct texts means every event was sent, and 200 copies means none was sent more than
  // once.
  EXPECT_EQ(sent.size(), 200u);
  EXPECT_EQ(copies, 200u) << "an event was sent twice";
}

}  // namespace
}  // namespace talvenor::testing
