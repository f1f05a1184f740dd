// Compressed bodies from the test server, inflated at the end or as they
// arrive, into memory, to a data receiver or into a destination file: the
// caller gets the inflated bytes in every setting. A body that would
// inflate past the cap fails the request instead of filling memory or
// disk, and an in-memory body is inflated once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "net/WireHTTPRequest.h"
#include "net/WireHTTPRequestErrors.h"
#include "platform/foundation/string_path.h"
#include "support/http_server/gzip.h"
#include "support/http_server/test_http_server.h"
#include "support/sandbox_fixture.h"
#include "wire_request_recorder.h"

namespace talvenor {
namespace {

namespace fs = std::filesystem;
using platform::URL;
using test::TestHttpServer;
using test::TestResponse;

enum class Into { Memory, Receiver, File };

const char* nameOf(Into into) {
  switch (into) {
    case Into::Memory: return "memory";
    case Into::Receiver: return "data receiver";
    case Into::File: return "file";
  }
  return "";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// Text that compresses well but not to nothing, long enough to arrive in
// many reads.
std::string sampleText(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; text.size() < size; ++i) text += "line " + std::to_string(i) + " of the reply\n";
  text.resize(size);
  return text;
}

class WireGzipInflationTest : public testing::SandboxTest {
 protected:
  struct Outcome {
    std::shared_ptr<WireHTTPRequest> request;
    std::shared_ptr<test::RecordingDelegate> receiver;
    std::string destination;
  };

  Outcome fetch(const std::string& path, bool waitToInflate, Into into, std::uint64_t cap = 0) {
    Outcome outcome;
    outcome.request = WireHTTPRequest::requestWithURL(URL::URLWithString(server.url(path)));
    outcome.request->setShouldWaitToInflateCompressedResponses(waitToInflate);
    if (cap != 0) outcome.request->setMaximumInflatedResponseLength(cap);
    if (into == Into::Receiver) {
      outcome.receiver = std::make_shared<test::RecordingDelegate>(std::make_shared<test::ReportLog>(), true);
      outcome.request->setDelegate(outcome.receiver);
    }
    if (into == Into::File) {
      outcome.destination = platform::stringByAppendingPathComponent(sandbox().documents(), "body.txt");
      fs::remove(outcome.destination);
      outcome.request->setDownloadDestinationPath(outcome.destination);
    }
    outcome.request->startSynchronous();
    return outcome;
  }

  TestHttpServer server;
};

TEST_F(WireGzipInflationTest, TheCallerGetsTheInflatedBodyInEverySetting) {
  const std::string body = sampleText(700000);
  TestResponse response = TestResponse::text(body);
  response.gzip = true;
  response.framing = TestResponse::Framing::Chunked;
  response.chunkSize = 4096;
  server.route("GET", "/z", response);

  for (bool wait : {true, false}) {
    for (Into into : {Into::Memory, Into::Receiver, Into::File}) {
      SCOPED_TRACE(std::string(wait ? "inflated at the end, " : "inflated as it arrives, ") + nameOf(into));
      const Outcome outcome = fetch("/z", wait, into);
      ASSERT_FALSE(outcome.request->error());
      ASSERT_TRUE(outcome.request->isResponseCompressed());
      switch (into) {
        case Into::Memory:
          EXPECT_EQ(outcome.request->responseString(), body);
          ASSERT_TRUE(outcome.request->responseData());
          EXPECT_EQ(outcome.request->responseData()->size(), body.size());
          break;
        case Into::Receiver: {
          // The receiver gets what arrived: inflated when inflating as it
          // arrives, as sent otherwise.
          const std::string received(outcome.receiver->received.begin(), outcome.receiver->received.end());
          if (wait) {
            EXPECT_LT(received.size(), body.size());
            EXPECT_EQ(received.substr(0, 2), "\x1f\x8b");
          } else {
            EXPECT_EQ(received, body);
          }
          break;
        }
        case Into::File:
          EXPECT_EQ(readFile(outcome.destination), body);
          EXPECT_EQ(outcome.request->temporaryUncompressedDataDownloadPath(), "");
          break;
      }
    }
  }
  // Nothing of either temporary file is left.
  EXPECT_TRUE(fs::is_empty(sandbox().temporary()));
}

TEST_F(WireGzipInflationTest, ABodyThatWouldInflatePastTheCapFailsTheRequest) {
  // 32 MiB of zeros travel as about 32 KiB, compressed once here rather than
  // by the server at every request: on a loaded machine compressing them
  // again and again outlasted the requests' time-out.
  TestResponse response = TestResponse::text(test::gzipCompress(std::string(32u << 20, '\0')));
  response.header("Content-Encoding", "gzip");
  server.route("GET", "/bomb", response);
  constexpr std::uint64_t kCap = 1u << 20;

  for (bool wait : {true, false}) {
    for (Into into : {Into::Memory, Into::Receiver, Into::File}) {
      if (wait && into == Into::Receiver) continue;  // the receiver inflates nothing then
      SCOPED_TRACE(std::string(wait ? "inflated at the end, " : "inflated as it arrives, ") + nameOf(into));
      const Outcome outcome = fetch("/bomb", wait, into, kCap);
      ASSERT_TRUE(outcome.request->error());
      EXPECT_EQ(outcome.request->error()->code(), WireCompressionError);
      EXPECT_EQ(outcome.request->error()->localizedDescription(),
                "Decompression of data stopped: the result would exceed the limit of 1048576 bytes");
      if (into == Into::File) {
        EXPECT_FALSE(fs::exists(outcome.destination));
      }
      if (into == Into::Receiver) {
        EXPECT_LE(outcome.receiver->received.size(), kCap);
      }
      if (into == Into::Memory && !wait) {
        auto kept = outcome.request->rawResponseData();
        EXPECT_TRUE(!kept || kept->size() <= kCap);
      }
    }
  }
  EXPECT_TRUE(fs::is_empty(sandbox().temporary()));

  // Under the cap the same body comes through.
  const Outcome allowed = fetch("/bomb", true, Into::Memory, 64u << 20);
  ASSERT_FALSE(allowed.request->error());
  EXPECT_EQ(allowed.request->responseData()->size(), 32u << 20);
}

TEST_F(WireGzipInflationTest, TheDefaultCapIs256MiB) {
  auto request = WireHTTPRequest::requestWithURL(URL::URLWithString(server.url("/")));
  EXPECT_EQ(request->maximumInflatedResponseLength(), 256u << 20);
}

TEST_F(WireGzipInflationTest, AnInMemoryBodyIsInflatedOnce) {
  TestResponse response = TestResponse::text(sampleText(100000));
  response.gzip = true;
  server.route("GET", "/z", response);
  const Outcome outcome = fetch("/z", true, Into::Memory);
  ASSERT_FALSE(outcome.request->error());
  const auto first = outcome.request->responseData();
  ASSERT_TRUE(first);
  EXPECT_EQ(outcome.request->responseData(), first);  // the same bytes, not inflated again
  EXPECT_EQ(outcome.request->responseString(), sampleText(100000));
}

}  // namespace
}  // namespace talvenor
