// The peer stand-in running in-process on loopback for the SDK's request
// tests, inside a fresh sandbox, with a delegate that records what a
// request tells it in order.
//
// Thread safety: main thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peers/peers_server.h"
#include "platform/foundation/collections.h"
#include "sdk/PimApi/IraveziRequest.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {

// Records each callback as a line, and keeps the last result, error and
// raw reply.
class RecordingRequestDelegate final : public IraveziRequestDelegate {
 public:
  void requestLoading(IraveziRequest&) override { calls.push_back("loading"); }
  void requestDidReceiveResponse(IraveziRequest& request, const platform::URLResponseRef&) override {
    calls.push_back("response");
    bufferAtResponse = request.responseText() ? request.responseText()->size() : 999;
  }
  void requestDidFailWithError(IraveziRequest&, const platform::ErrorRef& failure) override {
    calls.push_back("fail");
    error = failure;
  }
  void requestDidLoad(IraveziRequest&, const platform::Value& parsed, const platform::Data& data) override {
    calls.push_back("load");
    result = parsed;
    loadedData = data;
  }
  void requestDidLoadRawResponse(IraveziRequest&, const platform::Data& data) override {
    calls.push_back("raw");
    raw = data;
  }

  bool ended() const { return !calls.empty() && (calls.back() == "load" || calls.back() == "fail"); }

  std::vector<std::string> calls;
  platform::Value result;
  platform::ErrorRef error;
  platform::Data raw;
  platform::Data loadedData;
  size_t bufferAtResponse = 0;
};

class PeersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server_ = peers::PeersServer::start(peers::PeersOptions{}, &error);
    ASSERT_TRUE(server_) << error;
    delegate_ = std::make_shared<RecordingRequestDelegate>();
  }
  void TearDown() override {
    if (server_) server_->stop();
  }

  std::string url(const std::string& path) const { return server_->origin() + path; }

  // Runs a request to its end; false when it did not end in time.
  bool runToEnd(IraveziRequest& request) {
    request.connect();
    return runUntil([this] { return delegate_->ended(); });
  }

  std::shared_ptr<IraveziRequest> makeRequest(const platform::DictionaryRef& params, const std::string& method,
                                              const std::string& path) {
    return IraveziRequest::getRequestWithParams(params, method, delegate_, url(path));
  }

  // The one request the server got for the path.
  peers::RecordedRequest receivedAt(const std::string& path) {
    const auto requests = server_->requests().to(path);
    EXPECT_EQ(requests.size(), 1u) << path;
    return requests.empty() ? peers::RecordedRequest{} : requests.front();
  }

  ScopedSandbox sandbox_;
  std::unique_ptr<peers::PeersServer> server_;
  std::shared_ptr<RecordingRequestDelegate> delegate_;
};

}  // namespace talvenor::testing
