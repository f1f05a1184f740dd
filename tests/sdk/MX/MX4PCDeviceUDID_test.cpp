// The shared device identifier: the local record, the pasteboard slots and
// their vote, opting out, the cache, and two applications on one device.
#include <gtest/gtest.h>

#include <regex>

#include "platform/foundation/collections.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/pasteboard.h"
#include "sdk/MX/MX4PCDeviceUDID.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;
using platform::Pasteboard;
using platform::UserDefaults;
using platform::Value;

// kA, kB and kC are 40-character strings of one lowercase hex letter each, the same length and
// alphabet as a generated identifier, so the slot code accepts them. Their different letters show
// which value won each vote.
constexpr const char* kA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
constexpr const char* kB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
constexpr const char* kC = "cccccccccccccccccccccccccccccccccccccccc";

// Slot names end in the decimal slot number, so slot(0) is "org.DeviceUDID.slot.0". The tests use
// slots 0 to 4.
std::string slot(int number) { return "org.DeviceUDID.slot." + std::to_string(number); }

// Writes a slot as another application on the device would. It creates the named pasteboard (the
// true argument) and marks it persistent. It then stores the value, the writer's app UID and the
// slot's own name through the class's own writer, so the reader meets the same encoding it
// produces.
void fillSlot(int number, const std::string& value, const std::string& appUID) {
  auto board = Pasteboard::pasteboardWithName(slot(number), true);
  board->setPersistent(true);
  MX4PCDeviceUDID::_setDictForPasteboard(
      Dictionary::make({{"DeviceUDID", value}, {"DeviceUDID_appUID", appUID}, {"DeviceUDID_slot", slot(number)}}),
      board);
}

platform::DictionaryRef slotRecord(int number) {
  // Opens without creating (false), so reading a slot never brings it into existence. When the
  // pasteboard is absent the result is null.
  auto board = Pasteboard::pasteboardWithName(slot(number), false);
  return board ? MX4PCDeviceUDID::_getDictFromPasteboard(board) : nullptr;
}

class DeviceUDIDTest : public SandboxTest {
 protected:
  // One application's defaults on this device.
  std::unique_ptr<UserDefaults> application(const std::string& name) {
    // Each name maps to its own plist under the sandbox home. Two names therefore act as two
    // applications that share the device's pasteboards but not their defaults. The same name again
    // reopens the same stored defaults.
    return std::make_unique<UserDefaults>(sandbox().home() + "/" + name + ".plist");
  }
  // Returns the identifier together with the error out-parameter. The error is filled on success
  // too, with code 0 and a description, so the tests read its code in every case.
  static std::pair<std::string, platform::ErrorRef> compute(UserDefaults& defaults) {
    platform::ErrorRef error;
    std::string value = MX4PCDeviceUDID::valueFromDefaults(defaults, &error);
    return {value, error};
  }
};

// A fresh identifier is 40 lowercase hex digits. It is recorded in this application's defaults
// with its slot, a creation date and a newly minted app UID, and published with the same UID in
// slot 0.
TEST_F(DeviceUDIDTest, AFreshDeviceGetsANewIdentifierInSlotZero) {
  auto app = application("a");
  const auto [value, error] = compute(*app);
  EXPECT_TRUE(std::regex_match(value, std::regex("[0-9a-f]{40}"))) << value;
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), "org.DeviceUDID");
  EXPECT_EQ(error->code(), 0);
  EXPECT_EQ(error->userInfo()->stringForKey("description"), "DeviceUDID succesfully retrieved");

  const auto record = app->dictionaryForKey("DeviceUDID");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->stringForKey("DeviceUDID"), value);
  EXPECT_EQ(record->stringForKey("DeviceUDID_slot"), "org.DeviceUDID.slot.0");
  EXPECT_TRUE(record->objectForKey("DeviceUDID_createdTS").isDate());
  // The app UID lives under its own defaults key and is copied into the record and into the slot
  // entry. The checks below tie all three together.
  const auto appUID = app->stringForKey("DeviceUDID_appUID");
  ASSERT_TRUE(appUID);
  EXPECT_EQ(record->stringForKey("DeviceUDID_appUID"), *appUID);

  const auto board = Pasteboard::pasteboardWithName(slot(0), false);
  ASSERT_TRUE(board);
  EXPECT_TRUE(board->isPersistent());
  EXPECT_EQ(slotRecord(0)->stringForKey("DeviceUDID"), value);
  EXPECT_EQ(slotRecord(0)->stringForKey("DeviceUDID_appUID"), *appUID);
  // With slot 0 free, this application writes only that slot and never creates slot 1.
  EXPECT_FALSE(Pasteboard::pasteboardWithName(slot(1), false));
}

TEST_F(DeviceUDIDTest, IdentifierTable) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> slots;  // value, app UID
    std::optional<std::string> localValue;
    std::string expected;
    long code;
    int newSlot;  // the slot this application writes, -1: none
  };
  // A, A, B in slots 0 to 2 with no local record gives A two votes to one. A is adopted with code
  // 0, and the application takes the next slot, 3. B, A, A gives the same, so slot order does not
  // decide. A local C that disagrees with the voted A wins with code 2 and is written into slot 2.
  // A local A that agrees with slot 0 gives code 0 and slot 1.
  const Case cases[] = {
      {"slots A, A, B and no record adopt A", {{kA, "x1"}, {kA, "x2"}, {kB, "x3"}}, std::nullopt, kA, 0, 3},
      {"slots B, A, A adopt A", {{kB, "x1"}, {kA, "x2"}, {kA, "x3"}}, std::nullopt, kA, 0, 3},
      {"a record that differs from the vote keeps its own", {{kA, "x1"}, {kA, "x2"}}, kC, kC, 2, 2},
      {"a record that agrees", {{kA, "x1"}}, kA, kA, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Slots persist across iterations, so each case first removes all five slot names. Without
    // this, a case would vote over the previous case's entries.
    for (int i = 0; i < 5; ++i) Pasteboard::removePasteboardWithName(slot(i));
    // The i-th pair of a case lands in slot i.
    for (size_t i = 0; i < c.slots.size(); ++i) fillSlot(static_cast<int>(i), c.slots[i].first, c.slots[i].second);
    // The case's index in the array names its application, so each case starts with fresh defaults
    // and no app UID from an earlier case.
    auto app = application(std::string("table-") + std::to_string(&c - cases));
    // The seeded record holds only the value, with no slot name, date or app UID. In both record
    // cases the application still writes a new slot, as newSlot shows.
    if (c.localValue) app->setObject(Value(Dictionary::make({{"DeviceUDID", *c.localValue}})), "DeviceUDID");
    const auto [value, error] = compute(*app);
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(error->code(), c.code);
    if (c.code == 2) {
      EXPECT_EQ(error->userInfo()->stringForKey("description"),
                "Found a discrepancy between stored DeviceUDID (reliable) and redundant copies; one of the apps on "
                "the device is most likely corrupting the DeviceUDID protocol");
    }
    ASSERT_TRUE(slotRecord(c.newSlot));
    EXPECT_EQ(slotRecord(c.newSlot)->stringForKey("DeviceUDID"), c.expected);
    // The record's slot name is set to the slot just taken, so a later run can find its own entry
    // by that name.
    EXPECT_EQ(app->dictionaryForKey("DeviceUDID")->stringForKey("DeviceUDID_slot"), slot(c.newSlot));
  }
}

// Opting out is stored in the application's defaults. The computation then returns forty '0'
// characters with code 1 and a description naming this app UID. Opting back in restores the
// earlier value with code 0 rather than minting a new one.
TEST_F(DeviceUDIDTest, OptingOutGivesZerosUntilOptingIn) {
  auto app = application("a");
  const std::string value = compute(*app).first;
  MX4PCDeviceUDID::setOptOutInDefaults(*app, true);
  const auto [zeros, error] = compute(*app);
  EXPECT_EQ(zeros, std::string(40, '0'));
  EXPECT_EQ(error->code(), 1);
  const std::string text = error->userInfo()->stringForKey("description");
  // rfind at position 0 checks that the description starts with this prefix. The text after "as of
  // " is not compared.
  EXPECT_EQ(text.rfind("Application with unique id " + *app->stringForKey("DeviceUDID_appUID") +
                           " is opted-out from DeviceUDID as of ",
                       0),
            0u)
      << text;
  MX4PCDeviceUDID::setOptOutInDefaults(*app, false);
  const auto [back, again] = compute(*app);
  EXPECT_EQ(back, value);
  EXPECT_EQ(again->code(), 0);
}

TEST_F(DeviceUDIDTest, UnreadableSlotsCountAsEmpty) {
  // Slot 0 holds 64 bytes of 0xEE that do not decode as a record. Slot 1 holds a well-formed
  // archive whose root is an array, not a dictionary. Neither casts a vote, so slot 2's A decides.
  Pasteboard::pasteboardWithName(slot(0), true)->setData(platform::Data(64, 0xEE), "org.DeviceUDID");
  Pasteboard::pasteboardWithName(slot(1), true)
      ->setData(platform::KeyedArchiver::archivedDataWithRootObject(Value(platform::Array::make({Value(kB)}))),
                "org.DeviceUDID");
  fillSlot(2, kA, "x");
  auto app = application("a");
  EXPECT_EQ(compute(*app).first, kA);
  // The first slot without a value was free: this application took it.
  EXPECT_EQ(slotRecord(0)->stringForKey("DeviceUDID"), kA);
  // Reading the array archive in slot 1 yields an empty dictionary rather than null, and this
  // application left that slot as it was.
  EXPECT_TRUE(slotRecord(1)->empty());
}

// A string stored under the record key is treated like no record. The vote's A is adopted, and a
// dictionary record replaces the string.
TEST_F(DeviceUDIDTest, ARecordOfAnotherTypeCountsAsNone) {
  fillSlot(0, kA, "x");
  auto app = application("a");
  app->setObject(Value("not a dictionary"), "DeviceUDID");
  EXPECT_EQ(compute(*app).first, kA);
  EXPECT_TRUE(app->dictionaryForKey("DeviceUDID"));
}

TEST_F(DeviceUDIDTest, ALaterRunFindsItsOwnSlotByItsStoredUUID) {
  auto app = application("a");
  const std::string value = compute(*app).first;
  // The record lost its slot name (as one written while every slot was
  // taken); the next run finds its slot by the stored UUID and takes no
  // other.
  auto record = app->dictionaryForKey("DeviceUDID")->mutableCopy();
  // Only the slot name goes; the value and app UID stay, and the rerun must match on those.
  record->removeObjectForKey("DeviceUDID_slot");
  app->setObject(Value(record), "DeviceUDID");
  // A new defaults object over the same plist reads the edited record back from storage, as a
  // later launch would.
  auto rerun = application("a");
  EXPECT_EQ(compute(*rerun).first, value);
  EXPECT_FALSE(Pasteboard::pasteboardWithName(slot(1), false));
}

// The first application mints the value into slot 0. The second adopts it by vote and takes slot 1
// under its own app UID. The first application's second run returns the same value without writing
// another slot, so slot 2 stays absent.
TEST_F(DeviceUDIDTest, TwoApplicationsOnOneDeviceShareOneIdentifier) {
  auto first = application("first");
  auto second = application("second");
  const std::string value = compute(*first).first;
  EXPECT_EQ(compute(*second).first, value);
  EXPECT_EQ(compute(*first).first, value);
  EXPECT_NE(first->stringForKey("DeviceUDID_appUID"), second->stringForKey("DeviceUDID_appUID"));
  EXPECT_EQ(slotRecord(0)->stringForKey("DeviceUDID_appUID"), *first->stringForKey("DeviceUDID_appUID"));
  EXPECT_EQ(slotRecord(1)->stringForKey("DeviceUDID_appUID"), *second->stringForKey("DeviceUDID_appUID"));
  EXPECT_FALSE(Pasteboard::pasteboardWithName(slot(2), false));
}

TEST_F(DeviceUDIDTest, TheProcessCacheServesLaterCalls) {
  // The process-wide calls below use the standard defaults rather than a sandbox plist, so those
  // are reset first.
  UserDefaults::resetStandardUserDefaults();
  MX4PCDeviceUDID::setOptOut(false);  // starts from an empty cache
  platform::ErrorRef error;
  const std::string value = MX4PCDeviceUDID::valueWithError(&error);
  EXPECT_EQ(error->userInfo()->stringForKey("description"), "DeviceUDID succesfully retrieved");
  // The second call is answered from the cache, and its description says so.
  EXPECT_EQ(MX4PCDeviceUDID::valueWithError(&error), value);
  EXPECT_EQ(error->userInfo()->stringForKey("description"), "DeviceUDID in cache from first call");
  // A change of opt-out takes effect on the very next call, and the cache does not outlast it.
  // Opting back in returns the same value as before, not a fresh one.
  MX4PCDeviceUDID::setOptOut(true);
  EXPECT_EQ(MX4PCDeviceUDID::value(), std::string(40, '0'));
  MX4PCDeviceUDID::setOptOut(false);
  EXPECT_EQ(MX4PCDeviceUDID::value(), value);
}

TEST(DeviceUDIDFormTest, FreshIdentifiersAreFortyHexDigitsAndDiffer) {
  // Generation runs alone here, with no defaults or slots. Each value is 40 lowercase hex digits,
  // and two calls give different values.
  const std::string one = MX4PCDeviceUDID::_generateFreshDeviceUDID();
  const std::string two = MX4PCDeviceUDID::_generateFreshDeviceUDID();
  EXPECT_TRUE(std::regex_match(one, std::regex("[0-9a-f]{40}")));
  EXPECT_NE(one, two);
}

}  // namespace
}  // namespace talvenor::testing
