/*
 * Tests the persistent key-value store that UserDefaults::standardUserDefaults returns inside a
 * SandboxTest home directory. Each test fetches the shared store, writes through typed setters and
 * reads back through typed getters. resetStandardUserDefaults drops the shared instance, so the
 * next call reopens the store from its preferences file; the persistence and concurrency tests
 * rely on this to see what actually reached disk. The tests expect each write to reach disk
 * without synchronize, an absent value to remove its key, and a non-property-list value to throw.
 */
#include "platform/foundation/user_defaults.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/file_manager.h"
#include "support/sandbox_fixture.h"

namespace talvenor::platform {
namespace {

using talvenor::testing::SandboxTest;

TEST_F(SandboxTest, DefaultsLiveInPreferencesUnderTheBundleIdentifier) {
  auto defaults = UserDefaults::standardUserDefaults();
  // The expected path is under the sandbox home's Library/Preferences, in a .plist file named
  // after the bundle identifier.
  EXPECT_EQ(defaults->path(), sandbox().home() + "/Library/Preferences/com.talvenor.exam.plist");
  defaults->setObject(Value("NOT"), "isfirst");
  // The file is expected to exist after a single write, so setObject itself must write the file.
  EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(defaults->path()));
}

TEST_F(SandboxTest, DefaultsSurviveReopeningTheStore) {
  auto defaults = UserDefaults::standardUserDefaults();
  defaults->setObject(Value("NOT"), "isfirst");
  defaults->setInteger(42, "count");
  defaults->setBool(true, "flag");
  defaults->setDouble(2.5, "ratio");
  defaults->setObject(Value(Array::make({Value("zh-Hans"), Value("en")})), "AppleLanguages");
  defaults->setObject(Value("gone"), "removed");
  // Removing a key that was just written must also reach disk; the check after reopening expects
  // the key to be absent.
  defaults->removeObjectForKey("removed");
  // No synchronize: every change is already on disk.
  UserDefaults::resetStandardUserDefaults();

  auto reopened = UserDefaults::standardUserDefaults();
  // A fresh instance, not the same pointer, shows that the reads below come from the file and not
  // from memory.
  ASSERT_NE(reopened, defaults);
  EXPECT_EQ(reopened->stringForKey("isfirst"), "NOT");
  EXPECT_EQ(reopened->integerForKey("count"), 42);
  EXPECT_TRUE(reopened->boolForKey("flag"));
  // The bool must keep its boolean kind across the file round trip, not merely read back as true.
  EXPECT_TRUE(reopened->objectForKey("flag").isBoolean());
  EXPECT_DOUBLE_EQ(reopened->doubleForKey("ratio"), 2.5);
  EXPECT_EQ(reopened->arrayForKey("AppleLanguages")->firstObject().stringValue(), "zh-Hans");
  EXPECT_TRUE(reopened->objectForKey("removed").isAbsent());
  // synchronize is expected to succeed even when there is nothing left to write.
  EXPECT_TRUE(reopened->synchronize());
}

TEST_F(SandboxTest, TypedReadingsOfStoredValues) {
  auto defaults = UserDefaults::standardUserDefaults();
  defaults->setObject(Value(12), "number");
  defaults->setObject(Value(1.5), "real");
  defaults->setObject(Value("34abc"), "text");
  defaults->setObject(Value(Array::make({Value(1)})), "array");
  defaults->setObject(Value(Data{1, 2}), "bytes");
  defaults->setObject(Value(true), "boolean");
  struct Case {
    const char* key;
    std::optional<std::string> string;
    long integer;
    bool boolean;
  };
  // Each row gives the expected string, integer and bool readings. Numbers and booleans read as
  // their text. "34abc" reads as 34 from its leading digits, and 1.5 truncates to 1. Arrays, data
  // and missing keys read as nullopt, 0 and false.
  const Case cases[] = {
      {"number", "12", 12, true},
      {"real", "1.5", 1, true},
      {"text", "34abc", 34, true},
      {"boolean", "1", 1, true},
      {"array", std::nullopt, 0, false},
      {"bytes", std::nullopt, 0, false},
      {"missing", std::nullopt, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(defaults->stringForKey(c.key), c.string) << c.key;
    EXPECT_EQ(defaults->integerForKey(c.key), c.integer) << c.key;
    EXPECT_EQ(defaults->boolForKey(c.key), c.boolean) << c.key;
  }
  EXPECT_EQ(defaults->dataForKey("bytes"), (Data{1, 2}));
  // Reading an array as a dictionary gives nullptr rather than a conversion.
  EXPECT_EQ(defaults->dictionaryForKey("array"), nullptr);
}

TEST_F(SandboxTest, SettingAbsentRemovesAndNonPropertyListValuesRaise) {
  auto defaults = UserDefaults::standardUserDefaults();
  defaults->setObject(Value("x"), "key");
  // Setting an absent Value acts as removal, not as storing a value.
  defaults->setObject(Value(), "key");
  EXPECT_TRUE(defaults->objectForKey("key").isAbsent());
  // A null Value is not a property-list value, so setObject throws. The next line shows the check
  // also reaches nested dictionary entries, and the one after shows that a failed set leaves the
  // key absent.
  EXPECT_THROW(defaults->setObject(Value::null(), "key"), Exception);
  EXPECT_THROW(defaults->setObject(Value(Dictionary::make({{"user", Value::null()}})), "key"), Exception);
  EXPECT_TRUE(defaults->objectForKey("key").isAbsent());
}

TEST_F(SandboxTest, StoredContainersAreCopies) {
  auto defaults = UserDefaults::standardUserDefaults();
  auto list = Array::make({Value(1)});
  defaults->setObject(Value(list), "list");
  // Mutating the caller's array after storing it must not reach the store. setObject therefore
  // keeps its own copy, and arrayForKey returns an immutable one.
  list->addObject(Value(2));
  auto stored = defaults->arrayForKey("list");
  EXPECT_EQ(stored->count(), 1u);
  EXPECT_FALSE(stored->isMutable());
}

TEST_F(SandboxTest, ConcurrentWritersAllLand) {
  auto defaults = UserDefaults::standardUserDefaults();
  std::vector<std::thread> writers;
  // Four writers each write 25 distinct keys, 4 × 25 = 100 in all. Every writer shares one store
  // pointer, captured by value.
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([defaults, t] {
      for (int i = 0; i < 25; ++i) {
        std::string key = "k";  // appended piece by piece: GCC 12 misreads "k" + std::string at -O2
        key += std::to_string(t);
        key += '-';
        key += std::to_string(i);
        defaults->setInteger(i, key);
      }
    });
  }
  for (auto& writer : writers) writer.join();
  // Reopening from disk before counting shows that every concurrent write reached the file, not
  // just the in-memory dictionary.
  UserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(UserDefaults::standardUserDefaults()->dictionaryRepresentation()->count(), 100u);
}

}  // namespace
}  // namespace talvenor::platform
