// The analytics events' JSON keys per type, the environment from the
// device's settings, the MAC address text, and the user type over days and
// versions on the virtual clock in a fixed time zone.
#include <gtest/gtest.h>

#include "codec/json/json_codec_deserializing.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/time_zone.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/device.h"
#include "sdk/MX/MX4PCConfig.h"
#include "sdk/MX/MX4PCDataConfigHolder.h"
#include "sdk/MX/MX4PCEvent.h"
#include "sdk/MX/MX4PCHelper.h"
#include "sdk/MX/MX4PCStore.h"
#include "sdk/MX/MX4PCUserTracker.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;
using platform::Value;

// Keys come back in insertion order, and the expected lists below depend on that order.
std::vector<std::string> keysOf(const MX4PCEvent& event) { return event.jsonObject()->allKeys(); }

// Builds an event context with fixed device facts. The ifa, the jailbroken flag and whether a
// holder is available decide which optional keys appear. userType returns 2 and connection returns
// "WIFI".
std::shared_ptr<MX4PCEventContext> contextWith(bool jailbroken, std::optional<std::string> ifa, bool holder) {
  auto context = std::make_shared<MX4PCEventContext>();
  context->env.deviceid = "d";
  context->env.jailbroken = jailbroken;
  context->env.ifa = std::move(ifa);
  context->env.ifv = "6F2B4A4E-6C0B-4E8B-9E64-1D2C3B4A5F60";
  context->macAddress = "if_nametoindex failure";
  context->appkey = "Iqc107364825";
  context->pim = "12345";
  context->userType = [] { return 2; };
  context->connection = [] { return std::optional<std::string>("WIFI"); };
  // One holder is made once and shared by every context that asks for one. With `holder` false the
  // callback returns null, and cfg is then left out.
  static auto held = std::make_shared<MX4PCDataConfigHolder>(nullptr, nullptr);
  context->holder = [holder] { return holder ? held : nullptr; };
  return context;
}

TEST(MX4PCEventTest, KeysPerType) {
  const auto plain = contextWith(false, std::nullopt, false);
  // Base events have seven keys. The session env adds ev and ut, and also ifa, jb and cfg when the
  // context has an ifa, is jailbroken and has a holder. A custom event adds ei, then ar for an
  // argument array or kv for properties, and du only with a non-zero duration. The addition event
  // adds pim.
  EXPECT_EQ(keysOf(MX4PCEvent(plain, 7)),
            (std::vector<std::string>{"ts", "si", "mc", "ui", "ifv", "et", "ky"}));
  EXPECT_EQ(keysOf(MX4PCSessionEnv(plain, 7)),
            (std::vector<std::string>{"ts", "si", "mc", "ui", "ifv", "et", "ky", "ev", "ut"}));
  const auto full = contextWith(true, std::string("A1B2C3D4-0000-4000-8000-000000000001"), true);
  EXPECT_EQ(keysOf(MX4PCSessionEnv(full, 7)),
            (std::vector<std::string>{"ts", "si", "mc", "ui", "ifa", "ifv", "et", "ky", "ev", "ut", "jb", "cfg"}));
  EXPECT_EQ(keysOf(MX4PCCustomEvent(plain, 7, "requireApi", platform::Array::make({Value("get_info")}), nullptr, 0)),
            (std::vector<std::string>{"ts", "si", "mc", "ui", "ifv", "et", "ky", "ei", "ar"}));
  EXPECT_EQ(keysOf(MX4PCCustomEvent(plain, 7, "k", nullptr, Dictionary::make({{"a", "b"}}), 3)),
            (std::vector<std::string>{"ts", "si", "mc", "ui", "ifv", "et", "ky", "ei", "kv", "du"}));
  EXPECT_EQ(keysOf(MX4PCAdditionEvent(plain, 7)),
            (std::vector<std::string>{"ts", "si", "mc", "ui", "ifv", "et", "ky", "pim"}));

  // After a JSON round trip: et is 2 for the session env, si is the number passed, jb is written
  // as 1 for true, and ev carries the SDK version, os 2 and the connection text.
  const auto json = MX4PCSessionEnv(full, 9).toJsonString();
  ASSERT_TRUE(json);
  const auto parsed = objectFromJSONString(*json).asDictionary();
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->objectForKey("et").intValue(), 2);
  EXPECT_EQ(parsed->objectForKey("si").intValue(), 9);
  EXPECT_EQ(parsed->objectForKey("ut").intValue(), 2);
  EXPECT_EQ(parsed->objectForKey("jb").intValue(), 1);
  const auto ev = parsed->objectForKey("ev").asDictionary();
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->stringForKey("sv"), "0.5.5");
  EXPECT_EQ(ev->objectForKey("os").intValue(), 2);
  EXPECT_EQ(ev->stringForKey("cn"), "WIFI");
  // cfg holds 2 entries, although the holder was built from two null arguments.
  EXPECT_EQ(parsed->objectForKey("cfg").asDictionary()->count(), 2u);
}

// Every text of an event, however long the caller's, is cut to 1023
// characters (whole UTF-8 characters), keys of its properties included.
TEST(MX4PCEventTest, EveryTextIsCutTo1023Characters) {
  const auto context = contextWith(false, std::nullopt, false);
  std::string wide;
  // "中" takes three bytes in UTF-8, so 2000 of them are 6000 bytes. Cut to 1023 characters, that
  // is 3069 bytes.
  for (int i = 0; i < 2000; ++i) wide += "中";
  const std::string ascii(5000, 'a');
  const std::string exact(1023, 'x');
  const MX4PCCustomEvent event(context, 7, ascii, platform::Array::make({Value(wide), Value(exact), Value(12)}),
                               Dictionary::make({{ascii, Value(wide)}, {"short", "v"}}), 0);
  const auto object = event.jsonObject();
  const auto characters = [](std::string_view text) {
    size_t count = 0;
    // Counts every byte that is not a UTF-8 continuation byte (top bits 10), which is one per
    // character.
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
  };
  EXPECT_EQ(object->stringForKey("ei"), std::string(1023, 'a'));
  const auto args = object->objectForKey("ar").asArray();
  ASSERT_TRUE(args);
  const std::string cut = args->objectAtIndex(0).stringValue();
  EXPECT_EQ(characters(cut), 1023u);
  EXPECT_EQ(cut.size(), 1023u * 3) << "whole characters";
  // A text of exactly 1023 characters is kept whole, and the integer passes through unchanged.
  EXPECT_EQ(args->objectAtIndex(1).stringValue(), exact);
  EXPECT_EQ(args->objectAtIndex(2).intValue(), 12);
  const auto props = object->objectForKey("kv").asDictionary();
  ASSERT_TRUE(props);
  // A property key is cut like a value, so the 5000-'a' key becomes 1023 'a' characters and keeps
  // the cut wide text as its value.
  EXPECT_EQ(props->allKeys(), (std::vector<std::string>{std::string(1023, 'a'), "short"}));
  EXPECT_EQ(props->stringForKey(std::string(1023, 'a')), cut);
  // The stored text stays in proportion: three cut values and the rest.
  EXPECT_LT(event.toJsonString()->size(), 4u * 1023 * 3 + 1024);
}

TEST(MX4PCEnvTest, DeviceFactsComeFromTheDeviceSettings) {
  // By default the device has no advertising identifier, no carrier codes and no jailbreak
  // markers, a 640x1136 resolution and the failure text as its MAC. Each setter shows up on the
  // next MX4PCEnv::current(), so the facts are read on every call. The final reset keeps the
  // changes from reaching later tests.
  platform::Device& device = platform::Device::currentDevice();
  device.resetToDefaults();
  MX4PCEnv env = MX4PCEnv::current();
  EXPECT_FALSE(env.ifa);
  EXPECT_FALSE(env.mccmnc);
  EXPECT_FALSE(env.jailbroken);
  EXPECT_EQ(env.resolution, "640x1136");
  EXPECT_EQ(env.sdk_version, "0.5.5");
  EXPECT_EQ(MX4PCHelper::getMacAddress(), "if_nametoindex failure");
  device.setAdvertisingIdentifier("A1B2C3D4-0000-4000-8000-000000000001");
  device.setCarrierCodes("46000");
  device.setHasJailbreakMarkers(true);
  device.setHardwareAddress("02:00:5E:10:00:01");
  env = MX4PCEnv::current();
  EXPECT_EQ(env.ifa, "A1B2C3D4-0000-4000-8000-000000000001");
  EXPECT_EQ(env.mccmnc, "46000");
  EXPECT_TRUE(env.jailbroken);
  EXPECT_EQ(MX4PCHelper::getMacAddress(), "02:00:5E:10:00:01");
  device.resetToDefaults();
}

class UserTypeTest : public SandboxTest {
 protected:
  // Every test runs in one fixed local time zone, so day boundaries on the virtual clock are the
  // same on any machine.
  UserTypeTest() { platform::TimeZone::setLocalTimeZone(*platform::TimeZone::timeZoneWithName("Asia/Shanghai")); }
  ~UserTypeTest() override { platform::TimeZone::setLocalTimeZone(saved_); }

  // The store is created on first use and shared by every tracker in the test. Each typeWith
  // builds a new tracker against it, as a new launch would.
  std::shared_ptr<MX4PCStore> store() {
    if (!store_) {
      store_ = MX4PCStore::make(sandbox().documents() + "/iravezi_analysis_qc.db",
                                std::make_shared<platform::UserDefaults>(sandbox().home() + "/d.plist"),
                                [] { return MX4PCStoreIdentity{"device", "1.0"}; });
    }
    return store_;
  }
  std::int32_t typeWith(const std::string& version) {
    MX4PCUserTracker tracker(store(), [version] { return version; });
    return tracker.getUser()->userType;
  }

  // Member initialisers run before the constructor body, so this captures the machine's zone
  // before it is replaced, and the destructor restores it.
  platform::TimeZone saved_ = platform::TimeZone::localTimeZone();
  VirtualClock clock_;
  std::shared_ptr<MX4PCStore> store_;
};

TEST_F(UserTypeTest, Table) {
  // A new user is 0. A day later (86400 seconds) the same version gives 2, and that type is
  // written back to the store.
  EXPECT_EQ(typeWith("1.0"), 0);  // new
  clock_.advance(86400);
  EXPECT_EQ(typeWith("1.0"), 2);  // a later day, written back
  // The store is read after drain(), so the tracker's write is in place when loadUser runs.
  store()->drain();
  EXPECT_EQ(store()->loadUser()->userType, 2);
}

TEST_F(UserTypeTest, AVersionChangeMarksTheUser) {
  EXPECT_EQ(typeWith("1.0"), 0);
  // A version change on the same day also gives 2, and the new version is stored.
  EXPECT_EQ(typeWith("2.0"), 2);
  store()->drain();
  EXPECT_EQ(store()->loadUser()->appVer, "2.0");
}

TEST_F(UserTypeTest, ALaterDayAndANewVersionGiveThree) {
  EXPECT_EQ(typeWith("1.0"), 0);
  clock_.advance(86400);
  // A later day and a new version together give 3.
  EXPECT_EQ(typeWith("2.0"), 3);
}

TEST_F(UserTypeTest, ASameDayVersionChangeWithTwoIsKeptInMemoryOnly) {
  EXPECT_EQ(typeWith("1.0"), 0);
  EXPECT_EQ(typeWith("2.0"), 2);
  store()->drain();
  // With 2.0 and type 2 stored, a further same-day change to 3.0 shows in the tracker's user, but
  // the stored version stays 2.0.
  MX4PCUserTracker tracker(store(), [] { return std::string("3.0"); });
  EXPECT_EQ(tracker.getUser()->appVer, "3.0");
  EXPECT_EQ(tracker.getUser()->userType, 2);
  store()->drain();
  EXPECT_EQ(store()->loadUser()->appVer, "2.0");
}

}  // namespace
}  // namespace talvenor::testing
