// A fixture for the followed-category screens against the stand-in for the
// maker's services, started in-process on an ephemeral loopback port once
// for the suite (knobs and request log cleared for every test): the shell
// tests' application (virtual time, a fresh sandbox and device, a key
// window showing a root controller that hosts the overlays) with every
// service host pointed at the stand-in. Helpers open the chooser, find the overlays shown over it,
// tap buttons and read the messages shown.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shell/STProgressView.h"
#include "shell/Unity.h"
#include "catalogue/FirstPageSeletedAttentionClassViewController.h"
#include "catalogue/FirstSearchViewController.h"
#include "catalogue/FollowedCategories.h"
#include "catalogue/SubClassViewController.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/device.h"
#include "platform/ui/presented_alerts.h"
#include "platform/ui/window.h"
#include "standin/standin_server.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"
#include "shell/app_fixture.h"

namespace talvenor::testing {

class ChoiceTest : public AppTest {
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

  void SetUp() override {
    ASSERT_TRUE(server_);
    server_->knobs().clear();
    server_->requests().clear();
    setenv(ServiceHosts::kServiceHostVariable, server_->origin().c_str(), 1);
    showRoot();
  }

  void TearDown() override {
    // Overlays own themselves until the choice ends.
    platform::NotificationCenter::defaultCenter()->postNotificationName(kAttentionClassesCompleteNotification);
    settle();
    chooser_.reset();
    unsetenv(ServiceHosts::kServiceHostVariable);
    unsetenv("TALVENOR_BANK_SERVICE_HOST");
  }

  // Runs the loop until nothing is pending: no reply on its way, no
  // animation running (virtual time passes at once).
  static void settle() { runFor(1); }

  // The chooser over the root view, once its top-level reply is in.
  std::shared_ptr<FirstPageSeletedAttentionClassViewController> openChooser() {
    chooser_ = std::make_shared<FirstPageSeletedAttentionClassViewController>();
    root_->view()->addSubview(chooser_->view());
    EXPECT_TRUE(runUntil([&] { return !loadingOverlay(chooser_->view()); }));
    settle();
    return chooser_;
  }

  // The overlays shown over `host` (sub-levels or the search), bottom to top.
  template <typename Screen>
  static std::vector<std::shared_ptr<Screen>> overlaysOver(const std::shared_ptr<platform::View>& host) {
    std::vector<std::shared_ptr<Screen>> found;
    for (const auto& view : host->subviews()) {
      if (auto screen = std::dynamic_pointer_cast<Screen>(view->owningViewController())) found.push_back(screen);
    }
    return found;
  }

  // Taps the chooser's category button of `index` and waits for the reply.
  std::shared_ptr<SubClassViewController> drillFromChooser(long index) {
    tap(chooser_->view()->viewWithTag(kCategoryButtonFirstTag + static_cast<int>(index)));
    return awaitSubLevelOver(chooser_->view());
  }

  // Taps a sub-level's row and waits for the reply or the alert.
  static std::shared_ptr<SubClassViewController> drillFromSubLevel(const std::shared_ptr<SubClassViewController>& from,
                                                                   long row) {
    from->myTableView()->simulateTapOnRow(platform::IndexPath{0, row});
    return awaitSubLevelOver(from->view());
  }

  static std::shared_ptr<SubClassViewController> awaitSubLevelOver(const std::shared_ptr<platform::View>& host) {
    EXPECT_TRUE(runUntil([&] { return !loadingOverlay(host); }));
    settle();
    auto found = overlaysOver<SubClassViewController>(host);
    return found.empty() ? nullptr : found.back();
  }

  static std::shared_ptr<platform::View> loadingOverlay(const std::shared_ptr<platform::View>& host) {
    for (const auto& view : host->subviews()) {
      if (view->tag() == 1 && std::dynamic_pointer_cast<CustomLoadingView>(view)) return view;
    }
    return nullptr;
  }

  static void tap(const std::shared_ptr<platform::View>& view) {
    auto control = std::dynamic_pointer_cast<platform::Control>(view);
    ASSERT_TRUE(control);
    control->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
  }

  // The text of the message indicator over the key window ("" when none).
  static std::string shownMessage() {
    auto window = platform::Application::sharedApplication()->keyWindow();
    auto message = window ? std::dynamic_pointer_cast<STProgressView>(window->viewWithTag(kMessageIndicatorTag))
                          : nullptr;
    return message && message->myLabel()->text() ? *message->myLabel()->text() : "";
  }
  static void clearMessage() { Unity::removeSTPFromSuperview(); }

  // The signed-out user's banks, from a fresh database: each bank id with
  // its status ("2" downloaded, "3" downloading, "4" added).
  static void addUsersBanks(const std::vector<std::pair<std::string, std::string>>& banks) {
    TalvenorDB::clearDataBase();
    auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
    for (const auto& [bank, status] : banks) {
      using platform::Value;
      database->InsertTheDownLoadInfoToLogin(platform::Array::make({Value(platform::Dictionary::make(
          {{"exam_id", Value(bank)}, {"exam_name", Value("题库" + bank)}, {"exam_q_count", Value("26")},
           {"exam_size", Value("2.5M")}, {"status", Value(status)}, {"isUpdate", Value("0")}}))}));
    }
  }
  // Every package host path the update scan asked for, in order.
  std::vector<std::string> fetchedFileLists() const {
    std::vector<std::string> fetched;
    for (const auto& request : server_->requests().all()) {
      if (request.path.find("update.xml._.zip") != std::string::npos) fetched.push_back(request.path);
    }
    return fetched;
  }

  // The front message box (TalvenorClient::showTheMessage)'s text ("" when none), answered so the next
  // one can show.
  static std::string takeMessage() {
    auto& alerts = platform::Application::sharedApplication()->presentedAlerts();
    auto front = alerts.front();
    if (!front) return "";
    const std::string message = front->promptMessage();
    alerts.pressButton(front->promptButtonTitles().front());
    return message;
  }
  static void dropMessages() {
    while (!takeMessage().empty()) {
    }
  }

  // The front platform alert's message ("" when none), answered with "确认".
  static std::string takeRefusal() {
    auto& alerts = platform::Application::sharedApplication()->presentedAlerts();
    auto front = alerts.front();
    if (!front) return "";
    EXPECT_EQ(front->promptTitle(), "提示");
    EXPECT_EQ(front->promptButtonTitles(), std::vector<std::string>{"确认"});
    const std::string message = front->promptMessage();
    alerts.pressButton("确认");
    return message;
  }

  // The followed list in the file, as "id" texts.
  static std::vector<std::string> followedIds() {
    std::vector<std::string> ids;
    auto followed = readFollowedCategories();
    for (const auto& record : *followed) ids.push_back(record.asDictionary()->stringForKey("id"));
    return ids;
  }

  // Writes a followed list of `count` records with ids "9001"...
  static void followMany(std::size_t count) {
    auto list = platform::Array::make();
    for (std::size_t i = 0; i < count; ++i) {
      list->addObject(platform::Value(platform::Dictionary::make({{"title", platform::Value("分类")},
                                                                  {"id", platform::Value(std::to_string(9001 + i))},
                                                                  {"num", platform::Value("1")}})));
    }
    Unity::saveAttentionClassesInfo(list);
  }

  // Panel rows (the views below the panel's title label).
  static std::vector<std::shared_ptr<platform::View>> panelRows(const FollowedChoiceScreen& screen) {
    std::vector<std::shared_ptr<platform::View>> rows;
    const auto& subviews = screen.haveSelectedClassesView()->subviews();
    for (std::size_t i = 1; i < subviews.size(); ++i) rows.push_back(subviews[i]);
    return rows;
  }

  static inline standin::StandinServer* server_ = nullptr;
  std::shared_ptr<FirstPageSeletedAttentionClassViewController> chooser_;
};

}  // namespace talvenor::testing
