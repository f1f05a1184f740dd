// The question screen against an in-process administration service: the
// paths of the answer-sheet, question and feedback requests, a form field
// of a recorded post, a question reply, and a fixture whose service
// answers every question request with that reply.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "net/ServiceHosts.h"
#include "platform/foundation/clock.h"
#include "question_fixture.h"
#include "support/http_server/test_http_server.h"

namespace talvenor::testing {

using test::RecordedRequest;
using test::TestHttpServer;
using test::TestResponse;

inline constexpr const char* kSheetPath = "/index.php/Admin/Question/answerSheet";
inline constexpr const char* kQuestionPath = "/index.php/Admin/Question/questions";
inline constexpr const char* kFeedbackPath = "/index.php/Admin/Question/feedback";

// A form field of a multipart body.
inline std::string formField(const std::string& body, const std::string& name) {
  const std::string marker = "name=\"" + name + "\"\r\n\r\n";
  const auto start = body.find(marker);
  if (start == std::string::npos) return "<absent>";
  const auto from = start + marker.size();
  return body.substr(from, body.find("\r\n", from) - from);
}

// A question reply for an id, its stem holding words that contain "null".
inline std::string questionReply(const std::string& id) {
  return R"({"status":1,"data":{"qid":")" + id +
         R"(","typeName":"single","typeNameSon":null,"QuestionContent":"nullable 题干 )" + id +
         R"(","selectAnswer":"甲|乙","answer":"A","QuestionAnalysis":"","videoURL":null,"QuestionScore":"1"}})";
}

// One connection per request: a screen's posts never meet a connection
// the server has already closed.
inline TestHttpServer::Options oneShotConnections() {
  TestHttpServer::Options options;
  options.keepAlive = false;
  return options;
}

class OnlineQuestionTest : public QuestionScreenTest {
 protected:
  OnlineQuestionTest() {
    // Real time: under a virtual clock an idle loop would jump to the
    // posts' 60-second time-out while the server is still answering.
    platform::Clock::setVirtual(false);
    setenv(ServiceHosts::kAdminHostVariable, ("http://" + server_.hostAndPort()).c_str(), 1);
    server_.route("POST", kQuestionPath, [](const RecordedRequest& request) {
      return TestResponse::text(questionReply(formField(request.body, "id")), "application/json");
    });
  }
  ~OnlineQuestionTest() override { unsetenv(ServiceHosts::kAdminHostVariable); }

  void answerSheet(const std::string& reply) {
    server_.route("POST", kSheetPath, TestResponse::text(reply, "application/json"));
  }

  // The ids the question requests asked for, in order.
  std::vector<std::string> askedQuestions() const {
    std::vector<std::string> ids;
    for (const auto& request : server_.requests()) {
      if (request.path == kQuestionPath) ids.push_back(formField(request.body, "id"));
    }
    return ids;
  }

  std::shared_ptr<VC_Question> openPaper(const std::string& module = "Examtest") {
    return openScreen("talvenor", "P1", module);
  }

  bool overlayShown(int tag) const { return root_ && root_->view()->viewWithTag(tag) != nullptr; }

  // Waits until no request of the screen is in flight.
  void waitForReplies() {
    ASSERT_TRUE(runUntil([&] { return !overlayShown(11) && !overlayShown(12); }));
  }

  // Closes a screen and waits until it has gone.
  void close(const std::shared_ptr<VC_Question>& screen) {
    screen->dismissViewControllerAnimated(false);
    ASSERT_TRUE(runUntil([&] { return !root_->presentedViewController(); }));
  }

  TestHttpServer server_{oneShotConnections()};
};

}  // namespace talvenor::testing
