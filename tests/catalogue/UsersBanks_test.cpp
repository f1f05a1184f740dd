// The user's banks tab against the in-process stand-in: the hand-off from
// the detail page, the rebuild from the databases and the per-bank
// records, the order list, sign-in, the running row, the row table and
// opening a downloaded bank.
#include <gtest/gtest.h>

#include "catalogue/BankCell.h"
#include "catalogue/users_banks_fixture.h"
#include "support/bank_fixture.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/image.h"
#include "practice/FirstInTheQuestionBankController.h"

namespace talvenor::testing {
namespace {

using platform::Value;
using serving::CannedReply;
using serving::Knob;

constexpr const char* kOrderListPath = "/app/GetUserOrderList.ashx";

// Writes the deleted-banks record as {"info": [{"exam_id": id}, ...]} under
// kDeletedBanksRecordKey, replacing what was there; its entries are dictionaries, unlike the
// copied-in record, which holds bare id strings.
void recordDeleted(const std::vector<std::string>& ids) {
  auto info = platform::Array::make();
  for (const auto& id : ids) info->addObject(Value(platform::Dictionary::make({{"exam_id", Value(id)}})));
  TalvenorClient::setTheInsertDownloadinfo(platform::Dictionary::make({{"info", Value(info)}}), kDeletedBanksRecordKey);
}

// Adds to the banks-tab fixture a pull-to-refresh that waits for the order-list reply, and a
// reader for the ids of the rows shown.
class UsersBanksTabTest : public UsersBanksTest {
 protected:
  // Pulls the list down and waits for the order list to end.
  void pullDown() {
    tab_->refreshBooks();
    // A fatal assertion here returns only from pullDown, so a missing request is reported but the
    // test body goes on.
    ASSERT_TRUE(runUntil([&] { return !server_->requests().to(kOrderListPath).empty(); }));
    // The request may have gone out before its reply is handled, so the loop is settled before
    // rows are read.
    settle();
  }
  std::vector<std::string> rowIds() const {
    std::vector<std::string> ids;
    // "%@" turns each exam_id into text whatever kind of value it is stored as, so the ids compare
    // as strings.
    for (const auto& record : tab_->mArr_dataScore()) ids.push_back(platform::format("%@", record->objectForKey("exam_id")));
    return ids;
  }
};

// With no bank in any database, only the empty view shows, and its add button sends the host to
// page 0 and tab 0.
TEST_F(UsersBanksTabTest, WithNoBankOnlyTheEmptyViewShows) {
  openTab();
  appear();
  EXPECT_FALSE(tab_->emptyView()->isHidden());
  EXPECT_TRUE(tab_->tableView()->isHidden());
  EXPECT_TRUE(tab_->editButton()->isHidden());
  auto add = std::dynamic_pointer_cast<platform::Button>(tab_->emptyView()->viewWithTag(kAddBanksButtonTag));
  ASSERT_TRUE(add);
  EXPECT_EQ(add->titleForState(platform::kControlStateNormal), "添加题库");
  EXPECT_TRUE(tab_->mArr_dataView().empty());

  add->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  // One tap records exactly one page change and one tab selection, both to 0.
  EXPECT_EQ(host_->pageChanges, std::vector<long>{0});
  EXPECT_EQ(host_->tabSelections, std::vector<long>{0});
}

// A bank handed over from the detail page becomes a state-4 row for both the signed-out and a
// signed-in user. Handing it over removes its id from the deleted record while other ids stay.
TEST_F(UsersBanksTabTest, AHandedBankBecomesAState4RowAndLeavesTheDeletedRecord) {
  struct Case {
    const char* name;
    const char* userId;
  } cases[] = {{"signed out", nullptr}, {"signed in", "7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.userId) {
      // Signing in as "7" makes the user's own databases and records the ones read.
      signIn(c.userId);
      // Copied in from the signed-out database at an earlier sign-in.
      TalvenorClient::setTheInsertDownloadinfo(platform::Dictionary::make({{"info", Value(platform::Array::make({Value("42")}))}}),
                                               c.userId);
    }
    // The deleted record names both 42 and 43, so the check below shows that the hand-off removes
    // only the handed id.
    recordDeleted({"42", "43"});
    handOver("42", "经济法基础");
    openTab();
    appear();
    EXPECT_EQ(rowIds(), std::vector<std::string>{"42"});
    EXPECT_EQ(platform::format("%@", tab_->mArr_dataScore()[0]->objectForKey("status")), "4");
    EXPECT_EQ(subtitles(), std::vector<std::string>{"开始下载"});
    EXPECT_EQ(deletedRecordIds(), std::vector<std::string>{"43"});
    // The hand-off list in the shared cache is emptied once the tab has taken its bank.
    EXPECT_EQ(MangerCache::getMangerCache()->mArr_Info()->count(), 0u);
    EXPECT_FALSE(tab_->tableView()->isHidden());
    EXPECT_TRUE(tab_->emptyView()->isHidden());
    // Deleted and added again, the bank stays through the next rebuilds.
    tab_->getAllExams();
    appear();
    EXPECT_EQ(rowIds(), std::vector<std::string>{"42"});
    // The loop runs each case on a fresh sandbox, server and tab, so the fixture is torn down and
    // set up again by hand.
    TearDown();
    SetUp();
  }
}

// The order list's banks become state-4 rows for two users, whose replies carry the status as text
// and as a number. The rows are also written to the user's database.
TEST_F(UsersBanksTabTest, TheOrderListAddsItsBanksAsState4RowsWhateverTheKindOfStatus) {
  struct Case {
    const char* name;
    const char* userId;
    std::vector<std::string> banks;
  } cases[] = {{"status as text", "2001", {"43", "44"}}, {"status as a number", "2002", {"45"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signIn(c.userId);
    openTab();
    appear();
    // Requests sent while the tab opened are cleared, so the request checked below is the one the
    // pull-down made.
    server_->requests().clear();
    pullDown();
    auto sent = server_->requests().to(kOrderListPath);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().method, "POST");
    // The order list goes by POST, with the signed-in user's id in the "user_id" field.
    EXPECT_EQ(sent.back().field("user_id").value_or(""), c.userId);
    EXPECT_EQ(rowIds(), c.banks);
    for (const auto& text : subtitles()) EXPECT_EQ(text, "开始下载");
    EXPECT_EQ(bankIds(c.userId), c.banks);
    TearDown();
    SetUp();
  }
}

// Each bad reply (a server error, a page that is not JSON, status 0, an "info" that is not an
// array) leaves the existing row 41 and the database as they were.
TEST_F(UsersBanksTabTest, AFailedOrRefusedOrderListChangesNothing) {
  struct Case {
    const char* name;
    CannedReply reply;
  } cases[] = {
      {"server error", CannedReply{500, "text/html", "<h1>error</h1>"}},
      {"not JSON", CannedReply{200, "text/html", "<html>no</html>"}},
      {"status 0", CannedReply{200, "text/html", R"({"status":0,"info":"请先登录"})"}},
      {"info not an array", CannedReply{200, "text/html", R"({"status":1,"data":{"info":{"questionID":"43"}}})"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signIn("7");
    addBank("7", "41");
    openTab();
    appear();
    // The knob answers every request whose path begins with the order-list path with the canned
    // reply of the case.
    Knob knob;
    knob.pathPrefix = kOrderListPath;
    knob.reply = c.reply;
    server_->knobs().add(std::move(knob));
    pullDown();
    EXPECT_EQ(rowIds(), std::vector<std::string>{"41"});
    EXPECT_EQ(bankIds("7"), std::vector<std::string>{"41"});
    TearDown();
    SetUp();
  }
}

// Entries with no questionID, with an id such as "../x", or that are not dictionaries are skipped.
// Only "44" becomes a row and a database entry.
TEST_F(UsersBanksTabTest, OrderedBanksWithoutAUsableIdAreLeftOut) {
  signIn("7");
  openTab();
  appear();
  Knob knob;
  knob.pathPrefix = kOrderListPath;
  knob.reply = CannedReply{200, "text/html",
                           R"({"status":1,"data":{"info":[{"questionName":"无编号"},{"questionID":"../x","questionName":"越界"},)"
                           R"("not a bank",{"questionID":"44","questionName":"会计基础","questionCount":"30"}]}})"};
  server_->knobs().add(std::move(knob));
  pullDown();
  EXPECT_EQ(rowIds(), std::vector<std::string>{"44"});
  EXPECT_EQ(bankIds("7"), std::vector<std::string>{"44"});
}

// At sign-in the signed-out user's banks are merged into user 7's. A bank that was copied in
// earlier and deleted since goes from the rows, the database, its row and resume records, and the
// copied-in record.
TEST_F(UsersBanksTabTest, SigningInMergesTheSignedOutBanksAndDropsTheDeletedOnes) {
  addBank("", "44", "会计基础");
  signIn("7");
  addBank("7", "43", "财务管理");
  // 43 was copied in at an earlier sign-in and deleted since.
  TalvenorClient::setTheInsertDownloadinfo(platform::Dictionary::make({{"info", Value(platform::Array::make({Value("43")}))}}), "7");
  recordDeleted({"43"});
  // Row-record keys join the user id to the bank id: user "7" with bank "43" gives "743", and the
  // signed-out user is "0", as in "041".
  saveRowRecord("743", rowRecord("43", "3", "0.500000"));
  TalvenorClient::setquestioninfo(platform::Dictionary::make({{"questionId", Value("2")}}), "743");
  openTab();
  // Posting the sign-in notification directly starts the merge and an order-list request, so the
  // test waits for that request instead of pulling down.
  platform::NotificationCenter::defaultCenter()->postNotificationName(kLoginSuccessNotification);
  ASSERT_TRUE(runUntil([&] { return !server_->requests().to(kOrderListPath).empty(); }));
  settle();
  auto ids = rowIds();
  EXPECT_NE(std::find(ids.begin(), ids.end(), "44"), ids.end()) << "the signed-out bank is merged";
  EXPECT_EQ(std::find(ids.begin(), ids.end(), "43"), ids.end()) << "the deleted bank goes";
  auto kept = bankIds("7");
  EXPECT_EQ(std::find(kept.begin(), kept.end(), "43"), kept.end());
  EXPECT_TRUE(isCleared(TalvenorClient::readDownloadVideoinfo("743")));
  EXPECT_TRUE(isCleared(TalvenorClient::readquestioninfo("743")));
  auto copied = TalvenorClient::readTheInsertDownloadinfo("7")->objectForKey("info").asArray();
  EXPECT_FALSE(copied->containsObject(Value("43")));
  EXPECT_TRUE(copied->containsObject(Value("44")));
}

// A user's record counts only when the user's bank folder exists. Bank 41 has no folder, so its
// signed-out record (state 3, 25%) shows. Bank 42 has a folder, so its user record (state 2,
// "共12题") shows.
TEST_F(UsersBanksTabTest, ASignedInUserWithoutTheBankFolderSeesTheSignedOutState) {
  signIn("7");
  addBank("7", "41");
  addBank("7", "42");
  saveRowRecord("041", rowRecord("41", "3", "0.250000"));
  saveRowRecord("741", rowRecord("41", "2"));  // the user's own, but no folder of the user's
  saveRowRecord("042", rowRecord("42", "3", "0.250000"));
  saveRowRecord("742", rowRecord("42", "2"));
  makeBankFolder("7", "42");
  openTab();
  appear();
  EXPECT_EQ(rowIds(), (std::vector<std::string>{"41", "42"}));
  EXPECT_EQ(subtitles(), (std::vector<std::string>{"已下载：25%", "共12题"}));
}

// A record whose "data" is text, record files holding bytes that are no property list, and a plain
// file where bank 41's folder belongs still give two state-4 rows.
TEST_F(UsersBanksTabTest, DamagedRecordsAndAFolderThatIsAFileLeaveTheRowsShown) {
  signIn("7");
  addBank("7", "41");
  addBank("7", "42");
  // A record whose "data" is not a dictionary, and a file that is no
  // property list at all.
  TalvenorClient::setDownloadVideoinfo(platform::Dictionary::make({{"data", Value("garbage")}}), "741");
  const std::filesystem::path documents = platform::searchPathForDirectory(platform::SearchPathDirectory::Documents);
  const std::filesystem::path caches = platform::searchPathForDirectory(platform::SearchPathDirectory::Caches);
  std::ofstream(caches / "Videoinfo742.plist") << "not a property list";
  std::ofstream(documents / "InsertDownloadinfodelete0.plist") << "\x01\x02";
  std::ofstream(documents / "InsertDownloadinfo7.plist") << "<plist>";
  // The parent is made first so the file can occupy the exact path of the bank's folder.
  std::filesystem::create_directories(bankFolder("7", "41").parent_path());
  std::ofstream(bankFolder("7", "41")) << "a file where the folder goes";
  openTab();
  appear();
  EXPECT_EQ(rowIds(), (std::vector<std::string>{"41", "42"}));
  EXPECT_EQ(subtitles(), (std::vector<std::string>{"开始下载", "开始下载"}));
}

// A rebuild reuses the running row's view at the same index, with its status button still
// selected, instead of making a new view.
TEST_F(UsersBanksTabTest, RebuildingKeepsTheRunningRowViewAtItsRow) {
  addBank("", "41");
  addBank("", "42");
  addBank("", "43");
  openTab();
  appear();
  ASSERT_EQ(tab_->mArr_dataView().size(), 3u);
  tab_->tableView()->reloadData();  // the status buttons get their rows as tags
  auto running = tab_->mArr_dataView()[1];
  running->statusButton()->setSelected(true);
  tab_->setRunningRow(running, 1);
  tab_->getAllExams();
  ASSERT_EQ(tab_->mArr_dataView().size(), 3u);
  EXPECT_EQ(tab_->mArr_dataView()[1], running);
  EXPECT_NE(tab_->mArr_dataView()[0], running);
  EXPECT_TRUE(running->statusButton()->isSelected());
}

// Each case builds a lone row view from a record. Status 1 and 2 show the question count, status 3
// shows the progress (0.25 gives 25%, 0.125 gives 12.5 and so 12%), status 4 has a hidden bar, and
// status 7 shows nothing.
TEST_F(UsersBanksTabTest, RowsShowTheirStateCountAndBar) {
  struct Case {
    const char* status;
    const char* progress;
    const char* isUpdate;
    const char* subtitle;
    bool bar;
    bool barShown;
  } cases[] = {
      {"1", "0", "0", "共12题", false, false},
      {"2", "1.000000", "0", "共12题", false, false},
      {"3", "0.250000", "0", "已下载：25%", true, true},
      {"3", "0.125000", "1", "已下载：12%", true, true},  // "%0.f" rounds half to even as C does
      {"4", "0.500000", "1", "开始下载", true, false},
      {"7", "0", "0", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " " + c.progress);
    auto record = rowRecord("41", c.status, c.progress);
    record->setObject(Value(c.isUpdate), "isUpdate");
    auto row = CustomLoadView::customTheLoadView(record, false, {});
    EXPECT_EQ(row->frame(), platform::Rect(0, 0, 320, 130));
    EXPECT_EQ(row->subtitleLabel()->text().value_or(""), c.subtitle);
    EXPECT_EQ(row->subtitleLabel()->tag(), kLoadViewSubtitleTag);
    EXPECT_EQ(row->progressView() != nullptr, c.bar);
    if (row->progressView()) {
      EXPECT_EQ(!row->progressView()->isHidden(), c.barShown);
    }
    // The update badge exists only when "isUpdate" is "1", whatever the status.
    EXPECT_EQ(row->updateBadge() != nullptr, std::string(c.isUpdate) == "1");
    EXPECT_TRUE(row->statusButton()->isHidden());
    // The status button is always hidden, and it stops taking touches only on a downloaded (status
    // 2) row.
    EXPECT_EQ(row->statusButton()->isUserInteractionEnabled(), std::string(c.status) != "2");
    // Building a row also leaves the bank's name in the shared cache.
    EXPECT_EQ(MangerCache::getMangerCache()->str_QuestionBankName().value_or(""), "题库41");
  }
  // A record without an id gives an empty row.
  auto empty = CustomLoadView::customTheLoadView(platform::Dictionary::make({{"exam_id", Value::null()}}), false, {});
  EXPECT_TRUE(empty->subviews().empty());
  EXPECT_FALSE(empty->subtitleLabel());
}

// Fits a cover into a square of side 110 at (0,10). A 50x100 image scales to 55x110 and is centred
// at x = (110-55)/2 = 27.5. A 200x100 image becomes 110x55 at y = 10 + 27.5 = 37.5.
TEST(UsersBankCoverTest, CoversAreFittedIntoTheRowsSquare) {
  struct Case {
    const char* name;
    int width, height;
    platform::Rect fitted;
  } cases[] = {
      {"tall", 50, 100, platform::Rect(27.5, 10, 55, 110)},
      {"wide", 200, 100, platform::Rect(0, 37.5, 110, 55)},
      {"square", 30, 30, platform::Rect(0, 10, 110, 110)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pixels are opaque white RGBA, four bytes each; only the image's size matters to the fit.
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.width * c.height * 4), 0xFF);
    auto image = platform::Image::imageWithPixels(c.width, c.height, pixels);
    platform::ImageView cover(platform::Rect(0, 10, 110, 110));
    fitImageViewInSquare(cover, image.get(), platform::Point{0, 10}, kLoadViewCoverSide);
    EXPECT_EQ(cover.frame(), c.fitted);
  }
}

// Tapping a state-4 row starts its download and opens nothing. Tapping a downloaded row fills the
// cache with the bank's id, size, count and status, and opens one menu controller whose list is
// read from the bank's built database.
TEST_F(UsersBanksTabTest, ADownloadedRowOpensTheBankMenuAndOthersGoToTheDownload) {
  addBank("", "41", "初级会计实务");
  addBank("", "42");
  saveRowRecord("041", rowRecord("41", "2"));
  // The database built in bank 41's folder is what makes the row count as downloaded and feeds the
  // menu.
  ASSERT_FALSE(buildBankDatabase(bankFolder("", "41").string()).empty());
  openTab();
  appear();
  ASSERT_EQ(tab_->mArr_dataScore().size(), 2u);
  tab_->tableView()->simulateTapOnRow(platform::IndexPath{0, 1});  // state 4: its download starts
  settle();
  EXPECT_TRUE(tab_->childViewControllers().empty());

  tab_->tableView()->simulateTapOnRow(platform::IndexPath{0, 0});
  settle();
  auto cache = MangerCache::getMangerCache();
  EXPECT_EQ(cache->str_examid().value_or(""), "41");
  EXPECT_EQ(cache->str_examid_offline().value_or(""), "41");
  EXPECT_EQ(cache->str_size().value_or(""), "1.00M");
  EXPECT_EQ(cache->str_count().value_or(""), "12");
  EXPECT_EQ(cache->status(), 2);
  ASSERT_EQ(tab_->childViewControllers().size(), 1u);
  auto menu = std::dynamic_pointer_cast<FirstInTheQuestionBankController>(tab_->childViewControllers().back());
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->str_fromWhere, "download");
  EXPECT_EQ(menu->str_tittle, "题库41");
  // The menu comes from the downloaded bank's database, through the bank reader.
  EXPECT_TRUE(runUntil([&] { return menu->dataArr && menu->dataArr->count() > 0; }));

  // "BACKTOHOMEWORK" brings the tab back to its root.
  platform::NotificationCenter::defaultCenter()->postNotificationName(kBackToHomeworkNotification);
  settle();
  EXPECT_TRUE(tab_->childViewControllers().empty());
}

// The banks tab starts on tab button 1. Tag 101 is that same tab, so the three presses record only
// two page changes, 2 and then 0, and button 0 ends selected.
TEST_F(UsersBanksTabTest, TheTabButtonsSwitchTheTabContainer) {
  openTab();
  appear();
  EXPECT_TRUE(tab_->tabButtons()[1]->isSelected());
  for (int tag : {103, 101, 100}) tab_->btn_tabSelected(tag);
  EXPECT_EQ(host_->pageChanges, (std::vector<long>{2, 0}));
  EXPECT_TRUE(tab_->tabButtons()[0]->isSelected());
}

}  // namespace
}  // namespace talvenor::testing
