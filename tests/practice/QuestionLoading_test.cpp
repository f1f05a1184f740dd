// Loading a set on the question screen: the online answer sheet and
// questions from an in-process administration service, online lists from
// the per-user database, and the first load of a downloaded bank's paper
// on the operation's thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Tools/SqlKit/sql_result_set.h"
#include "online_question_fixture.h"
#include "platform/foundation/clock.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "question_fixture.h"
#include "support/bank_fixture.h"

namespace talvenor::testing {
namespace {

// The online screens of this file talk to the fixture's administration
// service.
class OnlineLoadTest : public OnlineQuestionTest {};

// Each case is a different shape of sheet data. After the sheet request, the screen must ask for
// the first id it finds and show that question under the first key's title. The expected ids show
// that numeric ids come back as text ("41"), a single id stands for a one-item list ("31"), and an
// empty first sub-section is passed over ("51").
TEST_F(OnlineLoadTest, TheAnswerSheetOpensItsFirstQuestion) {
  struct Case {
    const char* name;
    const char* data;
    const char* firstId;
  };
  const Case cases[] = {
      {"arrays", R"({"keys":["单选题","多选题"],"list":{"单选题":["11","12"],"多选题":["13"]}})", "11"},
      {"sub-sections", R"({"keys":["综合题"],"list":{"综合题":{"a":["21","22"],"b":["23"]}}})", "21"},
      {"single ids", R"({"keys":["综合题"],"list":{"综合题":{"a":"31","b":"32"}}})", "31"},
      {"numeric ids", R"({"keys":["单选题"],"list":{"单选题":[41,42]}})", "41"},
      {"empty first sub-section", R"({"keys":["综合题"],"list":{"综合题":{"a":[],"b":["51"]}}})", "51"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answerSheet(std::string(R"({"status":1,"data":)") + c.data + "}");
    // Requests are recorded across cases, so this count marks where this screen's own requests
    // start: requests[before] is its sheet request.
    const auto before = server_.requestCount();
    auto screen = openPaper();
    waitForReplies();
    const auto requests = server_.requests();
    // At least two requests are needed: the sheet request, then one or more question requests.
    ASSERT_GE(requests.size(), before + 2);
    const auto& sheet = requests[before];
    EXPECT_EQ(sheet.path, kSheetPath);
    EXPECT_EQ(formField(sheet.body, "id"), "P1");
    EXPECT_EQ(formField(sheet.body, "PaperType"), "2");
    ASSERT_FALSE(askedQuestions().empty());
    EXPECT_EQ(askedQuestions().back(), c.firstId);
    EXPECT_EQ(screen->currentQuestionId(), c.firstId);
    // The title must be the sheet's first key exactly as the screen stored it, whatever that key
    // is in the case.
    EXPECT_EQ(screen->lab_tittle->text(), screen->mArr_allKeys->objectAtIndex(0).stringValue());
    EXPECT_TRUE(alerts().history().empty());
    close(screen);
  }
}

// A status sent as the text "1" counts as success. A question field that comes back null reads as
// an empty string, while text containing the word "nullable" is kept and reaches the page. Neither
// overlay (tags 11 and 12) stays up.
TEST_F(OnlineLoadTest, StatusAsTextIsAcceptedAndNullInTextSurvives) {
  answerSheet(R"({"status":"1","data":{"keys":["单选题"],"list":{"单选题":["7"]}}})");
  auto screen = openPaper();
  waitForReplies();
  settle(screen);
  EXPECT_EQ(screen->dict_curQuestion->stringForKey("QuestionContent"), "nullable 题干 7");
  EXPECT_EQ(screen->dict_curQuestion->stringForKey("typeNameSon"), "");
  EXPECT_NE(screen->web_questionView->pageText().find("nullable"), std::string::npos);
  EXPECT_TRUE(alerts().history().empty());
  EXPECT_FALSE(overlayShown(11));
  EXPECT_FALSE(overlayShown(12));
}

// Replies that load no question: the message each gives, no question
// requested, nothing on screen.
TEST_F(OnlineLoadTest, SheetsThatLoadNoQuestionSaySo) {
  struct Case {
    const char* reply;
    const char* message;
  };
  // The first four replies are rejected or cannot be parsed, so they give the load-failed message.
  // The last three are accepted but give no first question: the keys are empty, the key is missing
  // from the list, or its array is empty.
  const Case cases[] = {
      {R"({"status":0,"data":{"keys":["单选题"],"list":{"单选题":["7"]}}})", kQuestionPageLoadFailedMessage},
      {"not json", kQuestionPageLoadFailedMessage},
      {"", kQuestionPageLoadFailedMessage},
      {R"({"status":1,"data":{"keys":["单)", kQuestionPageLoadFailedMessage},
      // Accepted, but without a first question.
      {R"({"status":1,"data":{"keys":[],"list":{"单选题":["7"]}}})", kNoQuestionsMessage},
      {R"({"status":1,"data":{"keys":["多选题"],"list":{"单选题":["7"]}}})", kNoQuestionsMessage},
      {R"({"status":1,"data":{"keys":["单选题"],"list":{"单选题":[]}}})", kNoQuestionsMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    answerSheet(c.reply);
    // Alerts pile up over the cases, so the check is for exactly one new alert per reply.
    const auto shownBefore = alerts().history().size();
    auto screen = openPaper();
    waitForReplies();
    ASSERT_EQ(alerts().history().size(), shownBefore + 1);
    EXPECT_EQ(alerts().history().back()->promptMessage(), c.message);
    EXPECT_TRUE(askedQuestions().empty());
    EXPECT_TRUE(screen->dict_curQuestion->empty());
    // Presses the first button of any alert that is still up, so it is not on screen when the next
    // case opens its paper.
    if (auto shown = alerts().front()) shown->pressButtonAtIndex(0);
    close(screen);
  }
}

// The data is not an object, the list is an array, or the list is missing. Each gives the
// no-questions alert with a single button. Pressing it closes the screen and shows the tab bar
// again.
TEST_F(OnlineLoadTest, ASheetWithoutAListClosesTheScreenFromItsAlert) {
  for (const char* data : {R"("list")", R"({"keys":["单选题"],"list":["7"]})", R"({"keys":["单选题"]})"}) {
    SCOPED_TRACE(data);
    answerSheet(std::string(R"({"status":1,"data":)") + data + "}");
    auto screen = openPaper();
    // A hidden tab bar is installed so the test can see that closing from the alert shows it
    // again.
    if (host_) {
      host_->tabBar = platform::View::create();
      host_->tabBar->setHidden(true);
    }
    waitForReplies();
    auto alert = alerts().front();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->promptMessage(), kNoQuestionsMessage);
    EXPECT_EQ(alert->promptButtonTitles(), std::vector<std::string>{"确定"});
    EXPECT_EQ(root_->presentedViewController(), screen);
    alert->pressButtonAtIndex(0);
    ASSERT_TRUE(runUntil([&] { return !root_->presentedViewController(); }));
    EXPECT_FALSE(host_->tabBar->isHidden());
  }
}

// The server drops the connection before sending headers. The screen reports a timeout, removes
// overlay 11 and leaves getAnswers_post false.
TEST_F(OnlineLoadTest, TransportFailureSaysSoAndRemovesTheOverlay) {
  TestResponse dropped;
  dropped.drop = TestResponse::Drop::BeforeHeaders;
  server_.route("POST", kSheetPath, dropped);
  auto screen = openPaper();
  ASSERT_TRUE(runUntil([] { return alerts().hasAlert(); }));
  EXPECT_EQ(alerts().front()->promptMessage(), kRequestTimedOutMessage);
  EXPECT_FALSE(overlayShown(11));
  EXPECT_FALSE(screen->getAnswers_post);
}

TEST_F(OnlineLoadTest, OpenersAndModulesDecideWhatLoads) {
  // Stored rows: 1 wrong, 2 favourite, 3 plain.
  storeRow("talvenor", "1", "1", "B", "2", "0");
  storeRow("talvenor", "2", "1", "A", "1", "1");
  storeRow("talvenor", "3", "2");
  auto file = SqlDatabase::databaseWithPath(sandbox_.documents() + "/TalvenorDB");
  ASSERT_TRUE(file->open());
  // Gives every stored row the same question_type.
  ASSERT_TRUE(file->executeUpdate("UPDATE tab_question_online SET question_type='单选题'"));
  file->close();
  struct Case {
    const char* module;
    const char* firstAsked;  // "" when nothing is asked for
    bool asksForSheet;
  };
  // The modules that read stored rows start on the wrong row ("1") or the favourite row ("2") and
  // never ask for the sheet. MenuAddPapers and Chapter fetch the sheet and ask for its id "9". An
  // unknown module sends no request at all.
  const Case cases[] = {
      {"Wronredo", "1", false}, {"FileManager", "2", false}, {"Statistics", "1", false},
      {"MenuAddPapers", "9", true}, {"Chapter", "9", true}, {"Unknown", "", false},
  };
  answerSheet(R"({"status":1,"data":{"keys":["单选题"],"list":{"单选题":["9"]}}})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    const auto before = server_.requestCount();
    auto screen = openPaper(c.module);
    waitForReplies();
    const auto requests = server_.requests();
    std::vector<std::string> paths;
    // Keeps only the paths of requests made after this screen opened.
    for (std::size_t i = before; i < requests.size(); ++i) paths.push_back(requests[i].path);
    // An empty firstAsked means the module must not reach the server at all.
    if (*c.firstAsked == 0) {
      EXPECT_TRUE(paths.empty());
    } else {
      ASSERT_FALSE(paths.empty());
      EXPECT_EQ(paths.front() == kSheetPath, c.asksForSheet);
      EXPECT_EQ(askedQuestions().back(), c.firstAsked);
    }
    close(screen);
  }
}

// A large sheet, handed to the screen as its reply: every question is
// stored once and the first one is asked for.
TEST_F(QuestionScreenTest, ALargeSheetIsStoredOnceAndOpensItsFirstQuestion) {
  std::string ids;
  // Builds ids 100001 to 100200, joined by commas with none before the first.
  for (int i = 1; i <= 200; ++i) ids += (i > 1 ? "," : "") + std::to_string(100000 + i);
  auto screen = present();
  // The reply is handed straight to the screen with the answer-sheet flag, so no server round trip
  // is involved.
  screen->getDataWithPostFromServer(R"({"status":1,"data":{"keys":["单选题"],"list":{"单选题":[)" + ids + "]}}}",
                                    kAnswerSheetFlag);
  EXPECT_EQ(screen->lab_tittle->text(), "单选题");
  EXPECT_TRUE(screen->getQuestion_post);
  EXPECT_EQ(screen->mArr_allKeys->count(), 1u);
  auto file = SqlDatabase::databaseWithPath(sandbox_.documents() + "/TalvenorDB");
  ASSERT_TRUE(file->open());
  // 200 rows and a question_count of 200 mean each id was stored once and every row holds the
  // sheet's total.
  auto result = file->executeQuery("SELECT count(*), max(question_count) FROM tab_question_online WHERE testpaper_id='P1'");
  ASSERT_TRUE(result && result->next());
  EXPECT_EQ(result->intForColumnIndex(0), 200);
  EXPECT_EQ(result->intForColumnIndex(1), 200);
  file->close();
}

// ---- A downloaded bank ----

class OfflineLoadTest : public QuestionScreenTest {
 protected:
  // Every test builds bank 41's database in the shared download folder, then points the cache at
  // paper 6001 of exam 41.
  OfflineLoadTest() {
    buildBankDatabase(sandbox_.caches() + "/downloaded/41");
    cache_->setStr_testPaperID("6001");
    cache_->setStr_examid("41");
  }

  // The loading overlay must be present right after opening, before the load is waited for and the
  // page settles.
  std::shared_ptr<VC_Question> openPaper(const std::string& module = "Examtest") {
    auto screen = openScreen("download", "6001", module);
    EXPECT_TRUE(root_->view()->viewWithTag(kSetLoadingTag) != nullptr);
    waitForLoad(screen);
    settle(screen);
    return screen;
  }

  // Returns -1 when the query fails or yields no row, so a broken database is never mistaken for
  // zero stored rows.
  int storedRows() {
    auto file = SqlDatabase::databaseWithPath(sandbox_.documents() + "/TalvenorDB");
    EXPECT_TRUE(file->open());
    auto result = file->executeQuery("SELECT count(*) FROM tab_question_offline WHERE testpaper_id='6001'");
    const int count = result && result->next() ? result->intForColumnIndex(0) : -1;
    file->close();
    return count;
  }
};

// The first opening copies the paper's rows into the per-user table. A second opening must leave
// the count unchanged and start on the same question.
TEST_F(OfflineLoadTest, APaperOpensOnItsFirstQuestionAndIsCopiedOnce) {
  auto screen = openPaper();
  EXPECT_EQ(screen->lab_tittle->text(), "一、单项选择题");
  EXPECT_EQ(screen->currentQuestionId(), "10001");
  EXPECT_EQ(root_->view()->viewWithTag(kSetLoadingTag), nullptr);
  EXPECT_FALSE(screen->web_questionView->pageText().empty());
  EXPECT_TRUE(alerts().history().empty());
  const int rows = storedRows();
  EXPECT_GE(rows, 8);  // the compose question's children too
  dismiss(screen);

  auto again = openPaper();
  EXPECT_EQ(storedRows(), rows);
  EXPECT_EQ(again->currentQuestionId(), "10001");
}

TEST_F(OfflineLoadTest, ResultsReviewReadsThePaperWithoutCopyingIt) {
  // With empty tables, any row counted afterwards could only have been copied by the review
  // itself.
  TalvenorDB::sampleDataBase("");  // the tables exist, empty
  auto review = std::make_shared<VC_Question>();
  review->str_isonline = "download";
  review->str_questionID = "6001";
  review->str_MenuName = "Statistics";
  review->str_fromWhere = "成绩统计";
  review->str_issend = "question";
  review->analysis = true;
  // Shows the root only if it is not already showing, since the screen is presented by hand here
  // rather than through openPaper.
  if (!root_) showRoot();
  root_->presentViewController(review, false);
  waitForLoad(review);
  settle(review);
  EXPECT_EQ(review->currentQuestionId(), "10001");
  EXPECT_EQ(storedRows(), 0);
}

TEST_F(OfflineLoadTest, MissingBankOrPaperSaysThereAreNoQuestions) {
  struct Case {
    const char* name;
    const char* paper;
    bool removeBank;
  };
  // An unknown paper id, or a bank folder without vorq_update.db, must each give the no-questions
  // alert and remove the loading overlay.
  for (const Case& c : {Case{"no such paper", "9999", false}, Case{"no bank database", "6001", true}}) {
    SCOPED_TRACE(c.name);
    if (c.removeBank) std::remove((sandbox_.caches() + "/downloaded/41/vorq_update.db").c_str());
    const auto shownBefore = alerts().history().size();
    auto screen = openScreen("download", c.paper, "Examtest");
    waitForLoad(screen);
    ASSERT_EQ(alerts().history().size(), shownBefore + 1);
    EXPECT_EQ(alerts().history().back()->promptMessage(), kNoQuestionsMessage);
    EXPECT_TRUE(screen->dict_curQuestion->empty());
    EXPECT_EQ(root_->view()->viewWithTag(kSetLoadingTag), nullptr);
    if (auto shown = alerts().front()) shown->pressButtonAtIndex(0);
    dismiss(screen);
  }
}

TEST_F(OfflineLoadTest, WrongAnswersAndFavouritesReadTheStoredRows) {
  // Copies paper 6001 into the per-user table, so the updates below have rows to mark.
  TalvenorDB::sampleDataBase("")->insertQuestionToDBWith("41", "6001");
  storeRow("download", "x", "1");  // another paper's row stays out
  auto file = SqlDatabase::databaseWithPath(sandbox_.documents() + "/TalvenorDB");
  ASSERT_TRUE(file->open());
  // Marks 10004 as answered wrongly and 10007 as a favourite, so Wronredo should start on 10004
  // and FileManager on 10007.
  ASSERT_TRUE(file->executeUpdate("UPDATE tab_question_offline SET isright='2' WHERE question_id='10004'"));
  ASSERT_TRUE(file->executeUpdate("UPDATE tab_question_offline SET iscollect='1' WHERE question_id='10007'"));
  file->close();
  for (const auto& [module, first] : {std::pair{"Wronredo", "10004"}, std::pair{"FileManager", "10007"}}) {
    SCOPED_TRACE(module);
    auto screen = openPaper(module);
    EXPECT_EQ(screen->currentQuestionId(), first);
    dismiss(screen);
  }
}

TEST_F(OfflineLoadTest, TheMainThreadMayReopenTheDatabasesDuringALoad) {
  auto screen = openScreen("download", "6001", "Examtest");
  // For at most 20 rounds, while the load still has queued operations, the main thread drops and
  // reopens both shared databases and queries them. The load must still finish on 10001.
  for (int i = 0; i < 20 && screen->loadQueue()->operationCount() > 0; ++i) {
    TalvenorDB::clearDataBase();
    TalvenorDB::sampleDataBase("")->TableisExist("41");
    Talvenor_VorqDB::clearDataBase();
    Talvenor_VorqDB::sampleDataBase("41")->TheQuestionContentFrom("10001");
  }
  waitForLoad(screen);
  settle(screen);
  EXPECT_EQ(screen->currentQuestionId(), "10001");
}

}  // namespace
}  // namespace talvenor::testing
