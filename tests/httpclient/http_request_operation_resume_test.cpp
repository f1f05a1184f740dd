// Resuming a paused HTTP operation against servers that answer the range
// request in every way they do: with the rest of the body, with the whole
// body again (ignoring Range), or with a partial reply whose Content-Range
// is missing, malformed or at another offset. The body handed on is always
// the file's bytes or a clear failure, into memory and into a file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "httpclient/HcHTTPRequestOperation.h"
#include "httpclient/operation_outcome.h"
#include "httpclient/multipart_support.h"
#include "platform/foundation/operation.h"
#include "platform/net/network_errors.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using test::TestResponse;
using testing::Outcome;

constexpr std::size_t kPausedAt = 1000;

std::string fileBody() {
  std::string body;
  for (int i = 0; i < 1500; ++i) body.push_back(static_cast<char>('a' + i % 26));
  return body;
}

// A stream to memory that cannot start again, as a stream writing to a
// socket or a pipe would be.
class OneWayMemoryStream final : public platform::OutputStream {
 public:
  void open() override {
    if (streamStatus() == platform::StreamStatus::NotOpen) setStatus(platform::StreamStatus::Open);
  }
  void close() override { setStatus(platform::StreamStatus::Closed); }
  long write(const std::uint8_t* buffer, std::size_t length) override {
    if (streamStatus() != platform::StreamStatus::Open) return -1;
    bytes_.append(reinterpret_cast<const char*>(buffer), length);
    return static_cast<long>(length);
  }
  bool hasSpaceAvailable() const override { return streamStatus() == platform::StreamStatus::Open; }
  std::optional<platform::Data> dataWrittenToMemory() const override {
    return platform::Data(bytes_.begin(), bytes_.end());
  }

 private:
  std::string bytes_;
};

enum class Output { Memory, File, OneWay };

class HcHTTPRequestOperationResumeTest : public ::testing::Test {
 protected:
  // An operation paused once kPausedAt bytes of the body are in `output`;
  // the resumed request is answered by `resumed`.
  std::shared_ptr<HcHTTPRequestOperation> pausedOperation(Output output, TestResponse resumed) {
    test::Gate& gate = *gates_.emplace_back(std::make_unique<test::Gate>());
    TestResponse first = TestResponse::text(body_, "application/octet-stream");
    first.stallDuringBody = &gate;
    first.stallAfterBodyBytes = kPausedAt;
    server_.route("GET", "/file", first);
    auto operation = HcHTTPRequestOperation::operationWithRequest(
        platform::URLRequest(platform::URL::URLWithString(server_.url("/file"))));
    if (output == Output::File) {
      operation->setOutputStream(platform::OutputStream::outputStreamToFileAtPath(filePath_, false));
    } else if (output == Output::OneWay) {
      operation->setOutputStream(std::make_shared<OneWayMemoryStream>());
    }
    operation->setCompletionBlockWithSuccess(testing::recordSuccess(outcome_), testing::recordFailure(outcome_));
    const auto bytesRead = testing::countBytesRead(*operation);
    queue_->addOperation(operation);
    EXPECT_TRUE(
        testing::runUntil([&] { return gate.hasWaiters() && *bytesRead == static_cast<long long>(kPausedAt); }));
    EXPECT_EQ(bytesHeld(*operation), kPausedAt);
    operation->pause();
    EXPECT_EQ(operation->request().valueForHTTPHeaderField("Range"), "bytes=1000-");
    server_.route("GET", "/file", resumed);
    gate.open();
    return operation;
  }

  static std::size_t bytesHeld(HcHTTPRequestOperation& operation) {
    auto stream = operation.outputStream();
    if (auto offset = stream->fileCurrentOffset()) return static_cast<std::size_t>(*offset);
    auto data = stream->dataWrittenToMemory();
    return data ? data->size() : 0;
  }

  // Resumes and runs until a block ran.
  void resume(HcHTTPRequestOperation& operation) {
    operation.resume();
    ASSERT_TRUE(testing::runUntil([&] { return outcome_.calls() > 0; }));
    EXPECT_TRUE(testing::settleMainQueue());
    EXPECT_EQ(outcome_.calls(), 1);
  }

  std::string delivered(Output output) const {
    if (output == Output::File) return testing::readFile(filePath_);
    const auto* data = outcome_.object.asData();
    return data ? std::string(data->begin(), data->end()) : std::string("<no data>");
  }

  static TestResponse partial(const std::string& contentRange, const std::string& bytes) {
    TestResponse reply = TestResponse::text(bytes, "application/octet-stream");
    reply.status = 206;
    reply.honourRange = false;
    if (!contentRange.empty()) reply.header("Content-Range", contentRange);
    return reply;
  }

  // First, so that it is made before the file path and removed after the
  // server and the queue.
  testing::ScopedSandbox sandbox_;
  const std::string body_ = fileBody();
  const std::string filePath_ = sandbox_.temporary() + "/resume.bin";
  // One per paused load; they outlive the server's threads held at them.
  std::vector<std::unique_ptr<test::Gate>> gates_;
  test::TestHttpServer server_;
  std::shared_ptr<platform::OperationQueue> queue_ = platform::OperationQueue::create();
  Outcome outcome_;
};

TEST_F(HcHTTPRequestOperationResumeTest, TheWholeBodyAgainStartsTheOutputAfresh) {
  TestResponse ignoresRange = TestResponse::text(body_, "application/octet-stream");
  ignoresRange.honourRange = false;
  for (Output output : {Output::Memory, Output::File}) {
    SCOPED_TRACE(output == Output::File ? "file" : "memory");
    outcome_ = Outcome();
    std::size_t progressTotal = 0;
    auto operation = pausedOperation(output, ignoresRange);
    operation->setDownloadProgressBlock(
        [&](unsigned long, long long total, long long) { progressTotal = static_cast<std::size_t>(total); });
    resume(*operation);
    EXPECT_EQ(outcome_.successes, 1) << (outcome_.error ? outcome_.error->localizedDescription() : "");
    EXPECT_EQ(operation->HTTPResponse()->statusCode(), 200);
    EXPECT_EQ(delivered(output), body_);
    EXPECT_EQ(progressTotal, body_.size());
    EXPECT_EQ(server_.lastRequest().header("Range"), "bytes=1000-");
  }
}

TEST_F(HcHTTPRequestOperationResumeTest, APartialReplyIsAppendedOnlyWhereTheOutputEnds) {
  const std::string rest = body_.substr(kPausedAt);
  struct Case {
    const char* name;
    TestResponse reply;
    bool succeeds;
  };
  const Case cases[] = {
      {"the server's own range", TestResponse::text(body_, "application/octet-stream"), true},
      {"the rest, complete length known", partial("bytes 1000-1499/1500", rest), true},
      {"the rest, complete length unknown", partial("bytes 1000-1499/*", rest), true},
      {"odd case and blanks", partial("  BYTES 1000-1499/1500 ", rest), true},
      {"no Content-Range", partial("", rest), false},
      {"malformed Content-Range", partial("bytes 1000-abc/1500", rest), false},
      {"last byte before the first", partial("bytes 1000-999/1500", rest), false},
      {"last byte past the complete length", partial("bytes 1000-1500/1500", rest), false},
      {"unsatisfied form", partial("bytes */1500", rest), false},
      {"another unit", partial("items 1000-1499/1500", rest), false},
      {"an earlier offset", partial("bytes 500-1499/1500", body_.substr(500)), false},
      {"a later offset", partial("bytes 1200-1499/1500", body_.substr(1200)), false},
      {"from the first byte", partial("bytes 0-1499/1500", body_), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    outcome_ = Outcome();
    auto operation = pausedOperation(Output::Memory, c.reply);
    resume(*operation);
    if (c.succeeds) {
      EXPECT_EQ(outcome_.successes, 1);
      EXPECT_EQ(delivered(Output::Memory), body_);
    } else {
      ASSERT_EQ(outcome_.failures, 1);
      EXPECT_EQ(outcome_.error->domain(), platform::NSURLErrorDomain);
      EXPECT_EQ(outcome_.error->code(), platform::NSURLErrorBadServerResponse);
      EXPECT_FALSE(operation->responseData());
    }
  }
}

TEST_F(HcHTTPRequestOperationResumeTest, AWholeReplyFailsAnOutputThatCannotStartAgain) {
  TestResponse ignoresRange = TestResponse::text(body_, "application/octet-stream");
  ignoresRange.honourRange = false;
  auto operation = pausedOperation(Output::OneWay, ignoresRange);
  resume(*operation);
  ASSERT_EQ(outcome_.failures, 1);
  EXPECT_EQ(outcome_.error->domain(), platform::NSURLErrorDomain);
  EXPECT_EQ(outcome_.error->code(), platform::NSURLErrorCannotDecodeContentData);
  EXPECT_EQ(bytesHeld(*operation), kPausedAt);  // nothing of the second reply was written
}

// An error page in place of the rest is a reply of its own: it reaches the
// failure block alone, never after the bytes already held.
TEST_F(HcHTTPRequestOperationResumeTest, AnErrorReplyReplacesTheOutput) {
  TestResponse gone = TestResponse::errorPage(410, "gone");
  auto operation = pausedOperation(Output::Memory, gone);
  resume(*operation);
  ASSERT_EQ(outcome_.failures, 1);
  EXPECT_EQ(outcome_.error->code(), platform::NSURLErrorBadServerResponse);
  const auto data = operation->responseData();
  ASSERT_TRUE(data);
  EXPECT_EQ(std::string(data->begin(), data->end()), "gone");
}

}  // namespace
}  // namespace talvenor
