// The bounds of the user record every sign-in keeps: an id and a name up
// to their longest are kept whole, one byte more signs nobody in.
#include <gtest/gtest.h>

#include <string>

#include "account/AccountForms.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;
using platform::Value;

// An accepted password sign-in reply carrying the user's id and name.
Value acceptedReply(const std::string& userId, const std::string& userName) {
  return Value(Dictionary::make(
      {{"status", Value(1)},
       {"data", Value(Dictionary::make({{"user_id", Value(userId)}, {"user_name", Value(userName)}}))}}));
}

// A text of `bytes` bytes made of `piece` (whole UTF-8 characters).
std::string textOf(std::size_t bytes, const std::string& piece) {
  std::string text;
  while (text.size() + piece.size() <= bytes) text += piece;
  return text;
}

TEST(SignedInUserRecordTest, IdsAndNamesAreKeptUpToTheirBounds) {
  struct Case {
    const char* name;
    std::string userId;
    std::string userName;
    bool kept;
  };
  const Case cases[] = {
      {"id at the bound", std::string(kMaxUserIdBytes, '7'), "n", true},
      {"id a byte over", std::string(kMaxUserIdBytes + 1, '7'), "n", false},
      {"name at the bound", "41", std::string(kMaxUserNameBytes, 'n'), true},
      {"name of wide characters up to the bound", "41", textOf(kMaxUserNameBytes, "名"), true},
      {"name a byte over", "41", std::string(kMaxUserNameBytes + 1, 'n'), false},
      {"name of 1 MiB", "41", std::string(1u << 20, 'n'), false},
      {"name of 10 MiB", "41", std::string(10u << 20, 'n'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::DictionaryRef record = signedInUserRecord(acceptedReply(c.userId, c.userName), "data",
                                                              replyStatusIsOne);
    EXPECT_EQ(record != nullptr, c.kept);
    if (!record) continue;
    EXPECT_EQ(record->stringForKey("user_id"), c.userId);
    EXPECT_EQ(record->stringForKey("user_name"), c.userName);
  }
}

TEST(SignedInUserRecordTest, OnlyIdsThatNameOneFolderWithinTheBoundAreUsable) {
  struct Case {
    std::string id;
    bool usable;
  };
  const Case cases[] = {
      {"41", true},  {std::string(kMaxUserIdBytes, '7'), true}, {"", false}, {".", false}, {"..", false},
      {"../x", false}, {"7/8", false}, {std::string("4\0" "1", 3), false},
      {std::string(kMaxUserIdBytes + 1, '7'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isUsableUserId(c.id), c.usable) << c.id.substr(0, 16) << " (" << c.id.size() << " bytes)";
  }
}

}  // namespace
}  // namespace talvenor::testing
