// The SDK's policy settings: defaults, the file, the refresh rule on the
// virtual clock, the policy request as the peer stand-in received it, and
// the typed copying of its answers.
#include "sdk/IraveziOpenApi_IOS/ConfigManager.h"

#include <gtest/gtest.h>

#include <fstream>

#include "peers/peers_server.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/sandbox.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/PimApi/IVAnalytics.h"
#include "sdk/PimApi/IVDataReport.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/PimApi/TcApiTool.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {
namespace {

// Records what reaches the analytics library.
class RecordingAnalytics final : public IVAnalytics {
 public:
  // Each override appends one line to calls, so tests compare text and order; mxReportApi("story")
  // arrives as "event requireApi story".
  void start4PimConnect(const std::string& appKey) override { calls.push_back("start " + appKey); }
  void setStatEnable(bool on) override { calls.push_back(on ? "enable" : "disable"); }
  void trackCustomEvent(const std::string& eventId, const platform::ArrayRef& args) override {
    std::string line = "event " + eventId;
    // A null array adds nothing after the event id.
    for (size_t i = 0; args && i < args->count(); ++i) line += " " + args->objectAtIndex(i).stringValue();
    calls.push_back(line);
  }
  void trackCustomKeyValueEvent(const std::string& eventId, const platform::DictionaryRef& props) override {
    // Only the number of properties is kept, with a null dictionary counted as 0.
    calls.push_back("kv " + eventId + " " + std::to_string(props ? props->count() : 0));
  }
  void trackCustomKeyValueEventBegin(const std::string& eventId, const platform::DictionaryRef&) override {
    calls.push_back("kv begin " + eventId);
  }
  void trackCustomKeyValueEventEnd(const std::string& eventId, const platform::DictionaryRef&) override {
    calls.push_back("kv end " + eventId);
  }
  void reportPim(const std::string& account) override { calls.push_back("account " + account); }

  std::vector<std::string> calls;
};

class ConfigManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server_ = peers::PeersServer::start(peers::PeersOptions{}, &error);
    ASSERT_TRUE(server_) << error;
    environment_.set(PeerHosts::kPeerHostVariable, server_->origin());
    analytics_ = std::make_shared<RecordingAnalytics>();
    IVDataReport::setAnalytics(analytics_);
  }
  // Detaches the analytics and clears the report policy so IVDataReport's process-wide state does
  // not reach the next test.
  void TearDown() override {
    IVDataReport::setAnalytics(nullptr);
    IVDataReport::setReportPolicy({});
    if (server_) server_->stop();
  }

  // Runs the manager's policy request to its answer.
  void requestAndWait(ConfigManager& manager) {
    const size_t before = policyRequests();
    const size_t calls = analytics_->calls.size();
    manager.requestConfig();
    // Waits for a new request and also a new analytics call, since handling an answer ends in
    // enable or disable; waiting for the request alone would return before the answer is applied.
    ASSERT_TRUE(runUntil([&] { return policyRequests() > before && analytics_->calls.size() > calls; }));
  }
  // Counting by client_id lets each case in one test tell its own requests from earlier cases'.
  size_t requestsFrom(const std::string& clientId) const {
    size_t count = 0;
    for (const auto& request : server_->requests().to("/pimconnectopen/openapi/policy_conf")) {
      if (request.field("client_id") == clientId) ++count;
    }
    return count;
  }
  size_t policyRequests() const { return server_->requests().to("/pimconnectopen/openapi/policy_conf").size(); }
  // Adds to the existing knobs; tests that need only this reply clear the knobs first.
  void cannedPolicy(const std::string& body) {
    peers::Knob knob;
    knob.pathPrefix = "/pimconnectopen/openapi/policy_conf";
    knob.reply = peers::CannedReply{200, "application/json", body};
    server_->knobs().add(knob);
  }

  ScopedSandbox sandbox_;
  VirtualClock clock_;
  ScopedEnvironment environment_;
  std::unique_ptr<peers::PeersServer> server_;
  std::shared_ptr<RecordingAnalytics> analytics_;
};

// Without a file: reports on, a frequency of 24 hours, SSO version 3.5.0, and the settings file in
// the sandbox's documents directory; the first updateConfig sends one policy request.
TEST_F(ConfigManagerTest, WithoutAFileTheDefaultsHoldAndTheFirstRefreshAsks) {
  auto manager = ConfigManager::make();
  EXPECT_TRUE(manager->isDataReportEnable());
  EXPECT_EQ(manager->config()->objectForKey("ConfigTimeFrequency").intValue(), 24);
  EXPECT_EQ(manager->config()->stringForKey("CommonSSoZAverVersion"), "3.5.0");
  EXPECT_EQ(manager->config()->stringForKey("CommonSSOZAverSchema"), "newzaversdk");
  EXPECT_EQ(manager->path(), platform::Sandbox::current()->documents() + "/IVSdkConfig.plist");
  manager->updateConfig();
  EXPECT_TRUE(runUntil([&] { return policyRequests() == 1; }));
}

TEST_F(ConfigManagerTest, TheRefreshWaitsForThePeriodFromTheLastSave) {
  struct Case {
    const char* name;
    double frequencyHours;
    double hoursLater;
    bool asks;
  };
  // saveLocalConfig stamps ConfigTimeStamp with the clock's now, and updateConfig asks only after
  // the frequency has passed: at 12 hours, 13 h is 46800 s past 43200 s so it asks, 11 h does not,
  // and a frequency of 0 asks only 3.6 s later.
  const Case cases[] = {
      {"a frequency of 0 asks every time", 0, 0.001, true},
      {"12 hours: not after 11", 12, 11, false},
      {"12 hours: after 13", 12, 13, true},
      {"24 hours: not after 23", 24, 23, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The per-case appid becomes the client_id, keeping each case's requests apart.
    const std::string caseId = "case" + std::to_string(++n);
    auto manager = ConfigManager::make();
    manager->setAppid(caseId);
    manager->config()->setObject(c.frequencyHours, "ConfigTimeFrequency");
    manager->saveLocalConfig();
    EXPECT_DOUBLE_EQ(manager->config()->objectForKey("ConfigTimeStamp").doubleValue(), platform::Clock::now());
    // Hours become seconds for the virtual clock.
    clock_.advance(c.hoursLater * 3600);
    manager->updateConfig();
    if (c.asks) {
      EXPECT_TRUE(runUntil([&] { return requestsFrom(caseId) == 1; }));
      continue;
    }
    // A marker from another manager, sent afterwards: once it has arrived,
    // a request sent before it would have too.
    auto marker = ConfigManager::make();
    marker->setAppid("marker" + caseId);
    marker->requestConfig();
    ASSERT_TRUE(runUntil([&] { return requestsFrom("marker" + caseId) == 1; }));
    EXPECT_EQ(requestsFrom(caseId), 0u);
  }
}

// A save survives into a new manager, and a file written later replaces the settings whole, so
// keys absent from it are gone rather than kept.
TEST_F(ConfigManagerTest, TheFileReplacesTheSettingsWholeAndASaveIsReadBack) {
  {
    auto manager = ConfigManager::make();
    manager->config()->setObject(false, "DataReportEnable");
    manager->saveLocalConfig();
  }
  auto reloaded = ConfigManager::make();
  EXPECT_FALSE(reloaded->isDataReportEnable());
  EXPECT_EQ(reloaded->config()->objectForKey("ConfigTimeFrequency").intValue(), 24);

  platform::writePropertyListFile(platform::Value(platform::Dictionary::make({{"ConfigTimeFrequency", 6}})),
                                  reloaded->path(), true);
  reloaded->loadLocalConfig();
  // A missing DataReportEnable reads as off, not as the default on.
  EXPECT_FALSE(reloaded->config()->containsKey("DataReportEnable"));
  EXPECT_FALSE(reloaded->isDataReportEnable());

  // Values of other kinds: read as the platform reads them, never a crash.
  platform::writePropertyListFile(
      platform::Value(platform::Dictionary::make(
          {{"DataReportEnable", platform::Array::make({platform::Value(1)})}, {"ConfigTimeFrequency", "often"}})),
      reloaded->path(), true);
  reloaded->loadLocalConfig();
  EXPECT_FALSE(reloaded->isDataReportEnable());
  reloaded->updateConfig();  // a period of no hours: asks
  EXPECT_TRUE(runUntil([&] { return policyRequests() == 1; }));

  std::ofstream(reloaded->path()) << "not a property list";
  auto broken = ConfigManager::make();
  // An unreadable file leaves an empty settings dictionary rather than the defaults.
  EXPECT_EQ(broken->config()->count(), 0u);
  EXPECT_FALSE(broken->isDataReportEnable());
  broken->updateConfig();  // no settings: asks every time
  EXPECT_TRUE(runUntil([&] { return policyRequests() == 2; }));
}

TEST_F(ConfigManagerTest, ThePolicyRequestNamesTheApplicationInOrder) {
  auto manager = ConfigManager::make();
  manager->setAppid(std::string("101"));
  requestAndWait(*manager);
  const auto request = server_->requests().to("/pimconnectopen/openapi/policy_conf").front();
  EXPECT_EQ(request.field("client_id"), "101");
  EXPECT_EQ(request.field("sdkp"), "i");
  // The call adds the SDK's own information after the manager's entries,
  // so its "sdkv", "status_os" and "status_version" are the ones sent.
  EXPECT_EQ(request.field("sdkv"), TcApiTool::kSDKVersion);
  EXPECT_EQ(request.field("format"), "json");
  EXPECT_EQ(request.field("oauth_consumer_key"), "101");
  EXPECT_TRUE(request.field("status_os"));
  // The stand-in's policy: 12 hours, stored and saved.
  EXPECT_EQ(manager->config()->objectForKey("ConfigTimeFrequency").intValue(), 12);
  EXPECT_EQ(manager->config()->stringForKey("CommonSSoZAverVersion"), "3.6.0");
  EXPECT_EQ(ConfigManager::make()->config()->objectForKey("ConfigTimeFrequency").intValue(), 12);
  EXPECT_EQ(analytics_->calls.back(), "enable");

  // Without an appid neither client_id nor oauth_consumer_key is sent.
  auto anonymous = ConfigManager::make();
  requestAndWait(*anonymous);
  const auto bare = server_->requests().to("/pimconnectopen/openapi/policy_conf").back();
  EXPECT_FALSE(bare.field("client_id"));
  EXPECT_FALSE(bare.field("oauth_consumer_key"));
}

TEST_F(ConfigManagerTest, AnswersAreCopiedByTypeAndTheSwitchFollows) {
  struct Case {
    const char* name;
    std::string body;
    bool applied;   // the switch is set afterwards
    bool saved;
    int frequency;  // afterwards
    bool enabled;
  };
  // A numeric ret other than 0 rejects the answer, but ret as text does not; Common_frequency is
  // copied only as a number, Common_ta_enable 0 switches reports off, the file is saved only when
  // a value was copied, and non-JSON or non-dictionary bodies change nothing and call no
  // analytics.
  const Case cases[] = {
      {"ret 0 with a frequency of 12", R"({"ret":0,"Common_frequency":12})", true, true, 12, true},
      {"the frequency as text is ignored", R"({"ret":0,"Common_frequency":"12"})", true, false, 24, true},
      {"reports switched off", R"({"ret":0,"Common_ta_enable":0})", true, true, 24, false},
      {"ret other than 0", R"({"ret":5,"Common_frequency":12})", false, false, 24, true},
      {"ret as text", R"({"ret":"5","Common_frequency":12})", true, true, 12, true},
      {"none of the keys", R"({"ret":0,"other":1})", true, false, 24, true},
      {"not JSON", "<html>", false, false, 24, true},
      {"not a dictionary", "[1,2]", false, false, 24, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_->knobs().clear();
    cannedPolicy(c.body);
    analytics_->calls.clear();
    auto manager = ConfigManager::make();
    // Removes any file an earlier case saved, then remakes the manager so it starts from the
    // defaults.
    std::remove(manager->path().c_str());
    manager = ConfigManager::make();
    manager->requestConfig();
    // Until the answer has been handled.
    ASSERT_TRUE(runUntil([&] { return !manager->apiCall()->request()->loading(); }));
    if (c.applied) {
      ASSERT_FALSE(analytics_->calls.empty());
      EXPECT_EQ(analytics_->calls.back(), c.enabled ? "enable" : "disable");
    } else {
      EXPECT_TRUE(analytics_->calls.empty());
    }
    EXPECT_EQ(manager->config()->objectForKey("ConfigTimeFrequency").intValue(), c.frequency);
    EXPECT_EQ(manager->isDataReportEnable(), c.enabled);
    EXPECT_EQ(platform::FileManager::defaultManager().fileExistsAtPath(manager->path()), c.saved);
  }
}

// GetInstance returns one object each time, and IVDataReport follows its settings: with reports
// off neither mxReportApi nor mxSetAccount reaches analytics, and once switched on mxReportApi
// sends event requireApi with the name.
TEST_F(ConfigManagerTest, TheSharedInstanceIsTheReportsPolicy) {
  auto shared = ConfigManager::GetInstance();
  EXPECT_EQ(ConfigManager::GetInstance(), shared);
  shared->config()->setObject(false, "DataReportEnable");
  shared->config()->setObject(platform::Clock::now(), "ConfigTimeStamp");
  IVDataReport::mxReportApi("user_set_user_face");
  IVDataReport::mxSetAccount("10001");
  EXPECT_TRUE(analytics_->calls.empty());
  shared->config()->setObject(true, "DataReportEnable");
  IVDataReport::mxReportApi("story");
  EXPECT_EQ(analytics_->calls, (std::vector<std::string>{"event requireApi story"}));
}

// The first answer, of 3 hours, is held; requesting again detaches it, and the checks expect the
// second answer's 12 hours and a single enable.
TEST_F(ConfigManagerTest, ANewRequestCancelsTheOneStillOutstanding) {
  // The first answer stalls; the second is the stand-in's policy.
  peers::Knob stall;
  stall.pathPrefix = "/pimconnectopen/openapi/policy_conf";
  stall.reply = peers::CannedReply{200, "application/json", R"({"ret":0,"Common_frequency":3})"};
  stall.stallAfterBytes = 0;
  stall.times = 1;
  server_->knobs().add(stall);
  auto manager = ConfigManager::make();
  manager->requestConfig();
  ASSERT_TRUE(runUntil([&] { return policyRequests() == 1; }));
  const auto first = manager->apiCall()->request();
  manager->requestConfig();
  // Checked at once, because the first request is detached inside requestConfig itself and not on
  // a later turn of the loop.
  EXPECT_TRUE(first->delegate().expired());
  ASSERT_TRUE(runUntil([&] { return !manager->apiCall()->request()->loading(); }));
  server_->knobs().clear();  // lets the stalled answer go on
  EXPECT_EQ(manager->config()->objectForKey("ConfigTimeFrequency").intValue(), 12);
  EXPECT_EQ(analytics_->calls, (std::vector<std::string>{"enable"}));
}

}  // namespace
}  // namespace talvenor::testing
