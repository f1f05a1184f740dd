// A fixture for the package download of the user's banks tab: the tab
// (users_banks_fixture.h) against a stand-in that also serves banks packed
// for these tests, with the progress subtitles the tab showed and helpers
// that tap rows, wait for the download's states and read the records.
//
//   77  three parts: "/77.db", a 400,000-byte "big.bin" that does not
//       compress (large enough to stop midway), "moni.png"
//   78  a list package whose list does not parse
//   79  nothing at all (every request is a 404)
//
// packSmallBank packs more banks of two parts ("/<id>.db", "moni.png") for
// a test of its own.
//
// Thread safety: main thread only.
#pragma once

#include <algorithm>
#include <set>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "catalogue/BankUpdateScan.h"
#include "catalogue/users_banks_fixture.h"
#include "net/SignleDownLoad.h"
#include "platform/ui/presented_alerts.h"
#include "standin/packaging/bank_package.h"
#include "support/bank_fixture.h"

namespace talvenor::testing {

inline constexpr std::size_t kBigPartSize = 400000;

// Bytes that do not compress.
inline std::vector<uint8_t> incompressibleBytes(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = 12345;
  for (auto& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

inline std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class BankDownloadTest : public UsersBanksTest {
 protected:
  static void SetUpTestSuite() {
    packages_ = std::filesystem::temp_directory_path() / ("bank-download-" + std::to_string(::getpid()));
    std::filesystem::remove_all(packages_);
    standin::BankSources sources;
    sources.bankId = "77";
    sources.updateXml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
        "  <file version=\"3\" path=\"\\77.db\"/>\n"
        "  <file version=\"1\" path=\"\\images\\menu\\big.bin\"/>\n"
        "  <file version=\"1\" path=\"\\images\\menu\\moni.png\"/>\n"
        "</root>\n";
    sources.databaseSql = bankFixtureSql();
    sources.mediaContent = [](std::string_view name) {
      return name == "big.bin" ? incompressibleBytes(kBigPartSize) : standin::sampleMediaContent(name);
    };
    std::string error;
    ASSERT_TRUE(standin::writeBankPackages(packages_.string(), sources, &error)) << error;
    const std::string noRoot = "<?xml version=\"1.0\"?>";
    ASSERT_TRUE(standin::writeOneEntryZip((packages_ / "78" / "update.xml._.zip").string(),
                                          {reinterpret_cast<const uint8_t*>(noRoot.data()), noRoot.size()}, &error))
        << error;

    standin::StandinOptions options;
    options.extraPackageRoots = {packages_.string()};
    server_ = standin::StandinServer::start(options, &error).release();
    ASSERT_TRUE(server_) << error;
  }
  static void TearDownTestSuite() {
    ChoiceTest::TearDownTestSuite();
    std::filesystem::remove_all(packages_);
  }

  void SetUp() override {
    UsersBanksTest::SetUp();
    subtitlesAtProgress_.clear();
  }
  void TearDown() override {
    progressToken_ = {};
    server_->knobs().clear();
    server_->withdrawNextVersions();
    auto downloader = SignleDownLoad::sampleSignleDownLoad();
    downloader->requestStop();
    downloader->clear();
    UsersBanksTest::TearDown();
  }

  // The signed-out user's tab showing the banks, in state 4.
  void showBanks(std::initializer_list<std::string> banks) {
    for (const std::string& bank : banks) addBank("", bank);
    openTab();
    appear();
    // Registered after the tab's own observer, so it reads what the tab
    // has just shown.
    progressToken_ = platform::NotificationCenter::defaultCenter()->addObserver(
        kAddProgressNotification, nullptr, [this](const platform::Notification&) {
          if (tab_ && tab_->runningRowView() && tab_->runningRowView()->subtitleLabel()) {
            subtitlesAtProgress_.push_back(tab_->runningRowView()->subtitleLabel()->text().value_or(""));
          }
        });
  }
  // Scrolls the row into sight, as the user does before tapping it, and taps
  // it.
  void tapRow(long row) {
    tab_->tableView()->scrollToRowAtIndexPath(platform::IndexPath{0, row}, platform::TableViewScrollPosition::None,
                                              false);
    tab_->tableView()->simulateTapOnRow(platform::IndexPath{0, row});
  }
  // Waits until the row's record is downloaded and nothing runs.
  bool downloaded(long row) {
    return runUntil([&] { return !tab_->isDownloading() && status(row) == "2"; });
  }
  // Waits until the download stops, whatever the outcome.
  bool stopped() {
    return runUntil([&] { return !tab_->isDownloading(); });
  }
  // Holds the next answer under the path after `bytes` body bytes.
  static void stall(const std::string& path, std::size_t bytes) {
    serving::Knob knob;
    knob.pathPrefix = path;
    knob.stallAfterBytes = bytes;
    knob.times = 1;
    server_->knobs().add(std::move(knob));
  }
  // Waits until a request to the path has come and an answer is held (an
  // answer released before has gone by then).
  static bool stalledAt(const std::string& path) {
    return runUntil([&] { return requestsTo(path) > 0 && server_->knobs().stalledCount() > 0; });
  }

  // Downloads bank 41 on its row, publishes its next version and runs an
  // update scan to its end, so the bank has an update waiting.
  void downloadBank41ThenScanItsNextVersion() {
    tapRow(rowOf("41"));
    ASSERT_TRUE(downloaded(rowOf("41")));
    ASSERT_TRUE(server_->publishNextVersion("41"));
    auto scan = BankUpdateScan::make();
    scan->startXmlDownload();
    ASSERT_TRUE(runUntil([&] { return scan->ended(); }));
  }

  std::string status(long row) const { return tab_->mArr_dataScore().at(static_cast<std::size_t>(row))->stringForKey("status"); }
  std::string subtitle(long row) const {
    return tab_->mArr_dataView().at(static_cast<std::size_t>(row))->subtitleLabel()->text().value_or("");
  }
  static std::size_t requestsTo(const std::string& path) { return server_->requests().to(path).size(); }
  // The message boxes shown so far, by their text.
  static std::vector<std::string> messages() {
    std::vector<std::string> texts;
    for (const auto& prompt : platform::Application::sharedApplication()->presentedAlerts().history()) {
      texts.push_back(prompt->promptMessage());
    }
    return texts;
  }
  static std::size_t countOf(const std::vector<std::string>& texts, const std::string& text) {
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
  }
  // Packs a bank of two parts, "/<id>.db" and "/images/menu/moni.png",
  // into the package folder, and answers its list.
  static std::string packSmallBank(const std::string& bank) {
    standin::BankSources sources;
    sources.bankId = bank;
    sources.updateXml = smallBankList(bank);
    sources.databaseSql = bankFixtureSql();
    std::string error;
    EXPECT_TRUE(standin::writeBankPackages(packages_.string(), sources, &error)) << error;
    return sources.updateXml;
  }
  static std::string smallBankList(const std::string& bank) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
           "  <file version=\"1\" path=\"\\" + bank + ".db\"/>\n"
           "  <file version=\"1\" path=\"\\images\\menu\\moni.png\"/>\n"
           "</root>\n";
  }
  // The row of the bank on the tab, -1 when it has none.
  long rowOf(const std::string& bank) const {
    const auto& records = tab_->mArr_dataScore();
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (records[i]->stringForKey("exam_id") == bank) return static_cast<long>(i);
    }
    return -1;
  }
  // The bank's status in the signed-out user's database.
  static std::string databaseStatus(const std::string& bank) {
    TalvenorDB::clearDataBase();
    const platform::ArrayRef rows = TalvenorDB::sampleDataBase("")->getDownLoadList();
    TalvenorDB::clearDataBase();
    for (const platform::Value& row : *rows) {
      if (row.asDictionary()->stringForKey("exam_id") == bank) return row.asDictionary()->stringForKey("status");
    }
    return "<none>";
  }
  // Every file in the sandbox but the property-list records and the
  // databases, by path.
  std::set<std::string> filesBesidesRecords() const {
    std::set<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox_.home())) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file() || entry.path().extension() == ".plist" || name.starts_with("TalvenorDB")) continue;
      paths.insert(entry.path().string());
    }
    return paths;
  }
  // Presses the front message box's "确定"; false without one.
  static bool pressOK() { return platform::Application::sharedApplication()->presentedAlerts().pressButton("确定"); }

  static std::string resumeIndex(const std::string& key) {
    auto record = TalvenorClient::readquestioninfo(key);
    return record ? record->stringForKey("questionId") : "";
  }

  static inline std::filesystem::path packages_;
  std::vector<std::string> subtitlesAtProgress_;
  platform::NotificationToken progressToken_;
};

}  // namespace talvenor::testing
