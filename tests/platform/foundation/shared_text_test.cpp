// Strings kept in a shared store: they read as strings everywhere a string
// of its own does, outlive every other holder of their store, and make
// their std::string form once, whoever asks.
#include "platform/foundation/shared_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/value.h"

namespace talvenor::platform {
namespace {

Value sharedValue(const std::shared_ptr<SharedTextStore>& store, std::string_view text) {
  return Value(SharedText{store, store->add(text)});
}

TEST(SharedTextTest, ReadsAsAStringOfItsOwn) {
  auto store = std::make_shared<SharedTextStore>();
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"number text", "  42.5e1 and more"},
      {"yes", "YES, a long enough answer"},
      {"multibyte", "本题库收录会计从业资格历年真题"},
      {"embedded zero", std::string("before\0after the zero byte", 26)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Value shared = sharedValue(store, c.text);
    const Value own{std::string(c.text)};
    EXPECT_TRUE(shared.isString());
    EXPECT_EQ(shared.type(), Value::Type::String);
    EXPECT_EQ(*shared.asStringView(), c.text);
    ASSERT_NE(shared.asString(), nullptr);
    EXPECT_EQ(*shared.asString(), c.text);
    EXPECT_EQ(shared.stringValue(), c.text);
    EXPECT_EQ(shared.description(), own.description());
    EXPECT_EQ(shared.longLongValue(), own.longLongValue());
    EXPECT_EQ(shared.doubleValue(), own.doubleValue());
    EXPECT_EQ(shared.boolValue(), own.boolValue());
    EXPECT_TRUE(shared == own);
    EXPECT_TRUE(own == shared);
    EXPECT_FALSE(shared == Value(std::string(c.text) + "x"));
  }
  EXPECT_EQ(Value(1).asStringView(), std::nullopt);
  EXPECT_TRUE(Value(SharedText{}).isAbsent());
}

TEST(SharedTextTest, ValuesKeepTheirStoreAlive) {
  // Entries on both sides of a block's end and one larger than any block,
  // all read after the last other holder of the store let go.
  std::vector<Value> values;
  std::vector<std::string> expected;
  {
    auto store = std::make_shared<SharedTextStore>();
    for (int i = 0; i < 2000; ++i) {
      expected.push_back("string number " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 37), '.'));
      values.push_back(sharedValue(store, expected.back()));
    }
    expected.push_back(std::string(3 << 20, 'z'));
    values.push_back(sharedValue(store, expected.back()));
    // Asked for once while the store has other holders, once after.
    EXPECT_EQ(*values[5].asString(), expected[5]);
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(*values[i].asStringView(), expected[i]) << i;
    ASSERT_EQ(*values[i].asString(), expected[i]) << i;
  }
}

TEST(SharedTextTest, ReadersOnSeveralThreadsShareOneStringForm) {
  auto store = std::make_shared<SharedTextStore>();
  const Value value = sharedValue(store, "a string longer than the small buffer");
  constexpr int kThreads = 8;
  std::vector<const std::string*> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { seen[static_cast<std::size_t>(t)] = value.asString(); });
  for (auto& thread : threads) thread.join();
  for (const std::string* s : seen) {
    EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(*s, "a string longer than the small buffer");
  }
  // A copy of the value reads the same string form.
  EXPECT_EQ(Value(value).asString(), seen[0]);
}

}  // namespace
}  // namespace talvenor::platform
