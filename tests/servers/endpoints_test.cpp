// The reply shapes of the stand-in's endpoints: what each service answers
// to the fields the application sends, and what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/collections.h"
#include "standin_test_support.h"

namespace talvenor::standin::testing {
namespace {

using platform::Value;

// Adds nothing to StandinTest; client_, server_, postForm, json, at and countOf all come from it.
class EndpointsTest : public StandinTest {};

TEST_F(EndpointsTest, IntroductionImagesPointBackAtTheServer) {
  auto result = client_->Get("/index.php/Admin/index/index");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  // The header is checked as text/html even though the body is read as JSON on the next lines.
  EXPECT_EQ(result->get_header_value("Content-Type"), "text/html; charset=utf-8");
  Value reply = json(result);
  EXPECT_EQ(at(reply, {"status"}).intValue(), 1);
  ASSERT_EQ(countOf(at(reply, {"data"})), 4u);
  // Image URLs are built from the server's own origin, so they follow whichever port this run got.
  EXPECT_EQ(at(reply, {"data", "0", "MA_image"}).stringValue(), server_->origin() + "/images/intro/intro1.png");
  EXPECT_EQ(at(reply, {"data", "0", "MA_Terminal"}).intValue(), 0);
  EXPECT_EQ(at(reply, {"data", "3", "MA_Terminal"}).intValue(), 1);
  // The pictures are real PNG images served by the same process.
  auto picture = client_->Get("/images/intro/intro1.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
  // Compares the first eight bytes with the PNG file signature.
  EXPECT_EQ(picture->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(EndpointsTest, TheBanksVideosAndAudioAreFilesOfTheWebHost) {
  for (const char* path : {"/videos/42/lesson.mp4", "/videos/42/stream.mp4", "/audio/42/tone.mp3"}) {
    SCOPED_TRACE(path);
    auto media = client_->Get(path);
    ASSERT_TRUE(media);
    EXPECT_EQ(media->status, 200);
    EXPECT_FALSE(media->body.empty());
  }
  // A name not present in the same folder is a plain 404, not an empty 200.
  auto missing = client_->Get("/videos/42/none.mp4");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST_F(EndpointsTest, AdvertisementsCarryTheFieldsTheOverlayReads) {
  Value reply = json(client_->Get("/index.php/Admin/index/adv"));
  ASSERT_EQ(countOf(at(reply, {"data"})), 3u);
  // Only presence is checked for these keys, not their values.
  for (const char* key : {"PI_id", "PI_Brand", "PI_PushDate", "PI_Sum", "PI_DateInterval", "PI_Content"}) {
    EXPECT_FALSE(at(reply, {"data", "0", key}).isAbsent()) << key;
  }
  const std::string content = at(reply, {"data", "0", "PI_Content"}).stringValue();
  // The picture URL is the part of PI_Content before the first comma; with no comma find gives
  // npos and the whole string is compared.
  EXPECT_EQ(content.substr(0, content.find(',')), server_->origin() + "/images/adv/adv1.png");
  auto picture = client_->Get("/images/adv/adv1.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
}

TEST_F(EndpointsTest, RegistrationAnswersOneAccountPerName) {
  // The first registration of a name succeeds with run_number 1 and returns the account's id.
  Value first = json(postForm("/app/MobileUserReg.ashx", {{"username", "tv20145610203@talvenor.local"},
                                                           {"password", "740592"}}));
  EXPECT_EQ(at(first, {"query", "run_number"}).intValue(), 1);
  EXPECT_EQ(at(first, {"user", "user_name"}).stringValue(), "tv20145610203@talvenor.local");
  const std::string id = at(first, {"user", "user_id"}).stringValue();
  EXPECT_FALSE(id.empty());

  Value again = json(postForm("/app/MobileUserReg.ashx", {{"username", "tv20145610203@talvenor.local"},
                                                           {"password", "740592"}}));
  // Registering the same name again returns the same id rather than a refusal, and a different
  // name gets a different id.
  EXPECT_EQ(at(again, {"user", "user_id"}).stringValue(), id);
  Value other = json(postForm("/app/MobileUserReg.ashx", {{"username", "13800000000"}, {"password", "1"}}));
  EXPECT_NE(at(other, {"user", "user_id"}).stringValue(), id);

  // Without a password the reply is refused with run_number 0 and no user object.
  Value refused = json(postForm("/app/MobileUserReg.ashx", {{"username", "someone"}}));
  EXPECT_EQ(at(refused, {"query", "run_number"}).intValue(), 0);
  EXPECT_TRUE(at(refused, {"user"}).isAbsent());
}

TEST_F(EndpointsTest, SocialSignInAnswersOneAccountPerKey) {
  constexpr const char* kPath = "/index.php/Admin/login/login_three";
  // Success here is status 1 with the account under data, unlike registration's query and user.
  Value first = json(postForm(kPath, {{"username", "青木学友"}, {"key", "5820174396"}, {"email", ""}}));
  EXPECT_EQ(at(first, {"status"}).intValue(), 1);
  EXPECT_EQ(at(first, {"data", "user_name"}).stringValue(), "青木学友");
  const std::string id = at(first, {"data", "user_id"}).stringValue();
  EXPECT_FALSE(id.empty());

  // The same key finds the same account, whatever name comes with it.
  Value again = json(postForm(kPath, {{"username", "renamed"}, {"key", "5820174396"}, {"email", ""}}));
  // The second call keeps the first name, so a later sign-in does not update the stored name.
  EXPECT_EQ(at(again, {"data", "user_id"}).stringValue(), id);
  EXPECT_EQ(at(again, {"data", "user_name"}).stringValue(), "青木学友");
  Value other = json(postForm(kPath, {{"username", "田小园"}, {"key", "700001"}, {"email", ""}}));
  EXPECT_NE(at(other, {"data", "user_id"}).stringValue(), id);

  // An empty key and a missing key are both refused with a non-empty info and no data.
  for (const Fields& fields : {Fields{{"username", "x"}, {"key", ""}}, Fields{{"username", "x"}}}) {
    Value refused = json(postForm(kPath, fields));
    EXPECT_EQ(at(refused, {"status"}).intValue(), 0);
    EXPECT_FALSE(at(refused, {"info"}).stringValue().empty());
    EXPECT_TRUE(at(refused, {"data"}).isAbsent());
  }
}

TEST_F(EndpointsTest, OrderedBookListsSortPageAndFilter) {
  struct Case {
    const char* name;
    Fields fields;
    long long count;
    std::vector<std::string> ids;
  };
  // The sample banks lead; the generated tail (1001 on) follows in order.
  std::vector<std::string> thirtyRecommended = {"41", "42", "44", "43", "45", "46"};
  // Fills the list to thirty with 1001, 1002 and so on, so after the six samples it ends at 1024.
  for (int id = 1001; thirtyRecommended.size() < 30; ++id) thirtyRecommended.push_back(std::to_string(id));
  // itemstart counts from zero for orders 1 to 3 but from one for the search, order 4: itemstart
  // 21 with PageSize 10 asks for the 21st to 30th match, and only five of the 25 exist. count
  // stays the full total, even for an empty page past the end.
  const std::vector<Case> cases = {
      {"popular", {{"order", "1"}, {"PageSize", "3"}, {"itemstart", "0"}}, 76, {"44", "45", "41"}},
      {"popular, second page", {{"order", "1"}, {"PageSize", "3"}, {"itemstart", "3"}}, 76, {"42", "43", "46"}},
      {"newest", {{"order", "2"}, {"PageSize", "2"}, {"itemstart", "0"}}, 76, {"41", "46"}},
      {"recommended first", {{"order", "3"}, {"PageSize", "4"}, {"itemstart", "0"}}, 76, {"41", "42", "44", "43"}},
      {"followed categories", {{"order", "1"}, {"PageSize", "30"}, {"itemstart", "0"}, {"ids", "201,301"}},
       3, {"41", "42", "46"}},
      {"parent category followed", {{"order", "2"}, {"PageSize", "30"}, {"itemstart", "0"}, {"ids", "3"}}, 1, {"46"}},
      {"search counts from one, names and authors", {{"order", "4"}, {"PageSize", "10"}, {"itemstart", "1"},
       {"KeyWord", "会计"}}, 5, {"41", "42", "43", "44", "45"}},
      {"a search of 25 banks, third page", {{"order", "4"}, {"PageSize", "10"}, {"itemstart", "21"},
       {"KeyWord", "等级考试"}}, 25, {"1021", "1022", "1023", "1024", "1025"}},
      {"a search that finds nothing", {{"order", "4"}, {"PageSize", "10"}, {"itemstart", "1"},
       {"KeyWord", "没有这种题库"}}, 0, {}},
      {"empty keyword finds all", {{"order", "4"}, {"PageSize", "1"}, {"itemstart", "2"}, {"KeyWord", ""}}, 76,
       {"42"}},
      {"no page size: thirty", {{"order", "3"}}, 76, thirtyRecommended},
      {"past the end", {{"order", "1"}, {"PageSize", "30"}, {"itemstart", "76"}}, 76, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value reply = json(postForm("/app/GetEbookForOrder.ashx", c.fields));
    // Every case here is a success; only the refused call below answers run_number 0.
    EXPECT_EQ(at(reply, {"query", "run_number"}).intValue(), 1);
    EXPECT_EQ(at(reply, {"book", "count"}).longLongValue(), c.count);
    // An ASSERT failure here returns from the whole test, skipping the remaining cases and the
    // checks below.
    ASSERT_EQ(countOf(at(reply, {"book", "item"})), c.ids.size());
    for (size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(at(reply, {"book", "item", std::to_string(i), "id"}).stringValue(), c.ids[i]);
    }
  }
  // Without PageSize or itemstart the first item of the popular order is taken, to check the keys
  // each item carries.
  Value item = at(json(postForm("/app/GetEbookForOrder.ashx", {{"order", "1"}})), {"book", "item", "0"});
  for (const char* key : {"id", "name", "pic", "author", "date", "version", "downum", "size"}) {
    EXPECT_FALSE(at(item, {key}).isAbsent()) << key;
  }
  // A call without order is refused.
  Value refused = json(postForm("/app/GetEbookForOrder.ashx", {{"PageSize", "30"}}));
  EXPECT_EQ(at(refused, {"query", "run_number"}).intValue(), 0);
}

TEST_F(EndpointsTest, CategoryBookListsAnswerEmptyForAnEmptyCategory) {
  struct Case {
    const char* typeId;
    long long count;
  };
  // The large PageSize returns every bank at once, so count equals the item count; category 2
  // answers 5, the TikuNum GetClassType gives it, while an empty category 204 and an unknown 999
  // both succeed with none.
  for (const Case& c : std::vector<Case>{{"201", 2}, {"2", 5}, {"204", 0}, {"999", 0}}) {
    SCOPED_TRACE(c.typeId);
    Value reply = json(postForm("/app/GetBooksListByTypeId.ashx",
                                {{"typeId", c.typeId}, {"PageSize", "30"}, {"itemstart", "0"}}));
    EXPECT_EQ(at(reply, {"query", "run_number"}).intValue(), 1);
    EXPECT_EQ(at(reply, {"book", "count"}).longLongValue(), c.count);
    EXPECT_EQ(static_cast<long long>(countOf(at(reply, {"book", "item"}))), c.count);
  }
}

TEST_F(EndpointsTest, CompanionAndRecommendedBanks) {
  // Bank 41 has exactly one companion, bank 42.
  Value companions = json(postForm("/app/UserOrderOtherBuy.ashx", {{"id", "41"}}));
  EXPECT_EQ(at(companions, {"query", "run_number"}).intValue(), 1);
  ASSERT_EQ(countOf(at(companions, {"BookInfo"})), 1u);
  EXPECT_EQ(at(companions, {"BookInfo", "0", "id"}).stringValue(), "42");
  for (const char* key : {"name", "pic", "downNum", "size", "id"}) {
    EXPECT_FALSE(at(companions, {"BookInfo", "0", key}).isAbsent()) << key;
  }
  Value recommended = json(postForm("/app/ConfigEbook.ashx", {{"id", "44"}}));
  ASSERT_EQ(countOf(at(recommended, {"BookInfo"})), 4u);
  EXPECT_EQ(at(recommended, {"BookInfo", "0", "id"}).stringValue(), "45");
  // An unknown bank is refused rather than answered with an empty list.
  Value unknown = json(postForm("/app/ConfigEbook.ashx", {{"id", "404"}}));
  EXPECT_EQ(at(unknown, {"query", "run_number"}).intValue(), 0);
}

TEST_F(EndpointsTest, TheUsersBanksAndBankCovers) {
  Value orders = json(postForm("/app/GetUserOrderList.ashx", {{"user_id", "1001"}}));
  EXPECT_EQ(at(orders, {"status"}).intValue(), 1);
  ASSERT_EQ(countOf(at(orders, {"data", "info"})), 1u);
  EXPECT_EQ(at(orders, {"data", "info", "0", "questionID"}).stringValue(), "41");
  EXPECT_EQ(at(orders, {"data", "info", "0", "questionName"}).stringValue(), "初级会计实务");
  EXPECT_EQ(at(orders, {"data", "info", "0", "questionCount"}).stringValue(), "26");
  // An empty user_id is refused with status 0.
  Value signedOut = json(postForm("/app/GetUserOrderList.ashx", {{"user_id", ""}}));
  EXPECT_EQ(at(signedOut, {"status"}).intValue(), 0);

  // Covers are fetched by GET with the bank id in the query string.
  auto cover = client_->Get("/app/GetImgUrl.ashx?id=41");
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->status, 200);
  EXPECT_EQ(cover->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(cover->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // An unknown id, one that looks like a relative path, and an empty id all give 404 rather than a
  // picture.
  for (const char* id : {"999", "../41", ""}) {
    auto missing = client_->Get(std::string("/app/GetImgUrl.ashx?id=") + id);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404) << id;
  }
}

TEST_F(EndpointsTest, OnlineExerciseMenuUsesStatusAndQuemMenu) {
  Value menu = json(postForm("/app/GetClassList.ashx", {{"questionID", "41"}}));
  EXPECT_EQ(at(menu, {"status"}).intValue(), 1);
  // Six rows; the second data level holds the exercise types, e.g. typeID 1001 in the first row.
  ASSERT_EQ(countOf(at(menu, {"QuemMenu"})), 6u);
  EXPECT_EQ(at(menu, {"QuemMenu", "0", "name"}).stringValue(), "章节练习");
  EXPECT_EQ(at(menu, {"QuemMenu", "0", "data", "0", "typeID"}).stringValue(), "1001");
  // Row 3 and the results row carry a negative flag; only the sign is checked.
  EXPECT_LT(at(menu, {"QuemMenu", "3", "flag"}).intValue(), 0);
  // The results row the bank menu's pop-up entry looks for.
  EXPECT_EQ(at(menu, {"QuemMenu", "5", "name"}).stringValue(), "成绩统计");
  EXPECT_LT(at(menu, {"QuemMenu", "5", "flag"}).intValue(), 0);
  // An unknown bank answers status 0 with a non-empty info.
  Value unknown = json(postForm("/app/GetClassList.ashx", {{"questionID", "77"}}));
  EXPECT_EQ(at(unknown, {"status"}).intValue(), 0);
  EXPECT_FALSE(at(unknown, {"info"}).stringValue().empty());
}

TEST_F(EndpointsTest, CategoryLevelsListGroupsSubCategoriesAndBanks) {
  // A top-level category's groups, each with its sub-categories; the
  // last group has none.
  Value groups = json(postForm("/index.php/Admin/Type/getType", {{"id", "2"}}));
  EXPECT_EQ(at(groups, {"status"}).intValue(), 1);
  ASSERT_EQ(countOf(at(groups, {"data"})), 4u);
  EXPECT_EQ(at(groups, {"data", "0", "typeName"}).stringValue(), "初级会计职称");
  EXPECT_EQ(at(groups, {"data", "0", "typeID"}).stringValue(), "201");
  ASSERT_EQ(countOf(at(groups, {"data", "0", "type"})), 2u);
  // is_cun is a string "1" or "0", compared as text.
  EXPECT_EQ(at(groups, {"data", "0", "type", "0", "is_cun"}).stringValue(), "1");
  EXPECT_EQ(countOf(at(groups, {"data", "3", "type"})), 0u);
  // A category without sub-categories, and an unknown one, have no groups.
  for (const char* id : {"4", "999"}) {
    EXPECT_EQ(countOf(at(json(postForm("/index.php/Admin/Type/getType", {{"id", id}})), {"data"})), 0u) << id;
  }

  // getType_three goes one level further down, e.g. 30103 to its only child 3010301, whose is_cun
  // is "0".
  Value deeper = json(postForm("/index.php/Admin/Type/getType_three", {{"id", "30103"}}));
  ASSERT_EQ(countOf(at(deeper, {"data"})), 1u);
  EXPECT_EQ(at(deeper, {"data", "0", "typeID"}).stringValue(), "3010301");
  EXPECT_EQ(at(deeper, {"data", "0", "is_cun"}).stringValue(), "0");

  // The banks of a category and of its descendants.
  Value banks = json(postForm("/index.php/Admin/Type/getType_four", {{"id", "3"}}));
  ASSERT_EQ(countOf(at(banks, {"data"})), 1u);
  EXPECT_EQ(at(banks, {"data", "0", "QuestionID"}).stringValue(), "46");
  EXPECT_EQ(at(banks, {"data", "0", "QuestionName"}).stringValue(), "大学英语四级词汇");
  EXPECT_EQ(at(banks, {"data", "0", "QuestionCount"}).stringValue(), "500");
  // An existing but empty category gives no banks.
  EXPECT_EQ(countOf(at(json(postForm("/index.php/Admin/Type/getType_four", {{"id", "204"}})), {"data"})), 0u);
}

TEST_F(EndpointsTest, CategoryListsAndKeywordSearchAnswerGetAndPost) {
  // The category type goes in the query string, and a POST with an empty body answers the same
  // list.
  Value top = json(client_->Get("/app/GetClassType.ashx?type=typeOne"));
  EXPECT_EQ(at(top, {"status"}).intValue(), 1);
  ASSERT_EQ(countOf(at(top, {"data"})), 3u);
  EXPECT_EQ(at(top, {"data", "0", "typeID"}).stringValue(), "2");
  EXPECT_EQ(at(top, {"data", "0", "TikuNum"}).intValue(), 5);
  Value posted = json(client_->Post("/app/GetClassType.ashx?type=typeOne", "", "text/plain"));
  EXPECT_EQ(countOf(at(posted, {"data"})), 3u);

  Value sub = json(client_->Get("/app/GetClassType.ashx?type=getType_three&typeid=2"));
  ASSERT_EQ(countOf(at(sub, {"data"})), 4u);
  EXPECT_EQ(at(sub, {"data", "0", "typeName"}).stringValue(), "初级会计职称");
  // The first group's TikuNum is 2, the same as GetBooksListByTypeId's count for 201.
  EXPECT_EQ(at(sub, {"data", "0", "TikuNum"}).intValue(), 2);
  EXPECT_EQ(at(sub, {"data", "3", "is_cun"}).stringValue(), "0");

  // Categories nest to any depth; a category without children answers an
  // empty list.
  Value deeper = json(client_->Get("/app/GetClassType.ashx?type=getType_three&typeid=201"));
  ASSERT_EQ(countOf(at(deeper, {"data"})), 2u);
  EXPECT_EQ(at(deeper, {"data", "0", "typeID"}).stringValue(), "20101");
  EXPECT_EQ(at(deeper, {"data", "0", "is_cun"}).stringValue(), "1");
  // A nested category can show TikuNum 0 while still having children.
  EXPECT_EQ(at(deeper, {"data", "0", "TikuNum"}).intValue(), 0);
  Value deepest = json(client_->Get("/app/GetClassType.ashx?type=getType_three&typeid=20101"));
  EXPECT_EQ(countOf(at(deepest, {"data"})), 2u);
  Value childless = json(client_->Get("/app/GetClassType.ashx?type=getType_three&typeid=4"));
  EXPECT_EQ(at(childless, {"status"}).intValue(), 1);
  EXPECT_EQ(countOf(at(childless, {"data"})), 0u);

  Value found = json(client_->Get("/app/SearchByKeyword.ashx?keyword=%E4%BC%9A%E8%AE%A1"));  // 会计
  // This keyword search answers 11 entries, a different count from the five GetEbookForOrder
  // returns for the same keyword.
  EXPECT_EQ(countOf(at(found, {"data"})), 11u);
  Value none = json(client_->Get("/app/SearchByKeyword.ashx?keyword=xyz"));
  EXPECT_EQ(countOf(at(none, {"data"})), 0u);
}

TEST_F(EndpointsTest, TopicsAndFreeBanksOfTheWebSite) {
  // The topic page URL is built from the server's origin, and the page itself is served.
  Value topics = json(postForm("/Virude/ajax/AppSpecial.ashx", {{"SpecialType", "2"}, {"Terrace", "1"}}));
  EXPECT_EQ(at(topics, {"query", "run_number"}).intValue(), 1);
  EXPECT_EQ(at(topics, {"AppSpecial", "0", "PageContent"}).stringValue(), server_->origin() + "/topic1.html");
  EXPECT_EQ(countOf(at(topics, {"AppSpecial", "0", "books"})), 3u);
  auto page = client_->Get("/topic1.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);

  struct Case {
    const char* time;
    int runNumber;
    const char* firstId;
  };
  // time picks the list: 1 and 2 answer different first banks, and 3 is refused; the empty
  // expected id relies on at giving an empty string for a missing path.
  for (const Case& c : std::vector<Case>{{"1", 1, "44"}, {"2", 1, "43"}, {"3", 0, ""}}) {
    SCOPED_TRACE(c.time);
    Value free = json(postForm("/Virude/ajax/AppFreeEbook.ashx",
                               {{"SpecialType", "2"}, {"Terrace", "1"}, {"time", c.time}}));
    EXPECT_EQ(at(free, {"query", "run_number"}).intValue(), c.runNumber);
    EXPECT_EQ(at(free, {"AppFreeEbook", "BookInfo", "0", "id"}).stringValue(), c.firstId);
  }
}

TEST_F(EndpointsTest, FeedbackRepliesListReadMarkAndDetail) {
  // The list is keyed by token and starts with two unread replies.
  Value list = json(postForm("/Virude/ajax/GetUserFeedbackList.ashx", {{"token", "abc123"}}));
  EXPECT_EQ(at(list, {"query", "run_number"}).intValue(), 1);
  ASSERT_EQ(countOf(at(list, {"Info"})), 2u);
  EXPECT_EQ(at(list, {"Info", "0", "ReplyContent"}).stringValue(), "您好，服务器已修复，请重新下载。");

  // Read state is kept per token: after id 7 is marked for abc123, that token's list holds only id
  // 8 while another token still sees both.
  Value marked = json(postForm("/Virude/ajax/IsReadReplyContent.ashx", {{"id", "7"}, {"token", "abc123"}}));
  EXPECT_EQ(at(marked, {"query", "run_number"}).intValue(), 1);
  Value after = json(postForm("/Virude/ajax/GetUserFeedbackList.ashx", {{"token", "abc123"}}));
  ASSERT_EQ(countOf(at(after, {"Info"})), 1u);
  EXPECT_EQ(at(after, {"Info", "0", "id"}).stringValue(), "8");
  Value otherDevice = json(postForm("/Virude/ajax/GetUserFeedbackList.ashx", {{"token", "other"}}));
  EXPECT_EQ(countOf(at(otherDevice, {"Info"})), 2u);

  // Detail is fetched by reply id alone, without a token.
  Value detail = json(postForm("/Virude/ajax/GetUserFeedbackDetail.ashx", {{"id", "7"}}));
  EXPECT_EQ(at(detail, {"query", "run_number"}).intValue(), 1);
  EXPECT_EQ(at(detail, {"Info", "Title"}).stringValue(), "题库无法下载");
  // An unknown id is refused and has no Info.
  Value unknown = json(postForm("/Virude/ajax/GetUserFeedbackDetail.ashx", {{"id", "99"}}));
  EXPECT_EQ(at(unknown, {"query", "run_number"}).intValue(), 0);
  EXPECT_TRUE(at(unknown, {"Info"}).isAbsent());
}

TEST_F(EndpointsTest, OlderApiHelpAndBookDetail) {
  // Both the about info and url point to a page on the server's own origin.
  Value help = json(postForm("/api/v1/help.php", {{"cv", "1.0.1"}}));
  EXPECT_EQ(at(help, {"query", "run_number"}).intValue(), 1);
  EXPECT_EQ(at(help, {"about", "info"}).stringValue(), server_->origin() + "/help.html");
  EXPECT_EQ(at(help, {"url"}).stringValue(), server_->origin() + "/help.html");

  Value detail = json(postForm("/api/v1/book_detail.php", {{"cv", "1.0.1"}, {"book_id", "41"}}));
  EXPECT_EQ(at(detail, {"query", "run_number"}).intValue(), 1);
  EXPECT_EQ(at(detail, {"book", "name"}).stringValue(), "初级会计实务");
  EXPECT_EQ(at(detail, {"book", "size"}).longLongValue(), 1536);  // kilobytes
  EXPECT_EQ(at(detail, {"book", "class_id"}).stringValue(), "201");
  // Without book_id the reply is refused and carries no book.
  Value missing = json(postForm("/api/v1/book_detail.php", {{"cv", "1.0.1"}}));
  EXPECT_EQ(at(missing, {"query", "run_number"}).intValue(), 0);
  EXPECT_TRUE(at(missing, {"book"}).isAbsent());
}

TEST_F(EndpointsTest, CompleteSetAndVersionLookup) {
  // An empty form returns all 76 banks; book_id narrows to one and type=count answers only the
  // number.
  Value all = json(postForm("/app/GetAllBooks.ashx", {}));
  EXPECT_EQ(at(all, {"book", "count"}).intValue(), 76);
  Value one = json(postForm("/app/GetAllBooks.ashx", {{"book_id", "43"}}));
  EXPECT_EQ(at(one, {"book", "item", "0", "id"}).stringValue(), "43");
  Value count = json(postForm("/app/GetAllBooks.ashx", {{"type", "count"}}));
  EXPECT_EQ(at(count, {"count"}).intValue(), 76);

  // The version lookup answers the same to a form post and a GET query, and an unknown id gives an
  // empty results list.
  Value lookup = json(postForm("/lookup", {{"id", "100000001"}}));
  EXPECT_EQ(at(lookup, {"results", "0", "version"}).stringValue(), "1.0.1");
  EXPECT_FALSE(at(lookup, {"results", "0", "trackViewUrl"}).stringValue().empty());
  EXPECT_FALSE(at(lookup, {"results", "0", "releaseNotes"}).stringValue().empty());
  Value byQuery = json(client_->Get("/lookup?id=100000001"));
  EXPECT_EQ(at(byQuery, {"resultCount"}).intValue(), 1);
  Value unknown = json(postForm("/lookup", {{"id", "5"}}));
  EXPECT_EQ(countOf(at(unknown, {"results"})), 0u);
}

TEST_F(EndpointsTest, UnknownPathsAndMethodsAreNotFound) {
  // A missing zip under a bank folder is a 404 like any unknown path.
  for (const char* path : {"/nothing", "/app/Nothing.ashx", "/41/missing.db._.zip"}) {
    auto result = client_->Get(path);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404) << path;
  }
  // A GET on an endpoint served by POST is a 404 too, not a method error.
  auto wrongMethod = client_->Get("/app/MobileUserReg.ashx");
  ASSERT_TRUE(wrongMethod);
  EXPECT_EQ(wrongMethod->status, 404);
}

}  // namespace
}  // namespace talvenor::standin::testing
