// The bank package downloader against the stand-in: a three-part bank end
// to end, a stopped part resumed with Range, a server that ignores Range,
// an error page, and the URLs of parts.
#include "net/SignleDownLoad.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "net/ServiceHosts.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/string_path.h"
#include "standin/packaging/bank_package.h"
#include "standin_fixture.h"
#include "support/bank_fixture.h"
#include "store/TalvenorClient.h"
#include "store/Talvenor_VorqDB.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBank = "77";
const char* const kList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
    "  <file version=\"3\" path=\"\\77.db\"/>\n"
    "  <file version=\"1\" path=\"\\images\\menu\\big.bin\"/>\n"
    "  <file version=\"1\" path=\"\\images\\menu\\moni.png\"/>\n"
    "</root>\n";

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Bytes that do not compress, so the part is large enough to stop midway.
std::vector<uint8_t> noise(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = 12345;
  for (auto& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

class SignleDownLoadTest : public testing::StandinTest {
 protected:
  SignleDownLoadTest() : packages_(fs::temp_directory_path() / ("services-bank-" + std::to_string(::getpid()))) {
    standin::BankSources sources;
    sources.bankId = kBank;
    sources.updateXml = kList;
    sources.databaseSql = readText(testing::bankFixtureSqlPath());
    sources.mediaContent = [](std::string_view name) {
      return name == "big.bin" ? noise(400000) : standin::sampleMediaContent(name);
    };
    std::string error;
    EXPECT_TRUE(standin::writeBankPackages(packages_.string(), sources, &error)) << error;
  }
  ~SignleDownLoadTest() override { fs::remove_all(packages_); }
  std::vector<std::string> extraPackageRoots() const override { return {packages_.string()}; }

  void SetUp() override {
    testing::StandinTest::SetUp();
    downloader_ = SignleDownLoad::sampleSignleDownLoad();
    tokens_.push_back(platform::NotificationCenter::defaultCenter()->addObserver(
        "", nullptr, [this](const platform::Notification& note) {
          if (note.name == kAddProgressNotification) {
            events_.push_back(note.name + " " + note.userInfo->stringForKey(kAmongKey));
          } else if (note.name == kSetProgressNotification || note.name == kDownloadFailedNotification) {
            events_.push_back(note.name);
          }
        }));
  }
  void TearDown() override {
    downloader_->requestStop();
    downloader_->clear();
    tokens_.clear();
    testing::StandinTest::TearDown();
  }

  platform::ArrayRef parts() const {
    return platform::Array::make(
        {platform::Value("/77.db"), platform::Value("/images/menu/big.bin"), platform::Value("/images/menu/moni.png")});
  }
  fs::path bankFolder() const { return fs::path(sandbox().caches()) / "downloaded" / kBank; }
  std::string resumeIndex() const {
    auto record = TalvenorClient::readquestioninfo(std::string("0") + kBank);
    return record ? record->stringForKey("questionId") : "";
  }
  bool complete() const {
    return std::find(events_.begin(), events_.end(), kSetProgressNotification) != events_.end();
  }
  bool failed() const {
    return std::find(events_.begin(), events_.end(), kDownloadFailedNotification) != events_.end();
  }
  void start() {
    downloader_->setPasuse(true);
    downloader_->startDownLoad(parts(), kBank);
  }

  fs::path packages_;
  std::shared_ptr<SignleDownLoad> downloader_;
  std::vector<platform::NotificationToken> tokens_;
  std::vector<std::string> events_;
};

TEST_F(SignleDownLoadTest, AThreePartBankDownloadsAndUnpacksEndToEnd) {
  start();
  ASSERT_TRUE(testing::runUntil([&] { return complete() || failed(); }, 30));

  EXPECT_EQ(events_, (std::vector<std::string>{"ADDPROGRESS 3", "ADDPROGRESS 3", "SETPROGRESS"}));
  EXPECT_EQ(resumeIndex(), "3");
  EXPECT_TRUE(fs::is_regular_file(bankFolder() / "vorq_update.db"));
  Talvenor_VorqDB::clearDataBase();
  const platform::ArrayRef menus = Talvenor_VorqDB::sampleDataBase(std::string(kBank))->SelectQuemMenuFromTab_exam("41");
  ASSERT_TRUE(menus);
  EXPECT_EQ(menus->count(), 6u);  // the menu entries of the fixture bank
  Talvenor_VorqDB::clearDataBase();
  const auto big = noise(400000);
  EXPECT_EQ(readText(bankFolder() / "big.bin"), std::string(big.begin(), big.end()));
  EXPECT_TRUE(fs::is_regular_file(bankFolder() / "moni.png"));
  EXPECT_FALSE(fs::exists(bankFolder() / "big.bin._.zip"));
  EXPECT_EQ(server().requests().to("/77/images/menu/big.bin._.zip").size(), 1u);
}

TEST_F(SignleDownLoadTest, ABankWhoseRecordIsCompleteFinishesWithoutAnyRequest) {
  TalvenorClient::setquestioninfo(platform::Dictionary::make({{"questionId", platform::Value("3")}}), "077");
  downloader_->setPasuse(false);
  downloader_->startDownLoad(parts(), kBank);
  EXPECT_EQ(events_, std::vector<std::string>{"SETPROGRESS"});
  EXPECT_EQ(server().requests().count(), 0u);
}

TEST_F(SignleDownLoadTest, AStoppedPartResumesWithRangeAndGivesIdenticalFiles) {
  TalvenorClient::setquestioninfo(platform::Dictionary::make({{"questionId", platform::Value("1")}}), "077");
  standin::Knob stall;
  stall.pathPrefix = "/77/images/menu/big.bin._.zip";
  stall.stallAfterBytes = 100000;
  stall.times = 1;
  server().knobs().add(stall);
  start();
  ASSERT_TRUE(testing::runUntil([&] { return downloader_->curSize() >= 100000; }));
  downloader_->requestStop();
  server().knobs().releaseStalls();
  EXPECT_EQ(fs::file_size(downloader_->curTempFilePath()), 100000u);
  EXPECT_EQ(resumeIndex(), "1");

  start();
  ASSERT_TRUE(testing::runUntil([&] { return complete() || failed(); }, 30));
  EXPECT_EQ(events_, (std::vector<std::string>{"ADDPROGRESS 3", "SETPROGRESS"}));
  const auto seen = server().requests().to("/77/images/menu/big.bin._.zip");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[0].hasHeader("Range"));
  EXPECT_EQ(seen[1].header("Range"), "bytes=100000-");
  const auto big = noise(400000);
  EXPECT_EQ(readText(bankFolder() / "big.bin"), std::string(big.begin(), big.end()));
}

TEST_F(SignleDownLoadTest, AServerThatIgnoresRangeStillGivesCorrectFiles) {
  TalvenorClient::setquestioninfo(platform::Dictionary::make({{"questionId", platform::Value("1")}}), "077");
  standin::Knob stall;
  stall.pathPrefix = "/77/images/menu/big.bin._.zip";
  stall.stallAfterBytes = 50000;
  stall.times = 1;
  server().knobs().add(stall);
  start();
  ASSERT_TRUE(testing::runUntil([&] { return downloader_->curSize() >= 50000; }));
  downloader_->requestStop();
  server().knobs().releaseStalls();
  standin::Knob ignore;
  ignore.pathPrefix = "/77/images/menu/big.bin._.zip";
  ignore.ignoreRange = true;
  server().knobs().add(ignore);

  start();
  ASSERT_TRUE(testing::runUntil([&] { return complete() || failed(); }, 30));
  EXPECT_EQ(events_, (std::vector<std::string>{"ADDPROGRESS 3", "SETPROGRESS"}));
  EXPECT_EQ(server().requests().to("/77/images/menu/big.bin._.zip").back().header("Range"), "bytes=50000-");
  const auto big = noise(400000);
  EXPECT_EQ(readText(bankFolder() / "big.bin"), std::string(big.begin(), big.end()));
}

TEST_F(SignleDownLoadTest, AnErrorPageFailsThePartAndKeepsTheRecord) {
  server().knobs().add(standin::Knob::errorPage("/77/77.db._.zip", 404));
  start();
  ASSERT_TRUE(testing::runUntil([&] { return failed() || complete(); }));
  EXPECT_EQ(events_, std::vector<std::string>{"DOWNLOADFAILED"});
  EXPECT_EQ(resumeIndex(), "0");
  EXPECT_FALSE(fs::exists(bankFolder() / "vorq_update.db"));
  EXPECT_TRUE(downloader_->isStop());
}

class UpdateFileReceiver final : public SignleDownLoadDelegate {
 public:
  void downLoadFinish(const std::string& path) override { finished = path; }
  void downLoadFailed(const std::string& examId) override { failedBank = examId; }
  std::string finished;
  std::string failedBank;
};

TEST_F(SignleDownLoadTest, AnUpdateCheckDuringAPartDownloadLeavesBothIntact) {
  auto receiver = std::make_shared<UpdateFileReceiver>();
  downloader_->setDelegate(receiver);
  start();
  downloader_->startXmlDownload(ServiceHosts::current().packageBase() + "77/update.xml._.zip", kBank);
  ASSERT_TRUE(testing::runUntil([&] { return (complete() || failed()) && !receiver->finished.empty(); }, 30));

  EXPECT_EQ(events_, (std::vector<std::string>{"ADDPROGRESS 3", "ADDPROGRESS 3", "SETPROGRESS"}));
  EXPECT_EQ(receiver->finished, (bankFolder() / "update.xml._.zip").string());
  EXPECT_EQ(readText(receiver->finished), readText(packages_ / kBank / "update.xml._.zip"));
  const auto big = noise(400000);
  EXPECT_EQ(readText(bankFolder() / "big.bin"), std::string(big.begin(), big.end()));
}

TEST_F(SignleDownLoadTest, AFailedUpdateFileIsReportedToTheDelegate) {
  auto receiver = std::make_shared<UpdateFileReceiver>();
  downloader_->setDelegate(receiver);
  server().knobs().add(standin::Knob::errorPage("/77/update.xml._.zip", 500));
  downloader_->startXmlDownload(ServiceHosts::current().packageBase() + "77/update.xml._.zip", kBank);
  ASSERT_TRUE(testing::runUntil([&] { return !receiver->failedBank.empty(); }));
  EXPECT_EQ(receiver->failedBank, kBank);
  EXPECT_TRUE(receiver->finished.empty());
}

TEST(SignleDownLoadURLs, PartURLsEscapeTheBankAndEachSegment) {
  const std::string host = ServiceHosts::current().packageHost();
  EXPECT_EQ(SignleDownLoad::partURL("41", "/41.db"), host + "/41/41.db._.zip");
  EXPECT_EQ(SignleDownLoad::partURL("41", "/images/menu/moni.png"), host + "/41/images/menu/moni.png._.zip");
  EXPECT_EQ(SignleDownLoad::partURL("4 1?", "/a b/c#d.png"), host + "/4%201%3F/a%20b/c%23d.png._.zip");
}

}  // namespace
}  // namespace talvenor
