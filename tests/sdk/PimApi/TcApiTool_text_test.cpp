// The SDK tools that work on text: the access-token transform, the
// two-digit hex reader, random keys, sequence numbers, URLs with a query,
// and SDK and device information.
#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/collections.h"
#include "platform/ui/device.h"
#include "sdk/PimApi/TcApiTool.h"

namespace talvenor {
namespace {

using platform::Dictionary;

// Each case runs both ways. encryAccessToken XORs each character's code with the key character at
// the same index, modulo the key length, and writes the result in lowercase hex; decodeAccessToken
// must turn the hex back into the text. For "abcd" with "ab": a^a=00, b^b=00, 0x63^0x61=02,
// 0x64^0x62=06, giving "00000206".
TEST(TcApiToolTest, TokenTransformBothWays) {
  struct Case {
    const char* name;
    const char* text;
    const char* key;
    const char* hex;
  };
  // In the Latin-1 case each é counts as one character: 0xE9^0x7A gives 93, and t^z gives 0e, so
  // three characters become six digits.
  const Case cases[] = {
      {"key shorter than the text repeats", "abcd", "ab", "00000206"},
      {"a character equal to its key gives 00", "k", "k", "00"},
      {"values below 16 get a leading 0", "A", "B", "03"},
      {"a token", "tok3n", "1f", "45095a555f"},
      {"empty text", "", "key", ""},
      {"Latin-1 text", "\xC3\xA9t\xC3\xA9", "z", "930e93"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TcApiTool::encryAccessToken(std::string(c.text), c.key), c.hex);
    EXPECT_EQ(TcApiTool::decodeAccessToken(std::string(c.hex), c.key), c.text);
  }
}

// Each refusal gives nullopt: missing text, an empty key, or hex of odd length. In the last check,
// 中 (0x4E2D) XOR 'a' (0x61) is 0x4E4C, which is written as four digits.
TEST(TcApiToolTest, TokenTransformRefusals) {
  EXPECT_EQ(TcApiTool::encryAccessToken(std::nullopt, "k"), std::nullopt);
  EXPECT_EQ(TcApiTool::encryAccessToken(std::string("text"), ""), std::nullopt);
  EXPECT_EQ(TcApiTool::decodeAccessToken(std::nullopt, "k"), std::nullopt);
  EXPECT_EQ(TcApiTool::decodeAccessToken(std::string("abc"), "k"), std::nullopt);  // odd length
  EXPECT_EQ(TcApiTool::decodeAccessToken(std::string("ab"), ""), std::nullopt);
  // A character beyond 255 takes more than two digits and is not reversed.
  EXPECT_EQ(TcApiTool::encryAccessToken(std::string("中"), "a"), "4e4c");
}

// Exactly two hex digits are read, in either case, so "99" is 9*16+9 = 153. Any other length gives
// 0, the same value "00" gives.
TEST(TcApiToolTest, TwoHexDigitReader) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {"00", 0}, {"0f", 15}, {"0F", 15}, {"10", 16}, {"a0", 160}, {"ff", 255}, {"FF", 255}, {"7e", 126},
      {"", 0},   {"f", 0},   {"fff", 0}, {"99", 153},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TcApiTool::NSString16toNSNumber(c.text), c.value);
  }
}

// Over 2000 draws, all eight even lengths from 2 to 16 appear, and more than 1000 distinct keys
// show that the draws vary.
TEST(TcApiToolTest, RandomKeysAreEvenLowerHexFrom2To16) {
  std::set<size_t> lengths;
  std::set<std::string> keys;
  for (int i = 0; i < 2000; ++i) {
    const std::string key = TcApiTool::random16Str();
    ASSERT_EQ(key.size() % 2, 0u) << key;
    ASSERT_GE(key.size(), 2u);
    ASSERT_LE(key.size(), 16u);
    ASSERT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    lengths.insert(key.size());
    keys.insert(key);
  }
  EXPECT_EQ(lengths.size(), 8u);  // every length turns up
  EXPECT_GT(keys.size(), 1000u);
}

// The first call of the process gives "1"; this test binary calls it only
// here.
TEST(TcApiToolTest, SequenceNumbersCountFromOne) {
  EXPECT_EQ(TcApiTool::seq(), "1");
  EXPECT_EQ(TcApiTool::seq(), "2");
  EXPECT_EQ(TcApiTool::seq(), "3");
}

// Pairs become key=value joined by & in the dictionary's insertion order, after a '?' that is
// always added. Only values are percent-encoded: ' and @ are kept, and U+2019 becomes its UTF-8
// bytes %E2%80%99. Empty parameters return the base as it is.
TEST(TcApiToolTest, UrlWithParameters) {
  struct Case {
    const char* name;
    std::optional<std::string> base;
    platform::DictionaryRef params;
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {"no base", std::nullopt, Dictionary::make({{"a", "1"}}), std::nullopt},
      {"no parameters", "http://h/p", Dictionary::make(), "http://h/p"},
      {"pairs in order", "http://h/p", Dictionary::make({{"b", "2"}, {"a", "1"}}), "http://h/p?b=2&a=1"},
      {"always ? even after a query", "http://h/p?x=1", Dictionary::make({{"a", "1"}}), "http://h/p?x=1?a=1"},
      {"the reserved set, apostrophe and @ kept", "http://h/p",
       Dictionary::make({{"v", "a b&c=d/e?f'g@h\u2019"}}), "http://h/p?v=a%20b%26c%3Dd%2Fe%3Ff'g@h%E2%80%99"},
      {"keys as they stand", "http://h/p", Dictionary::make({{"k y", "1"}}), "http://h/p?k y=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TcApiTool::GetURLWithParam(c.base, c.params), c.url);
  }
}

// Resets the shared current device after each test, so its setters do not carry into later tests.
class TcApiToolDeviceTest : public ::testing::Test {
 protected:
  ~TcApiToolDeviceTest() override { platform::Device::currentDevice().resetToDefaults(); }
};

// SDKInfo's five keys come in a fixed order. For "7.1.2", status_version is "7" and systemVersion
// is 7.1; with no machine name, IVOSDKdeviceMachine falls back to "i386".
TEST_F(TcApiToolDeviceTest, SdkInformation) {
  auto& device = platform::Device::currentDevice();
  device.setSystemVersion("7.1.2");
  device.setMachine("iPhone6,1");
  const auto info = TcApiTool::SDKInfo();
  EXPECT_EQ(info->allKeys(),
            (std::vector<std::string>{"sdkv", "sdkp", "status_os", "status_machine", "status_version"}));
  EXPECT_EQ(info->stringForKey("sdkv"), "2.0.1");
  EXPECT_EQ(info->stringForKey("sdkp"), "i");
  EXPECT_EQ(info->stringForKey("status_os"), "7.1.2");
  EXPECT_EQ(info->stringForKey("status_machine"), "iPhone6,1");
  EXPECT_EQ(info->stringForKey("status_version"), "7");
  EXPECT_FLOAT_EQ(TcApiTool::systemVersion(), 7.1f);

  device.setMachine("");
  EXPECT_EQ(TcApiTool::IVOSDKdeviceMachine(), "i386");
  EXPECT_EQ(TcApiTool::topViewController(nullptr), nullptr);
}

}  // namespace
}  // namespace talvenor
