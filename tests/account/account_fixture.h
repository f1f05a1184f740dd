// Shared pieces of the account screens' tests: the application shell's
// fixture (fresh sandbox, application, device and a key window with a root
// controller that hosts the overlays) against the stand-in for the
// maker's services, started once for the suite on a loopback port, its
// knobs and request log cleared for each test. Time is real: the screens'
// requests run on the network thread, and a virtual clock would jump an
// idle loop to their time-outs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "shell/CustomLoadingView.h"
#include "shell/STDialogView.h"
#include "shell/STProgressView.h"
#include "shell/Unity.h"
#include "shell/app_fixture.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/label.h"
#include "platform/ui/presented_alerts.h"
#include "standin/standin_server.h"
#include "store/TalvenorDB.h"

namespace talvenor::testing {

class AccountTest : public AppTest {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    server_ = standin::StandinServer::start(standin::StandinOptions{}, &error).release();
    ASSERT_TRUE(server_) << error;
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  AccountTest() {
    platform::Clock::setVirtual(false);
    server_->knobs().clear();
    server_->requests().clear();
    setenv(ServiceHosts::kServiceHostVariable, server_->origin().c_str(), 1);
    TalvenorDB::clearDataBase();
    showRoot();
    platform::NotificationCenter::defaultCenter()->addObserver(
        this, "LoginSuccess", nullptr, [this](const platform::Notification& notification) {
          loginSuccesses.push_back(notification.userInfo);
        });
  }
  ~AccountTest() override {
    platform::NotificationCenter::defaultCenter()->removeObserver(this);
    server_->knobs().clear();
    TalvenorDB::clearDataBase();
    unsetenv(ServiceHosts::kServiceHostVariable);
  }

  // Slides the screen in over the root, as the settings tab opens it, and
  // lets it load.
  template <typename Screen>
  std::shared_ptr<Screen> open(std::shared_ptr<Screen> screen) {
    Unity::pushToViewControllerCurrentViewController(root_, screen, true, {});
    return screen;
  }

  // Whether the screen has closed itself.
  static bool isClosed(const platform::ViewController& screen) { return !screen.parentViewController(); }

  // The loading overlays with that tag on the root view.
  int overlaysWithTag(int tag) const {
    int count = 0;
    for (const auto& view : root_->view()->subviews()) {
      if (std::dynamic_pointer_cast<CustomLoadingView>(view) && view->tag() == tag) ++count;
    }
    return count;
  }
  bool anyOverlay() const { return overlaysWithTag(1) + overlaysWithTag(11) > 0; }

  // The text of the application's transient message once it shows (it
  // fills its label on a later turn); "" when none shows by the deadline.
  std::string transientMessage(double deadlineSeconds = kHangSeconds) const {
    std::string shown;
    runUntil(
        [&] {
          for (const auto& view : window_->subviews()) {
            if (auto message = std::dynamic_pointer_cast<STProgressView>(view)) {
              shown = message->myLabel()->text().value_or("");
            }
          }
          return !shown.empty();
        },
        deadlineSeconds);
    return shown;
  }
  // The two-button dialog on the key window, if any.
  std::shared_ptr<STDialogView> dialog() const {
    for (const auto& view : window_->subviews()) {
      if (auto found = std::dynamic_pointer_cast<STDialogView>(view)) return found;
    }
    return nullptr;
  }

  static const platform::PresentedAlerts& alerts() {
    return platform::Application::sharedApplication()->presentedAlerts();
  }
  // Presses the front system alert's first button; a failure when none
  // shows.
  static void dismissAlert() {
    auto front = alerts().front();
    ASSERT_TRUE(front) << "no alert shows";
    front->pressButtonAtIndex(0);
  }
  // The message of the system alert in front, "" when none.
  static std::string alertMessage() {
    auto front = alerts().front();
    return front ? front->promptMessage() : "";
  }

  // Makes the stand-in answer requests to `path` with the JSON body, or
  // drop their connections when the body is null.
  static void answerWith(const std::string& path, const char* body) { answerOn(server_->knobs(), path, body); }
  // The same on any stand-in's knobs.
  static void answerOn(serving::KnobBoard& knobs, const std::string& path, const char* body) {
    serving::Knob knob;
    knob.pathPrefix = path;
    if (body) {
      knob.reply = serving::CannedReply{200, "application/json", body};
    } else {
      knob.dropAfterBytes = 0;
    }
    knobs.add(knob);
  }
  // Makes the stand-in hold every answer until its knobs are cleared.
  static void stallAnswers() {
    standin::Knob stall;
    stall.stallAfterBytes = 0;
    server_->knobs().add(stall);
  }

  static std::size_t requestsTo(const std::string& path) { return server_->requests().to(path).size(); }
  static std::vector<std::string> fieldNames(const serving::RecordedRequest& request) {
    std::vector<std::string> names;
    for (const auto& field : request.fields) names.push_back(field.first);
    return names;
  }

  // Whether any file under the sandbox holds the text.
  bool sandboxHolds(const std::string& text) const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox_.home())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes.find(text) != std::string::npos) return true;
    }
    return false;
  }

  void writeFile(const std::string& path, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // A reply's JSON text with a "user_name" of `bytes` letters, longer than
  // any real name, between `before` and `after`.
  static std::string withNameOf(std::size_t bytes, const std::string& before, const std::string& after) {
    return before + R"("user_name":")" + std::string(bytes, 'n') + "\"" + after;
  }

  static inline standin::StandinServer* server_ = nullptr;
  std::vector<platform::DictionaryRef> loginSuccesses;
};

}  // namespace talvenor::testing
