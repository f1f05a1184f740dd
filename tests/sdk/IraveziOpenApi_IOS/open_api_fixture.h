// The peer stand-in running in-process on loopback inside a fresh sandbox,
// for the open-API call tests, with a target that records what a call
// hands it.
//
// Thread safety: main thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peers/peers_server.h"
#include "sdk/IraveziOpenApi_IOS/APIBase.h"
#include "sdk/PimApi/APIResponse.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {

// A login object's request table: records responses, the permission
// questions and the calls it was told to forget.
class RecordingTable final : public APIRequestTable {
 public:
  bool iraveziNeedPerformIncrAuth(const std::vector<std::string>& permissions) override {
    questions.push_back(permissions);
    return deliverAfterQuestion;
  }
  void deleteAPIRequestBySeq(const std::string& seq) override { forgotten.push_back(seq); }

  // The selector that records into `responses`.
  static APIBase::Selector recorder() {
    return [](APIBaseTarget& target, const std::shared_ptr<APIResponse>& response) {
      static_cast<RecordingTable&>(target).responses.push_back(response);
    };
  }

  bool deliverAfterQuestion = true;
  std::vector<std::shared_ptr<APIResponse>> responses;
  std::vector<std::vector<std::string>> questions;
  std::vector<std::string> forgotten;
};

class OpenApiServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server_ = peers::PeersServer::start(peers::PeersOptions{}, &error);
    ASSERT_TRUE(server_) << error;
  }
  void TearDown() override {
    if (server_) server_->stop();
  }

  std::string url(const std::string& path) const { return server_->origin() + path; }

  // The next reply to the path is `body`.
  void cannedReply(std::string body, const std::string& path = "/user/get_user_info") {
    peers::Knob knob;
    knob.pathPrefix = path;
    knob.reply = peers::CannedReply{200, "text/html", std::move(body)};
    knob.times = 1;
    server_->knobs().add(knob);
  }

  ScopedSandbox sandbox_;
  std::unique_ptr<peers::PeersServer> server_;
};

}  // namespace talvenor::testing
