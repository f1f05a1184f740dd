// The bank package downloader against the stand-in: a three-part bank end
// to end, a stopped part resumed with Range, a server that ignores Range,
// an error page, the update file, and the URLs of parts.
#include "net/SignleDownLoad.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "net/ServiceHosts.h"
#include "signle_download_fixture.h"
#include "store/TalvenorClient.h"
#include "store/Talvenor_VorqDB.h"
#include "support/run_until.h"

namespace talvenor::testing {
namespace {

TEST_F(SignleDownLoadTest, AThreePartBankDownloadsAndUnpacksEndToEnd) {
  // start() begins the bank from its first part; the loop waits for either outcome, so a failure
  // ends the wait instead of timing out.
  start();
  ASSERT_TRUE(runUntil([&] { return complete() || failed(); }));

  // The three parts announce two ADDPROGRESS 3 and then one SETPROGRESS.
  EXPECT_EQ(events_, (std::vector<std::string>{"ADDPROGRESS 3", "ADDPROGRESS 3", "SETPROGRESS"}));
  EXPECT_EQ(resumeIndex(), "3");
  EXPECT_TRUE(fs::is_regular_file(bankFolder() / "vorq_update.db"));
  // The database is cleared around the query, so the lookup opens the freshly unpacked file and
  // nothing stays open for later tests.
  Talvenor_VorqDB::clearDataBase();
  const platform::ArrayRef menus = Talvenor_VorqDB::sampleDataBase(std::string(kBank))->SelectQuemMenuFromTab_exam("41");
  ASSERT_TRUE(menus);
  EXPECT_EQ(menus->count(), 6u);  // the menu entries of the fixture bank
  Talvenor_VorqDB::clearDataBase();
  EXPECT_TRUE(sameBytes(readText(bankFolder() / "big.bin"), bigContent()));
  EXPECT_TRUE(fs::is_regular_file(bankFolder() / "moni.png"));
  // Unpacked archives do not stay, the database part's included, nor do
  // partial files.
  for (const char* leftover : {"big.bin._.zip", "77.db._.zip", "moni.png._.zip", "big.temp", "77.temp"}) {
    EXPECT_FALSE(fs::exists(bankFolder() / leftover)) << leftover;
  }
  // The large part was fetched exactly once, with no retry.
  EXPECT_EQ(server().requests().to(kBigPart).size(), 1u);
}

TEST_F(SignleDownLoadTest, ABankWhoseRecordIsCompleteFinishesWithoutAnyRequest) {
  // Stores record "3" under the key "077" before starting.
  TalvenorClient::setquestioninfo(platform::Dictionary::make({{"questionId", platform::Value("3")}}), "077");
  downloader_->setPasuse(false);
  downloader_->startDownLoad(parts(), kBank);
  // Checked straight after startDownLoad with no runUntil, so the SETPROGRESS announcement and the
  // absence of any request both happen during the call.
  EXPECT_EQ(events_, std::vector<std::string>{"SETPROGRESS"});
  EXPECT_EQ(server().requests().count(), 0u);
}

TEST_F(SignleDownLoadTest, AStoppedPartResumesWithRangeAndGivesIdenticalFiles) {
  // Record "1" makes the start begin at the large part.
  TalvenorClient::setquestioninfo(platform::Dictionary::make({{"questionId", platform::Value("1")}}), "077");
  standin::Knob stall;
  stall.pathPrefix = kBigPart;
  stall.stallAfterBytes = 100000;
  stall.times = 1;
  server().knobs().add(stall);
  start();
  // Waits until the reply is stalled and the downloader has counted 100000 bytes, so the partial
  // file is exactly that long when the stop is requested.
  ASSERT_TRUE(runUntil([&] { return server().knobs().stalledCount() == 1 && downloader_->curSize() >= 100000; }));
  downloader_->requestStop();
  // The stall is released only after the stop request, so the reply ends with the downloader
  // already stopped and no further bytes written.
  server().knobs().releaseStalls();
  EXPECT_EQ(fs::file_size(downloader_->curTempFilePath()), 100000u);
  EXPECT_EQ(resumeIndex(), "1");

  start();
  ASSERT_TRUE(runUntil([&] { return complete() || failed(); }));
  EXPECT_EQ(events_, (std::vector<std::string>{"ADDPROGRESS 3", "SETPROGRESS"}));
  const auto seen = server().requests().to(kBigPart);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[0].hasHeader("Range"));
  // The second start resumes from the saved length.
  EXPECT_EQ(seen[1].header("Range"), "bytes=100000-");
  EXPECT_TRUE(sameBytes(readText(bankFolder() / "big.bin"), bigContent()));
}

TEST_F(SignleDownLoadTest, AServerThatIgnoresRangeRestartsThePartFromItsFirstByte) {
  resumeAtBigPart();
  standin::Knob stall;
  stall.pathPrefix = kBigPart;
  stall.stallAfterBytes = 50000;
  stall.times = 1;
  server().knobs().add(stall);
  start();
  ASSERT_TRUE(runUntil([&] { return server().knobs().stalledCount() == 1 && downloader_->curSize() >= 50000; }));
  downloader_->requestStop();
  server().knobs().releaseStalls();

  // The whole part comes again from byte 0; stopped midway, the partial
  // file must hold the part's first bytes, not the old ones followed by
  // the new.
  standin::Knob ignore;
  ignore.pathPrefix = kBigPart;
  ignore.ignoreRange = true;
  // The second reply ignores Range and sends from byte 0, stalling after 120000 bytes.
  ignore.stallAfterBytes = 120000;
  ignore.times = 1;
  server().knobs().add(ignore);
  start();
  ASSERT_TRUE(runUntil([&] { return server().knobs().stalledCount() == 1 && downloader_->curSize() >= 120000; }));
  // 120000 exactly, not 50000 + 120000: the old bytes were dropped when the reply came from byte
  // 0, and allSize is the whole package rather than the remainder.
  EXPECT_EQ(downloader_->curSize(), 120000);
  EXPECT_EQ(downloader_->allSize(), static_cast<float>(bigPackage().size()));
  downloader_->requestStop();
  server().knobs().releaseStalls();
  EXPECT_TRUE(sameBytes(readText(bigPartial()), bigPackage().substr(0, 120000)));

  ASSERT_TRUE(startAndSettle());
  EXPECT_EQ(events_, (std::vector<std::string>{"ADDPROGRESS 3", "SETPROGRESS"}));
  const auto seen = server().requests().to(kBigPart);
  ASSERT_EQ(seen.size(), 3u);
  // Both resumed starts asked from what was saved at the time: 50000 first, then 120000 after the
  // restart.
  EXPECT_EQ(seen[1].header("Range"), "bytes=50000-");
  EXPECT_EQ(seen[2].header("Range"), "bytes=120000-");
  EXPECT_TRUE(sameBytes(readText(bankFolder() / "big.bin"), bigContent()));
}

TEST_F(SignleDownLoadTest, AnErrorPageFailsThePartAndKeepsTheRecord) {
  // The 404 hits the database part, which is fetched first, so the record stays at "0" and no
  // update database is written.
  server().knobs().add(standin::Knob::errorPage("/77/77.db._.zip", 404));
  start();
  ASSERT_TRUE(runUntil([&] { return failed() || complete(); }));
  EXPECT_EQ(events_, std::vector<std::string>{"DOWNLOADFAILED"});
  EXPECT_EQ(resumeIndex(), "0");
  EXPECT_FALSE(fs::exists(bankFolder() / "vorq_update.db"));
  EXPECT_TRUE(downloader_->isStop());
}

// An update-file download runs while the bank's parts download, and the wait lasts until both have
// ended.
TEST_F(SignleDownLoadTest, AnUpdateCheckDuringAPartDownloadLeavesBothIntact) {
  const auto& receiver = receiver_;
  start();
  downloader_->startXmlDownload(ServiceHosts::current().packageBase() + "77/update.xml._.zip", kBank);
  ASSERT_TRUE(runUntil([&] { return (complete() || failed()) && !receiver->finished.empty(); }));

  EXPECT_EQ(events_, (std::vector<std::string>{"ADDPROGRESS 3", "ADDPROGRESS 3", "SETPROGRESS"}));
  // finished holds the path of the update file saved in the bank folder, and that file matches the
  // served bytes.
  EXPECT_EQ(receiver->finished, (bankFolder() / "update.xml._.zip").string());
  EXPECT_TRUE(sameBytes(readText(receiver->finished), readText(packages_ / kBank / "update.xml._.zip")));
  EXPECT_TRUE(sameBytes(readText(bankFolder() / "big.bin"), bigContent()));
}

TEST_F(SignleDownLoadTest, AnUpdateFileAsksForNoEncodingAndIsDecodedWhenItComesCompressed) {
  standin::Knob gzip;
  // The update file arrives gzipped although identity was asked for; the saved file must equal the
  // served one, and no update.temp may remain.
  gzip.pathPrefix = "/77/update.xml._.zip";
  gzip.gzipBody = true;
  server().knobs().add(gzip);
  downloader_->startXmlDownload(ServiceHosts::current().packageBase() + "77/update.xml._.zip", kBank);
  ASSERT_TRUE(runUntil([&] { return !receiver_->finished.empty() || !receiver_->failedBank.empty(); }));
  EXPECT_TRUE(sameBytes(readText(receiver_->finished), readText(packages_ / kBank / "update.xml._.zip")));
  const auto seen = server().requests().to("/77/update.xml._.zip");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("Accept-Encoding"), "identity");
  EXPECT_FALSE(fs::exists(bankFolder() / "update.temp"));
}

TEST_F(SignleDownLoadTest, AFailedUpdateFileIsReportedToTheDelegate) {
  const auto& receiver = receiver_;
  // A 500 for the update file reports the bank's name through failedBank and reports nothing
  // through finished.
  server().knobs().add(standin::Knob::errorPage("/77/update.xml._.zip", 500));
  downloader_->startXmlDownload(ServiceHosts::current().packageBase() + "77/update.xml._.zip", kBank);
  ASSERT_TRUE(runUntil([&] { return !receiver->failedBank.empty(); }));
  EXPECT_EQ(receiver->failedBank, kBank);
  EXPECT_TRUE(receiver->finished.empty());
}

TEST(SignleDownLoadURLs, PartURLsEscapeTheBankAndEachSegment) {
  const std::string host = ServiceHosts::current().packageHost();
  // The bank and each path segment are percent-escaped while the slashes stay; "._.zip" is
  // appended, so "4 1?" becomes "4%201%3F".
  EXPECT_EQ(SignleDownLoad::partURL("41", "/41.db"), host + "/41/41.db._.zip");
  EXPECT_EQ(SignleDownLoad::partURL("41", "/images/menu/moni.png"), host + "/41/images/menu/moni.png._.zip");
  EXPECT_EQ(SignleDownLoad::partURL("4 1?", "/a b/c#d.png"), host + "/4%201%3F/a%20b/c%23d.png._.zip");
}

}  // namespace
}  // namespace talvenor::testing
