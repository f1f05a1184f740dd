// The bank road end to end through the runner, against the stand-in
// in-process: a first start with its category chooser, the recommended
// list, a bank's detail page, the bank added to the user's banks,
// downloaded there, opened into its bank menu, and at the end deleted,
// checking each screen and what the stand-in received; and a bank found by
// the search, checked, opened and added; and a category followed and
// drilled down to a bank. Later roads (the update scan, the sign-ins)
// extend these.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/RunnerSession.h"
#include "shell/Unity.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "support/standin_road_fixture.h"
#include "standin/standin_commands.h"
#include "standin/standin_server.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"
#include "store/Talvenor_VorqDB.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

namespace fs = std::filesystem;

using BankRoadTest = StandinRoadTest;

TEST_F(BankRoadTest, FromTheFirstStartToADownloadedBankAndItsDeletion) {
  firstStart();
  EXPECT_FALSE(server_->requests().to("/app/GetClassType.ashx").empty());

  // The recommended list, the detail page, and the bank added to the
  // user's banks.
  std::string screen = openBankFromRecommendedList();
  EXPECT_NE(out_.str().find(kBankTitle), std::string::npos);
  const auto lists = server_->requests().to("/app/GetEbookForOrder.ashx");
  ASSERT_FALSE(lists.empty());
  // The home tab asks its lists at once; they may arrive in any order.
  EXPECT_TRUE(std::any_of(lists.begin(), lists.end(), [](const auto& list) { return list.field("order") == "3"; }));
  const auto details = server_->requests().to("/index.php/Admin/Question/getQuestion");
  ASSERT_FALSE(details.empty());
  EXPECT_EQ(details.back().field("id"), "41");
  EXPECT_NE(screen.find("添加题库"), std::string::npos) << screen;
  screen = addBankFromItsPage();
  EXPECT_NE(screen.find("开始下载"), std::string::npos) << screen;
  ASSERT_EQ(banks()->count(), 1u);
  EXPECT_EQ(banks()->objectAtIndex(0).asDictionary()->stringForKey("status"), "4");

  // Downloaded from the row: the list, then each part once.
  screen = downloadFromRow();
  EXPECT_NE(out_.str().find("下载完成"), std::string::npos);
  EXPECT_NE(screen.find("共26题"), std::string::npos) << screen;
  EXPECT_EQ(requestsTo("/41/update.xml._.zip"), 1u);
  for (const std::string& part : kBankParts) EXPECT_EQ(requestsTo(part), 1u) << part;
  EXPECT_TRUE(fs::exists(bankFolder() / "vorq_update.db"));
  EXPECT_EQ(banks()->objectAtIndex(0).asDictionary()->stringForKey("status"), "2");

  // Opened into its bank menu, read from the downloaded database.
  screen = step(std::string("tap ") + kBankTitle);
  EXPECT_NE(screen.find("章节练习"), std::string::npos) << screen;
  EXPECT_TRUE(server_->requests().to("/app/GetClassList.ashx").empty());
  step("tap 返回");

  // Deleted: the rows, the files and the records go, the empty view shows.
  step("tap 编辑");
  step("tap 全选");
  step("tap 删除");
  screen = step("tap 确定");
  EXPECT_EQ(banks()->count(), 0u);
  EXPECT_FALSE(fs::exists(bankFolder()));
  EXPECT_NE(screen.find("添加题库"), std::string::npos) << screen;
  EXPECT_FALSE(session_.anyFailed()) << out_.str();
}


// Under the virtual clock time stands still while a transfer is in flight;
// a part the server holds must not hold the step for ever: the step ends
// with the row showing how far the download has come, and once the part is
// let go the download ends as usual.
TEST_F(BankRoadTest, AStepWithAHeldPartReturnsShowingTheProgress) {
  firstStart();
  openBankFromRecommendedList();
  addBankFromItsPage();
  const std::string heldPart = kBankParts[3];
  step("standin stall " + heldPart);

  std::string screen = step(std::string("tap ") + kBankTitle);
  EXPECT_NE(screen.find("已下载：43%"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("下载完成"), std::string::npos) << screen;
  EXPECT_EQ(requestsTo(heldPart), 1u);
  EXPECT_EQ(requestsTo(kBankParts[4]), 0u);

  step("standin release");
  screen = step("wait-for 共26题");
  EXPECT_NE(out_.str().find("下载完成"), std::string::npos) << screen;
  for (const std::string& part : kBankParts) EXPECT_EQ(requestsTo(part), 1u) << part;
  EXPECT_EQ(banks()->objectAtIndex(0).asDictionary()->stringForKey("status"), "2");
  EXPECT_FALSE(session_.anyFailed()) << out_.str();
}

// A part that is slow to come (here six seconds, longer than a step waits
// for what may never settle) is not held back on purpose: the step waits
// for it, however slow the machine, and the download goes on past it.
TEST_F(BankRoadTest, AStepWaitsForASlowPartThatNothingHolds) {
  firstStart();
  openBankFromRecommendedList();
  addBankFromItsPage();
  const std::string slowPart = kBankParts[3];
  serving::Knob slow;
  slow.pathPrefix = slowPart;
  slow.delay = std::chrono::seconds(6);
  slow.times = 1;
  server_->knobs().add(slow);

  const std::string screen = step(std::string("tap ") + kBankTitle);
  EXPECT_EQ(screen.find("已下载：43%"), std::string::npos) << screen;
  EXPECT_EQ(requestsTo(kBankParts[4]), 1u) << screen;
  EXPECT_FALSE(session_.anyFailed()) << out_.str();
}

TEST_F(BankRoadTest, ACategoryFollowedThroughModifyAndDrilledDownToABanksDetailPage) {
  firstStart();
  // The all-categories page: the category followed in the chooser, then
  // one more through [修改].
  step("tap 最热");
  std::string screen = step("drag -200 0 -600 0");
  EXPECT_NE(screen.find("text=\"计算机类（70）\""), std::string::npos) << screen;
  // The chooser asks by GET, the page by POST.
  bool pagePosted = false;
  for (const auto& request : server_->requests().to("/app/GetClassType.ashx")) {
    pagePosted = pagePosted || (request.method == "POST" && request.field("type") == "typeOne");
  }
  EXPECT_TRUE(pagePosted);
  step("tap [修改]");
  step("tap 外语类考试（1）");
  step("tap 大学英语六级（0）");
  step("tap 返回");
  screen = step("tap 选择完毕，立即进入");
  EXPECT_NE(screen.find("text=\"大学英语六级（0）\""), std::string::npos) << screen;
  auto followed = Unity::getAttentionClassesInfo();
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->count(), 2u);

  // Down the category: its groups, a deeper level, its bank list, the
  // bank's detail page; then back to the home tab.
  screen = step("tap 外语类考试（1）");
  const auto groups = server_->requests().to("/index.php/Admin/Type/getType");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].field("id"), "3");
  EXPECT_NE(screen.find("背景_减.png"), std::string::npos) << screen;
  screen = step("tap 大学英语四级");
  EXPECT_NE(screen.find("背景_加.png"), std::string::npos) << screen;
  step("tap 大学英语四级");
  step("tap 四级词汇");
  const auto deeper = server_->requests().to("/index.php/Admin/Type/getType_three");
  ASSERT_EQ(deeper.size(), 1u);
  EXPECT_EQ(deeper[0].field("id"), "30103");
  screen = step("tap 四级核心词汇");
  const auto bankList = server_->requests().to("/app/GetBooksListByTypeId.ashx");
  ASSERT_FALSE(bankList.empty());
  EXPECT_EQ(bankList.back().field("typeId"), "3010301");
  EXPECT_NE(screen.find("[3Zor]大学英语四级词汇[免费下载]"), std::string::npos) << screen;
  screen = step("tap [3Zor]大学英语四级词汇[免费下载]");
  const auto details = server_->requests().to("/index.php/Admin/Question/getQuestion");
  ASSERT_FALSE(details.empty());
  EXPECT_EQ(details.back().field("id"), "46");
  EXPECT_NE(screen.find("text=\"500题\""), std::string::npos) << screen;
  for (int i = 0; i < 4; ++i) step("tap 返回");
  EXPECT_FALSE(session_.anyFailed()) << out_.str();
}


TEST_F(BankRoadTest, ANewerVersionIsFoundAtTheNextLaunchAndOnlyItsChangedPartsFetched) {
  firstStart();
  openBankFromRecommendedList();
  addBankFromItsPage();
  downloadFromRow();
  ASSERT_EQ(banks()->objectAtIndex(0).asDictionary()->stringForKey("status"), "2");
  const std::size_t listsBefore = requestsTo("/41/update.xml._.zip");

  // Published, then found by the scan of the next launch's all-categories page.
  step("standin publish 41");
  step("relaunch");
  EXPECT_EQ(requestsTo("/41/update.xml._.zip"), listsBefore + 1) << out_.str();
  std::string screen = step("tap 我的题库");
  EXPECT_NE(screen.find("newUpdateState.png"), std::string::npos) << screen;
  auto row = banks()->objectAtIndex(0).asDictionary();
  EXPECT_EQ(row->stringForKey("status"), "4");
  EXPECT_EQ(row->stringForKey("isUpdate"), "1");

  // Its download fetches the raised database and the added picture only.
  step(std::string("tap ") + kBankTitle);
  ASSERT_TRUE(runUntil([&] { return requestsTo("/41/images/menu/xinti.png._.zip") == 1; })) << out_.str();
  step("alert 确定");
  EXPECT_EQ(requestsTo("/41/41.db._.zip"), 2u);
  for (std::size_t i = 1; i < kBankParts.size(); ++i) EXPECT_EQ(requestsTo(kBankParts[i]), 1u) << kBankParts[i];
  row = banks()->objectAtIndex(0).asDictionary();
  EXPECT_EQ(row->stringForKey("status"), "2");
  EXPECT_FALSE(session_.anyFailed()) << out_.str();
}

TEST_F(BankRoadTest, ASearchResultIsCheckedOpenedAndAdded) {
  firstStart();
  step("tap 推荐");
  // The home tab's search page, one swipe right of the recommended list.
  step("drag 200 0 600 0");
  step("type 46 等级考试");
  std::string screen = step("tap-tag 4601");
  const auto searches = server_->requests().to("/app/GetEbookForOrder.ashx");
  ASSERT_FALSE(searches.empty());
  EXPECT_EQ(searches.back().field("order"), "4");
  EXPECT_EQ(searches.back().field("itemstart"), "1");
  EXPECT_EQ(searches.back().field("KeyWord"), "等级考试");
  EXPECT_NE(screen.find("以下是您要找的书："), std::string::npos) << screen;

  // The result is checked with the e-book service before its detail page opens.
  screen = step("tap 计算机练习题库1001");
  const auto checks = server_->requests().to("/api/v1/book_detail.php");
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].field("book_id"), "1001");
  const auto details = server_->requests().to("/index.php/Admin/Question/getQuestion");
  ASSERT_FALSE(details.empty());
  EXPECT_EQ(details.back().field("id"), "1001");
  EXPECT_NE(screen.find("添加题库"), std::string::npos) << screen;

  // Added to the user's banks.
  step("tap 添加题库");
  step("alert 确定");
  ASSERT_EQ(banks()->count(), 1u);
  EXPECT_EQ(banks()->objectAtIndex(0).asDictionary()->stringForKey("exam_id"), "1001");
  EXPECT_EQ(banks()->objectAtIndex(0).asDictionary()->stringForKey("status"), "4");
  EXPECT_FALSE(session_.anyFailed()) << out_.str();
}

}  // namespace
}  // namespace talvenor::testing
