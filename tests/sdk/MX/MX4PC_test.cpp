// The analytics facade: the report strategies by network and smart
// reporting, strategy 5's period and strategy 2's threshold on the virtual
// clock, sessions, the Pim account event and timed events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "codec/json/json_codec_deserializing.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/application.h"
#include "platform/foundation/time_zone.h"
#include "platform/foundation/user_defaults.h"
#include "peers/peers_server.h"
#include "peers/pim_collector.h"
#include "sdk/MX/MX4PC.h"
#include "sdk/MX/MX4PCDispatcher.h"
#include "sdk/MX/MX4PCUploadSettings.h"
#include "support/scoped_environment.h"
#include "sdk/MX/MX4PCConfig.h"
#include "sdk/MX/MX4PCStore.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using Status = MX4PCReachability::Status;

// Accepts every batch at once. It records the batch under the lock, then answers after releasing
// it, on the caller's thread.
class RecordingSender final : public MX4PCBatchSender {
 public:
  void send(std::vector<std::string> contents, std::function<void(bool)> callback) override {
    {
      std::lock_guard lock(mutex);
      for (auto& text : contents) sent.push_back(text);
      ++batches;
    }
    callback(true);
  }
  // The event types sent, in order.
  std::vector<int> types() {
    std::lock_guard lock(mutex);
    std::vector<int> out;
    // Assumes that every sent text is a JSON dictionary with an integer "et".
    for (const auto& text : sent) out.push_back(objectFromJSONString(text).asDictionary()->objectForKey("et").intValue());
    return out;
  }
  std::mutex mutex;
  std::vector<std::string> sent;
  int batches = 0;
};

// An uploader whose batches wait until the test answers them.
class HoldingSender final : public MX4PCBatchSender {
 public:
  // Keeps both the contents and the callback, so nothing is answered until the test calls answer.
  void send(std::vector<std::string> contents, std::function<void(bool)> callback) override {
    std::lock_guard lock(mutex);
    held.emplace_back(std::move(contents), std::move(callback));
  }
  size_t count() {
    std::lock_guard lock(mutex);
    return held.size();
  }
  // Answers the oldest batch still held.
  void answer(bool accepted) {
    // The callback is moved out under the lock and called after the lock is released, so a
    // callback that sends the next batch can call send again. At least one batch must be held when
    // this is called.
    std::function<void(bool)> callback;
    {
      std::lock_guard lock(mutex);
      callback = std::move(held.front().second);
      held.erase(held.begin());
    }
    callback(accepted);
  }
  std::mutex mutex;
  std::vector<std::pair<std::vector<std::string>, std::function<void(bool)>>> held;
};

class MX4PCTest : public SandboxTest {
 protected:
  // A fixed zone makes local midnight predictable for the session tests. Member initialisers run
  // before this body, so savedZone_ holds the zone that was in place before the fixture.
  MX4PCTest() { platform::TimeZone::setLocalTimeZone(*platform::TimeZone::timeZoneWithName("Asia/Shanghai")); }
  ~MX4PCTest() override {
    // Work still queued reads this fixture's network status.
    settle();
    platform::TimeZone::setLocalTimeZone(savedZone_);
  }

  // Opens with the current sender_ the first time it is used.
  std::shared_ptr<MX4PC> facade() {
    if (!facade_) openWithSender(sender_);
    return facade_;
  }
  // Opens the store and a facade on it that uploads through `sender`, in
  // place of the facade open before, as the next start of the process would.
  void openWithSender(std::shared_ptr<MX4PCBatchSender> sender) {
    // The old facade is released before a new store is made on the same file.
    facade_.reset();
    store_ = MX4PCStore::make(sandbox().documents() + "/iravezi_analysis_qc.db", defaults_,
                              [] { return MX4PCStoreIdentity{"device", "1.0"}; });
    MX4PC::Parts parts;
    parts.config = &config_;
    parts.store = store_;
    parts.sender = std::move(sender);
    parts.defaults = defaults_;
    // status_ is read on every call, so changing it later changes later decisions.
    parts.network = [this] { return status_; };
    facade_ = MX4PC::make(parts);
    settle();
  }
  void settle() {
    // Three rounds of draining both queues, because work on one queue can queue work on the other.
    for (int i = 0; i < 3; ++i) {
      if (facade_) facade_->drain();
      if (store_) store_->drain();
    }
  }
  void reportOne() {
    facade()->reportEvent(std::make_shared<MX4PCCustomEvent>(facade()->eventContext(), 1, "e", nullptr, nullptr, 0));
    settle();
  }
  int storedRows() { return static_cast<int>(store_->getStoredEventsNum()); }

  platform::TimeZone savedZone_ = platform::TimeZone::localTimeZone();
  std::shared_ptr<platform::UserDefaults> defaults_ =
      std::make_shared<platform::UserDefaults>(sandbox().home() + "/defaults.plist");
  MX4PCConfig config_;
  std::shared_ptr<RecordingSender> sender_ = std::make_shared<RecordingSender>();
  Status status_ = MX4PCReachability::kReachableViaWiFi;
  std::shared_ptr<MX4PCStore> store_;
  std::shared_ptr<MX4PC> facade_;
};

TEST_F(MX4PCTest, StrategyTable) {
  enum Outcome { Sent, Stored, Dropped };
  // Unreachable always stores. Smart reporting on Wi-Fi always sends. Strategy 1 on any network,
  // and 4 on Wi-Fi, send. Otherwise, strategy 7 drops and the rest store. For example, strategy 4
  // on WWAN without smart reporting stores the event.
  for (int strategy = 1; strategy <= 7; ++strategy) {
    for (const Status network : {MX4PCReachability::kNotReachable, MX4PCReachability::kReachableViaWWAN,
                                 MX4PCReachability::kReachableViaWiFi}) {
      for (const bool smart : {true, false}) {
        SCOPED_TRACE(std::to_string(strategy) + " network " + std::to_string(network) + (smart ? " smart" : ""));
        Outcome expected = Stored;
        if (network == MX4PCReachability::kNotReachable) {
          expected = Stored;
        } else if (smart && network == MX4PCReachability::kReachableViaWiFi) {
          expected = Sent;
        } else if (strategy == 1 || (strategy == 4 && network == MX4PCReachability::kReachableViaWiFi)) {
          expected = Sent;
        } else if (strategy == 7) {
          expected = Dropped;
        }
        facade_.reset();
        store_.reset();
        std::remove((sandbox().documents() + "/iravezi_analysis_qc.db").c_str());
        // Removing the sent time means no strategy starts with a time left by an earlier case.
        defaults_->removeObjectForKey(MX4PC::kSentTimeKey);
        sender_ = std::make_shared<RecordingSender>();
        config_.update([&](MX4PCConfig::Values& v) {
          v.reportStrategy = strategy;
          v.smartReporting = smart;
        });
        status_ = network;
        // This opens the facade with the new sender and the network status for this case.
        facade();
        reportOne();
        EXPECT_EQ(sender_->sent.size(), expected == Sent ? 1u : 0u);
        // A sent event was accepted and deleted, so only the Stored outcome leaves a row.
        EXPECT_EQ(storedRows(), expected == Stored ? 1 : 0);
      }
    }
  }
}

// An event sent at once is kept in the store, in flight, until the
// collector has accepted it: an upload that fails keeps it for a retry, and
// a process that ends meanwhile sends it again after its next start.
TEST_F(MX4PCTest, AnEventSentAtOnceIsStoredUntilTheCollectorAcceptsIt) {
  const auto rows = [this] {
    std::vector<MX4PCStore::Row> found;
    // Each entry is "status:send_count" for one row.
    store_->query("select status, send_count from events order by event_id", {}, &found);
    std::vector<std::string> text;
    for (const auto& row : found) text.push_back(row[0].value_or("") + ":" + row[1].value_or(""));
    return text;
  };
  const auto holding = std::make_shared<HoldingSender>();
  config_.update([](MX4PCConfig::Values& v) { v.reportStrategy = 6; });  // smart reporting sends at once
  openWithSender(holding);  // on Wi-Fi, the fixture's network
  reportOne();
  ASSERT_EQ(holding->count(), 1u);
  EXPECT_EQ(rows(), std::vector<std::string>{"2:0"}) << "stored in flight before the upload";
  std::vector<MX4PCStore::Row> content;
  store_->query("select content from events", {}, &content);
  // The stored row holds the very text that was handed to the uploader.
  EXPECT_EQ(content.at(0).at(0), holding->held[0].first.at(0));

  // Refused: waiting again, one attempt counted.
  holding->answer(false);
  settle();
  // The refusal put the row back to waiting and counted one attempt.
  EXPECT_EQ(rows(), std::vector<std::string>{"1:1"});

  // Accepted: gone (and what waits is sent after it).
  reportOne();
  // Only the new event goes out at first, while the refused one waits.
  ASSERT_EQ(holding->count(), 1u);
  holding->answer(true);
  settle();
  ASSERT_EQ(holding->count(), 1u) << "the waiting event follows";
  // The earlier event is now in flight and keeps its one attempt.
  EXPECT_EQ(rows(), std::vector<std::string>{"2:1"});
  holding->answer(true);
  settle();
  EXPECT_TRUE(rows().empty());

  // The process ends during an upload: the next start has it waiting.
  reportOne();
  ASSERT_EQ(holding->count(), 1u);
  // The held callbacks are dropped without being called, as when the process ends during an
  // upload.
  holding->held.clear();
  openWithSender(holding);
  // The reopened store has the row waiting again, with no attempt counted, since the upload was
  // never answered.
  EXPECT_EQ(rows(), std::vector<std::string>{"1:0"});
  EXPECT_EQ(store_->storedEventCount(), 1u);
}

TEST_F(MX4PCTest, StrategyFiveUploadsAfterItsPeriod) {
  VirtualClock clock;
  config_.update([](MX4PCConfig::Values& v) {
    v.reportStrategy = 5;
    v.sendPeriodMinutes = 60;
  });
  status_ = MX4PCReachability::kReachableViaWWAN;
  facade();
  reportOne();  // records the time only
  EXPECT_GT(defaults_->integerForKey(MX4PC::kSentTimeKey), 0);
  EXPECT_EQ(sender_->batches, 0);
  // 59 minutes is still short of the 60-minute period, so the second event is only stored.
  clock.advance(59 * 60);
  reportOne();
  EXPECT_EQ(sender_->batches, 0);
  EXPECT_EQ(storedRows(), 2);
  clock.advance(60);
  // The clock is now 60 minutes past the recorded time, so this report uploads all three events.
  reportOne();
  settle();
  EXPECT_EQ(sender_->sent.size(), 3u);
  EXPECT_EQ(storedRows(), 0);
}

TEST_F(MX4PCTest, StrategyTwoUploadsAtItsThreshold) {
  config_.update([](MX4PCConfig::Values& v) {
    v.reportStrategy = 2;
    v.minBatchReportCount = 3;
  });
  status_ = MX4PCReachability::kReachableViaWWAN;
  facade();
  // On WWAN the first two events are only stored, while the count is under 3.
  reportOne();
  reportOne();
  EXPECT_EQ(sender_->batches, 0);
  // The third event reaches minBatchReportCount = 3, and all three are sent.
  reportOne();
  settle();
  EXPECT_EQ(sender_->sent.size(), 3u);
}

TEST_F(MX4PCTest, Sessions) {
  VirtualClock clock;
  config_.update([](MX4PCConfig::Values& v) { v.reportStrategy = 1; });
  facade();
  const std::uint32_t first = facade()->touchSession(false);
  EXPECT_NE(first, 0u);
  clock.advance(29);
  EXPECT_EQ(facade()->touchSession(true), first);  // back within 30 s
  // The gap is measured from the last touch, so 30 s is already too long and starts a new session.
  clock.advance(30);
  const std::uint32_t second = facade()->touchSession(true);
  EXPECT_NE(second, first);
  // Past local midnight.
  const auto local = platform::Calendar::currentCalendar().components(platform::Date::now());
  // Moves the clock to exactly the next local midnight in Asia/Shanghai. For example, at 22:15:10
  // it adds 86400 - 80110 = 6290 s.
  clock.advance(86400 - (local.hour * 3600 + local.minute * 60 + local.second));
  const std::uint32_t third = facade()->touchSession(false);
  EXPECT_NE(third, second);
  facade()->stopSession();
  EXPECT_NE(facade()->touchSession(false), third);
  settle();
  // One session event per session started.
  const auto types = sender_->types();
  // Four sessions were started: first, second, third and the one after stopSession.
  EXPECT_EQ(std::count(types.begin(), types.end(), 2), 4);
}

TEST_F(MX4PCTest, ThePimAccountEventOncePerRunAndPerSession) {
  config_.update([](MX4PCConfig::Values& v) { v.reportStrategy = 1; });
  auto pimEvents = [this] {
    settle();
    const auto types = sender_->types();
    return std::count(types.begin(), types.end(), 1001);
  };
  // The second report with the same account, and the timed event, add no Pim event.
  facade()->reportPim("12345");
  facade()->reportPim("12345");
  facade()->trackCustomEventBegin("t", nullptr);
  EXPECT_EQ(pimEvents(), 1);  // once per run
  facade()->touchSession(false);
  EXPECT_EQ(pimEvents(), 2);  // and with each new session
  facade()->touchSession(false);
  EXPECT_EQ(pimEvents(), 2);
  facade()->startNewSession();
  EXPECT_EQ(pimEvents(), 3);
}

TEST_F(MX4PCTest, TimedEvents) {
  config_.update([](MX4PCConfig::Values& v) {
    v.reportStrategy = 1;
    v.maxParallelTimingEvents = 2;
  });
  facade();
  const auto args = platform::Array::make({platform::Value("a"), platform::Value(3)});
  // The key is the name, then "[" for an array or "{" for a dictionary, then each element, or each
  // key and value, as text: read, [, a, 3.
  EXPECT_EQ(MX4PC::timedKey("read", args), "read[a3");
  EXPECT_EQ(MX4PC::timedKey("read", platform::Dictionary::make({{"k", "v"}, {"n", 1}})), "read{kvn1");
  facade()->trackCustomEventBegin("read", args);
  facade()->trackCustomEventBegin("read", args);  // already open
  facade()->trackCustomKeyValueEventBegin("watch", platform::Dictionary::make({{"k", "v"}}));
  facade()->trackCustomEventBegin("third", nullptr);  // at the cap
  EXPECT_EQ(facade()->openTimedEvents(), 2u);
  // Ending in the same second still gives a duration of 1, not 0.
  facade()->trackCustomEventEnd("read", args);  // the same second: lasts 1
  facade()->trackCustomEventEnd("third", nullptr);  // never opened
  settle();
  // The lock keeps a late send from changing sent while it is read.
  std::lock_guard lock(sender_->mutex);
  int custom = 0;
  for (const auto& text : sender_->sent) {
    const auto event = objectFromJSONString(text).asDictionary();
    if (event->objectForKey("et").intValue() != 1000) continue;
    ++custom;
    EXPECT_EQ(event->stringForKey("ei"), "read");
    EXPECT_EQ(event->objectForKey("du").intValue(), 1);
  }
  // Only "read" produced a custom event (et 1000). "third" was refused at the cap of 2, and
  // "watch" was never ended.
  EXPECT_EQ(custom, 1);
}

TEST_F(MX4PCTest, NothingWhileStatisticsAreOff) {
  config_.update([](MX4PCConfig::Values& v) {
    v.statEnable = false;
    v.reportStrategy = 1;
  });
  facade()->trackCustomEvent("e", nullptr);
  facade()->trackCustomEventBegin("t", nullptr);
  settle();
  EXPECT_TRUE(sender_->sent.empty());
  // While statistics are off, starting a timed event opens nothing.
  EXPECT_EQ(facade()->openTimedEvents(), 0u);
  EXPECT_EQ(storedRows(), 0);
}

TEST_F(MX4PCTest, TheApplicationsNotificationsTouchTheSessionAndTerminatingClosesTheStore) {
  VirtualClock clock;
  config_.update([](MX4PCConfig::Values& v) { v.reportStrategy = 1; });
  const std::uint32_t first = facade()->touchSession(false);
  auto post = [](const char* name) { platform::NotificationCenter::defaultCenter()->postNotificationName(name); };
  clock.advance(40);
  post(platform::kApplicationWillResignActiveNotification);  // no timeout test
  EXPECT_EQ(facade()->currentSessionId(), first);
  clock.advance(40);
  post(platform::kApplicationDidEnterBackgroundNotification);
  EXPECT_EQ(facade()->currentSessionId(), first);
  clock.advance(40);
  post(platform::kApplicationWillEnterForegroundNotification);  // back after 40 s
  // A return after 40 s in the background starts a new session.
  const std::uint32_t second = facade()->currentSessionId();
  EXPECT_NE(second, first);
  clock.advance(40);
  post(platform::kApplicationDidBecomeActiveNotification);
  EXPECT_NE(facade()->currentSessionId(), second);
  // With statistics off, the next notification leaves the session unchanged.
  config_.setStatEnable(false);
  const std::uint32_t third = facade()->currentSessionId();
  clock.advance(40);
  post(platform::kApplicationDidBecomeActiveNotification);  // off: nothing
  EXPECT_EQ(facade()->currentSessionId(), third);
  settle();
  post(platform::kApplicationWillTerminateNotification);
  EXPECT_EQ(store_->storedEventCount(), 0u);
  // Terminating leaves nothing waiting, and the store still reports itself open afterwards.
  EXPECT_TRUE(store_->isOpen());  // reopened on next use, as after a relaunch
}

TEST_F(MX4PCTest, SessionIdsLeaveTheProcessGeneratorAlone) {
  config_.update([](MX4PCConfig::Values& v) { v.reportStrategy = 1; });
  facade();
  srandom(42);
  // expected is the first value that random() gives after seeding with 42.
  const long expected = random();
  srandom(42);
  facade()->startNewSession();
  facade()->startNewSession();
  // Reseeding with 42 and starting two sessions still gives the same first value, so session ids
  // do not draw on random().
  EXPECT_EQ(random(), expected);
}

TEST_F(MX4PCTest, EventsFromSeveralThreadsReachTheCollector) {
  std::string error;
  auto server = peers::PeersServer::start(peers::PeersOptions{}, &error);
  ASSERT_TRUE(server) << error;
  ScopedEnvironment environment;
  // The dispatcher uploads to this local collector instead of a remote host.
  environment.set(MX4PCUploadSettings::kCollectorHostVariable, server->origin());
  config_.update([](MX4PCConfig::Values& v) { v.reportStrategy = 1; });
  store_ = MX4PCStore::make(sandbox().documents() + "/iravezi_analysis_qc.db", defaults_,
                            [] { return MX4PCStoreIdentity{"device", "1.0"}; });
  MX4PC::Parts parts;
  parts.config = &config_;
  parts.store = store_;
  // This uses the real dispatcher, not a fake, so events travel over the network to the server.
  parts.sender = MX4PCDispatcher::make();
  parts.defaults = defaults_;
  parts.network = [] { return MX4PCReachability::kReachableViaWiFi; };
  facade_ = MX4PC::make(parts);

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      // Each of the 4 threads reports 10 custom events and 10 timed events, 80 in all.
      for (int i = 0; i < 10; ++i) {
        facade_->trackCustomEvent("thread" + std::to_string(t), platform::Array::make({platform::Value(i)}));
        facade_->trackCustomEventBegin("timed" + std::to_string(t), nullptr);
        facade_->trackCustomEventEnd("timed" + std::to_string(t), nullptr);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  auto received = [&server] {
    size_t events = 0;
    for (const auto& batch : server->collector().batches()) events += batch->count();
    return events;
  };
  // 40 events, 40 timed events, one session event.
  ASSERT_TRUE(runUntil([&] { return received() >= 81; }));
  settle();
  // An exact 81 after settling shows that no event arrived twice.
  EXPECT_EQ(received(), 81u);
  EXPECT_EQ(server->collector().refused(), 0);
  server->stop();
}

}  // namespace
}  // namespace talvenor::testing
