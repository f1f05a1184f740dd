// The followed list and its file: records as texts, the duplicate test,
// the limit, and files this application did not write.
#include <gtest/gtest.h>

#include <fstream>

#include "shell/Unity.h"
#include "catalogue/FollowedCategories.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/sandbox.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

class FollowedCategoriesTest : public SandboxTest {
 protected:
  // Each test gets its own sandbox, so the followed list's file starts absent and is read and
  // written only at this path.
  std::string filePath() const { return sandbox().documents() + "/AttentionClasses.txt"; }
  // The stream is a temporary, so it is closed and flushed at the end of this statement, before
  // any read of the file.
  void writeFile(const std::string& text) const { std::ofstream(filePath()) << text; }
};

// Builds a category as a reply might give it, with the same value under typeName and ShowName; the
// id and count keep whatever kind of value the caller passes.
Value category(Value id, Value name = Value("注册会计师"), Value count = Value(3)) {
  return Value(Dictionary::make({{"typeID", std::move(id)}, {"typeName", name}, {"ShowName", name},
                                 {"TikuNum", std::move(count)}}));
}

TEST_F(FollowedCategoriesTest, RecordsKeepTheTextFormsOfNumbersNullsAndMissingValues) {
  struct Case {
    const char* name;
    Value category;
    const char* title;
    const char* id;
    const char* num;
  };
  // The number 12 becomes "12", the real 2.5 becomes "2.5", and a null, a missing key or a value
  // that is not a dictionary all become the empty text.
  const Case cases[] = {
      {"texts", category(Value("204"), Value("注册会计师"), Value("3")), "注册会计师", "204", "3"},
      {"numbers", category(Value(12), Value("会计"), Value(7)), "会计", "12", "7"},
      {"a real number", category(Value(2.5), Value("x"), Value(0)), "x", "2.5", "0"},
      {"nulls", category(Value::null(), Value::null(), Value::null()), "", "", ""},
      {"missing keys", Value(Dictionary::make()), "", "", ""},
      {"not a dictionary", Value("204"), "", "", ""},
  };
  for (const Case& c : cases) {
    // The second argument names the key whose value becomes the record's title.
    auto record = followedRecordFor(c.category, "typeName");
    EXPECT_EQ(record->stringForKey("title"), c.title) << c.name;
    EXPECT_EQ(record->stringForKey("id"), c.id) << c.name;
    EXPECT_EQ(record->stringForKey("num"), c.num) << c.name;
    // Every value is text, so the list can always be written.
    auto list = Array::make({Value(record)});
    // Each pass saves a one-record list over the previous file, so exactly one record is read
    // back.
    Unity::saveAttentionClassesInfo(list);
    auto back = readFollowedCategories();
    ASSERT_EQ(back->count(), 1u) << c.name;
    EXPECT_EQ(back->objectAtIndex(0).asDictionary()->stringForKey("id"), c.id) << c.name;
  }
}

// Ids are matched by their text form, so the number 12 and the text "12" match, while 120 and "1"
// do not: the whole text must be equal, not a prefix.
TEST_F(FollowedCategoriesTest, AnIdFollowedAsTextIsFollowedAsANumberToo) {
  auto list = Array::make({Value(followedRecordFor(category(Value("12")), "typeName"))});
  EXPECT_TRUE(isFollowed(*list, category(Value(12))));
  EXPECT_TRUE(isFollowed(*list, category(Value("12"))));
  EXPECT_FALSE(isFollowed(*list, category(Value(120))));
  EXPECT_FALSE(isFollowed(*list, category(Value("1"))));
}

TEST_F(FollowedCategoriesTest, AppendingStopsAtTenAndEveryChangeIsWrittenAndAnnounced) {
  int announced = 0;
  // Every write of the list posts this notification once, and the observer counts the posts.
  platform::NotificationCenter::defaultCenter()->addObserver(
      this, kRefreshAttentionClassesNotification, nullptr, [&](const platform::Notification&) { ++announced; });
  auto list = Array::make();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(appendFollowedRecord(list, followedRecordFor(category(Value(i)), "typeName")), FollowOutcome::Added);
  }
  // The eleventh append is refused: neither the file nor the count of announcements changes, which
  // stay at 10.
  EXPECT_EQ(appendFollowedRecord(list, followedRecordFor(category(Value(10)), "typeName")), FollowOutcome::ListFull);
  EXPECT_EQ(readFollowedCategories()->count(), 10u);
  EXPECT_EQ(announced, 10);

  removeFollowedRecord(list, 0);
  // Only the first removal writes and announces, so the count rises from 10 to 11 and the file
  // holds nine records, the old second record now first with id "1".
  removeFollowedRecord(list, 42);  // out of range: nothing
  auto stored = readFollowedCategories();
  ASSERT_EQ(stored->count(), 9u);
  EXPECT_EQ(stored->objectAtIndex(0).asDictionary()->stringForKey("id"), "1");
  EXPECT_EQ(announced, 11);
  // The observer is removed before the test returns, because its block holds a reference to a
  // local counter.
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
}

TEST_F(FollowedCategoriesTest, AFileThatIsNotAListOfRecordsReadsEmptyAndIsReplacedAtTheNextChange) {
  // The texts cover no property list, a dictionary root, an array of texts, an array with a
  // non-dictionary member, a cut-off document and an empty file.
  const char* damaged[] = {
      "not a property list at all",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>id</key><string>1</string></dict></plist>",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>12</string></array></plist>",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict/><integer>3</integer></array></plist>",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>id</key>",
      "",
  };
  for (const char* text : damaged) {
    writeFile(text);
    auto list = readFollowedCategories();
    // A damaged file still reads as an empty list, never as null, so the next append starts a
    // fresh list and writes it over the file.
    ASSERT_TRUE(list) << text;
    EXPECT_EQ(list->count(), 0u) << text;
    EXPECT_EQ(appendFollowedRecord(list, followedRecordFor(category(Value("204")), "typeName")),
              FollowOutcome::Added);
    auto stored = readFollowedCategories();
    ASSERT_EQ(stored->count(), 1u) << text;
    EXPECT_EQ(stored->objectAtIndex(0).asDictionary()->stringForKey("id"), "204") << text;
  }
}

TEST_F(FollowedCategoriesTest, RefusalMessages) {
  EXPECT_EQ(followRefusalMessage(FollowOutcome::AlreadyFollowed), "您已经添加该分类！请重新选择！");
  EXPECT_EQ(followRefusalMessage(FollowOutcome::ListFull), "最多添加10个分类！");
  // Only a refused outcome has a message; Added gives the empty text.
  EXPECT_EQ(followRefusalMessage(FollowOutcome::Added), "");
}

}  // namespace
}  // namespace talvenor::testing
