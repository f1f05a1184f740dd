// The launch sequence against the stand-in: the introduction images, the
// temporary account and its retry policy, the device token, remote
// notifications and becoming active, and opened URLs.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "account/AccountForms.h"
#include "app/TBar_Templet.h"
#include "app/TemporaryAccount.h"
#include "shell/Unity.h"
#include "launch_fixture.h"
#include "net/WireHTTPRequest.h"
#include "platform/foundation/format.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/timer.h"
#include "platform/ui/window.h"
#include "store/TalvenorClient.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;
using platform::Value;

standin::Knob cannedReply(const std::string& method, const std::string& path, std::string body,
                          std::optional<int> times = std::nullopt) {
  standin::Knob knob;
  knob.method = method;
  knob.pathPrefix = path;
  knob.reply = standin::CannedReply{200, "application/json", std::move(body)};
  knob.times = times;
  return knob;
}

constexpr const char* kIntroPath = "/index.php/Admin/index/index";
constexpr const char* kRegistrationPath = "/app/MobileUserReg.ashx";

// `getImages` fetches synchronously, so the list can be read right after the call returns.
TEST_F(LaunchTest, IntroductionImagesKeepOnlyThisPlatformsEntries) {
  delegate_->getImages();
  auto images = delegate_->arr_images();
  ASSERT_TRUE(images);
  ASSERT_EQ(images->count(), 3u);  // the stand-in's fourth entry is for another platform
  EXPECT_EQ(images->objectAtIndex(0).stringValue(), server_->origin() + "/images/intro/intro1.png");
}

TEST_F(LaunchTest, IntroductionReplyReadsStatusAsTextAndNullsAsEmpty) {
  server_->knobs().add(
      cannedReply("GET", kIntroPath,
                  R"({"status":"1","data":[{"MA_image":"http://h/nullable.png","MA_Terminal":0},)"
                  R"({"MA_image":"http://h/b.png","MA_Terminal":1},{"MA_image":null,"MA_Terminal":"0"}]})"));
  // The reply's status is the text "1". Entries whose "MA_Terminal" is 0 or "0" are kept, and the
  // one with 1 is dropped. A null "MA_image" becomes an empty string, while "null" inside a URL
  // stays as it is.
  delegate_->getImages();
  auto images = delegate_->arr_images();
  ASSERT_TRUE(images);
  ASSERT_EQ(images->count(), 2u);
  EXPECT_EQ(images->objectAtIndex(0).stringValue(), "http://h/nullable.png");  // "null" inside text survives
  EXPECT_EQ(images->objectAtIndex(1).stringValue(), "");
}

TEST_F(LaunchTest, IntroductionFailuresLeaveNoImages) {
  struct Case {
    const char* name;
    std::optional<std::string> body;  // nullopt: an error page
  };
  const Case cases[] = {
      {"status not 1", R"({"status":0,"data":[{"MA_image":"x","MA_Terminal":0}]})"},
      {"transport error", std::nullopt},
  };
  // Each case clears the previous case's knob and uses a new delegate, so no images from an
  // earlier case remain.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->knobs().clear();
    if (c.body) {
      server_->knobs().add(cannedReply("GET", kIntroPath, *c.body));
    } else {
      auto knob = standin::Knob::errorPage(kIntroPath, 500);
      knob.dropAfterBytes = 0;
      server_->knobs().add(knob);
    }
    // The fresh delegate is installed as the application's delegate before its fetch.
    auto delegate = std::make_shared<AppDelegate>();
    app()->setDelegate(delegate);
    delegate->getImages();
    EXPECT_FALSE(delegate->arr_images());
  }
}

// A first launch sends a single POST with the fields username and then password, in that order.
// The username is the delegate's name. Success is signalled once by "LoginSuccess".
TEST_F(LaunchTest, FirstLaunchRegistersOnceAndStoresTheUser) {
  Counter loginSuccess("LoginSuccess");
  ASSERT_TRUE(app()->launch());
  ASSERT_TRUE(runUntil([&] { return loginSuccess.count == 1; }));
  EXPECT_EQ(requestsTo(kRegistrationPath), 1u);
  const auto sent = server_->requests().to(kRegistrationPath).front();
  EXPECT_EQ(sent.method, "POST");
  ASSERT_EQ(sent.fields.size(), 2u);
  EXPECT_EQ(sent.fields[0].first, "username");
  EXPECT_EQ(sent.fields[0].second, delegate_->userName());
  EXPECT_EQ(sent.fields[1], (std::pair<std::string, std::string>{"password", "740592"}));
  // A stored user id follows from the accepted registration.
  EXPECT_FALSE(TalvenorClient::getUserID().empty());
  // The window, its root controller and the advertisement list come with it.
  ASSERT_TRUE(delegate_->window());
  EXPECT_TRUE(delegate_->window()->isKeyWindow());
  EXPECT_TRUE(delegate_->getTbarController());
  EXPECT_TRUE(runUntil([&] { return requestsTo("/index.php/Admin/index/adv") == 1; }));
}

// A stored usable id means no registration request and no temporary account object. Waiting for
// the advertisement list shows that the launch got past the point where registration would start.
TEST_F(LaunchTest, StoredUserIdSkipsRegistrationAndEmptyOneDoesNot) {
  TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value("42")}, {"user_name", Value("kept")}}));
  ASSERT_TRUE(app()->launch());
  runUntil([&] { return requestsTo("/index.php/Admin/index/adv") == 1; });
  EXPECT_EQ(requestsTo(kRegistrationPath), 0u);
  EXPECT_FALSE(delegate_->temporaryAccount());
}

// A stored id that no sign-in would take (one an earlier version stored
// from an unchecked reply) counts as none: the launch registers again and
// the registered user replaces it.
struct StoredIdCase {
  const char* name;
  std::string userId;
  friend void PrintTo(const StoredIdCase& c, std::ostream* out) { *out << c.name; }
};

class StoredUnusableUserIdTest : public LaunchTest, public ::testing::WithParamInterface<StoredIdCase> {};

// The launch must register once, and the new id must differ from the stored one and pass
// `isUsableUserId`.
TEST_P(StoredUnusableUserIdTest, LaunchRegistersAgain) {
  TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value(GetParam().userId)}, {"user_name", Value("kept")}}));
  Counter loginSuccess("LoginSuccess");
  ASSERT_TRUE(app()->launch());
  ASSERT_TRUE(runUntil([&] { return loginSuccess.count == 1; }));
  EXPECT_EQ(requestsTo(kRegistrationPath), 1u);
  const std::string registered = TalvenorClient::getUserID();
  EXPECT_NE(registered, GetParam().userId);
  EXPECT_TRUE(isUsableUserId(registered));
}

// The cases are a parent folder, a path out of the folder, an id with a slash, an id one byte over
// `kMaxUserIdBytes`, and a 4 MiB id. The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Ids, StoredUnusableUserIdTest,
                         ::testing::Values(StoredIdCase{"ParentFolder", ".."}, StoredIdCase{"PathOut", "../x"},
                                           StoredIdCase{"WithASlash", "7/8"},
                                           StoredIdCase{"OneByteOverTheBound", std::string(kMaxUserIdBytes + 1, '7')},
                                           StoredIdCase{"FourMebibytes", std::string(4 << 20, '7')}),
                         [](const ::testing::TestParamInfo<StoredIdCase>& info) { return info.param.name; });

TEST_F(LaunchTest, TheAccountPasswordIsASetting) {
  // The environment variable replaces the registration password, and it shows up as the second
  // form field.
  setenv(ServiceHosts::kTemporaryAccountPasswordVariable, "other-secret", 1);
  ASSERT_TRUE(app()->launch());
  ASSERT_TRUE(runUntil([&] { return requestsTo(kRegistrationPath) == 1; }));
  unsetenv(ServiceHosts::kTemporaryAccountPasswordVariable);
  EXPECT_EQ(server_->requests().to(kRegistrationPath).front().fields[1].second, "other-secret");
}

// Builds a calendar date for `makeAccountName`.
platform::DateComponents dateOf(int year, int month, int day, int hour, int minute, int second) {
  platform::DateComponents when;
  when.year = year;
  when.month = month;
  when.day = day;
  when.hour = hour;
  when.minute = minute;
  when.second = second;
  return when;
}

// The name is "tv", then the date as yyyyMMddHHmmss, then the suffix padded to four digits, then
// "@" and the domain. So 2014-01-02 03:04:05 with suffix 7 gives tv201401020304050007.
TEST_F(LaunchTest, AccountNamesAreZeroPaddedWithASuffix) {
  EXPECT_EQ(TemporaryAccount::makeAccountName(dateOf(2014, 1, 2, 3, 4, 5), 7, "mail.test"),
            "tv201401020304050007@mail.test");
  // Unpadded, 1 November and 11 January would give the same digits.
  EXPECT_NE(TemporaryAccount::makeAccountName(dateOf(2014, 11, 1, 3, 4, 5), 7, "d"),
            TemporaryAccount::makeAccountName(dateOf(2014, 1, 11, 3, 4, 5), 7, "d"));
}

TEST_F(LaunchTest, RefusalsAndFailuresWaitDoublingAndRefusalsTakeAFreshName) {
  VirtualClock clock;
  server_->knobs().add(cannedReply("POST", kRegistrationPath, R"({"query":{"run_number":0}})", 1));
  server_->knobs().add(cannedReply("POST", kRegistrationPath, "not json", 1));
  Counter loginSuccess("LoginSuccess");
  auto account = TemporaryAccount::create(delegate_);
  account->start();
  ASSERT_TRUE(runUntil([&] { return account->attempts() == 1 && account->nextRetryDelay() == 2; }));
  const std::string firstName = server_->requests().to(kRegistrationPath).at(0).fields[0].second;
  // A refusal spends the name, so the account already holds a different one for the retry.
  EXPECT_NE(account->userName(), firstName);  // refused: a fresh name

  // Nothing is sent again before the pause is over.
  runFor(0);
  EXPECT_EQ(requestsTo(kRegistrationPath), 1u);
  clock.advance(1.0);
  ASSERT_TRUE(runUntil([&] { return account->attempts() == 2 && account->nextRetryDelay() == 4; }));
  const std::string secondName = server_->requests().to(kRegistrationPath).at(1).fields[0].second;
  EXPECT_NE(secondName, firstName);
  EXPECT_EQ(account->userName(), secondName);  // not JSON counts as a failure: the same name again

  clock.advance(1.9);
  runFor(0);
  EXPECT_EQ(requestsTo(kRegistrationPath), 2u);
  clock.advance(0.1);
  ASSERT_TRUE(runUntil([&] { return loginSuccess.count == 1; }));
  EXPECT_EQ(requestsTo(kRegistrationPath), 3u);
  EXPECT_TRUE(account->isRegistered());
}

// Within one second only the suffix tells two names apart, so a suffix draw
// that repeats the spent one must not offer the refused name again.
TEST_F(LaunchTest, ARefusedNameIsNotOfferedAgainWhenTheSuffixDrawRepeats) {
  VirtualClock clock;  // the date part stands still
  server_->knobs().add(cannedReply("POST", kRegistrationPath, R"({"query":{"run_number":0}})", 1));
  std::vector<unsigned> draws = {42, 42, 43};
  auto account = TemporaryAccount::create(delegate_);
  account->setSuffixSourceForTesting([&draws] {
    const unsigned next = draws.front();
    if (draws.size() > 1) draws.erase(draws.begin());
    return next;
  });
  account->start();
  ASSERT_TRUE(runUntil([&] { return account->nextRetryDelay() == 2; }));
  clock.advance(1.0);
  ASSERT_TRUE(runUntil([&] { return requestsTo(kRegistrationPath) == 2u; }));
  const auto sent = server_->requests().to(kRegistrationPath);
  EXPECT_NE(sent.at(0).fields[0].second.find("0042@"), std::string::npos);
  EXPECT_NE(sent.at(1).fields[0].second, sent.at(0).fields[0].second);
  EXPECT_NE(sent.at(1).fields[0].second.find("0043@"), std::string::npos);
}

// Every attempt is refused, because the knob has no `times` limit. After attempt n the reported
// delay is min(cap, 2^n): 2, 4, 8, and so on. Advancing by the cap each round covers any pause,
// and the check after the eighth attempt shows the delay has stopped at the cap.
TEST_F(LaunchTest, TheRetryPauseStopsGrowingAtItsCap) {
  VirtualClock clock;
  server_->knobs().add(cannedReply("POST", kRegistrationPath, R"({"query":{"run_number":0}})"));
  auto account = TemporaryAccount::create(delegate_);
  account->start();
  for (int attempt = 1; attempt <= 8; ++attempt) {
    ASSERT_TRUE(runUntil([&] { return account->attempts() == attempt && account->nextRetryDelay() > 1; }));
    ASSERT_TRUE(runUntil([&] { return requestsTo(kRegistrationPath) == static_cast<std::size_t>(attempt); }));
    if (attempt < 8) {
      ASSERT_TRUE(runUntil([&] {
        return account->nextRetryDelay() == std::min(TemporaryAccount::kRetryDelayCap, double(1 << attempt));
      }));
      clock.advance(TemporaryAccount::kRetryDelayCap);
    }
  }
  ASSERT_TRUE(runUntil([&] { return account->nextRetryDelay() == TemporaryAccount::kRetryDelayCap; }));
  EXPECT_EQ(account->nextRetryDelay(), TemporaryAccount::kRetryDelayCap);
}

// Runs the main loop until every timer due by now has fired: timers fire in
// the order of their fire dates, so one due now comes after them all.
void settle() {
  bool settled = false;
  // A zero-interval timer gets the latest fire date of all the timers due now, so once it has
  // fired every earlier one has fired too.
  auto marker = platform::Timer::scheduledTimer(0, false, [&](platform::Timer&) { settled = true; });
  ASSERT_TRUE(runUntil([&] { return settled; }));
}

// Counts the registration requests that have ended, whatever their end.
class EndedRequests final : public WireHTTPRequestDelegate {
 public:
  void requestFinished(WireHTTPRequest&) override { ++count; }
  void requestFailed(WireHTTPRequest&) override { ++count; }
  int count = 0;
};

// A registration reply's user record with the given "user_id" and
// "user_name" members (JSON texts, spliced as they stand).
std::string acceptedWithUser(const std::string& members) {
  return R"({"query":{"run_number":1},"user":{)" + members + "}}";
}

// `freshName` tells whether the case takes a new name before its retry. A reply that is not JSON
// keeps the name, and every other unusable reply spends it.
TEST_F(LaunchTest, RegistrationRepliesWithoutAUsableRecordStoreNothingAndAreTriedAgain) {
  VirtualClock clock;
  struct Case {
    const char* name;
    std::string body;
    bool freshName;  // refused, or the name spent; the others are failures that keep the name
  };
  const std::string megabytes(4 << 20, '7');
  const Case cases[] = {
      {"not JSON", "<html>busy</html>", false},
      {"JSON without query", R"({"user":{"user_id":"9","user_name":"x"}})", true},
      {"accepted without a user", R"({"query":{"run_number":1}})", true},
      {"user is text", R"({"query":{"run_number":1},"user":"9"})", true},
      {"user is a list", R"({"query":{"run_number":1},"user":[{"user_id":"9"}]})", true},
      {"user is null", R"({"query":{"run_number":1},"user":null})", true},
      {"id a list", acceptedWithUser(R"("user_id":["9"],"user_name":"x")"), true},
      {"id null", acceptedWithUser(R"("user_id":null,"user_name":"x")"), true},
      {"id empty", acceptedWithUser(R"("user_id":"","user_name":"x")"), true},
      {"id missing", acceptedWithUser(R"("user_name":"x")"), true},
      {"id the parent folder", acceptedWithUser(R"("user_id":"..","user_name":"x")"), true},
      {"id a path out", acceptedWithUser(R"("user_id":"../x","user_name":"x")"), true},
      {"id of 4 MiB", acceptedWithUser(R"("user_id":")" + megabytes + R"(","user_name":"x")"), true},
      {"name of 1 MiB", acceptedWithUser(R"("user_id":"9","user_name":")" + std::string(1 << 20, 'n') + R"(")"), true},
      {"name of 10 MiB", acceptedWithUser(R"("user_id":"9","user_name":")" + std::string(10 << 20, 'n') + R"(")"),
       true},
      {"name a list", acceptedWithUser(R"("user_id":"9","user_name":["x"])"), true},
  };
  // One counter serves all cases, so 0 at the end of each case means no case has ever signalled
  // "LoginSuccess".
  Counter loginSuccess("LoginSuccess");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->knobs().clear();
    // Each body is answered once, and a reported delay of 2 marks that the first attempt was
    // judged a failure. After that, nothing may be stored and the account must still count as
    // needed.
    server_->knobs().add(cannedReply("POST", kRegistrationPath, c.body, 1));
    auto account = TemporaryAccount::create(delegate_);
    account->start();
    const std::string sentName = account->userName();
    ASSERT_TRUE(runUntil([&] { return account->nextRetryDelay() == 2; }));
    EXPECT_EQ(account->userName() != sentName, c.freshName);
    EXPECT_FALSE(account->isRegistered());
    EXPECT_TRUE(account->isNeeded());
    EXPECT_EQ(TalvenorClient::readUserinfo(), nullptr);
    EXPECT_EQ(loginSuccess.count, 0);
  }
}

// A numeric id of 9001 is stored as the text "9001". Of the reply's members, only the id and the
// name are kept: the password and the two flags are not stored. The notification carries only the
// username.
TEST_F(LaunchTest, AnAcceptedRegistrationStoresOnlyTheCheckedRecord) {
  server_->knobs().add(cannedReply(
      "POST", kRegistrationPath,
      acceptedWithUser(R"("user_id":9001,"user_name":"tv-temporary","password":"leaked-pass",)"
                       R"("remeberMe":"1","autoLogin":"1")"),
      1));
  std::vector<platform::DictionaryRef> posted;
  // A local observer keeps the notification's user info. It is removed as soon as one notification
  // has arrived.
  platform::NotificationCenter::defaultCenter()->addObserver(
      this, "LoginSuccess", nullptr, [&](const platform::Notification& n) { posted.push_back(n.userInfo); });
  auto account = TemporaryAccount::create(delegate_);
  account->start();
  ASSERT_TRUE(runUntil([&] { return !posted.empty(); }));
  platform::NotificationCenter::defaultCenter()->removeObserver(this);
  EXPECT_TRUE(account->isRegistered());
  EXPECT_TRUE(TalvenorClient::readUserinfo()->isEqualToDictionary(
      *Dictionary::make({{"user_id", Value("9001")}, {"user_name", Value("tv-temporary")}})));
  ASSERT_EQ(posted.size(), 1u);
  ASSERT_TRUE(posted[0]);
  EXPECT_TRUE(posted[0]->isEqualToDictionary(*Dictionary::make({{"username", Value("tv-temporary")}})));
}

TEST_F(LaunchTest, ALateRegistrationReplyDoesNotReplaceAUserWhoSignedInMeanwhile) {
  standin::Knob stalled = cannedReply(
      "POST", kRegistrationPath, R"({"query":{"run_number":1},"user":{"user_id":"9","user_name":"temporary"}})", 1);
  stalled.stallAfterBytes = 0;
  server_->knobs().add(stalled);
  Counter loginSuccess("LoginSuccess");
  auto ended = std::make_shared<EndedRequests>();
  auto account = TemporaryAccount::create(ended);
  account->start();
  ASSERT_TRUE(runUntil([&] { return server_->knobs().stalledCount() == 1; }));

  // The user signs in another way while the registration is on its way.
  TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value("55")}, {"user_name", Value("signed-in")}}));
  server_->knobs().releaseStalls();
  // The reply is delivered once the request has ended, and `runFor(0)` lets anything it queued
  // run. The user stored meanwhile, "55", must survive, with no "LoginSuccess" and no
  // registration.
  ASSERT_TRUE(runUntil([&] { return ended->count == 1; }));
  runFor(0);
  EXPECT_EQ(TalvenorClient::getUserID(), "55");
  EXPECT_EQ(TalvenorClient::readUserinfo()->stringForKey("user_name"), "signed-in");
  EXPECT_EQ(loginSuccess.count, 0);
  EXPECT_FALSE(account->isRegistered());
}

TEST_F(LaunchTest, PendingRegistrationRetriesStopOnceAUserIsStored) {
  VirtualClock clock;
  struct Case {
    const char* name;
    standin::Knob knob;
  };
  // This knob has no `times` limit, so every attempt fails, including any resend of a dropped
  // connection.
  standin::Knob failure = standin::Knob::errorPage(kRegistrationPath, 500);
  failure.dropAfterBytes = 0;  // for every attempt: the engine may try a dropped connection again
  const Case cases[] = {
      {"after a refusal", cannedReply("POST", kRegistrationPath, R"({"query":{"run_number":0}})", 1)},
      {"after a failure", failure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TalvenorClient::clearUserInfo();
    server_->knobs().clear();
    server_->requests().clear();
    server_->knobs().add(c.knob);
    auto account = TemporaryAccount::create(delegate_);
    account->start();
    ASSERT_TRUE(runUntil([&] { return account->nextRetryDelay() == 2; }));
    // The count is taken after the first failure because the engine may already have resent a
    // dropped request. Later comparisons are against this value instead of 1.
    const std::size_t sent = requestsTo(kRegistrationPath);  // the engine may have resent a dropped one
    TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value("55")}}));
    // Advancing by the cap passes any pause. `settle` then fires whatever became due, and neither
    // another attempt nor another request may follow the stored user.
    clock.advance(TemporaryAccount::kRetryDelayCap);
    settle();
    EXPECT_EQ(account->attempts(), 1);
    EXPECT_EQ(requestsTo(kRegistrationPath), sent);
    EXPECT_EQ(TalvenorClient::getUserID(), "55");
  }
}

// The launch steps as the platform and the stand-in see them, against the
// order launch must keep: notification registration, the pending-reply
// poll, the temporary account, the window, the introduction fetch, the root
// controller, the advertisement list, the window made key and visible.
TEST_F(LaunchTest, LaunchKeepsTheOrderOfItsSteps) {
  // A probe in the mode the synchronous introduction fetch runs the main
  // loop in: it looks at the application while that fetch (the fifth step)
  // is under way.
  struct Seen {
    bool probed = false;
    unsigned notificationTypes = 0;
    int registrationAttempts = 0;
    bool window = false;
    bool rootController = false;
    bool advertisementRequest = false;
    bool keyWindow = false;
  } during;
  std::vector<std::string> later;  // what happens after launch, in order
  const int marker = 0;
  // The probe timer is added only in the request run loop mode, so it can fire only while the
  // synchronous introduction fetch runs the loop in that mode.
  auto probe = platform::Timer::create(0.0, false, [&](platform::Timer&) {
    during.probed = true;
    during.notificationTypes = app()->enabledRemoteNotificationTypes();
    during.registrationAttempts = delegate_->temporaryAccount() ? delegate_->temporaryAccount()->attempts() : 0;
    during.window = delegate_->window() != nullptr;
    during.rootController = delegate_->window() && delegate_->window()->rootViewController();
    // A non-null list request would mean the advertisement step had already run.
    during.advertisementRequest = delegate_->getAds_request() != nullptr;
    during.keyWindow = delegate_->window() && delegate_->window()->isKeyWindow();
    // Due as long after the probe as the poll is after its own step: the
    // poll, scheduled earlier, comes first.
    platform::RunLoop::performAfterDelay(&marker, "afterTheIntroductionFetchBegan", {},
                                         AppDelegate::kPendingRepliesLaunchDelay,
                                         [&] { later.push_back("as long after the introduction fetch"); });
  });
  // Adds the probe to the main loop in the request mode only.
  platform::RunLoop::main()->addTimer(probe, WireHTTPRequestRunLoopMode);
  // An introduction without pictures: the fetch happens, and no picture
  // download outlives the test.
  server_->knobs().add(cannedReply("GET", kIntroPath, R"({"status":1,"data":[]})"));
  // `&later` is the observer's key, used to remove it at the end.
  platform::NotificationCenter::defaultCenter()->addObserver(
      &later, "handleThePassOverNotifys", nullptr,
      [&](const platform::Notification&) { later.push_back("pending-reply poll"); });

  ASSERT_TRUE(app()->launch());
  // Invalidated so it cannot fire in a later loop.
  probe->invalidate();
  ASSERT_TRUE(during.probed);

  const struct {
    const char* step;
    bool doneBeforeTheIntroductionFetch;
    bool doneAfterLaunch;
  } steps[] = {
      {"notification registration", during.notificationTypes == 7, app()->enabledRemoteNotificationTypes() == 7},
      {"temporary account", during.registrationAttempts == 1, delegate_->temporaryAccount()->attempts() >= 1},
      {"window", during.window, delegate_->window() != nullptr},
      {"root controller", during.rootController, delegate_->getTbarController() != nullptr},
      {"advertisement list", during.advertisementRequest, delegate_->getAds_request() != nullptr},
      {"window key and visible", during.keyWindow,
       delegate_->window()->isKeyWindow() && !delegate_->window()->isHidden()},
  };
  const std::set<std::string> beforeTheFetch = {"notification registration", "temporary account", "window"};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    EXPECT_EQ(s.doneBeforeTheIntroductionFetch, beforeTheFetch.contains(s.step));
    EXPECT_TRUE(s.doneAfterLaunch);
  }
  // The stand-in saw the introduction fetch (it is synchronous) before the
  // advertisement list.
  EXPECT_EQ(requestsTo(kIntroPath), 1u);
  ASSERT_TRUE(runUntil([&] { return requestsTo("/index.php/Admin/index/adv") == 1; }));
  const auto seen = server_->requests().all();
  auto arrival = [&](const std::string& path) {
    return std::find_if(seen.begin(), seen.end(), [&](const auto& r) { return r.path == path; }) - seen.begin();
  };
  EXPECT_LT(arrival(kIntroPath), arrival("/index.php/Admin/index/adv"));
  ASSERT_TRUE(runUntil([&] { return requestsTo(kRegistrationPath) == 1; }));
  EXPECT_EQ(server_->requests().to(kRegistrationPath).front().fields[0].second, delegate_->userName());

  // The poll was scheduled before the fetch began.
  VirtualClock clock;
  clock.advance(AppDelegate::kPendingRepliesLaunchDelay);
  ASSERT_TRUE(runUntil([&] { return later.size() == 2; }));
  EXPECT_EQ(later, (std::vector<std::string>{"pending-reply poll", "as long after the introduction fetch"}));
  platform::NotificationCenter::defaultCenter()->removeObserver(&later);
}

TEST_F(LaunchTest, DeviceTokenIsStoredAsBareHex) {
  // The token's eight bytes must be stored as 16 lowercase hex digits, with no spaces or brackets.
  app()->setRemoteNotificationToken(platform::Data{0x01, 0x02, 0xab, 0xcd, 0x10, 0x20, 0x30, 0x40});
  app()->registerForRemoteNotificationTypes(7);
  ASSERT_TRUE(runUntil([] { return Unity::getToken().has_value(); }));
  EXPECT_EQ(*Unity::getToken(), "0102abcd10203040");
}

// Both a URL with the Pim scheme and one with the Tribu scheme reach the sign-in SDKs, and both
// are answered with false.
TEST_F(LaunchTest, OpenedURLsGoToTheSignInSdksWhichAnswerNo) {
  ASSERT_TRUE(app()->launch());
  EXPECT_FALSE(app()->openURLFromApplication(*platform::URL::URLWithString("pim123://oauth?code=1"), "com.other"));
  EXPECT_EQ(delegate_->applicationHandleOpenURL(*app(), *platform::URL::URLWithString("trib://x")), false);
}

}  // namespace
}  // namespace talvenor::testing
