// The package downloader when a part goes wrong on the wire, against the
// test server standing in for the package host: a part whose connection
// drops is reported to the downloader's delegate, and a resumed part
// whose server answers 206 from another offset than the saved bytes end
// is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/ServiceHosts.h"
#include "net/SignleDownLoad.h"
#include "platform/foundation/notification_center.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

namespace fs = std::filesystem;
using test::Gate;
using test::RecordedRequest;
using test::TestHttpServer;
using test::TestResponse;

constexpr const char* kBank = "77";
constexpr const char* kPartPath = "/77/77.db._.zip";

class FailureReceiver final : public SignleDownLoadDelegate {
 public:
  void downLoadFinish(const std::string& path) override { finished.push_back(path); }
  void downLoadFailed(const std::string& examId) override { failed.push_back(examId); }
  std::vector<std::string> finished;
  std::vector<std::string> failed;
};

class SignleDownLoadFailuresTest : public testing::SandboxTest {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv(ServiceHosts::kPackageHostVariable)) savedHost_ = old;
    setenv(ServiceHosts::kPackageHostVariable, ("http://" + server.hostAndPort()).c_str(), 1);
    downloader_ = SignleDownLoad::sampleSignleDownLoad();
    receiver_ = std::make_shared<FailureReceiver>();
    downloader_->setDelegate(receiver_);
    token_ = platform::NotificationCenter::defaultCenter()->addObserver(
        kDownloadFailedNotification, nullptr, [this](const platform::Notification&) { ++failedNotifications_; });
  }
  void TearDown() override {
    gate.open();
    downloader_->requestStop();
    downloader_->clear();
    downloader_->setDelegate(nullptr);
    token_ = {};
    if (savedHost_) {
      setenv(ServiceHosts::kPackageHostVariable, savedHost_->c_str(), 1);
    } else {
      unsetenv(ServiceHosts::kPackageHostVariable);
    }
  }

  void start() {
    downloader_->setPasuse(true);
    downloader_->startDownLoad(platform::Array::make({platform::Value("/77.db")}), kBank);
  }

  Gate gate;
  TestHttpServer server;
  std::shared_ptr<SignleDownLoad> downloader_;
  std::shared_ptr<FailureReceiver> receiver_;
  platform::NotificationToken token_;
  int failedNotifications_ = 0;
  std::optional<std::string> savedHost_;
};

TEST_F(SignleDownLoadFailuresTest, ATransportFailureOfAPartReachesTheDelegate) {
  TestResponse dropped;
  dropped.body = std::string(50000, 'z');
  dropped.drop = TestResponse::Drop::MidBody;
  dropped.dropAfterBodyBytes = 1000;
  server.route("GET", kPartPath, dropped);

  start();
  ASSERT_TRUE(testing::runUntil([&] { return !receiver_->failed.empty(); }));
  EXPECT_EQ(receiver_->failed, std::vector<std::string>{kBank});
  EXPECT_TRUE(receiver_->finished.empty());
  EXPECT_EQ(failedNotifications_, 1);
  EXPECT_TRUE(downloader_->isStop());
}

TEST_F(SignleDownLoadFailuresTest, A206AtTheWrongOffsetIsRefused) {
  const std::string part(200000, 'p');
  constexpr std::size_t kSaved = 50000;
  server.route("GET", kPartPath, [&](const RecordedRequest& seen) {
    if (!seen.hasHeader("Range")) {
      TestResponse first;
      first.body = part;
      first.stallDuringBody = &gate;
      first.stallAfterBodyBytes = kSaved;
      return first;
    }
    // The rest was asked for, but the answer starts at byte 0.
    TestResponse wrong;
    wrong.status = 206;
    wrong.honourRange = false;
    wrong.body = part;
    wrong.header("Content-Range", "bytes 0-199999/200000");
    return wrong;
  });

  start();
  ASSERT_TRUE(testing::runUntil([&] { return downloader_->curSize() >= kSaved; }));
  downloader_->requestStop();
  gate.open();
  const std::string saved = downloader_->curTempFilePath();
  const std::string whole = downloader_->curFilePath();
  ASSERT_EQ(fs::file_size(saved), kSaved);

  start();
  ASSERT_TRUE(testing::runUntil([&] { return !receiver_->failed.empty(); }));
  EXPECT_EQ(server.lastRequest().header("Range"), "bytes=50000-");
  EXPECT_EQ(receiver_->failed, std::vector<std::string>{kBank});
  EXPECT_TRUE(receiver_->finished.empty());
  EXPECT_EQ(failedNotifications_, 1);
  // Nothing of the refused answer is kept; the saved bytes, which do not
  // match the server's file, go too, so the next start fetches it whole.
  EXPECT_FALSE(fs::exists(saved));
  EXPECT_FALSE(fs::exists(whole));
}

}  // namespace
}  // namespace talvenor
