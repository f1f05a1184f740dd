// The online configuration: blocks from the collector's replies through
// the uploader, by type, version and content, saved in the event store and
// applied again at the next start.
#include <gtest/gtest.h>

#include <atomic>

#include "codec/json/json_codec_deserializing.h"
#include "peers/peers_server.h"
#include "peers/pim_collector.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/user_defaults.h"
#include "sdk/MX/MX4PCConfig.h"
#include "sdk/MX/MX4PCDataConfigHolder.h"
#include "sdk/MX/MX4PCDispatcher.h"
#include "sdk/MX/MX4PCStore.h"
#include "sdk/MX/MX4PCUploadSettings.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;
using platform::DictionaryRef;
using platform::Value;

// Builds one configuration block as the collector sends it: content under "c", version under "v"
// and the md5 argument under "m", which defaults to the text "m".
DictionaryRef block(Value content, Value version, Value md5 = Value("m")) {
  auto b = Dictionary::make();
  b->setValue(std::move(content), "c");
  b->setValue(std::move(version), "v");
  b->setValue(std::move(md5), "m");
  return b;
}

class ConfigHolderTest : public SandboxTest {
 protected:
  void SetUp() override {
    std::string error;
    server_ = peers::PeersServer::start(peers::PeersOptions{}, &error);
    ASSERT_TRUE(server_) << error;
    environment_.set(MX4PCUploadSettings::kCollectorHostVariable, server_->origin());
  }
  void TearDown() override {
    if (server_) server_->stop();
  }

  // Every call opens the same database file in the sandbox's documents, with user defaults in a
  // plist under home and a fixed identity. CollectorTable therefore deletes the database after
  // each case.
  std::shared_ptr<MX4PCStore> openStore() {
    return MX4PCStore::make(sandbox().documents() + "/iravezi_analysis_qc.db",
                            std::make_shared<platform::UserDefaults>(sandbox().home() + "/d.plist"),
                            [] { return MX4PCStoreIdentity{"d", "1"}; });
  }

  // Uploads one event; the collector answers `reply`; the holder takes it.
  void roundTrip(MX4PCDataConfigHolder& holder, const DictionaryRef& reply) {
    server_->collector().setReply(reply, true);
    auto dispatcher = MX4PCDispatcher::make();
    dispatcher->setReplyHandler([&holder](const DictionaryRef& r) { holder.updateOnlineConfig(r); });
    std::atomic<bool> done{false};
    // done is atomic because the completion callback and the runUntil poll both touch it, and the
    // completion is not bound to the main thread.
    dispatcher->send({"{\"et\":2}"}, [&done](bool) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done.load(); }));
    // An empty synchronous block on the dispatcher's queue returns only after that queue has
    // reached it, so the test reads the holder after the dispatcher's queued work.
    dispatcher->queue()->sync([] {});
  }

  ScopedEnvironment environment_;
  std::unique_ptr<peers::PeersServer> server_;
};

// Each case starts from a fresh configuration, store and holder. The untouched strategy is 3: "rs
// 2" sets it to 2 and holds SDK block version 4, while "rs 0" leaves 3 but still holds the block.
// Blocks with text versions, array content or a cfg that is not a dictionary are not held at all.
TEST_F(ConfigHolderTest, CollectorTable) {
  struct Case {
    const char* name;
    DictionaryRef reply;
    std::int32_t strategy;
    bool statEnable;
    std::uint32_t sdkVersion, appVersion;  // 0: none held
    const char* appProperty;               // the value of "color", nullptr: none
  };
  // Hibernate versions at or above 0.5.5 turn statistics off, and 0.5.4 leaves them on. "soon"
  // changes nothing, yet its block is still held at version 1.
  const Case cases[] = {
      {"type 1 with rs 2", Dictionary::make({{"cfg", Dictionary::make({{"1", block(Dictionary::make({{"rs", 2}}), 4)}})}}),
       2, true, 4, 0, nullptr},
      {"rs 0 keeps the strategy", Dictionary::make({{"cfg", Dictionary::make({{"1", block(Dictionary::make({{"rs", 0}}), 4)}})}}),
       3, true, 4, 0, nullptr},
      {"type 2 sets application properties",
       Dictionary::make({{"cfg", Dictionary::make({{"2", block(Dictionary::make({{"color", "red"}}), 7)}})}}), 3, true, 0,
       7, "red"},
      {"hibernate 0.5.4 stays on",
       Dictionary::make({{"cfg", Dictionary::make({{"1", block(Dictionary::make({{"__HIBERNATE__", "0.5.4"}}), 1)}})}}), 3,
       true, 1, 0, nullptr},
      {"hibernate 0.5.5 switches off",
       Dictionary::make({{"cfg", Dictionary::make({{"1", block(Dictionary::make({{"__HIBERNATE__", "0.5.5"}}), 1)}})}}), 3,
       false, 1, 0, nullptr},
      {"hibernate 0.6 switches off",
       Dictionary::make({{"cfg", Dictionary::make({{"1", block(Dictionary::make({{"__HIBERNATE__", "0.6"}}), 1)}})}}), 3,
       false, 1, 0, nullptr},
      {"a hibernate that is no version is ignored",
       Dictionary::make({{"cfg", Dictionary::make({{"1", block(Dictionary::make({{"__HIBERNATE__", "soon"}}), 1)}})}}), 3,
       true, 1, 0, nullptr},
      {"a cfg that is no dictionary", Dictionary::make({{"cfg", "1"}}), 3, true, 0, 0, nullptr},
      {"v as text", Dictionary::make({{"cfg", Dictionary::make({{"1", block(Dictionary::make({{"rs", 2}}), "4")}})}}), 3,
       true, 0, 0, nullptr},
      {"c as an array",
       Dictionary::make({{"cfg", Dictionary::make({{"1", block(platform::Array::make({Value(1)}), 4)}})}}), 3, true, 0, 0,
       nullptr},
      {"no reply configuration", Dictionary::make(), 3, true, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MX4PCConfig config;
    auto store = openStore();
    MX4PCDataConfigHolder holder(&config, store);
    roundTrip(holder, c.reply);
    EXPECT_EQ(config.reportStrategy(), c.strategy);
    EXPECT_EQ(config.statEnable(), c.statEnable);
    // A missing block reads as version 0, matching the table's "none held".
    EXPECT_EQ(holder.getConfig(1) ? holder.getConfig(1)->version : 0u, c.sdkVersion);
    EXPECT_EQ(holder.getConfig(2) ? holder.getConfig(2)->version : 0u, c.appVersion);
    const Value property = holder.getAppProperty("color");
    // An absent property is compared as the empty string, so nullptr in the table means no
    // "color".
    EXPECT_EQ(property.isAbsent() ? std::string() : property.stringValue(), c.appProperty ? c.appProperty : "");
    // Pending store writes are drained before loadConfig, so the count sees every block the holder
    // saved.
    store->drain();
    int stored = 0;
    store->loadConfig([&stored](const MX4PCDataConfig&) { ++stored; });
    // One stored block is expected per held type. For example, the type 2 case gives 0 + 1 = 1.
    EXPECT_EQ(stored, (c.sdkVersion ? 1 : 0) + (c.appVersion ? 1 : 0));
    // The next case reopens the same file, so it is deleted to start the case empty.
    store->deleteDB();
  }
}

// Version 3 with rs 5 is taken. A second version 3 (rs 6) is not newer and is dropped, and version
// 2 (rs 1) is older, so the strategy stays 5.
TEST_F(ConfigHolderTest, OnlyNewerBlocksAreTakenAndStoredBlocksComeBackAtStart) {
  MX4PCConfig config;
  auto store = openStore();
  MX4PCDataConfigHolder holder(&config, store);
  roundTrip(holder, Dictionary::make({{"cfg", Dictionary::make({{"1", block(Dictionary::make({{"rs", 5}}), 3)}})}}));
  roundTrip(holder, Dictionary::make({{"cfg", Dictionary::make({{"1", block(Dictionary::make({{"rs", 6}}), 3)}})}}));
  roundTrip(holder, Dictionary::make({{"cfg", Dictionary::make({{"1", block(Dictionary::make({{"rs", 1}}), 2)}})}}));
  EXPECT_EQ(config.reportStrategy(), 5);
  EXPECT_EQ(holder.getConfig(1)->version, 3u);
  // Drained so the kept block is in the store before the simulated restart reads it.
  store->drain();

  // The next start: a fresh configuration, the blocks the store kept.
  MX4PCConfig restarted;
  // A second holder over the same store plays the next start. Feeding it each loaded block through
  // setConfig applies rs 5 again to the fresh configuration.
  MX4PCDataConfigHolder again(&restarted, store);
  store->loadConfig([&again](const MX4PCDataConfig& config) { again.setConfig(config); });
  EXPECT_EQ(restarted.reportStrategy(), 5);
  EXPECT_EQ(again.getConfig(1)->version, 3u);

  const auto encoded = Dictionary::make();
  // encode writes a "cfg" entry for both types. Type 2 never arrived, so it encodes as an empty
  // dictionary.
  again.encode(encoded);
  const auto cfg = encoded->objectForKey("cfg").asDictionary();
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->objectForKey("1").asDictionary()->objectForKey("v"), Value(3u));
  EXPECT_TRUE(cfg->objectForKey("2").asDictionary()->empty());
}

// Parts are compared as numbers, not as text: 0.5.10 is above 0.5.9, and the shorter "0.5" is
// below "0.5.5". The result is -1, 0 or 1.
TEST(ConfigHolderVersionTest, NumericComparison) {
  EXPECT_EQ(MX4PCDataConfigHolder::compareNumerically("0.5.4", "0.5.5"), -1);
  EXPECT_EQ(MX4PCDataConfigHolder::compareNumerically("0.5.5", "0.5.5"), 0);
  EXPECT_EQ(MX4PCDataConfigHolder::compareNumerically("0.6", "0.5.5"), 1);
  EXPECT_EQ(MX4PCDataConfigHolder::compareNumerically("0.5.10", "0.5.9"), 1);
  EXPECT_EQ(MX4PCDataConfigHolder::compareNumerically("0.5", "0.5.5"), -1);
  EXPECT_EQ(MX4PCDataConfigHolder::compareNumerically("1", "0.5.5"), 1);
}

}  // namespace
}  // namespace talvenor::testing
