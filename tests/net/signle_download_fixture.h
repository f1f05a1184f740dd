// The fixture of the bank package downloader's tests: a three-part bank
// ("/77.db", a 400,000-byte "big.bin" that does not compress, "moni.png")
// packed into a folder of its own and served by the stand-in, the shared
// downloader, and what it announced (notifications, and the figures its
// delegate read at a failure).
//
// Thread safety: main thread only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "net/SignleDownLoad.h"
#include "platform/foundation/notification_center.h"
#include "standin/packaging/bank_package.h"
#include "standin_fixture.h"
#include "store/TalvenorClient.h"
#include "support/bank_fixture.h"
#include "support/run_until.h"

namespace talvenor::testing {

namespace fs = std::filesystem;

inline constexpr const char* kBank = "77";
// The large part, its package's path on the server and its partial file.
inline constexpr const char* kBigPart = "/77/images/menu/big.bin._.zip";
inline constexpr const char* kBigPartial = "big.temp";
inline constexpr std::size_t kBigSize = 400000;
inline constexpr const char* kList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
    "  <file version=\"3\" path=\"\\77.db\"/>\n"
    "  <file version=\"1\" path=\"\\images\\menu\\big.bin\"/>\n"
    "  <file version=\"1\" path=\"\\images\\menu\\moni.png\"/>\n"
    "</root>\n";

inline std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether two byte strings are equal, telling where they part when not
// (the strings are too long to print).
inline ::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto differ = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  return ::testing::AssertionFailure() << actual.size() << " bytes, expected " << expected.size()
                                       << "; they part at byte " << (differ.first - actual.begin());
}

// Bytes that do not compress, so the part is large enough to stop midway.
inline std::vector<uint8_t> noise(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = 12345;
  for (auto& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

// Records what the downloader's delegate hears, and the progress figures
// at the moment a part fails.
class DownloadReceiver final : public SignleDownLoadDelegate {
 public:
  void downLoadFinish(const std::string& path) override { finished = path; }
  void downLoadFailed(const std::string& examId) override {
    failedBank = examId;
    auto downloader = SignleDownLoad::sampleSignleDownLoad();
    figuresAtFailure = {downloader->curSize(), downloader->allSize()};
  }
  std::string finished;
  std::string failedBank;
  std::pair<float, float> figuresAtFailure{-1, -1};
};

class SignleDownLoadTest : public StandinTest {
 protected:
  SignleDownLoadTest() : packages_(fs::temp_directory_path() / ("services-bank-" + std::to_string(::getpid()))) {
    standin::BankSources sources;
    sources.bankId = kBank;
    sources.updateXml = kList;
    sources.databaseSql = readText(bankFixtureSqlPath());
    sources.mediaContent = [](std::string_view name) {
      return name == "big.bin" ? noise(kBigSize) : standin::sampleMediaContent(name);
    };
    std::string error;
    EXPECT_TRUE(standin::writeBankPackages(packages_.string(), sources, &error)) << error;
  }
  ~SignleDownLoadTest() override { fs::remove_all(packages_); }
  std::vector<std::string> extraPackageRoots() const override { return {packages_.string()}; }

  void SetUp() override {
    StandinTest::SetUp();
    downloader_ = SignleDownLoad::sampleSignleDownLoad();
    downloader_->setDelegate(receiver_);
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
    StandinTest::TearDown();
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
  // Starts and serves the loop until this start completes the bank or
  // fails a part; false when neither happens in time.
  bool startAndSettle() {
    const std::size_t before = events_.size();
    start();
    return runUntil(
        [&] {
          return std::any_of(events_.begin() + static_cast<std::ptrdiff_t>(before), events_.end(), [](const auto& e) {
            return e == kSetProgressNotification || e == kDownloadFailedNotification;
          });
        },
        30);
  }
  // Makes the next start fetch the large part.
  void resumeAtBigPart() {
    TalvenorClient::setquestioninfo(platform::Dictionary::make({{"questionId", platform::Value("1")}}), "077");
  }
  // The large part's package as the server holds it.
  std::string bigPackage() const { return readText(packages_ / kBank / "images/menu/big.bin._.zip"); }
  std::string bigContent() const {
    const auto bytes = noise(kBigSize);
    return std::string(bytes.begin(), bytes.end());
  }
  fs::path bigPartial() const { return bankFolder() / kBigPartial; }
  // Leaves a partial file of the large part holding `bytes`.
  void savePartial(const std::string& bytes) {
    fs::create_directories(bankFolder());
    std::ofstream(bigPartial(), std::ios::binary) << bytes;
  }

  fs::path packages_;
  std::shared_ptr<SignleDownLoad> downloader_;
  std::vector<platform::NotificationToken> tokens_;
  std::vector<std::string> events_;
  std::shared_ptr<DownloadReceiver> receiver_ = std::make_shared<DownloadReceiver>();
};

}  // namespace talvenor::testing

