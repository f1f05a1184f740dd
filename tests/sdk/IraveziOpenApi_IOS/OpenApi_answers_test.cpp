// Reading the answers of the Pim and ZAver applications: login answers,
// archived API responses, the routing of other URLs, answers nobody asked
// for, and the query parser.
#include <gtest/gtest.h>

#include "open_api_fakes.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/ui/application.h"
#include "platform/ui/pasteboard.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/IraveziOpenApi_IOS/PimAppSettings.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Data;
using platform::Dictionary;
using platform::Pasteboard;
using platform::URL;
using platform::Value;

// The reply scheme is "iravezi" followed by the app id registered in the fixture.
constexpr const char* kScheme = "iravezi107364825";

std::optional<Data> archiveOf(const platform::DictionaryRef& dictionary) {
  // Wrapping the dictionary in a Value makes it the archive's root. The allow-list test below
  // shows that a root other than a dictionary is refused.
  return platform::KeyedArchiver::archivedDataWithRootObject(Value(dictionary));
}

// The seq ends up in the log line (e.g. "seq 7"), which lets each case prove which archive was
// read.
Data responseArchive(std::int32_t seq) {
  auto response = std::make_shared<APIResponse>();
  response->setSeq(seq);
  response->setJsonResponse(Dictionary::make({{"ret", 0}}));
  return *response->archivedData();
}

// Registers the app with a fake delegate and a fake client that both write to the shared log_.
// Tests compare that log to see who was called.
class OpenApiAnswersTest : public SandboxTest {
 protected:
  OpenApiAnswersTest() {
    platform::Application::reset();
    OpenApi::clearParam();
    OpenApi::registerApp("107364825", delegate_, client_);
    OpenApi::setLoginDelegate(delegate_);
  }
  ~OpenApiAnswersTest() override {
    OpenApi::clearParam();
    platform::Application::reset();
  }

  // A request saved as the login does: on a unique pasteboard, or on the
  // general one.
  std::string saveRequest(bool general) {
    const auto request = Dictionary::make({{"scope", "get_user_info"}});
    // Returns the medium's name: a unique pasteboard name, or the type used on the general
    // pasteboard, which is pasteboardPrefix plus the scheme. The dereference assumes the save
    // succeeded.
    return general ? *OpenApi::saveDictionaryByGeneralPastboard(request) : *OpenApi::saveDictionary(request, nullptr);
  }
  // The answer the other application leaves on the medium.
  static void leaveAnswer(const std::string& name, bool general, const platform::DictionaryRef& answer) {
    // Mirrors saveRequest's two media. On the general pasteboard the name is the data type;
    // otherwise a pasteboard of that name is created and the data is stored under kPasteboardType.
    if (general) {
      Pasteboard::generalPasteboard()->setData(archiveOf(answer), name);
    } else {
      Pasteboard::pasteboardWithName(name, true)->setData(archiveOf(answer), OpenApi::kPasteboardType);
    }
  }
  static bool open(const std::string& text) { return IraveziOAuth::HandleOpenURL(*URL::URLWithString(text)); }
  static std::string answerURL(const std::string& command, bool general) {
    return std::string(kScheme) + "://zvapp/any/" + command + "?generalpastboard=" + (general ? "1" : "0");
  }

  std::shared_ptr<Log> log_ = std::make_shared<Log>();
  std::shared_ptr<FakeLoginObject> client_ = std::make_shared<FakeLoginObject>(log_);
  std::shared_ptr<FakeSessionDelegate> delegate_ = std::make_shared<FakeSessionDelegate>(log_);
};

TEST_F(OpenApiAnswersTest, AnswerTable) {
  const auto token = Dictionary::make({{"openid", "O1"}, {"access_token", "T1"}, {"encrytoken", "E1"}});
  auto withLifetime = [&](const char* seconds) {
    // Copies the token and adds expires_in as text.
    auto answer = token->mutableCopy();
    answer->setObject(seconds, "expires_in");
    return answer;
  };
  // With None no request is saved, so the answer lands on a name that no request is waiting for.
  enum class Save { Named, General, None };
  struct Case {
    const char* name;
    Save save;
    bool answerGeneral;        // the answer URL's "generalpastboard"
    std::string command;
    platform::DictionaryRef answer;  // nullptr: the pasteboard is gone
    Log expected;
    std::optional<double> lifetime;  // seconds from now; a negative value: the distant future
  };
  // Without expires_in the lifetime is 2592000 s = 30 × 86400, and "0" gives the distant future.
  // An answer left on the medium other than the request's is ignored. Of the numeric commands, "0"
  // means login and "1" a story, while "2" is ignored; "01" is not read as a number but as an API
  // name.
  const Case cases[] = {
      {"login with a lifetime", Save::Named, false, "0", withLifetime("3600"), {"delegate: did login"}, 3600},
      {"login without a lifetime gets 30 days", Save::Named, false, "0", token, {"delegate: did login"}, 2592000},
      {"a lifetime of 0 is the distant future", Save::Named, false, "0", withLifetime("0"), {"delegate: did login"}, -1},
      {"login on the general pasteboard", Save::General, true, "0", token, {"delegate: did login"}, 2592000},
      {"a login without a token", Save::Named, false, "0", Dictionary::make({{"openid", "O1"}}),
       {"delegate: did not login, cancelled NO"}, std::nullopt},
      {"cancelled", Save::Named, false, "0", Dictionary::make({{"user_cancelled", "YES"}}),
       {"delegate: did not login, cancelled YES"}, std::nullopt},
      {"nothing on the pasteboard", Save::Named, false, "0", nullptr, {}, std::nullopt},
      {"no request waiting", Save::None, false, "0", token, {}, std::nullopt},
      {"a general answer to a named request", Save::Named, true, "0", token, {}, std::nullopt},
      {"a named answer to a general request", Save::General, false, "0", token, {}, std::nullopt},
      {"a story answer", Save::Named, false, "1", Dictionary::make({{"response_data", responseArchive(7)}}),
       {"sendStoryResponse seq 7"}, std::nullopt},
      {"an API answer by name", Save::Named, false, "addShare",
       Dictionary::make({{"response_data", responseArchive(8)}}), {"addShareResponse seq 8"}, std::nullopt},
      {"another number is ignored", Save::Named, false, "2",
       Dictionary::make({{"response_data", responseArchive(9)}}), {}, std::nullopt},
      {"01 is an API name", Save::Named, false, "01", Dictionary::make({{"response_data", responseArchive(10)}}),
       {"responseDidReceived 01 seq 10"}, std::nullopt},
      {"an API the delegate lacks", Save::Named, false, "GetVipInfoX",
       Dictionary::make({{"response_data", responseArchive(11)}}), {"responseDidReceived GetVipInfoX seq 11"},
       std::nullopt},
      {"a corrupt archive", Save::Named, false, "1", Dictionary::make({{"response_data", Data{1, 2, 3}}}), {},
       std::nullopt},
      {"response data that is text", Save::Named, false, "addShare", Dictionary::make({{"response_data", "x"}}), {},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_->clear();
    // Each case clears the client's fields and registers again, so no token or waiting request
    // from an earlier case is carried over.
    client_->setAccessToken(std::nullopt);
    client_->setOpenId(std::nullopt);
    client_->setExpirationDate(std::nullopt);
    OpenApi::clearParam();
    OpenApi::registerApp("107364825", delegate_, client_);
    OpenApi::setLoginDelegate(delegate_);

    // The name includes the case name, so each unasked medium is distinct.
    std::string medium = "unasked." + std::string(c.name);
    if (c.save != Save::None) medium = saveRequest(c.save == Save::General);
    if (c.answer) {
      leaveAnswer(medium, c.answerGeneral, c.answer);
    } else {
      // Removing the pasteboard stands for an answer that has gone missing before the URL arrives.
      Pasteboard::removePasteboardWithName(medium);
    }
    // Every answer URL counts as handled, even when nothing reaches the delegate.
    EXPECT_TRUE(open(answerURL(c.command, c.answerGeneral)));
    EXPECT_EQ(*log_, c.expected);
    if (c.lifetime) {
      ASSERT_TRUE(client_->expirationDate());
      const double left = client_->expirationDate()->timeIntervalSinceNow();
      if (*c.lifetime < 0) {
        EXPECT_EQ(*client_->expirationDate(), platform::Date::distantFuture());
      } else {
        // The 60 s tolerance covers the time between the reader setting the date and this check.
        EXPECT_NEAR(left, *c.lifetime, 60);
      }
      EXPECT_EQ(client_->accessToken(), "T1");
      EXPECT_EQ(client_->encryToken, "E1");
    } else if (c.command == "0" && c.expected.empty()) {
      EXPECT_FALSE(client_->accessToken());
    }
  }
}

// A request is answered once. Its pasteboard is removed after reading, and a later answer on the
// same name finds no waiting request, so the log stays at one line and the token stays "T".
TEST_F(OpenApiAnswersTest, AnAnswerIsReadOnceAndItsItemRemoved) {
  const std::string named = saveRequest(false);
  leaveAnswer(named, false, Dictionary::make({{"openid", "O"}, {"access_token", "T"}}));
  EXPECT_TRUE(open(answerURL("0", false)));
  EXPECT_EQ(*log_, Log{"delegate: did login"});
  EXPECT_EQ(Pasteboard::pasteboardWithName(named, false), nullptr);

  // The same answer again, planted anew: no request waits any more.
  leaveAnswer(named, false, Dictionary::make({{"openid", "X"}, {"access_token", "X"}}));
  EXPECT_TRUE(open(answerURL("0", false)));
  EXPECT_EQ(log_->size(), 1u);
  EXPECT_EQ(client_->accessToken(), "T");

  const std::string type = saveRequest(true);
  EXPECT_EQ(type, PimAppSettings::current().pasteboardPrefix + kScheme);
  leaveAnswer(type, true, Dictionary::make({{"user_cancelled", "YES"}}));
  EXPECT_TRUE(open(answerURL("0", true)));
  // Reading also deletes the general pasteboard's item of that type.
  EXPECT_FALSE(Pasteboard::generalPasteboard()->dataForPasteboardType(type));
}

TEST_F(OpenApiAnswersTest, ArchivesOutsideTheAllowListAreRefused) {
  struct Foreign final : platform::Object {
    std::string className() const override { return "PimApiMessage"; }
  };
  // Each refused reading below saves a fresh request first, so the refusal comes from the data
  // itself and not from a missing request.
  const std::string named = saveRequest(false);
  // An archive whose root is no dictionary, and bytes that are no archive.
  Pasteboard::pasteboardWithName(named, true)
      ->setData(platform::KeyedArchiver::archivedDataWithRootObject(Value(platform::Array::make({Value("x")}))),
                OpenApi::kPasteboardType);
  EXPECT_TRUE(open(answerURL("0", false)));
  EXPECT_TRUE(log_->empty());
  const std::string again = saveRequest(false);
  Pasteboard::pasteboardWithName(again, true)->setData(Data(100, 0xFF), OpenApi::kPasteboardType);
  EXPECT_TRUE(open(answerURL("0", false)));
  EXPECT_TRUE(log_->empty());
  const std::string big = saveRequest(false);
  // 17u << 20 is 17 × 1048576 = 17825792 bytes, and data of that size yields no dictionary.
  Pasteboard::pasteboardWithName(big, true)->setData(Data(17u << 20, 0), OpenApi::kPasteboardType);
  EXPECT_EQ(OpenApi::getDictionaryFromPasteBoard(big), nullptr);
}

// URLs that are not answers go to the login object's handleOpenURL, and its result is returned.
// After clearParam there is no login object, so such URLs return false, while a well-formed answer
// URL still counts as handled.
TEST_F(OpenApiAnswersTest, OtherURLsGoToTheLoginObject) {
  struct Case {
    const char* url;
    bool answer;
    Log expected;
  };
  const Case cases[] = {
      {"iravezi107364825://zvapp/only", true, {"client handles iravezi107364825://zvapp/only"}},
      {"iravezi107364825://zvapp/a/b/c", true, {"client handles iravezi107364825://zvapp/a/b/c"}},
      {"someapp://anything/x", true, {"client handles someapp://anything/x"}},
      {"iravezi107364825://other/a/0", true, {"client handles iravezi107364825://other/a/0"}},
  };
  for (const Case& c : cases) {
    log_->clear();
    EXPECT_EQ(open(c.url), c.answer) << c.url;
    EXPECT_EQ(*log_, c.expected) << c.url;
  }
  OpenApi::clearParam();
  EXPECT_FALSE(open("someapp://anything/x"));
  EXPECT_FALSE(open("iravezi107364825://zvapp/only"));
  EXPECT_TRUE(open("iravezi107364825://zvapp/a/0?generalpastboard=0"));
}

TEST_F(OpenApiAnswersTest, WhoCanHandleAURL) {
  // A URL of this scheme with host zvapp can be handled. Otherwise the answer falls back to the
  // login object's canHandle.
  EXPECT_TRUE(IraveziOAuth::CanHandleOpenURL(*URL::URLWithString("iravezi107364825://zvapp/x")));
  EXPECT_FALSE(IraveziOAuth::CanHandleOpenURL(*URL::URLWithString("iravezi107364825://other/x")));
  EXPECT_FALSE(IraveziOAuth::CanHandleOpenURL(*URL::URLWithString("other://zvapp/x")));
  client_->canHandle = true;
  EXPECT_TRUE(IraveziOAuth::CanHandleOpenURL(*URL::URLWithString("other://zvapp/x")));
}

// The string-taking reader stores the token in the handler it is given, not in the registered
// client. A string that does not parse as a URL returns false.
TEST_F(OpenApiAnswersTest, TheScriptSideReadsWithItsHandler) {
  auto handler = std::make_shared<FakeLoginObject>(log_);
  const std::string named = saveRequest(false);
  leaveAnswer(named, false, Dictionary::make({{"openid", "O"}, {"access_token", "T"}}));
  // No scheme test on this path.
  EXPECT_TRUE(OpenApi::processMessageCallByOAuth("other://zvapp/a/0?generalpastboard=0", handler));
  EXPECT_EQ(*log_, Log{"client: did login"});
  EXPECT_EQ(handler->accessToken(), "T");
  EXPECT_FALSE(client_->accessToken());
  // Unlike the reader above, processMessage rejects a scheme other than this app's.
  EXPECT_FALSE(OpenApi::processMessage(*URL::URLWithString("other://zvapp/a/0")));
  EXPECT_FALSE(OpenApi::processMessageCallByOAuth("not a url at all\x01", handler));

  // A URL that is no answer is not handed back to the handler, whose own
  // handling is what called this reader.
  log_->clear();
  for (const char* url : {"iravezi107364825://zvapp/only", "iravezi107364825://zvapp/a/b/0", "iravezi107364825://zvapp"}) {
    EXPECT_FALSE(OpenApi::processMessageCallByOAuth(url, handler)) << url;
  }
  // gtest only streams the message when the check fails, so front() is called only on a non-empty
  // log.
  EXPECT_TRUE(log_->empty()) << log_->front();
}

// A login object whose handling of a URL opens the same URL again, as a
// route that calls back into the reader would.
class ReenteringLoginObject final : public OpenApiClient {
 public:
  void setOpenId(std::optional<std::string>) override {}
  void setAccessToken(std::optional<std::string>) override {}
  void setExpirationDate(std::optional<platform::Date>) override {}
  std::optional<std::string> openId() const override { return std::nullopt; }
  std::optional<std::string> accessToken() const override { return std::nullopt; }
  std::optional<platform::Date> expirationDate() const override { return std::nullopt; }
  // Calls OpenApi::handleOpenURL again with the URL it was given and records what that inner call
  // answered. The outer handling always reports true.
  std::optional<bool> handleOpenURL(const platform::URL& url) override {
    ++depth;
    // Bounded so that a missing guard fails the test instead of the stack.
    const bool inner = depth < kMaxDepth && OpenApi::handleOpenURL(url);
    innerAnswers.push_back(inner);
    return true;
  }
  void iraveziDidLogin() override {}
  void iraveziDidNotLogin(bool) override {}

  static constexpr int kMaxDepth = 50;
  int depth = 0;
  std::vector<bool> innerAnswers;
};

// The test expects the client to be entered once per URL. The re-entrant call for the same URL
// returns false and does not reach the client a second time.
TEST_F(OpenApiAnswersTest, AURLIsHandledOnceEvenWhenARouteComesBackToIt) {
  auto reentering = std::make_shared<ReenteringLoginObject>();
  OpenApi::registerApp("107364825", delegate_, reentering);
  for (const char* url : {"iravezi107364825://zvapp/only", "someapp://anything/x"}) {
    SCOPED_TRACE(url);
    reentering->depth = 0;
    reentering->innerAnswers.clear();
    EXPECT_TRUE(open(url));
    EXPECT_EQ(reentering->depth, 1) << "handled once";
    EXPECT_EQ(reentering->innerAnswers, std::vector<bool>{false}) << "the handling that came back ends as not handled";
  }
  // Once it is over, the same URL may be opened again.
  reentering->depth = 0;
  // After the outer handling has returned, the same URL reaches the client again.
  EXPECT_TRUE(open("someapp://anything/x"));
  EXPECT_EQ(reentering->depth, 1);
}

// Without a login delegate, the token is still stored in the client and nothing is logged.
TEST_F(OpenApiAnswersTest, WithoutALoginDelegateTheTokenIsStillTaken) {
  OpenApi::clearParam();
  OpenApi::registerApp("107364825", delegate_, client_);
  const std::string named = saveRequest(false);
  leaveAnswer(named, false, Dictionary::make({{"openid", "O"}, {"access_token", "T"}}));
  EXPECT_TRUE(open(answerURL("0", false)));
  EXPECT_TRUE(log_->empty());
  EXPECT_EQ(client_->accessToken(), "T");
}

TEST_F(OpenApiAnswersTest, AStoryGoesToTheGeneralMethodWhenTheDelegateLacksItsOwn) {
  // With takesStories off, the story answer goes to responseDidReceived under the name SendStory.
  delegate_->takesStories = false;
  const std::string named = saveRequest(false);
  leaveAnswer(named, false, Dictionary::make({{"response_data", responseArchive(3)}}));
  EXPECT_TRUE(open(answerURL("1", false)));
  EXPECT_EQ(*log_, Log{"responseDidReceived SendStory seq 3"});
}

TEST(OpenApiQueryTest, ParserTable) {
  struct Case {
    const char* name;
    std::optional<std::string> text;
    std::vector<std::pair<std::string, std::string>> expected;
  };
  // Text up to the first "?" is ignored, and a later "?" stays part of a value. An empty key is
  // skipped here, unlike resultQuery above. "+" is kept as "+", so "%2B+" gives "++". For a
  // repeated key, the last value wins.
  const Case cases[] = {
      {"none", std::nullopt, {}},
      {"no separator", "a=1&b=2", {}},
      {"pairs after the first ?", "x://h/p?a=1&b=2?c", {{"a", "1"}, {"b", "2?c"}}},
      {"two equals signs are skipped", "?a=1=2&b=2", {{"b", "2"}}},
      {"an empty key is skipped", "?=1&b=2", {{"b", "2"}}},
      {"a piece without = is skipped", "?flag&b=2", {{"b", "2"}}},
      {"an empty value is kept", "?a=&b=2", {{"a", ""}, {"b", "2"}}},
      {"escapes are removed as UTF-8", "?na%20me=%E4%BD%A0%2B+", {{"na me", "你++"}}},
      {"broken escapes are skipped", "?a=%ZZ&b=%FF&c=3", {{"c", "3"}}},
      {"a later key wins", "?a=1&a=2", {{"a", "2"}}},
      {"nothing after the separator", "x?", {}},
  };
  for (const Case& c : cases) {
    const auto parsed = OpenApi::dictionaryByParseUrlFromSeparator(c.text, "?");
    ASSERT_TRUE(parsed) << c.name;
    // The parser returns an immutable dictionary.
    EXPECT_FALSE(parsed->isMutable()) << c.name;
    std::vector<std::pair<std::string, std::string>> got;
    // Collecting the pairs in forEach order makes the comparison check order as well as content.
    parsed->forEach([&got](const std::string& k, const Value& v) { got.emplace_back(k, v.stringValue()); });
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace talvenor::testing
