// Every form builder, inputs -> exact body; the common device fields under
// the locale, screen and network they read; and the two reply conventions
// against the stand-in.
#include "net/ReqProtocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codec/json/json_codec_deserializing.h"
#include "net/ReqUrl.h"
#include "net/WireFormDataRequest.h"
#include "platform/foundation/locale.h"
#include "platform/net/network_reachability.h"
#include "platform/ui/device.h"
#include "standin_fixture.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

using platform::NetworkReachability;
using Text = ReqProtocol::Text;

constexpr platform::NetworkReachabilityFlags kReachable = platform::kNetworkReachabilityFlagsReachable;
constexpr platform::NetworkReachabilityFlags kWWAN = platform::kNetworkReachabilityFlagsIsWWAN;

// The common device fields on an English, 320 x 568, Wi-Fi device.
const std::string kCommon =
    "cv=1.0.1&macaddr=&imsi=NO&imei=&lan=en&os=ios&ua=&app=ZUdIduz&appid=NO&ws=320X568&phonetype=ios"
    "&networktype=wifi";

std::string bodyOf(const std::function<void(WireFormDataRequest&)>& build) {
  auto request = WireFormDataRequest::requestWithURL(platform::URL::URLWithString("http://127.0.0.1/"));
  build(*request);
  request->buildPostBody();
  const auto body = request->postBody();
  return body ? std::string(body->begin(), body->end()) : std::string();
}

platform::ArrayRef followed(std::vector<platform::Value> ids) {
  auto classes = platform::Array::make();
  for (auto& id : ids) classes->addObject(platform::Value(platform::Dictionary::make({{"id", id}})));
  return classes;
}

class ReqProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLocale_ = platform::Locale::currentLocale().localeIdentifier();
    platform::Locale::setCurrentLocaleIdentifier("en_US");
    platform::Screen::mainScreen().resetToDefaults();
    NetworkReachability::setSimulatedFlags(kReachable);
  }
  void TearDown() override {
    NetworkReachability::setSimulatedFlags(std::nullopt);
    platform::Screen::mainScreen().resetToDefaults();
    platform::Locale::setCurrentLocaleIdentifier(savedLocale_);
  }
  std::string savedLocale_;
};

TEST_F(ReqProtocolTest, EveryBuilderSetsItsFieldsInOrder) {
  struct Case {
    const char* name;
    std::function<void(WireFormDataRequest&)> build;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"help", [](auto& r) { ReqProtocol::PostHelpData(r); }, kCommon},
      {"book detail", [](auto& r) { ReqProtocol::PostBook_DetailData(r, "41", "k9"); },
       kCommon + "&book_id=41&user_key=k9"},
      {"book detail without user key",
       [](auto& r) { ReqProtocol::PostBook_DetailData(r, "41", std::nullopt); }, kCommon + "&book_id=41"},
      {"book detail with empty values", [](auto& r) { ReqProtocol::PostBook_DetailData(r, "", ""); }, kCommon},
      {"topics", [](auto& r) { ReqProtocol::PostTopicData(r, 2, -1); }, "SpecialType=2&Terrace=-1"},
      {"free books", [](auto& r) { ReqProtocol::PostFreeBooks(r, 1, 3, 0); }, "SpecialType=1&Terrace=3&time=0"},
      {"book list, nothing followed",
       [](auto& r) { ReqProtocol::PostPlomiBooksListData(r, "1", 10, 0, "会计", followed({})); },
       "order=1&PageSize=10&itemstart=0&KeyWord=%E4%BC%9A%E8%AE%A1"},
      {"book list, three followed",
       [](auto& r) {
         ReqProtocol::PostPlomiBooksListData(r, "2", 20, 40, std::nullopt,
                                             followed({platform::Value(3), platform::Value("9"), platform::Value(12)}));
       },
       "order=2&PageSize=20&itemstart=40&ids=3%2C9%2C12"},
      {"book list, negative counts and an empty key word",
       [](auto& r) { ReqProtocol::PostPlomiBooksListData(r, "0", -1, -5, "", nullptr); }, "order=0&KeyWord="},
      {"category list sends negative numbers", [](auto& r) { ReqProtocol::PostClassDetailListData(r, "7", -1, -2); },
       "typeId=7&PageSize=-1&itemstart=-2"},
      {"matching books", [](auto& r) { ReqProtocol::PostCooperateBooks(r, "41"); }, "id=41"},
      {"related books (unused builder)", [](auto& r) { ReqProtocol::PostCorrelationBooks(r, "41"); }, "id=41"},
      {"online exercise menu", [](auto& r) { ReqProtocol::PostNewOnlineDoExcercise(r, "41"); }, "questionID=41"},
      {"pending replies", [](auto& r) { ReqProtocol::postPushNotifys(r, "abc"); }, "token=abc"},
      {"reply read", [](auto& r) { ReqProtocol::postTellSeverIssueIsReaded(r, "5", "abc"); }, "id=5&token=abc"},
      {"reply detail", [](auto& r) { ReqProtocol::postDetailIssueInfo(r, "5"); }, "id=5"},
      {"version lookup", [](auto& r) { ReqProtocol::postCheckUpdateURL(r, "100000001"); }, "id=100000001"},
      {"login", [](auto& r) { ReqProtocol::PostUser_LoginData(r, "u", "p"); }, kCommon + "&username=u&password=p"},
      {"login without password", [](auto& r) { ReqProtocol::PostUser_LoginData(r, "u", ""); }, kCommon + "&username=u"},
      {"registration", [](auto& r) { ReqProtocol::PostUser_RegData(r, "u", "p", "a@b.c"); },
       kCommon + "&username=u&password=p&email=a%40b.c"},
      {"user service", [](auto& r) { ReqProtocol::PostUser_ServiceData(r); }, kCommon},
      {"logout", [](auto& r) { ReqProtocol::PostUser_LoginOutData(r, "k"); }, kCommon + "&user_key=k"},
      {"other login", [](auto& r) { ReqProtocol::PostUser_OtherLoginData(r, "t", std::nullopt, "2"); },
       kCommon + "&tokenkey=t&type=2"},
      {"book classes", [](auto& r) { ReqProtocol::PostBook_ClassData(r, "1", "2"); }, kCommon + "&main=1&level=2"},
      {"v1 book list", [](auto& r) { ReqProtocol::PostBook_ListData(r, "3", "x", "1", 0, 20, "k"); },
       kCommon + "&book_class_id=3&key_word=x&order=1&item_start=0&item_count=20&user_key=k"},
      {"v1 book list, negative counts",
       [](auto& r) { ReqProtocol::PostBook_ListData(r, std::nullopt, "", std::nullopt, -1, -1, std::nullopt); },
       kCommon},
      {"start images", [](auto& r) { ReqProtocol::PostStartImgData(r); }, kCommon},
      {"advertisements", [](auto& r) { ReqProtocol::PostAdvData(r, "2014-05-06"); }, kCommon + "&add_date=2014-05-06"},
      {"version check", [](auto& r) { ReqProtocol::PostCheck_VersionData(r); }, kCommon},
      {"feedback, page before book", [](auto& r) { ReqProtocol::PostFeedBackData(r, "k", "hi", "41", "3"); },
       kCommon + "&user_key=k&content=hi&page=3&book_id=41"},
      {"about", [](auto& r) { ReqProtocol::PostAboutData(r); }, kCommon},
      {"complete set", [](auto& r) { ReqProtocol::PostFullSetBooksInfo(r, "41"); }, "book_id=41"},
      {"complete set, no book", [](auto& r) { ReqProtocol::PostFullSetBooksInfo(r, ""); }, ""},
      {"complete set count", [](auto& r) { ReqProtocol::postGetFullSetBooksCunt(r, "41"); }, "book_id=41&type=count"},
      {"complete set count, no book", [](auto& r) { ReqProtocol::postGetFullSetBooksCunt(r, std::nullopt); },
       "type=count"},
      {"downloaded book",
       [](auto& r) { ReqProtocol::PostDownloadedBook_UserInfo(r, "u", "41", std::nullopt, "1", "ios"); },
       "UserName=u&BookId=41&PlatNum=1&Client=ios"},
  };
  for (const Case& c : cases) EXPECT_EQ(bodyOf(c.build), c.body) << c.name;
}

TEST_F(ReqProtocolTest, CommonFieldsFollowTheScreenLocaleAndNetwork) {
  struct Case {
    const char* name;
    platform::Size screen;
    const char* locale;
    std::optional<platform::NetworkReachabilityFlags> flags;
    const char* ws;
    const char* lan;
    const char* network;
  };
  const std::vector<Case> cases = {
      {"default phone on Wi-Fi", {320, 568}, "en_US", kReachable, "320X568", "en", "wifi"},
      {"cellular", {320, 568}, "zh_CN", kReachable | kWWAN, "320X568", "zh", "gprs"},
      {"no connection counts as Wi-Fi", {320, 480}, "fr", 0u, "320X480", "fr", "wifi"},
      {"fractional points are cut", {320.7, 567.9}, "en", kReachable, "320X567", "en", "wifi"},
  };
  for (const Case& c : cases) {
    platform::Screen::mainScreen().setSize(c.screen);
    platform::Locale::setCurrentLocaleIdentifier(c.locale);
    NetworkReachability::setSimulatedFlags(c.flags);
    const std::string body = bodyOf([](auto& r) { ReqProtocol::PostPublicData(r); });
    EXPECT_NE(body.find(std::string("&lan=") + c.lan + "&"), std::string::npos) << c.name << ": " << body;
    EXPECT_NE(body.find(std::string("&ws=") + c.ws + "&"), std::string::npos) << c.name << ": " << body;
    EXPECT_TRUE(body.ends_with(std::string("&networktype=") + c.network)) << c.name << ": " << body;
    EXPECT_EQ(ReqProtocol::isExistenceNetwork(), c.network) << c.name;
  }
}

TEST(ReqProtocolReplies, SuccessConventions) {
  struct Case {
    const char* json;
    bool runNumber;
    bool status;
  };
  const std::vector<Case> cases = {
      {R"({"query":{"run_number":1},"BookInfo":[]})", true, false},
      {R"({"query":{"run_number":"1"}})", true, false},
      {R"({"query":{"run_number":0}})", false, false},
      {R"({"query":1})", false, false},
      {R"({"status":1,"data":[]})", false, true},
      {R"({"status":"1"})", false, true},
      {R"({"status":0,"info":"x"})", false, false},
      {R"([1])", false, false},
  };
  for (const Case& c : cases) {
    const platform::Value reply = objectFromJSONString(c.json);
    EXPECT_EQ(ReqProtocol::isRunNumberSuccess(reply), c.runNumber) << c.json;
    EXPECT_EQ(ReqProtocol::isStatusSuccess(reply), c.status) << c.json;
  }
}

class ReqProtocolStandinTest : public testing::StandinTest {
 protected:
  // Sends the form the way the screens do and answers the parsed reply.
  platform::Value send(const std::optional<platform::URL>& url,
                       const std::function<void(WireFormDataRequest&)>& build) {
    auto request = WireFormDataRequest::requestWithURL(url);
    request->setTimeOutSeconds(20);
    request->setDefaultResponseEncoding(4);
    build(*request);
    bool done = false;
    request->setCompletionBlock([&] { done = true; });
    request->setFailedBlock([&] { done = true; });
    request->startAsynchronous();
    EXPECT_TRUE(testing::runUntil([&] { return done; }));
    const std::optional<std::string> text = request->responseString();
    return text ? objectFromJSONString(*text) : platform::Value();
  }
};

TEST_F(ReqProtocolStandinTest, TheBankServiceAnswersBothConventions) {
  const platform::Value books = send(ReqUrl::getPlomiBooksList(), [](auto& r) {
    ReqProtocol::PostPlomiBooksListData(r, "1", 10, 0, std::nullopt, followed({platform::Value(3)}));
  });
  EXPECT_TRUE(ReqProtocol::isRunNumberSuccess(books));
  const auto seen = server().requests().to("/app/GetEbookForOrder.ashx");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body, "order=1&PageSize=10&itemstart=0&ids=3");

  const platform::Value menu = send(ReqUrl::getNewOnlineDoExcerciseURL(),
                                    [](auto& r) { ReqProtocol::PostNewOnlineDoExcercise(r, "41"); });
  EXPECT_TRUE(ReqProtocol::isStatusSuccess(menu));
  const platform::Value noMenu = send(ReqUrl::getNewOnlineDoExcerciseURL(),
                                      [](auto& r) { ReqProtocol::PostNewOnlineDoExcercise(r, "no-such-bank"); });
  EXPECT_FALSE(ReqProtocol::isStatusSuccess(noMenu));
}

}  // namespace
}  // namespace talvenor
