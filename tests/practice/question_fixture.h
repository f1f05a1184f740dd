// Shared pieces of the question screen's tests: a fixture with virtual
// time, a fresh sandbox and application, a key window whose root presents
// the question screen, the current-bank cache set for bank 41, paper P1,
// and helpers to wait for a page and to read what it shows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shell/app_fixture.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/operation.h"
#include "platform/ui/application.h"
#include "platform/ui/presented_alerts.h"
#include "platform/ui/web_view.h"
#include "practice/VC_Question.h"
#include "Tools/SqlKit/sql_database.h"
#include "store/MangerCache.h"
#include "store/TalvenorDB.h"
#include "store/Talvenor_VorqDB.h"
#include "support/run_until.h"

namespace talvenor::testing {

class QuestionScreenTest : public AppTest {
 protected:
  QuestionScreenTest() {
    MangerCache::clearMangerCache();
    TalvenorDB::clearDataBase();
    Talvenor_VorqDB::clearDataBase();
    cache_ = MangerCache::sampleMangerCacheWith(std::nullopt);
    cache_->setStr_examid_online("41");
    cache_->setStr_examid_offline("41");
    cache_->setStr_testPaperID("P1");
    cache_->setStr_menuName("历年真题");
    cache_->setStr_testPaperName("Paper P1");
    cache_->setStr_startTime("100");
  }
  ~QuestionScreenTest() override {
    // A set still loading on its operation's thread reads the shared
    // databases and cache: it ends first.
    EXPECT_TRUE(runUntilBackgroundWorkEnds()) << "work on other threads outlived the test";
    MangerCache::clearMangerCache();
    TalvenorDB::clearDataBase();
    Talvenor_VorqDB::clearDataBase();
  }

  // Presents a question screen in the data mode with the send state. The
  // default module name loads no set, so a test can show questions itself;
  // offline such a screen reads nothing and says so, and that message is
  // waited for and closed here.
  std::shared_ptr<VC_Question> present(const std::string& mode = "talvenor", const std::string& issend = "NO",
                                       const std::string& module = "") {
    auto screen = openScreen(mode, "P1", module, issend);
    if (module.empty() && mode != "talvenor") {
      EXPECT_TRUE(runUntil([] { return alerts().hasAlert(); }));
      if (auto shown = alerts().front()) shown->pressButtonAtIndex(0);
      waitForLoad(screen);
    }
    return screen;
  }

  // Presents a question screen as a bank menu row opens it.
  std::shared_ptr<VC_Question> openScreen(const std::string& mode, const std::string& paper, const std::string& module,
                                          const std::string& issend = "YES") {
    if (!root_) showRoot();
    auto screen = std::make_shared<VC_Question>();
    screen->str_isonline = mode;
    screen->str_questionID = paper;
    screen->str_questionsType = mode == "talvenor" ? "2" : "1";
    screen->str_issend = issend;
    screen->str_MenuName = module;
    root_->presentViewController(screen, false);
    return screen;
  }

  // Runs the loop until an offline first load has ended.
  static void waitForLoad(const std::shared_ptr<VC_Question>& screen) {
    ASSERT_TRUE(runUntil([&] { return !screen->loadQueue() || screen->loadQueue()->operationCount() == 0; }));
    runFor(0.1);
  }

  // Closes a presented screen and lets the dismissal run out.
  static void dismiss(const std::shared_ptr<VC_Question>& screen) {
    screen->dismissViewControllerAnimated(false);
    runFor(1);
  }

  // An online question record.
  static platform::DictionaryRef onlineQuestion(const std::string& id, const std::string& type,
                                                const std::string& stem = "题干") {
    return platform::Dictionary::make({{"qid", platform::Value(id)},
                                       {"typeName", platform::Value(type)},
                                       {"typeNameSon", platform::Value("")},
                                       {"QuestionContent", platform::Value(stem)},
                                       {"selectAnswer", platform::Value("甲|乙")},
                                       {"answer", platform::Value("A")},
                                       {"QuestionAnalysis", platform::Value("<br />解析")},
                                       {"videoURL", platform::Value("")},
                                       {"QuestionScore", platform::Value("2")}});
  }

  // Shows the question and waits until its page has been filled.
  void show(const std::shared_ptr<VC_Question>& screen, const platform::DictionaryRef& question) {
    screen->dict_curQuestion = question;
    screen->chooseQuestion();
    settle(screen);
  }

  // Runs the loop until neither page is loading.
  static void settle(const std::shared_ptr<VC_Question>& screen) {
    ASSERT_TRUE(runUntil([&] { return !screen->web_questionView->isLoading() && !screen->web_foreQuestion->isLoading(); }));
    runFor(0.1);
  }

  // Stores rows for the questions in tab_question_online, bank 41, paper P1.
  void storeOnlineRows(std::initializer_list<const char*> ids) {
    auto ids_ = platform::Array::make();
    for (const char* id : ids) ids_->addObject(platform::Value(id));
    cache_->setStr_examid("41");
    TalvenorDB::sampleDataBase("")->insertInfoToDataBaseOnlineWith(
        cache_, platform::Dictionary::make({{"单项选择题", platform::Value(ids_)}}));
  }

  // Stores one row of bank 41, paper P1, in the table of the mode, as a
  // save before this visit left it.
  void storeRow(const std::string& mode, const std::string& id, const std::string& status,
                const std::string& answer = "", const std::string& isright = "0", const std::string& iscollect = "0") {
    TalvenorDB::sampleDataBase("");  // makes the file and its tables
    auto file = SqlDatabase::databaseWithPath(sandbox_.documents() + "/TalvenorDB");
    ASSERT_TRUE(file->open());
    const std::string table = mode == "talvenor" ? "tab_question_online" : "tab_question_offline";
    ASSERT_TRUE(file->executeUpdate("INSERT INTO " + table +
                                        " (exam_id, testpaper_id, question_id, answer_choose, ismake, isright, "
                                        "iscollect, status) VALUES ('41', 'P1', ?, ?, '1', ?, ?, ?)",
                                    id, answer, isright, iscollect, status));
    file->close();
  }

  static const platform::PresentedAlerts& alerts() { return platform::Application::sharedApplication()->presentedAlerts(); }

  std::shared_ptr<MangerCache> cache_;
};

}  // namespace talvenor::testing
