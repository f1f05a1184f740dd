// The package download of the user's banks tab against the in-process
// stand-in: progress and the end, pause and resume with a range, pauses
// while the list is on its way, one download at a time, failed parts and
// lists, the update of a published next version, and a listed row.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/RatingView.h"
#include "catalogue/bank_download_fixture.h"

namespace talvenor::testing {
namespace {

namespace fs = std::filesystem;

// Request path of the big part, used by the tests that hold the download partway through that
// part. Its unpacked bytes are compared with incompressibleBytes(kBigPartSize).
constexpr const char* kBigPart = "/77/images/menu/big.bin._.zip";
// Message expected when a second row is tapped while a download runs. Tests count how often it
// appears in messages().
constexpr const char* kBusy = "请下载完当前试题后再进行下载";
// Message expected after a part or a list fails. Tests count it before and after a tap, so a
// repeat shows as exactly one more.
constexpr const char* kFailed = "下载失败，请重新下载";

TEST_F(BankDownloadTest, ThreePartsShowTheirProgressAndEndDownloaded) {
  showBanks({"77"});
  ASSERT_EQ(subtitle(0), "开始下载");
  tapRow(0);
  EXPECT_TRUE(tab_->isDownloading());
  EXPECT_EQ(subtitle(0), "已下载：0%");
  ASSERT_TRUE(downloaded(0));

  // Bank 77 has three parts, so the subtitles seen on progress are 1/3 and 2/3 rounded, 33% and
  // 67%. The last part ends the download and the subtitle turns to the question count instead of a
  // full percentage.
  EXPECT_EQ(subtitlesAtProgress_, (std::vector<std::string>{"已下载：33%", "已下载：67%"}));
  const auto& record = tab_->mArr_dataScore()[0];
  EXPECT_EQ(record->stringForKey("progress"), "1.000000");
  EXPECT_EQ(tab_->mArr_dataView()[0]->str_status(), "2");
  EXPECT_EQ(subtitle(0), "共12题");
  EXPECT_FALSE(tab_->runningRowView());
  auto saved = TalvenorClient::readDownloadVideoinfo("077");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->objectForKey("data").asDictionary()->stringForKey("status"), "2");
  TalvenorDB::clearDataBase();
  auto rows = TalvenorDB::sampleDataBase("")->getDownLoadList();
  ASSERT_EQ(rows->count(), 1u);
  EXPECT_EQ(rows->objectAtIndex(0).asDictionary()->stringForKey("status"), "2");
  EXPECT_TRUE(isCleared(TalvenorClient::readquestioninfo("077")));
  EXPECT_FALSE(SignleDownLoad::sampleSignleDownLoad()->pasuse());

  const auto big = incompressibleBytes(kBigPartSize);
  EXPECT_EQ(fileBytes(bankFolder("", "77") / "big.bin"), std::string(big.begin(), big.end()));
  EXPECT_TRUE(fs::exists(bankFolder("", "77") / "vorq_update.db"));
  // A run with no pause fetches nothing twice: the list and each of the three parts are requested
  // exactly once.
  EXPECT_EQ(requestsTo("/77/update.xml._.zip"), 1u);
  for (const char* part : {"/77/77.db._.zip", kBigPart, "/77/images/menu/moni.png._.zip"}) {
    EXPECT_EQ(requestsTo(part), 1u) << part;
  }
}

TEST_F(BankDownloadTest, ManyPartsStopTheBarAtNinetyFivePercent) {
  showBanks({"77"});
  stall("/77/update.xml._.zip", 0);  // the row runs, the parts wait
  tapRow(0);
  ASSERT_TRUE(stalledAt("/77/update.xml._.zip"));
  // Forty-five notifications with an among value of 40 are more than a full bar needs. The rating,
  // the row record and the saved row must all show 0.95 while the list is still held.
  for (int part = 0; part < 45; ++part) {
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        kAddProgressNotification, platform::Value(),
        platform::Dictionary::make({{kAmongKey, platform::Value("40")}}));
  }
  EXPECT_FLOAT_EQ(tab_->runningRowView()->progressView()->rating(), 0.95f);
  EXPECT_EQ(tab_->mArr_dataScore()[0]->stringForKey("progress"), "0.950000");
  auto saved = TalvenorClient::readDownloadVideoinfo("077");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->objectForKey("data").asDictionary()->stringForKey("progress"), "0.950000");
}

TEST_F(BankDownloadTest, APauseMidPartResumesWithARangeToTheSameBytes) {
  showBanks({"77"});
  // Holding the big part after 150000 bytes lets big.temp grow to that size. The wait below checks
  // this before the tap that pauses.
  stall(kBigPart, 150000);
  tapRow(0);
  ASSERT_TRUE(stalledAt(kBigPart));
  const fs::path partial = bankFolder("", "77") / "big.temp";
  ASSERT_TRUE(runUntil([&] { return fs::exists(partial) && fs::file_size(partial) >= 150000; }));
  tapRow(0);  // pause
  EXPECT_FALSE(tab_->isDownloading());
  EXPECT_EQ(status(0), "4");
  EXPECT_EQ(subtitle(0), "继续下载");
  EXPECT_TRUE(tab_->mArr_dataView()[0]->progressView()->isHidden());
  // The partial size at the pause is the resume offset. If it were 150000, the second request for
  // the big part must carry "bytes=150000-".
  const auto saved = fs::file_size(partial);
  server_->knobs().releaseStalls();

  tapRow(0);  // resume
  ASSERT_TRUE(downloaded(0));
  const auto requests = server_->requests().to(kBigPart);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].header("Range"), "bytes=" + std::to_string(saved) + "-");
  EXPECT_EQ(requestsTo("/77/77.db._.zip"), 1u);
  EXPECT_EQ(requestsTo("/77/update.xml._.zip"), 1u);  // the list is known
  const auto big = incompressibleBytes(kBigPartSize);
  EXPECT_EQ(fileBytes(bankFolder("", "77") / "big.bin"), std::string(big.begin(), big.end()));
  // moni.png comes after the big part, so comparing it shows that a resumed part does not disturb
  // the parts after it.
  EXPECT_EQ(fileBytes(bankFolder("", "77") / "moni.png"), [] {
    const auto moni = standin::sampleMediaContent("moni.png");
    return std::string(moni.begin(), moni.end());
  }());
}

// The list arrives after the pause, so it must start no part: update.xml lands in the bank folder,
// but 77.db is not requested until the next tap. That tap reuses the list instead of fetching it
// again.
TEST_F(BankDownloadTest, APauseWhileTheListIsOnItsWayHoldsUntilTheNextTap) {
  showBanks({"77"});
  stall("/77/update.xml._.zip", 0);
  tapRow(0);
  ASSERT_TRUE(stalledAt("/77/update.xml._.zip"));
  tapRow(0);  // pause
  EXPECT_FALSE(tab_->isDownloading());
  EXPECT_EQ(status(0), "4");
  server_->knobs().releaseStalls();
  ASSERT_TRUE(runUntil([&] { return fs::exists(bankFolder("", "77") / "update.xml"); }));
  // The checks after settle() cover anything the list's arrival could still start.
  settle();
  EXPECT_EQ(requestsTo("/77/77.db._.zip"), 0u);
  EXPECT_FALSE(tab_->isDownloading());

  tapRow(0);
  ASSERT_TRUE(downloaded(0));
  EXPECT_EQ(requestsTo("/77/update.xml._.zip"), 1u);
  EXPECT_EQ(requestsTo("/77/77.db._.zip"), 1u);
}

// A second row is refused twice, once while the list is held and once while the big part is held.
// Each time the second row's button stays unselected, the current exam stays 77, and bank 41's
// list is never requested.
TEST_F(BankDownloadTest, ASecondRowIsRefusedWhileTheListOrThePartsAreFetched) {
  showBanks({"77", "41"});
  stall("/77/update.xml._.zip", 0);
  tapRow(0);
  ASSERT_TRUE(stalledAt("/77/update.xml._.zip"));
  tapRow(1);
  EXPECT_EQ(countOf(messages(), kBusy), 1u);
  EXPECT_FALSE(tab_->mArr_dataView()[1]->statusButton()->isSelected());
  EXPECT_EQ(tab_->currentExamId(), "77");

  stall(kBigPart, 1000);
  server_->knobs().releaseStalls();
  ASSERT_TRUE(stalledAt(kBigPart));
  tapRow(1);
  EXPECT_EQ(countOf(messages(), kBusy), 2u);
  EXPECT_TRUE(server_->requests().to("/41/update.xml._.zip").empty());
  server_->knobs().releaseStalls();
  ASSERT_TRUE(downloaded(0));
  // Bank 41 never started, so after 77 ends it still shows status "4".
  EXPECT_EQ(status(1), "4");
}

TEST_F(BankDownloadTest, AnErrorPageForAPartPausesTheRowAndTheNextTapResumesThere) {
  showBanks({"77"});
  // A 500 for moni.png, the third part, pauses the row. The resume index saved for 077 becomes
  // "2", the zero-based position of moni.png after 77.db and the big part.
  server_->knobs().add(serving::Knob::errorPage("/77/images/menu/moni.png", 500));
  tapRow(0);
  ASSERT_TRUE(stopped());
  EXPECT_EQ(countOf(messages(), kFailed), 1u);
  EXPECT_EQ(status(0), "4");
  EXPECT_EQ(subtitle(0), "下载暂停");
  EXPECT_FALSE(tab_->mArr_dataView()[0]->statusButton()->isSelected());
  EXPECT_TRUE(tab_->mArr_dataView()[0]->progressView()->isHidden());
  EXPECT_EQ(resumeIndex("077"), "2");
  ASSERT_TRUE(pressOK());

  // With the error gone, the next tap starts at index 2. So 77.db and the big part keep one
  // request each, and only moni.png is asked for a second time.
  server_->knobs().clear();
  tapRow(0);
  ASSERT_TRUE(downloaded(0));
  EXPECT_EQ(requestsTo("/77/77.db._.zip"), 1u);
  EXPECT_EQ(requestsTo(kBigPart), 1u);
  EXPECT_EQ(requestsTo("/77/images/menu/moni.png._.zip"), 2u);
}

TEST_F(BankDownloadTest, AListThatFailsOrDoesNotParsePausesTheRow) {
  struct Case {
    const char* bank;
    const char* subtitleAfter;  // once the message is answered
  };
  // Banks 78 and 79 both end in a paused row after the failed-download message. Each is tapped a
  // second time to show that the list is requested once more, not taken as known.
  for (const Case& c : {Case{"78", "下载暂停"}, Case{"79", "下载暂停"}}) {
    SCOPED_TRACE(c.bank);
    showBanks({c.bank});
    tapRow(0);
    ASSERT_TRUE(stopped());
    EXPECT_EQ(status(0), "4");
    auto front = platform::Application::sharedApplication()->presentedAlerts().front();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->promptMessage(), kFailed);
    ASSERT_TRUE(pressOK());
    EXPECT_EQ(subtitle(0), c.subtitleAfter);
    EXPECT_FALSE(tab_->mArr_dataView()[0]->statusButton()->isSelected());
    // Tapped again, it tries again.
    const std::size_t lists = requestsTo(std::string("/") + c.bank + "/update.xml._.zip");
    tapRow(0);
    ASSERT_TRUE(stopped());
    EXPECT_EQ(requestsTo(std::string("/") + c.bank + "/update.xml._.zip"), lists + 1);
    ASSERT_TRUE(pressOK());
    // Each case removes the tab view and the bank's offline record, so the next case shows a
    // single row of its own.
    stack_->view()->removeFromSuperview();
    TalvenorDB::clearDataBase();
    TalvenorDB::sampleDataBase("")->DeleteTab_exam_offlineWithExam_id(c.bank);
    TalvenorDB::clearDataBase();
  }
  // What the lists brought stayed in the banks' folders.
  const std::string banks = (bankFolder("", "78").parent_path()).string();
  for (const auto& entry : fs::recursive_directory_iterator(sandbox_.home())) {
    if (entry.path().filename() != "update.xml") continue;
    EXPECT_EQ(entry.path().string().rfind(banks, 0), 0u) << entry.path();
  }
}

TEST_F(BankDownloadTest, ABackToHomePausesTheParts) {
  showBanks({"77"});
  stall(kBigPart, 1000);
  tapRow(0);
  ASSERT_TRUE(stalledAt(kBigPart));
  // Question info is set just before the notification, so its clearing is shown to come from the
  // back-to-home path.
  TalvenorClient::setquestioninfo(platform::Dictionary::make({{"questionId", platform::Value("1")}}), "077");
  platform::NotificationCenter::defaultCenter()->postNotificationName(kBackToHomeNotification);
  EXPECT_FALSE(tab_->isDownloading());
  EXPECT_EQ(status(0), "4");
  EXPECT_FALSE(tab_->mArr_dataView()[0]->statusButton()->isSelected());
  EXPECT_TRUE(isCleared(TalvenorClient::readquestioninfo("077")));
}

TEST_F(BankDownloadTest, AListedRowFetchesItsListThroughTheFirstListPackage) {
  // A row record with status "1" shows the row as listed. The tap moves it to "3", and the list
  // comes from updater.xml while update.xml is never requested. The folder still ends up with
  // update.xml and vorq_update.db.
  addBank("", "41");
  saveRowRecord("041", rowRecord("41", "1"));
  openTab();
  appear();
  ASSERT_EQ(tab_->mArr_dataView()[0]->str_status(), "1");
  tapRow(0);
  EXPECT_EQ(tab_->mArr_dataView()[0]->str_status(), "3");
  EXPECT_EQ(status(0), "3");
  ASSERT_TRUE(downloaded(0));
  EXPECT_EQ(requestsTo("/41/updater.xml._.zip"), 1u);
  EXPECT_EQ(requestsTo("/41/update.xml._.zip"), 0u);
  EXPECT_TRUE(fs::exists(bankFolder("", "41") / "update.xml"));
  EXPECT_TRUE(fs::exists(bankFolder("", "41") / "vorq_update.db"));
}

TEST_F(BankDownloadTest, APublishedNextVersionIsMarkedAndOnlyItsChangedPartsAreFetched) {
  showBanks({"41"});
  ASSERT_NO_FATAL_FAILURE(downloadBank41ThenScanItsNextVersion());
  auto update = TalvenorClient::readUpdateUrlinfo("41");
  ASSERT_TRUE(update);
  // The two entries in the update info match the two parts fetched below, 41.db and xinti.png. The
  // row is shown paused, with the update badge and isUpdate "1".
  ASSERT_EQ(update->objectForKey("update").asArray()->count(), 2u);
  appear();
  ASSERT_EQ(status(0), "4");
  EXPECT_EQ(tab_->mArr_dataScore()[0]->stringForKey("isUpdate"), "1");
  EXPECT_TRUE(tab_->mArr_dataView()[0]->updateBadge());
  server_->requests().clear();

  // Paused twice, once in each marked part, and resumed each time.
  stall("/41/41.db._.zip", 1000);
  tapRow(0);
  ASSERT_TRUE(stalledAt("/41/41.db._.zip"));
  tapRow(0);
  server_->knobs().releaseStalls();
  stall("/41/images/menu/xinti.png._.zip", 0);
  tapRow(0);
  ASSERT_TRUE(stalledAt("/41/images/menu/xinti.png._.zip"));
  tapRow(0);
  server_->knobs().releaseStalls();
  tapRow(0);
  ASSERT_TRUE(downloaded(0));

  // Only the two marked parts are requested, each twice because of its pause. The second 41.db
  // request carries a Range because bytes were saved before it. At the end the update info is
  // cleared and isUpdate is back to "0".
  std::vector<std::string> fetched;
  for (const auto& request : server_->requests().all()) fetched.push_back(request.path);
  EXPECT_EQ(fetched, (std::vector<std::string>{"/41/41.db._.zip", "/41/41.db._.zip", "/41/images/menu/xinti.png._.zip",
                                               "/41/images/menu/xinti.png._.zip"}));
  EXPECT_NE(server_->requests().to("/41/41.db._.zip")[1].header("Range"), "");
  EXPECT_TRUE(isCleared(TalvenorClient::readUpdateUrlinfo("41")));
  EXPECT_TRUE(fs::exists(bankFolder("", "41") / "xinti.png"));
  TalvenorDB::clearDataBase();
  auto row = TalvenorDB::sampleDataBase("")->getDownLoadList()->objectAtIndex(0).asDictionary();
  EXPECT_EQ(row->stringForKey("status"), "2");
  EXPECT_EQ(row->stringForKey("isUpdate"), "0");
}

TEST_F(BankDownloadTest, ABadListOnceThenTheMendedHostDownloadsTheBankWhole) {
  showBanks({"77"});
  std::string error;
  // The list served once is an XML declaration with no root element, which does not parse as a
  // list. Later requests get the host's real list.
  ASSERT_TRUE(server_->serveListOnce("77", "<?xml version=\"1.0\"?>", &error)) << error;
  // A list that does not parse: the message, and the list does not stay.
  tapRow(0);
  ASSERT_TRUE(stopped());
  EXPECT_EQ(countOf(messages(), kFailed), 1u);
  EXPECT_TRUE(pressOK());
  EXPECT_EQ(subtitle(0), "下载暂停");
  // A list that does not parse leaves no update.xml, so the next tap fetches it again. That makes
  // two list requests and one request for each part.
  EXPECT_FALSE(fs::exists(bankFolder("", "77") / "update.xml"));

  // The host mended, the next tap fetches the list again and the bank whole.
  tapRow(0);
  ASSERT_TRUE(downloaded(0));
  EXPECT_EQ(countOf(messages(), kFailed), 1u);
  EXPECT_EQ(requestsTo("/77/update.xml._.zip"), 2u);
  for (const char* part : {"/77/77.db._.zip", kBigPart, "/77/images/menu/moni.png._.zip"}) {
    EXPECT_EQ(requestsTo(part), 1u) << part;
  }
  EXPECT_NE(fileBytes(bankFolder("", "77") / "update.xml").find("big.bin"), std::string::npos);
  EXPECT_TRUE(fs::exists(bankFolder("", "77") / "vorq_update.db"));
  EXPECT_TRUE(fs::exists(bankFolder("", "77") / "moni.png"));
  EXPECT_EQ(databaseStatus("77"), "2");
}

TEST_F(BankDownloadTest, BadListsShowTheMessageWriteNothingOutsideTheBankAndKeepItsState) {
  struct Case {
    const char* bank;
    const char* name;
    std::string list;
    bool partsRefused;  // the list parses, but names a part the host refuses
  };
  // Banks 90 to 93 fail on the list itself, which yields no usable entry. Bank 94 has a readable
  // list whose second entry the host refuses, so only 94 keeps its list.
  const Case cases[] = {
      {"90", "empty", "", false},
      {"91", "without entries", "<root/>", false},
      {"92", "not XML", "Service Unavailable", false},
      {"93", "only unsafe paths",
       "<root><file version=\"1\" path=\"\\..\\..\\..\\escape.db\"/>"
       "<file version=\"1\" path=\"/images/../../outside.png\"/><file version=\"1\" path=\"\\\"/></root>",
       false},
      {"94", "a part the host refuses", "<root><file version=\"1\" path=\"\\94.db\"/>"
                                                 "<file version=\"1\" path=\"\\images\\gone.png\"/></root>", true},
  };
  for (const Case& c : cases) packSmallBank(c.bank);
  showBanks({"90", "91", "92", "93", "94"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ASSERT_TRUE(server_->serveListOnce(c.bank, c.list, &error)) << error;
    // Files present before the tap are noted, so any new file can be checked to lie under this
    // bank's folder.
    const std::set<std::string> before = filesBesidesRecords();
    const std::size_t failures = countOf(messages(), kFailed);
    tapRow(rowOf(c.bank));
    ASSERT_TRUE(stopped());
    EXPECT_EQ(countOf(messages(), kFailed), failures + 1);
    EXPECT_TRUE(pressOK());
    EXPECT_EQ(status(rowOf(c.bank)), "4");
    EXPECT_EQ(subtitle(rowOf(c.bank)), "下载暂停");
    EXPECT_EQ(databaseStatus(c.bank), "4");
    for (const std::string& path : filesBesidesRecords()) {
      if (before.count(path) == 0) {
        EXPECT_TRUE(path.starts_with(bankFolder("", c.bank).string())) << path;
      }
    }
    const std::string bank = c.bank;
    if (c.partsRefused) {
      // The list stays; the tap after resumes at the refused part.
      EXPECT_EQ(resumeIndex("0" + bank), "1");
      tapRow(rowOf(c.bank));
      ASSERT_TRUE(stopped());
      EXPECT_TRUE(pressOK());
      EXPECT_EQ(requestsTo("/" + bank + "/" + bank + ".db._.zip"), 1u);
      EXPECT_EQ(requestsTo("/" + bank + "/images/gone.png._.zip"), 2u);
      continue;
    }
    // The failed list is not kept, so the next tap fetches it a second time. The host now serves
    // smallBankList, and the bank downloads whole.
    EXPECT_FALSE(fs::exists(bankFolder("", c.bank) / "update.xml"));
    // The mended host's list comes with the next tap.
    tapRow(rowOf(c.bank));
    ASSERT_TRUE(downloaded(rowOf(c.bank)));
    EXPECT_EQ(requestsTo("/" + bank + "/update.xml._.zip"), 2u);
    EXPECT_EQ(fileBytes(bankFolder("", c.bank) / "update.xml"), smallBankList(c.bank));
    EXPECT_TRUE(fs::exists(bankFolder("", c.bank) / "moni.png"));
  }
  // escape.db and outside.png are named only by case 93's unsafe paths; neither may exist anywhere
  // under home.
  for (const auto& entry : fs::recursive_directory_iterator(sandbox_.home())) {
    EXPECT_NE(entry.path().filename(), "escape.db");
    EXPECT_NE(entry.path().filename(), "outside.png");
  }
}

TEST_F(BankDownloadTest, AFailureFindsItsBankAfterTheRowsMoved) {
  addBank("", "41");
  addBank("", "77");
  addBank("", "42");
  // Bank 42 is saved as downloaded with full progress, so after the failure its row must still
  // read status "2" and the question count.
  saveRowRecord("042", rowRecord("42", "2", "1.000000"));
  showBanks({});
  ASSERT_EQ(rowOf("77"), 1);
  server_->knobs().add(serving::Knob::errorPage("/77/images/menu/moni.png", 500));
  stall(kBigPart, 1000);
  tapRow(1);
  ASSERT_TRUE(stalledAt(kBigPart));
  // The running view is kept to check that rebuilding the rows reuses the same view object for 77
  // after it moves from row 1 to row 0.
  const std::shared_ptr<CustomLoadView> running = tab_->runningRowView();
  // The rows rebuilt without the first bank, as after a change elsewhere.
  TalvenorDB::clearDataBase();
  TalvenorDB::sampleDataBase("")->DeleteTab_exam_offlineWithExam_id("41");
  TalvenorDB::clearDataBase();
  tab_->getAllExams();
  ASSERT_EQ(rowOf("77"), 0);
  EXPECT_EQ(tab_->mArr_dataView()[0], running);
  EXPECT_EQ(tab_->mArr_dataView()[1]->str_examid(), "42");

  server_->knobs().releaseStalls();
  // The 500 for moni.png arrives after the move. The failure must land on row 0, where 77 now is,
  // and leave 42 in row 1 as it was.
  ASSERT_TRUE(stopped());
  EXPECT_EQ(countOf(messages(), kFailed), 1u);
  EXPECT_TRUE(pressOK());
  EXPECT_EQ(status(0), "4");
  EXPECT_EQ(subtitle(0), "下载暂停");
  EXPECT_EQ(status(1), "2");
  EXPECT_EQ(subtitle(1), "共12题");

  server_->knobs().clear();
  tapRow(0);
  ASSERT_TRUE(downloaded(0));
  EXPECT_EQ(tab_->mArr_dataView()[0]->str_examid(), "77");
  EXPECT_EQ(tab_->mArr_dataView()[1]->str_examid(), "42");
  EXPECT_EQ(status(1), "2");
}

TEST_F(BankDownloadTest, AListArrivingForABankLeftMeanwhileGoesToItsOwnFolder) {
  showBanks({"41", "77"});
  ASSERT_NO_FATAL_FAILURE(downloadBank41ThenScanItsNextVersion());
  appear();
  server_->requests().clear();

  // 77's list held back, 77 paused, then 41's update started meanwhile.
  stall("/77/update.xml._.zip", 0);
  tapRow(rowOf("77"));
  ASSERT_TRUE(stalledAt("/77/update.xml._.zip"));
  tapRow(rowOf("77"));
  stall("/41/41.db._.zip", 1000);
  tapRow(rowOf("41"));
  // 77's list is held already: wait until 41's part is held beside it, or
  // its answer could reach the stall only after the release below.
  ASSERT_TRUE(runUntil([&] { return requestsTo("/41/41.db._.zip") > 0 && server_->knobs().stalledCount() >= 2; }));
  server_->knobs().releaseStalls();
  ASSERT_TRUE(runUntil([&] { return fs::exists(bankFolder("", "77") / "update.xml"); }));
  ASSERT_TRUE(downloaded(rowOf("41")));
  settle();

  // 77's list, arriving while 41 ran, must name none of 41's parts, and no tempupdate.xml may stay
  // in 41's folder. Bank 41 fetches only its marked parts, and 77 stays paused with no part
  // requested.
  EXPECT_EQ(fileBytes(bankFolder("", "77") / "update.xml").find("41.db"), std::string::npos);
  EXPECT_FALSE(fs::exists(bankFolder("", "41") / "tempupdate.xml"));
  EXPECT_EQ(requestsTo("/41/41.db._.zip"), 1u);
  EXPECT_EQ(requestsTo("/41/images/menu/xinti.png._.zip"), 1u);
  EXPECT_EQ(requestsTo("/41/images/menu/zhenti.png._.zip"), 0u);
  EXPECT_EQ(requestsTo("/77/77.db._.zip"), 0u);
  EXPECT_EQ(status(rowOf("77")), "4");
}

TEST_F(BankDownloadTest, DeletionIsRefusedWhileTheListIsOnItsWay) {
  showBanks({"77", "41"});
  stall("/77/update.xml._.zip", 0);
  tapRow(0);
  ASSERT_TRUE(stalledAt("/77/update.xml._.zip"));
  // Row 1 is bank 41. Deleting it is refused with the same message while 77's list is held and
  // again after 77 is paused. Only once the list has landed does the deletion go through, leaving
  // 77.
  openEditor();
  chooseRow(1);
  editor_->btn_deleteSelect();
  EXPECT_EQ(takeMessage(), "请暂停任务后再进行删除");
  EXPECT_FALSE(confirmation());
  // Paused, the list is still on its way.
  tapRow(0);
  editor_->btn_deleteSelect();
  EXPECT_EQ(takeMessage(), "请暂停任务后再进行删除");
  EXPECT_FALSE(confirmation());

  server_->knobs().releaseStalls();
  ASSERT_TRUE(runUntil([&] { return fs::exists(bankFolder("", "77") / "update.xml"); }));
  settle();
  deleteAndConfirm();
  EXPECT_EQ(bankIds(""), std::vector<std::string>{"77"});
}

TEST_F(BankDownloadTest, ABankDeletedWithAnUpdatePendingComesBackWhole) {
  showBanks({"41"});
  ASSERT_NO_FATAL_FAILURE(downloadBank41ThenScanItsNextVersion());
  ASSERT_EQ(TalvenorClient::readUpdateUrlinfo("41")->objectForKey("update").asArray()->count(), 2u);

  openEditor();
  chooseRow(0);
  // Deleting a bank with an update pending clears its update info. When the bank is handed over
  // again it downloads whole: the list once and all seven parts once.
  deleteAndConfirm();
  ASSERT_TRUE(bankIds("").empty());
  EXPECT_TRUE(isCleared(TalvenorClient::readUpdateUrlinfo("41")));

  // Added again from its detail page, it downloads whole: its list and
  // every part.
  handOver("41", "初级会计实务");
  appear();
  ASSERT_EQ(rowOf("41"), 0);
  server_->requests().clear();
  tapRow(0);
  ASSERT_TRUE(downloaded(0));
  EXPECT_EQ(requestsTo("/41/update.xml._.zip"), 1u);
  for (const char* part : {"41.db", "images/menu/zhenti.png", "images/menu/zhangjie.png", "images/menu/moni.png",
                           "images/menu/cuoti.png", "images/menu/shoucang.png", "images/menu/xinti.png"}) {
    EXPECT_EQ(requestsTo(std::string("/41/") + part + "._.zip"), 1u) << part;
  }
  for (const char* file : {"update.xml", "vorq_update.db", "zhenti.png", "xinti.png"}) {
    EXPECT_TRUE(fs::exists(bankFolder("", "41") / file)) << file;
  }
}

}  // namespace
}  // namespace talvenor::testing
