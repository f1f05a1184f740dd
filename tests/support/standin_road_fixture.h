// A test that drives the application through a runner session against the
// stand-in for the services started in-process, in a sandbox of its own and
// under a virtual clock, and the steps the road tests share: the tour's
// first start, a bank added from the recommended list and downloaded from
// its row, and what the stand-in and the stores hold afterwards. The
// process-wide stores name this test's sandbox files only while it runs, so
// they are forgotten before and after.
//
// For test executables that link the application and the stand-in.
// Thread safety: the test's (main) thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/RunnerSession.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "standin/standin_commands.h"
#include "standin/standin_server.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"
#include "store/Talvenor_VorqDB.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {

// Bank 41 as the lists and the user's banks show it, and the parts its
// package host serves, in the order a download fetches them.
inline constexpr const char* kBankTitle = "[3Zor]初级会计实务[免费下载]";
inline const std::vector<std::string> kBankParts = {
    "/41/41.db._.zip",
    "/41/images/menu/zhenti.png._.zip",
    "/41/images/menu/zhangjie.png._.zip",
    "/41/images/menu/moni.png._.zip",
    "/41/images/menu/cuoti.png._.zip",
    "/41/images/menu/shoucang.png._.zip",
    "/41/images/menu/tongji.png._.zip",
};
// The road through a chapter of bank 41 from its bank menu: its section,
// its paper, a wrong answer (marked), the end of the exercise, back to the
// menu.
inline const std::vector<std::string> kChapterRoad = {
    "tap 第一章 会计概述", "tap 第一节 会计的概念与目标", "tap 会计的概念与目标 章节练习", "tap B.实物", "tap 标记",
    "tap 结束练习",       "tap 确定",                   "tap 返回",                   "tap 返回"};

class StandinRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    forgetSharedStores();
    platform::Application::reset();
    platform::UserDefaults::resetStandardUserDefaults();
    std::string error;
    server_ = standin::StandinServer::start(standin::StandinOptions{}, &error);
    ASSERT_TRUE(server_) << error;
    setenv(ServiceHosts::kServiceHostVariable, server_->origin().c_str(), 1);
    addStandinCommands(session_);
  }
  void TearDown() override {
    forgetSharedStores();
    platform::Application::reset();
    platform::UserDefaults::resetStandardUserDefaults();
    unsetenv(ServiceHosts::kServiceHostVariable);
  }

  static void forgetSharedStores() {
    TalvenorDB::clearDataBase();
    Talvenor_VorqDB::clearDataBase();
    MangerCache::clearMangerCache();
  }

  // Lets the session turn this stand-in's knobs, as the program does.
  void addStandinCommands(RunnerSession& session) {
    session.addCommand("standin", standin::kStandinCommandUsage,
                       [this](const std::string& argument, std::ostream& out, std::string* why) {
                         return standin::runStandinCommand(server_.get(), argument, out, why);
                       });
    session.setHeldAnswerCount([this] { return server_->knobs().stalledCount(); });
  }

  // Runs the step and answers the screen it printed (with its messages).
  std::string step(const std::string& line) {
    const std::size_t from = out_.str().size();
    EXPECT_TRUE(session_.execute(line)) << line;
    return out_.str().substr(from);
  }
  // Launches the application and plays the built-in tour up to the comment
  // line that starts with `marker`.
  void playTourUntil(const std::string& marker) {
    session_.launch();
    std::vector<std::string> lines;
    for (const auto& line : RunnerSession::builtInTour()) {
      if (line.rfind(marker, 0) == 0) break;
      lines.push_back(line);
    }
    ASSERT_TRUE(session_.play(lines)) << out_.str();
  }
  // The first start of the tour: the introduction and the category chooser.
  void firstStart() { playTourUntil("# The home tab's recommended list"); }

  // From the recommended list to bank 41's detail page (the list's header
  // with today's free banks is taller than the page: its rows are dragged
  // into view first); answers the page.
  std::string openBankFromRecommendedList() {
    step("tap 推荐");
    step("drag 0 -300");
    return step(std::string("tap ") + kBankTitle);
  }
  // The detail page's bank taken into the user's banks; answers the tab.
  std::string addBankFromItsPage() {
    step("tap 添加题库");
    return step("alert 确定");
  }
  // A tap on the row in the user's banks downloads the list, then each
  // part; answers the screen after "下载完成" is pressed away.
  std::string downloadFromRow() {
    step(std::string("tap ") + kBankTitle);
    EXPECT_TRUE(runUntil([&] { return requestsTo(kBankParts.back()) >= 1; })) << out_.str();
    return step("alert 确定");
  }

  std::size_t requestsTo(const std::string& path) const { return server_->requests().to(path).size(); }
  static std::filesystem::path bankFolder() {
    return std::filesystem::path(platform::Sandbox::current()->caches()) / TalvenorClient::getUserID() /
           "downloaded" / "41";
  }
  // The current user's banks, read afresh from the per-user database.
  static platform::ArrayRef banks() {
    TalvenorDB::clearDataBase();
    return TalvenorDB::sampleDataBase(TalvenorClient::getUserID())->getDownLoadList();
  }
  // The stored answer of the question in that paper of bank 41.
  static platform::DictionaryRef storedAnswer(const std::string& question, const std::string& mode,
                                              const std::string& paper) {
    TalvenorDB::clearDataBase();
    return TalvenorDB::sampleDataBase(TalvenorClient::getUserID())->getStoredAnswerWith(question, mode, "41", paper);
  }

  VirtualClock clock_;
  ScopedSandbox sandbox_;
  std::unique_ptr<standin::StandinServer> server_;
  std::ostringstream out_;
  RunnerSession session_{out_};
};

}  // namespace talvenor::testing
