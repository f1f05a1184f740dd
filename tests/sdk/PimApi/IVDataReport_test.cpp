// Usage reports: what reaches the report service for each kind of call,
// and what is refused or skipped without sending.
#include "sdk/PimApi/IVDataReport.h"

#include <gtest/gtest.h>

#include "peers_fixture.h"
#include "sdk/PimApi/PeerHosts.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {
namespace {

using Pairs = peers::RecordedRequest::Pairs;

class IVDataReportTest : public PeersTest {
 protected:
  void SetUp() override {
    PeersTest::SetUp();
    environment_.set(PeerHosts::kPimReportHostVariable, server_->origin());
  }

  // Waits for the n-th report and answers the fields of every report so far.
  std::vector<Pairs> reportsOnceThereAre(size_t n) {
    EXPECT_TRUE(runUntil([&] { return server_->requests().to("/report/report").size() >= n; }));
    std::vector<Pairs> fields;
    for (const auto& request : server_->requests().to("/report/report")) fields.push_back(request.fields);
    return fields;
  }

  ScopedEnvironment environment_;
};

TEST_F(IVDataReportTest, EachReportSendsItsFieldsInOrderAndAnswersYes) {
  struct Case {
    const char* name;
    bool answer;
    Pairs fields;
  };
  const Case cases[] = {
      {"plain, no version",
       IVDataReport::reportData(false, platform::Value("10653"), std::string("101"), std::nullopt),
       {{"strValue", "101"}, {"nValue", "10653"}, {"qver", "ios.SDK.1.8"}, {"tag", "0"}}},
      {"plain with a version",
       IVDataReport::reportData(false, platform::Value("10654"), std::string("101"), std::string("2.0")),
       {{"strValue", "101"}, {"nValue", "10654"}, {"qver", "2.0"}, {"tag", "0"}}},
      {"timed: the whole part of 2.9",
       IVDataReport::reportDataWithTime(false, platform::Value("10655"), std::string("101"), 2.9, std::nullopt),
       {{"strValue", "101"}, {"nValue", "10655"}, {"qver", "ios.SDK.1.8"}, {"elt", "2"}, {"tag", "0"}}},
      {"timed: cut toward zero",
       IVDataReport::reportDataWithTime(false, platform::Value("10656"), std::string("101"), -1.5, std::nullopt),
       {{"strValue", "101"}, {"nValue", "10656"}, {"qver", "ios.SDK.1.8"}, {"elt", "-1"}, {"tag", "0"}}},
      {"no app id ends the list at once",
       IVDataReport::reportData(false, platform::Value("10657"), std::nullopt, std::nullopt),
       {}},
  };
  const auto received = reportsOnceThereAre(std::size(cases));
  ASSERT_EQ(received.size(), std::size(cases));
  // The reports travel on connections of their own; match them by action.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.answer);
    EXPECT_NE(std::find(received.begin(), received.end(), c.fields), received.end());
  }
}

TEST_F(IVDataReportTest, SkippedAndRefusedReportsSendNothing) {
  EXPECT_TRUE(IVDataReport::reportData(true, platform::Value("10653"), std::string("101"), std::nullopt));
  EXPECT_TRUE(IVDataReport::reportDataWithTime(true, platform::Value("10655"), std::string("101"), 1, std::nullopt));
  EXPECT_FALSE(IVDataReport::reportData(false, platform::Value(10653), std::string("101"), std::nullopt));
  EXPECT_FALSE(IVDataReport::reportData(false, platform::Value(), std::string("101"), std::nullopt));
  EXPECT_FALSE(IVDataReport::reportDataWithTime(false, platform::Value(1.0), std::string("101"), 1, std::nullopt));
  // A marker sent last: once it has arrived, anything sent before it has too.
  EXPECT_TRUE(IVDataReport::reportData(false, platform::Value("marker"), std::string("101"), std::nullopt));
  const auto received = reportsOnceThereAre(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received.front().at(1).second, "marker");
}

TEST_F(IVDataReportTest, AReportHostThatRefusesIsNotWaitedFor) {
  const std::string refusing = server_->origin();
  server_->stop();
  environment_.set(PeerHosts::kPimReportHostVariable, refusing);
  EXPECT_TRUE(IVDataReport::reportData(false, platform::Value("10653"), std::string("101"), std::nullopt));
  // Nothing waits: the call has answered while the connection still fails.
}

}  // namespace
}  // namespace talvenor::testing
