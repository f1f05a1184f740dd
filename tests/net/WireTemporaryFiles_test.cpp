// The files a request makes in tmp, listed while it runs and after it
// ends: a form body streamed from disk and a download through a temporary
// file, for a request that finishes, is cancelled, fails on a dropped
// connection or times out. Whatever the end, tmp is empty afterwards,
// except for the partial file of a download that may resume. Also the
// explicit removal operations.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "net/WireFormDataRequest.h"
#include "net/WireHTTPRequest.h"
#include "net/WireHTTPRequestErrors.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/string_path.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"
#include "wire_request_recorder.h"

namespace talvenor {
namespace {

namespace fs = std::filesystem;
using platform::URL;
using test::Gate;
using test::RecordedRequest;
using test::TestHttpServer;
using test::TestResponse;

enum class End { Finished, Cancelled, Failed, TimedOut };
enum class Kind { FileBody, Download, ResumableDownload };

const char* nameOf(End end) {
  switch (end) {
    case End::Finished: return "finished";
    case End::Cancelled: return "cancelled";
    case End::Failed: return "failed";
    case End::TimedOut: return "timed out";
  }
  return "";
}

const char* nameOf(Kind kind) {
  switch (kind) {
    case Kind::FileBody: return "file body";
    case Kind::Download: return "download destination";
    case Kind::ResumableDownload: return "resumable download";
  }
  return "";
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

constexpr std::size_t kBodySize = 200000;
constexpr std::size_t kBytesBeforeStall = 65536;

class WireTemporaryFilesTest : public testing::SandboxTest {
 protected:
  void advance(double seconds) {
    clock_->advance(seconds);
    test::letNetworkThreadCatchUp();
    platform::RunLoop::main()->runOnce(platform::kDefaultRunLoopMode, 0);
  }

  std::string tmp() const { return sandbox().temporary(); }

  std::unique_ptr<testing::VirtualClock> clock_;
};

TEST_F(WireTemporaryFilesTest, EveryEndOfARequestLeavesTmpAsItWas) {
  struct Case {
    Kind kind;
    End end;
  };
  std::vector<Case> cases;
  for (Kind kind : {Kind::FileBody, Kind::Download, Kind::ResumableDownload}) {
    for (End end : {End::Finished, End::Cancelled, End::Failed, End::TimedOut}) cases.push_back({kind, end});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.kind)) + ", " + nameOf(c.end));
    fs::remove_all(tmp());
    fs::create_directories(tmp());
    const std::vector<std::string> before = filesIn(tmp());
    EXPECT_EQ(before, std::vector<std::string>{});
    if (c.end == End::TimedOut) clock_ = std::make_unique<testing::VirtualClock>();

    Gate gate;
    TestHttpServer server;
    std::mutex seenMutex;
    std::vector<std::string> seenByServer;  // tmp while the server handles the request
    bool handled = false;                    // the route has run and seen tmp
    const bool download = c.kind != Kind::FileBody;
    TestResponse response;
    response.body = std::string(kBodySize, 'd');
    if (c.end == End::Failed) {
      response.drop = TestResponse::Drop::MidBody;
      response.dropAfterBodyBytes = kBytesBeforeStall;
    } else if (c.end != End::Finished || download) {
      if (download) {
        response.stallDuringBody = &gate;
        response.stallAfterBodyBytes = kBytesBeforeStall;
      } else {
        response.stallBeforeHeaders = &gate;
      }
    }
    server.route("*", "/r", [&](const RecordedRequest&) {
      std::lock_guard lock(seenMutex);
      seenByServer = filesIn(tmp());
      handled = true;
      return response;
    });

    std::shared_ptr<WireHTTPRequest> request;
    if (download) {
      request = WireHTTPRequest::requestWithURL(URL::URLWithString(server.url("/r")));
      request->setDownloadDestinationPath(platform::stringByAppendingPathComponent(sandbox().documents(), "out.bin"));
      request->setAllowResumeForFileDownloads(c.kind == Kind::ResumableDownload);
      if (c.kind == Kind::ResumableDownload) {
        request->setTemporaryFileDownloadPath(platform::stringByAppendingPathComponent(tmp(), "out.part"));
      }
    } else {
      auto form = WireFormDataRequest::requestWithURL(URL::URLWithString(server.url("/r")));
      form->setPostValue(platform::Value("hello"), "text");
      form->setData(platform::Data(5000, 0x42), std::string("shot.jpg"), std::string("image/jpeg"), "pic");
      request = form;
    }
    request->startAsynchronous();

    // While it runs, tmp holds the request's file.
    if (download && c.end != End::Failed) {
      ASSERT_TRUE(testing::runUntil([&] { return !filesIn(tmp()).empty() && gate.hasWaiters(); }));
    } else {
      // The server counts a request before its route runs: wait for the
      // route, so that what it saw of tmp is settled before the request ends.
      ASSERT_TRUE(testing::runUntil([&] {
        std::lock_guard lock(seenMutex);
        return handled;
      }));
      EXPECT_EQ(server.requestCount(), 1u);
    }
    const std::vector<std::string> during = filesIn(tmp());

    switch (c.end) {
      case End::Finished:
        gate.open();
        break;
      case End::Cancelled:
        request->cancel();
        break;
      case End::Failed:
        break;
      case End::TimedOut:
        for (int second = 0; second < 20 && !request->isFinished(); ++second) advance(1);
        break;
    }
    ASSERT_TRUE(testing::runUntil([&] { return request->isFinished(); }));
    gate.open();

    const std::map<End, long> expectedCode = {{End::Cancelled, WireRequestCancelledErrorType},
                                              {End::Failed, WireConnectionFailureErrorType},
                                              {End::TimedOut, WireRequestTimedOutErrorType}};
    if (c.end == End::Finished) {
      EXPECT_FALSE(request->error());
    } else {
      ASSERT_TRUE(request->error());
      EXPECT_EQ(request->error()->code(), expectedCode.at(c.end));
    }
    if (download) {
      if (c.end != End::Failed) {
        EXPECT_EQ(during.size(), 1u);
      }
    } else {
      std::lock_guard lock(seenMutex);
      EXPECT_EQ(seenByServer.size(), 1u);  // the body file
    }

    // Only a download that may resume keeps its partial file.
    const std::vector<std::string> after = filesIn(tmp());
    if (c.kind == Kind::ResumableDownload && c.end != End::Finished) {
      EXPECT_EQ(after, std::vector<std::string>{"out.part"});
    } else {
      EXPECT_EQ(after, before);
    }
    clock_.reset();
  }
}

TEST_F(WireTemporaryFilesTest, TheRemovalOperationsDeleteTheirFileAndClearTheField) {
  auto request = WireHTTPRequest::requestWithURL(URL::URLWithString("http://127.0.0.1:9/"));
  const std::string download = platform::stringByAppendingPathComponent(tmp(), "download");
  const std::string inflated = platform::stringByAppendingPathComponent(tmp(), "inflated");
  const std::string upload = platform::stringByAppendingPathComponent(tmp(), "upload");
  for (const auto& path : {download, inflated, upload}) std::ofstream(path) << "x";
  request->setTemporaryFileDownloadPath(download);
  request->setTemporaryUncompressedDataDownloadPath(inflated);
  request->setPostBodyFilePath(upload);

  EXPECT_TRUE(request->removeTemporaryDownloadFile());
  EXPECT_TRUE(request->removeTemporaryUncompressedDownloadFile());
  EXPECT_TRUE(request->removeTemporaryUploadFile());
  EXPECT_TRUE(request->removeTemporaryCompressedUploadFile());  // no field set: nothing to do
  EXPECT_EQ(filesIn(tmp()), std::vector<std::string>{});
  EXPECT_EQ(request->temporaryFileDownloadPath(), "");
  EXPECT_EQ(request->temporaryUncompressedDataDownloadPath(), "");
  EXPECT_EQ(request->postBodyFilePath(), "");
  EXPECT_FALSE(request->error());

  // A file that is gone already counts as removed; one that cannot be
  // removed is an error of code 8.
  EXPECT_TRUE(WireHTTPRequest::removeFileAtPath(download, nullptr));
  const std::string locked = platform::stringByAppendingPathComponent(tmp(), "locked");
  fs::create_directories(locked + "/inner");
  std::ofstream(locked + "/inner/file") << "x";
  fs::permissions(locked + "/inner", fs::perms::owner_read | fs::perms::owner_exec);
  platform::ErrorRef error;
  const bool removed = WireHTTPRequest::removeFileAtPath(locked + "/inner/file", &error);
  fs::permissions(locked + "/inner", fs::perms::owner_all);
  if (::geteuid() != 0) {  // the superuser may delete anything
    EXPECT_FALSE(removed);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), WireFileManagementError);
    EXPECT_EQ(error->localizedDescription(), "Failed to delete file at path '" + locked + "/inner/file'");
  }
}

}  // namespace
}  // namespace talvenor
