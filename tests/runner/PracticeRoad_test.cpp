// The practice road end to end through the runner, against the stand-in
// in-process: the bank menu of a bank downloaded from it (offline) and of
// its online menu, a chapter, a section, a paper, an answer, the end of the
// exercise, the results and the wrong questions, asserting the screens,
// the per-user rows and the requests the stand-in saw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/RunnerSession.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "support/standin_road_fixture.h"
#include "platform/ui/screen_dump.h"
#include "standin/standin_server.h"
#include "store/TalvenorClient.h"
#include "store/MangerCache.h"
#include "store/TalvenorDB.h"
#include "store/Talvenor_VorqDB.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

class PracticeRoadTest : public StandinRoadTest {
 protected:
  // The tour's first start up to the tabs.
  void startOnTheTabs() { playTourUntil("# A bank downloaded"); }
};

TEST_F(PracticeRoadTest, OfflineFromTheBankMenuToResultsAndWrongQuestions) {
  startOnTheTabs();
  EXPECT_TRUE(session_.execute("download-bank 41"));
  EXPECT_TRUE(session_.execute("alert 确定"));

  std::string screen = step("open bank 41 download");
  EXPECT_NE(screen.find("text=\"   章节练习\""), std::string::npos) << screen;
  EXPECT_NE(screen.find("text=\"第一章 会计概述\""), std::string::npos);
  EXPECT_NE(screen.find("image=\"right_arrow.png\""), std::string::npos);
  screen = step(kChapterRoad[0]);
  EXPECT_NE(screen.find("text=\"第一节 会计的概念与目标\""), std::string::npos) << screen;
  step(kChapterRoad[1]);
  screen = step(kChapterRoad[2]);
  EXPECT_NE(screen.find("会计的主要计量单位是（　）。"), std::string::npos) << screen;
  for (std::size_t i = 3; i < kChapterRoad.size(); ++i) step(kChapterRoad[i]);

  auto answer = storedAnswer("10020", "download", "5001");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->objectForKey("answer_choose").stringValue(), "B");
  EXPECT_EQ(answer->objectForKey("isright").stringValue(), "2");
  EXPECT_EQ(answer->objectForKey("status").stringValue(), "4");

  step("tap-tag 66");
  screen = step("tap 成绩统计");
  EXPECT_NE(screen.find("会计的概念与目标 章节练习\""), std::string::npos) << screen;
  EXPECT_NE(screen.find("text=\"分数: 0.00分"), std::string::npos);
  step("tap 返回");
  step("tap-tag 66");
  screen = step("tap 错题重做");
  EXPECT_NE(screen.find("会计的概念与目标 章节练习（1）\""), std::string::npos) << screen;
  // Offline, nothing was asked of the administration service.
  EXPECT_TRUE(server_->requests().to("/index.php/Admin/Question/answerSheet").empty());
  EXPECT_TRUE(server_->requests().to("/index.php/Admin/Question/getTemp").empty());
  EXPECT_FALSE(session_.anyFailed()) << out_.str();
}

TEST_F(PracticeRoadTest, OnlineFromTheServicesMenuThroughFetchedChapters) {
  startOnTheTabs();
  std::string screen = step("open bank 41 online");
  EXPECT_NE(screen.find("text=\"   章节练习\""), std::string::npos) << screen;
  const auto menus = server_->requests().to("/app/GetClassList.ashx");
  ASSERT_EQ(menus.size(), 2u);  // the bank page's, then the menu's own
  EXPECT_EQ(menus.back().field("questionID"), "41");

  for (std::size_t i = 0; i < 3; ++i) step(kChapterRoad[i]);
  // The question screen's posts are not background work the session's
  // virtual time waits for: wait for the page here.
  ASSERT_TRUE(runUntil([] { return platform::ScreenDump::dumpKeyWindow().find("link \"B.实物\"") != std::string::npos; }));
  for (std::size_t i = 3; i < kChapterRoad.size(); ++i) step(kChapterRoad[i]);
  const auto chapters = server_->requests().to("/index.php/Admin/Question/getTemp");
  ASSERT_EQ(chapters.size(), 2u);
  EXPECT_EQ(chapters[0].field("ClassTypeid"), "1001");
  EXPECT_EQ(chapters[1].field("ClassTypeid"), "1002");
  EXPECT_EQ(chapters[1].field("flag"), "1");
  const auto sheets = server_->requests().to("/index.php/Admin/Question/answerSheet");
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].field("id"), "5001");
  EXPECT_FALSE(server_->requests().to("/index.php/Admin/Question/questions").empty());

  auto answer = storedAnswer("10020", "talvenor", "5001");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->objectForKey("answer_choose").stringValue(), "B");
  EXPECT_EQ(answer->objectForKey("isright").stringValue(), "2");

  step("tap-tag 66");
  screen = step("tap 成绩统计");
  EXPECT_NE(screen.find("会计的概念与目标 章节练习\""), std::string::npos) << screen;
  EXPECT_FALSE(session_.anyFailed()) << out_.str();
}

}  // namespace
}  // namespace talvenor::testing
