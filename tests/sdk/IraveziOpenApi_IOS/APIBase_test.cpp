// One open-API call: the common parameters, sequence numbers, how replies
// and failures become responses, incremental authorisation, progress, and
// starting a call again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>

#include "open_api_fixture.h"
#include "platform/foundation/collections.h"
#include "support/child_process.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;
using platform::Value;

class APIBaseTest : public OpenApiServerTest {
 protected:
  std::shared_ptr<APIBase> makeCall(const std::string& method = "GET") {
    return APIBase::make(table_, RecordingTable::recorder(), method);
  }
  // Runs until the table has `count` responses or was told to forget a call.
  bool runUntilAnswered(size_t count = 1) {
    // Stops on either outcome, because a call that ends without a delivery leaves only a forgotten
    // entry and no response; the default of 1 suits tests that send one call.
    return runUntil([&] { return table_->responses.size() >= count || !table_->forgotten.empty(); });
  }

  // Tests that loop over cases replace this pointer before making a call, so each case starts with
  // empty lists; makeCall reads the member at the moment it is called.
  std::shared_ptr<RecordingTable> table_ = std::make_shared<RecordingTable>();
};

TEST_F(APIBaseTest, CommonParametersAreAddedInOrder) {
  struct Case {
    const char* name;
    platform::DictionaryRef params;
    std::optional<std::string> token, openid, appid;
    std::vector<std::pair<std::string, std::optional<std::string>>> expected;  // nullopt: not sent
  };
  // Each case checks only the listed fields, with nullopt meaning the field must be absent: given
  // identity values overwrite the caller's entries, a caller's access_token survives when no token
  // is given, and userData is stripped.
  const Case cases[] = {
      {"all three given, caller's values overwritten",
       Dictionary::make({{"format", "xml"}, {"oauth_consumer_key", "x"}, {"access_token", "old"}, {"openid", "o"}}),
       "T1", "O1", "A1",
       {{"format", "json"}, {"oauth_consumer_key", "A1"}, {"access_token", "T1"}, {"openid", "O1"}}},
      {"without a token the caller's access_token is kept", Dictionary::make({{"access_token", "mine"}}),
       std::nullopt, "O1", "A1", {{"access_token", "mine"}, {"openid", "O1"}, {"oauth_consumer_key", "A1"}}},
      {"nothing given adds only the SDK entries and the format", Dictionary::make({{"k", "v"}}), std::nullopt,
       std::nullopt, std::nullopt,
       {{"k", "v"}, {"format", "json"}, {"sdkv", "2.0.1"}, {"access_token", std::nullopt}, {"openid", std::nullopt},
        {"oauth_consumer_key", std::nullopt}}},
      {"userData is never sent", Dictionary::make({{"userData", "mine"}, {"k", "v"}}), "T1", std::nullopt,
       std::nullopt, {{"userData", std::nullopt}, {"k", "v"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_->requests().clear();
    auto call = makeCall();
    call->openUrl(url("/user/get_user_info"), c.token, c.openid, c.appid, c.params);
    // Waiting for exactly one request means a call that sent twice would also fail the wait.
    ASSERT_TRUE(runUntil([&] { return server_->requests().to("/user/get_user_info").size() == 1; }));
    const auto received = server_->requests().to("/user/get_user_info").front();
    for (const auto& [key, value] : c.expected) {
      EXPECT_EQ(received.field(key), value) << key;
    }
  }
}

TEST_F(APIBaseTest, SDKEntriesComeBeforeTheFormatAndTheIdentity) {
  auto params = Dictionary::make({{"k", "v"}});
  makeCall()->openUrl(url("/user/get_user_info"), "T", "O", "A", params);
  const std::vector<std::string> keys = params->allKeys();
  // openUrl writes into the caller's dictionary, which is why its keys can be read afterwards;
  // with k, sdkv and the four identity entries there are at least six keys, so end() - 4 stays in
  // range.
  const std::vector<std::string> tail(keys.end() - 4, keys.end());
  EXPECT_EQ(keys.front(), "k");
  EXPECT_EQ(tail, (std::vector<std::string>{"format", "oauth_consumer_key", "access_token", "openid"}));
  EXPECT_TRUE(params->containsKey("sdkv"));
}

TEST_F(APIBaseTest, UserDataOfTheParametersComesBackInTheResponse) {
  auto call = makeCall();
  call->openUrl(url("/user/get_user_info"), std::nullopt, std::nullopt, std::nullopt,
                Dictionary::make({{"userData", "mine"}}));
  ASSERT_TRUE(runUntilAnswered());
  ASSERT_EQ(table_->responses.size(), 1u);
  // userData is not sent to the server but rides with the call, so the response carries both it
  // and the call's own sequence number.
  EXPECT_EQ(table_->responses[0]->userData(), Value("mine"));
  EXPECT_EQ(table_->responses[0]->seq(), call->seq());
}

// Four threads each draw 2000 numbers; 8000 distinct values whose largest minus smallest is 7999
// can only form one gap-free run, so no draw was lost or repeated under contention.
TEST_F(APIBaseTest, SequenceNumbersAreUniqueAcrossThreads) {
  constexpr int kThreads = 4;
  constexpr int kEach = 2000;
  std::vector<std::vector<std::int32_t>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&drawn, t] {
      for (int i = 0; i < kEach; ++i) drawn[t].push_back(APIBase::getApiBaseSeq());
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::int32_t> all;
  for (const auto& numbers : drawn) all.insert(numbers.begin(), numbers.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(*all.rbegin() - *all.begin(), kThreads * kEach - 1);
}

// Run by the test below in a process of its own.
TEST(APIBaseSeqChild, PrintsTheFirstNumber) {
  // Skips in the normal run, so the counter is read first only inside the fresh process that
  // FirstNumberIs1001 starts.
  if (std::getenv("TALVENOR_SEQ_CHILD") == nullptr) GTEST_SKIP() << "run by FirstNumberIs1001";
  const std::int32_t first = APIBase::getApiBaseSeq();
  // make with an empty target and no selector still draws a number, which must follow the one
  // getApiBaseSeq returned.
  const std::int32_t second = APIBase::make({}, {}, "GET")->seq();
  std::printf("first=%d second=%d\n", first, second);
}

// The counter is process-wide and other tests advance it, so its first value can only be seen in a
// new process that reruns this binary filtered to the child test.
TEST(APIBaseSeq, FirstNumberIs1001) {
  // Set before start so the child inherits it, and unset right after so this process's own run of
  // the child test still skips.
  setenv("TALVENOR_SEQ_CHILD", "1", 1);
  auto child = ChildProcess::start({"/proc/self/exe", "--gtest_filter=APIBaseSeqChild.PrintsTheFirstNumber"});
  unsetenv("TALVENOR_SEQ_CHILD");
  ASSERT_TRUE(child);
  bool found = false;
  while (auto line = child->readLine()) {
    // Other gtest output is ignored; only the line beginning with first= is compared.
    if (line->rfind("first=", 0) == 0) {
      EXPECT_EQ(*line, "first=1001 second=1002");
      found = true;
    }
  }
  EXPECT_EQ(child->waitForExit(), 0);
  // found fails the test if the child skipped or never printed its line.
  EXPECT_TRUE(found);
}

TEST_F(APIBaseTest, RepliesBecomeResponses) {
  struct Case {
    const char* name;
    std::string body;
    int retCode;
    std::optional<std::string> message;  // the response's text
    bool hasJson;
  };
  // retCode is 0 only for a non-empty dictionary; an empty dictionary, an array or non-JSON text
  // gives 1 with the bad-reply message while message keeps the raw body, GB 18030 bytes come back
  // as converted text, and bytes of neither encoding leave no message at all.
  const Case cases[] = {
      {"a dictionary", R"({"ret":0,"nickname":"Pim"})", 0, R"({"ret":0,"nickname":"Pim"})", true},
      {"an empty dictionary", "{}", 1, "{}", false},
      {"an array", "[1,2]", 1, "[1,2]", false},
      {"text that is not JSON", "<html>no</html>", 1, "<html>no</html>", false},
      {"GB 18030 text", "{\"nickname\":\"\xC4\xE3\xBA\xC3\"}", 0, "{\"nickname\":\"你好\"}", true},
      {"bytes of neither encoding", "{\"n\":\"\x81\x30\"}", 1, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table_->responses.clear();
    // Each case replaces the canned body before its own call.
    cannedReply(c.body);
    auto call = makeCall();  // the login object's table keeps its calls
    call->openUrl(url("/user/get_user_info"), std::nullopt, std::nullopt, std::nullopt, Dictionary::make());
    ASSERT_TRUE(runUntilAnswered());
    ASSERT_EQ(table_->responses.size(), 1u);
    const auto& response = *table_->responses[0];
    EXPECT_EQ(response.retCode(), c.retCode);
    EXPECT_EQ(response.message(), c.message);
    EXPECT_EQ(response.jsonResponse() != nullptr, c.hasJson);
    if (c.retCode == 1) {
      EXPECT_EQ(response.errorMsg(), APIBase::kBadReplyMessage);
    }
  }
}

// ret 100030 makes the call ask the table once, naming the permission from the URL's last segment;
// on YES a response with retCode 0 arrives and nothing is forgotten, on NO nothing arrives and the
// call's seq, as text, is forgotten.
TEST_F(APIBaseTest, PermissionReplyAsksTheLoginObject) {
  for (const bool delivers : {true, false}) {
    SCOPED_TRACE(delivers ? "answered YES" : "answered NO");
    table_ = std::make_shared<RecordingTable>();
    table_->deliverAfterQuestion = delivers;
    cannedReply(R"({"ret":100030,"msg":"no"})");
    auto call = makeCall();
    call->openUrl(url("/user/get_user_info"), "T", "O", "A", Dictionary::make());
    ASSERT_TRUE(runUntilAnswered());
    ASSERT_EQ(table_->questions.size(), 1u);
    EXPECT_EQ(table_->questions[0], std::vector<std::string>{"get_user_info"});
    if (delivers) {
      ASSERT_EQ(table_->responses.size(), 1u);
      EXPECT_EQ(table_->responses[0]->retCode(), 0);
      EXPECT_TRUE(table_->forgotten.empty());
    } else {
      EXPECT_TRUE(table_->responses.empty());
      EXPECT_EQ(table_->forgotten, std::vector<std::string>{std::to_string(call->seq())});
    }
  }
}

// The target is not a RecordingTable, so the 100030 reply goes straight to the selector, counted
// once; null parameters must also work.
TEST_F(APIBaseTest, ATargetThatIsNoRequestTableIsNeverAsked) {
  struct Plain final : APIBaseTarget {
    int delivered = 0;
  };
  auto plain = std::make_shared<Plain>();
  cannedReply(R"({"ret":100030})");
  auto call = APIBase::make(plain, [](APIBaseTarget& target, const auto&) { ++static_cast<Plain&>(target).delivered; },
                            "GET");
  call->openUrl(url("/user/get_user_info"), std::nullopt, std::nullopt, std::nullopt, nullptr);
  ASSERT_TRUE(runUntil([&] { return plain->delivered == 1; }));
}

// With a null selector nothing is delivered, and the table is only told to forget the call by its
// seq.
TEST_F(APIBaseTest, WithoutASelectorTheLoginObjectOnlyForgetsTheCall) {
  auto call = APIBase::make(table_, nullptr, "GET");
  call->openUrl(url("/user/get_user_info"), std::nullopt, std::nullopt, std::nullopt, Dictionary::make());
  ASSERT_TRUE(runUntilAnswered());
  EXPECT_TRUE(table_->responses.empty());
  EXPECT_EQ(table_->forgotten, std::vector<std::string>{std::to_string(call->seq())});
}

// The knob drops the connection after 0 bytes, so the call fails in transport; the failure still
// has retCode 1, a non-empty error text and userData 7, and the request no longer points back at
// the call.
TEST_F(APIBaseTest, AFailureIsDeliveredWithItsDescription) {
  peers::Knob drop;
  drop.pathPrefix = "/user/get_user_info";
  drop.dropAfterBytes = 0;
  server_->knobs().add(drop);
  auto call = makeCall();
  call->openUrl(url("/user/get_user_info"), std::nullopt, std::nullopt, std::nullopt,
                Dictionary::make({{"userData", 7}}));
  ASSERT_TRUE(runUntilAnswered());
  ASSERT_EQ(table_->responses.size(), 1u);
  EXPECT_EQ(table_->responses[0]->retCode(), 1);
  ASSERT_TRUE(table_->responses[0]->errorMsg());
  EXPECT_FALSE(table_->responses[0]->errorMsg()->empty());
  EXPECT_EQ(table_->responses[0]->userData(), Value(7));
  EXPECT_EQ(call->request()->delegate().lock(), nullptr);
}

// An empty string and an unparsable URL must each end in one delivered failure rather than no
// answer.
TEST_F(APIBaseTest, AnEmptyOrBrokenURLDeliversAClearFailure) {
  for (const char* target : {"", "::not a url::"}) {
    SCOPED_TRACE(target);
    table_ = std::make_shared<RecordingTable>();
    auto call = makeCall();
    call->openUrl(target, "T", "O", "A", Dictionary::make());
    ASSERT_TRUE(runUntilAnswered());
    ASSERT_EQ(table_->responses.size(), 1u);
    EXPECT_EQ(table_->responses[0]->retCode(), 1);
    ASSERT_TRUE(table_->responses[0]->errorMsg());
    EXPECT_FALSE(table_->responses[0]->errorMsg()->empty());
  }
}

// The 64 KiB picture makes the encoded POST body larger than 65536 bytes; the last reported total
// equalling the expected size shows progress ran to the end.
TEST_F(APIBaseTest, UploadProgressReachesTheDelegate) {
  struct Progress final : APIBaseDelegate {
    void apiBaseDidSendBodyData(APIBase&, long long, long long total, long long expected) override {
      last = total;
      this->expected = expected;
    }
    long long last = 0, expected = 0;
  };
  auto progress = std::make_shared<Progress>();
  auto call = APIBase::make(table_, RecordingTable::recorder(), "POST", {}, progress);
  call->openUrl(url("/user/set_user_face"), std::nullopt, std::nullopt, std::nullopt,
                Dictionary::make({{"picture", platform::Data(64 * 1024, 7)}}));
  ASSERT_TRUE(runUntilAnswered());
  EXPECT_GT(progress->expected, 64 * 1024);
  EXPECT_EQ(progress->last, progress->expected);
}

// The stall holds the first request once; reopening the same call sends a second request, and only
// that one's response, with userData second, is delivered.
TEST_F(APIBaseTest, StartingAgainCancelsTheEarlierRequest) {
  peers::Knob stall;
  stall.pathPrefix = "/user/get_user_info";
  stall.stallAfterBytes = 0;
  stall.times = 1;
  server_->knobs().add(stall);
  auto call = makeCall();
  call->openUrl(url("/user/get_user_info"), std::nullopt, std::nullopt, std::nullopt,
                Dictionary::make({{"userData", "first"}}));
  ASSERT_TRUE(runUntil([&] { return server_->requests().to("/user/get_user_info").size() == 1; }));
  call->openUrl(url("/user/get_simple_userinfo"), std::nullopt, std::nullopt, std::nullopt,
                Dictionary::make({{"userData", "second"}}));
  ASSERT_TRUE(runUntilAnswered());
  server_->knobs().clear();  // the first reply may go now

  // Another call on the same loop ends after whatever the first could bring.
  auto later = makeCall();
  later->openUrl(url("/user/get_simple_userinfo"), std::nullopt, std::nullopt, std::nullopt, nullptr);
  ASSERT_TRUE(runUntilAnswered(2));
  // Waiting for a third request and a second response gives the released first request time to
  // finish; exactly two responses afterwards shows the cancelled request delivered nothing.
  ASSERT_TRUE(runUntil([&] { return server_->requests().count() >= 3; }));
  ASSERT_EQ(table_->responses.size(), 2u);
  EXPECT_EQ(table_->responses[0]->userData(), Value("second"));
  EXPECT_EQ(table_->responses[1]->seq(), later->seq());
}

TEST_F(APIBaseTest, TheKnownTokensOfTheStandIn) {
  struct Case {
    const char* token;
    double ret;
    const char* nickname;
  };
  const Case cases[] = {
      {"C3D1F0E2A4B64C5D8E9F00112233AA01", 0, "Pim user"},
      {"7B00D5E1C2A44F1E9D3C6B5A49382716", 100030, nullptr},
      {"unknown", 100016, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    table_ = std::make_shared<RecordingTable>();
    table_->deliverAfterQuestion = true;
    auto call = makeCall();
    call->openUrl(url("/user/get_user_info"), c.token, "O", "107364825", Dictionary::make());
    ASSERT_TRUE(runUntilAnswered());
    ASSERT_EQ(table_->responses.size(), 1u);
    const auto reply = table_->responses[0]->jsonResponse();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->objectForKey("ret").doubleValue(), c.ret);
    if (c.nickname) {
      EXPECT_EQ(reply->stringForKey("nickname"), c.nickname);
    }
    EXPECT_EQ(table_->questions.size(), c.ret == 100030 ? 1u : 0u);
  }
}

// Trailing spaces, newline and slash are trimmed before taking the last segment, so get_user_info/
// gives get_user_info and a/b/ gives b; no slash, only slashes and spaces, an empty string or
// /user/ alone gives no name.
TEST(APIBaseNames, PermissionFromURL) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"http://h/user/get_user_info", "get_user_info"},
      {"http://h/user/get_user_info/ \n", "get_user_info"},
      {"  //  ", std::nullopt},
      {"", std::nullopt},
      {"get_user_info", std::nullopt},
      {"/user/", std::nullopt},
      {"http://h/a/b/", "b"},
  };
  for (const auto& [url, name] : cases) {
    EXPECT_EQ(APIBase::parsePermissionFromURL(url), name) << url;
  }
}

}  // namespace
}  // namespace talvenor::testing
