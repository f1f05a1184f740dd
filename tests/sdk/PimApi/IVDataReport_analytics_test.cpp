// The usage reports' door to the analytics library: the policy asked and
// refreshed where it should be, and each script operation of
// "sdk_reportUtils" reaching its call.
#include <gtest/gtest.h>

#include "platform/foundation/collections.h"
#include "sdk/PimApi/IVAnalytics.h"
#include "sdk/PimApi/IVDataReport.h"
#include "sdk/PimApi/IVReportPolicy.h"
#include "sdk/PimApi/IraveziJSObject.h"

namespace talvenor {
namespace {

using Log = std::vector<std::string>;

// Fake analytics library that appends one line per call to a log it shares with the fake policy,
// so a single vector shows the order of calls across both.
class RecordingAnalytics final : public IVAnalytics {
 public:
  explicit RecordingAnalytics(Log* log) : log_(log) {}
  void start4PimConnect(const std::string& appKey) override { log_->push_back("start " + appKey); }
  void setStatEnable(bool on) override { log_->push_back(on ? "enable" : "disable"); }
  void trackCustomEvent(const std::string& eventId, const platform::ArrayRef& args) override {
    std::string line = "event " + eventId;
    // A null argument array gives just the event id; otherwise each argument is appended by its
    // stringValue.
    for (size_t i = 0; args && i < args->count(); ++i) line += " " + args->objectAtIndex(i).stringValue();
    log_->push_back(line);
  }
  void trackCustomKeyValueEvent(const std::string& eventId, const platform::DictionaryRef& props) override {
    // Only the "k" property is logged, and "none" when no properties are passed.
    log_->push_back("kv " + eventId + " " + (props ? props->stringForKey("k") : "none"));
  }
  void trackCustomKeyValueEventBegin(const std::string& eventId, const platform::DictionaryRef&) override {
    log_->push_back("kv begin " + eventId);
  }
  void trackCustomKeyValueEventEnd(const std::string& eventId, const platform::DictionaryRef&) override {
    log_->push_back("kv end " + eventId);
  }
  void reportPim(const std::string& account) override { log_->push_back("account " + account); }

 private:
  Log* log_;
};

// Fake policy: each updateConfig logs "refresh", and isDataReportEnable answers the public enabled
// flag the tests flip.
class RecordingPolicy final : public IVReportPolicy {
 public:
  explicit RecordingPolicy(Log* log) : log_(log) {}
  void updateConfig() override { log_->push_back("refresh"); }
  bool isDataReportEnable() const override { return enabled; }
  bool enabled = true;

 private:
  Log* log_;
};

class IVDataReportAnalyticsTest : public ::testing::Test {
 protected:
  // Both fakes are installed into IVDataReport's class-wide slots before each test, both writing
  // into this fixture's log_.
  IVDataReportAnalyticsTest()
      : analytics_(std::make_shared<RecordingAnalytics>(&log_)), policy_(std::make_shared<RecordingPolicy>(&log_)) {
    IVDataReport::setAnalytics(analytics_);
    IVDataReport::setReportPolicy(policy_);
  }
  // The slots are cleared so no fake holding a pointer to this fixture's log outlives it.
  ~IVDataReportAnalyticsTest() override {
    IVDataReport::setAnalytics(nullptr);
    IVDataReport::setReportPolicy({});
  }

  Log log_;
  std::shared_ptr<RecordingAnalytics> analytics_;
  std::shared_ptr<RecordingPolicy> policy_;
};

TEST_F(IVDataReportAnalyticsTest, ClassOperationsAskThePolicyWhereTheyShould) {
  IVDataReport::mxReportApi("user_set_user_face");
  IVDataReport::mxSetAccount("10001");
  IVDataReport::mxStart("101");
  IVDataReport::mxSetEnable(false);
  IVDataReport::start4PimConnect("102");
  // Only mxReportApi refreshes the policy, before sending its event under "requireApi"; the other
  // four calls go straight to the library.
  EXPECT_EQ(log_, (Log{"refresh", "event requireApi user_set_user_face", "account 10001", "start 101", "disable",
                       "start 102"}));
  log_.clear();
  policy_->enabled = false;
  IVDataReport::mxReportApi("story");
  IVDataReport::mxSetAccount("10001");
  IVDataReport::mxStart("101");
  // With reporting disabled, mxReportApi still refreshes but sends nothing, and mxSetAccount and
  // mxStart are skipped too.
  EXPECT_EQ(log_, (Log{"refresh"}));
  log_.clear();
  // Without a policy, reports count as enabled and nothing is refreshed.
  policy_.reset();
  IVDataReport::mxReportApi("story");
  EXPECT_EQ(log_, (Log{"event requireApi story"}));
}

// Maps each registered script function to its selector, checks the target answers every selector,
// then performs each one with its arguments and checks the log and whether a result came back.
TEST_F(IVDataReportAnalyticsTest, EachScriptOperationReachesItsCall) {
  // With reporting disabled, any logged call shows the script operations skip the enabled check;
  // trackCustomEvent still refreshes first.
  policy_->enabled = false;  // the script operations do not ask
  const auto target = IVDataReport::scriptTarget();
  std::map<std::string, std::string> selectorOf;
  for (const auto& operation : IVDataReport::scriptOperations()) {
    // A function name registered twice would overwrite its entry here, which the size check below
    // catches.
    selectorOf[operation.function] = operation.selector;
    EXPECT_TRUE(target->respondsToSelector(operation.selector)) << operation.function;
  }
  const auto props = platform::Dictionary::make({{"k", "v"}});
  struct Case {
    std::string function;
    std::vector<platform::Value> arguments;
    Log expected;
    platform::Value result;
  };
  // The two report operations log nothing yet return a value; every other operation returns
  // nothing.
  const Case cases[] = {
      {"startPim4Connect", {platform::Value("101")}, {"start 101"}, {}},
      {"mxSetEnable", {platform::Value(true)}, {"enable"}, {}},
      {"trackCustomEvent", {platform::Value("share"), platform::Value("chirp")}, {"refresh", "event share chirp"}, {}},
      {"reportPim", {platform::Value("10001")}, {"account 10001"}, {}},
      {"reportData", {}, {}, platform::Value(true)},
      {"reportDataWithTime", {}, {}, platform::Value(true)},
      {"trackCustomKVEvent", {platform::Value("kv"), platform::Value(props)}, {"kv kv v"}, {}},
      {"trackCustomBeginKVEventt", {platform::Value("timed"), platform::Value(props)}, {"kv begin timed"}, {}},
  };
  // Every script operation needs exactly one case, so registering a new one without a case fails
  // here.
  ASSERT_EQ(selectorOf.size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    log_.clear();
    // at() throws if a case names a function that is not registered.
    const platform::Value result = target->performSelector(selectorOf.at(c.function), c.arguments);
    EXPECT_EQ(log_, c.expected);
    // Only whether a result exists is compared, not its value.
    EXPECT_EQ(result.isAbsent(), c.result.isAbsent());
  }
  // The two without a script name.
  log_.clear();
  // These two selectors are called directly since no script name maps to them; js_reportError
  // leaves no line in the log.
  target->performSelector("js_trackCustomEndKVEvent:props:", {platform::Value("timed"), platform::Value(props)});
  target->performSelector("js_reportError:", {platform::Value("boom")});
  EXPECT_EQ(log_, (Log{"kv end timed"}));
  // Arguments of the wrong kind or missing do nothing.
  log_.clear();
  // A missing argument, a number where an account text is expected, and a lone number where an
  // event id and properties are expected each leave the log empty.
  target->performSelector("js_mxStart:", {});
  target->performSelector("js_mxSetAccount:", {platform::Value(5)});
  target->performSelector("js_trackCustomKVEvent:props:", {platform::Value(3)});
  EXPECT_TRUE(log_.empty());
}

}  // namespace
}  // namespace talvenor
