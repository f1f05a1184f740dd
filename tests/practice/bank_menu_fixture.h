// The bank menus' fixture: the question screen's application with a tab
// bar, an in-process HTTP service standing in for the question-bank
// service and the administration service (real time), the two fixture
// banks downloaded for the current user, and helpers to open the bank menu
// and read the transient message, the sections and the pushed screens.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/STProgressView.h"
#include "shell/Unity.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/clock.h"
#include "practice/FirstInTheQuestionBankController.h"
#include "practice/SubSecondTheQuestionBankControllerViewController.h"
#include "online_question_fixture.h"
#include "support/bank_fixture.h"
#include "ui/PopMenu.h"

namespace talvenor::testing {

inline constexpr const char* kMenuPath = "/app/GetClassList.ashx";
inline constexpr const char* kGetTempPath = "/index.php/Admin/Question/getTemp";

class BankMenuTest : public QuestionScreenTest {
 protected:
  BankMenuTest() {
    // Real time: the requests are answered by the server's threads.
    platform::Clock::setVirtual(false);
    setenv(ServiceHosts::kServiceHostVariable, ("http://" + server_.hostAndPort()).c_str(), 1);
    showRoot();
    host_->tabBar = platform::View::create();
    buildBankDatabase(sandbox_.caches() + "/downloaded/41");
    buildBankDatabase(sandbox_.caches() + "/downloaded/42", kSecondFixtureBankId);
  }
  ~BankMenuTest() override {
    PopMenu::dismissMenu();
    unsetenv(ServiceHosts::kServiceHostVariable);
  }

  // The bank menu as the user's banks tab (offline) or a bank page
  // (online, with the cache's online id) pushes it.
  std::shared_ptr<FirstInTheQuestionBankController> openMenu(const std::string& bank, bool online) {
    if (online) {
      cache_->setStr_examid_online(bank);
    } else {
      cache_->setStr_examid(bank);
      cache_->setStr_examid_offline(bank);
    }
    auto menu = std::make_shared<FirstInTheQuestionBankController>();
    menu->str_tittle = "初级会计实务";
    menu->str_fromWhere = online ? "talvenor" : "download";
    Unity::pushToViewControllerCurrentViewController(root_, menu, true, nullptr);
    if (online) {
      EXPECT_TRUE(runUntil([&] { return !root_->view()->viewWithTag(kMenuLoadingTag); }));
    }
    runFor(0.5);
    return menu;
  }

  void menuReply(const std::string& body) { server_.route("POST", kMenuPath, TestResponse::text(body, "application/json; charset=utf-8")); }
  void chapterReply(const std::string& body) {
    server_.route("POST", kGetTempPath, TestResponse::text(body, "application/json; charset=utf-8"));
  }

  // Waits for the transient message with that text.
  bool messageShown(const std::string& text) {
    return runUntil([&] {
      auto shown = std::dynamic_pointer_cast<STProgressView>(window_->viewWithTag(kMessageIndicatorTag));
      return shown && shown->myLabel()->text() == std::optional<std::string>(text);
    }, 5);
  }
  bool messageShowing() const { return window_->viewWithTag(kMessageIndicatorTag) != nullptr; }

  // The section titles ("name" online, "Name" offline).
  static std::vector<std::string> titles(const platform::ArrayRef& rows, const char* key) {
    std::vector<std::string> found;
    for (const auto& row : *rows) found.push_back(row.asDictionary() ? row.asDictionary()->objectForKey(key).stringValue() : "?");
    return found;
  }

  // The child of that type the controller pushed last, or nullptr.
  template <typename T>
  static std::shared_ptr<T> pushed(const platform::ViewController& controller) {
    std::shared_ptr<T> found;
    for (const auto& child : controller.childViewControllers()) {
      if (auto typed = std::dynamic_pointer_cast<T>(child)) found = typed;
    }
    return found;
  }

  std::vector<RecordedRequest> requestsTo(const std::string& path) const {
    std::vector<RecordedRequest> found;
    for (const auto& request : server_.requests()) {
      if (request.path == path) found.push_back(request);
    }
    return found;
  }

  TestHttpServer server_{oneShotConnections()};
};

}  // namespace talvenor::testing
