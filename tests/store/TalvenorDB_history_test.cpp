// The per-user database under a user's growing history: every read and
// write the screens make finds its rows through an index, a file written
// before the indexes gains them, and a paper's answers are stored whole or
// not at all, even when the process is killed half-way through.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_result_set.h"
#include "store/TalvenorDB.h"
#include "support/forked_child.h"
#include "talvenor_db_fixture.h"

namespace talvenor {
namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;
using testing::TalvenorDBTest;

// ---------------------------------------------------------------------------
// The statements the store runs, seen through SQLite's trace of every
// connection the process opens.

std::mutex tracedLock;
std::set<std::string>* traced = nullptr;  // guarded by tracedLock

int recordStatement(unsigned type, void*, void* statement, void*) {
  if (type != SQLITE_TRACE_STMT) return 0;
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  std::lock_guard guard(tracedLock);
  if (traced && sql) traced->insert(sql);
  return 0;
}

int traceConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, recordStatement, nullptr);
  return SQLITE_OK;
}

using ConnectionHook = int (*)(sqlite3*, const char**, const sqlite3_api_routines*);

// Installs a hook on every connection opened while it lives.
class EveryNewConnection final {
 public:
  explicit EveryNewConnection(ConnectionHook hook) : hook_(hook) {
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(hook_));
  }
  ~EveryNewConnection() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(hook_)); }
  EveryNewConnection(const EveryNewConnection&) = delete;
  EveryNewConnection& operator=(const EveryNewConnection&) = delete;

 private:
  ConnectionHook hook_;
};

// The plan lines of a statement on the test's own connection.
std::vector<std::string> queryPlan(SqlDatabase& db, const std::string& sql) {
  std::vector<std::string> lines;
  sqlite3_stmt* plan = nullptr;
  if (sqlite3_prepare_v2(db.sqliteHandle(), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &plan, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db.sqliteHandle()) << " in " << sql;
    return lines;
  }
  while (sqlite3_step(plan) == SQLITE_ROW) {
    const auto* detail = sqlite3_column_text(plan, 3);
    lines.emplace_back(detail ? reinterpret_cast<const char*>(detail) : "");
  }
  sqlite3_finalize(plan);
  return lines;
}

// A plan line that reads a whole table or a whole index of it.
bool readsEveryRow(const std::string& line) {
  return line.rfind("SCAN ", 0) == 0 && line != "SCAN CONSTANT ROW";
}

TEST_F(TalvenorDBTest, EveryReadAndWriteOfTheScreensFindsItsRowsThroughAnIndex) {
  std::set<std::string> statements;
  {
    std::lock_guard guard(tracedLock);
    traced = &statements;
  }
  {
    EveryNewConnection tracing(traceConnection);
    // Online: a paper stored, handed in and revisited, then every read the
    // screens make of it.
    std::shared_ptr<TalvenorDB> db = openDatabase();
    std::shared_ptr<MangerCache> cache = onlinePaper("41", "P1");
    db->insertInfoToDataBaseOnlineWith(
        cache, Dictionary::make({{"单项选择题", Array::make({Value("1"), Value("2")})}}));
    saveAnswers(cache, {answer("1", "A", "1", "1", "1"), answer("2", "B", "2", "0", "0")}, true);
    cache->setMArr_answers(std::make_shared<QuestionList>(QuestionList{answer("2", "A", "1", "0", "1")}));
    db->updateTab_question_onlineWithExam(cache, TalvenorDB::AnswerWrite::Revisit);
    for (int type = 1; type <= 3; ++type) {
      db->getWrongListWith("41", type);
      db->getCountWithTestpaperid("P1", "41", type);
      db->getQuestionsWith("41", "P1", type);
    }
    db->getTestInfomationWith("41", "P1");

    // Offline: a paper copied from the bank, handed in and revisited, and
    // the same reads.
    copyFixturePaper("6001");
    cache = MangerCache::sampleMangerCacheWith(std::nullopt);
    cache->setStr_testPaperID("6001");
    saveAnswers(cache, {answer("10001", "C", "1", "1"), answer("10010", "B", "2", "1")}, false);
    cache->setMArr_answers(std::make_shared<QuestionList>(QuestionList{answer("10010", "A", "1", "1")}));
    db = TalvenorDB::sampleDataBase("7");
    db->updateTab_offlineWith(cache, TalvenorDB::AnswerWrite::Revisit);
    for (const char* module : {"我的收藏", "错题重做", "成绩统计"}) db->getTestPapersWithExamid("41", module);
    for (int type = 1; type <= 3; ++type) {
      db->getWrongOrCollectCountWithExamid("41", "6001", type);
      db->getAnswerCardWithExamid("41", "6001", type);
    }
    db->getTestReportWithExamid("41", "6001");
    db->answerableTallyOfType("41", "6001", "单项选择题");

    // Reads and writes that serve both modes.
    const std::tuple<const char*, const char*, const char*> papers[] = {{"talvenor", "P1", "1"},
                                                                        {"download", "6001", "10001"}};
    for (const auto& [mode, paper, question] : papers) {
      db->getisRightQuestionCount("41", paper, "单项选择题", mode);
      db->hasAnsweredQuestion("41", paper, mode);
      db->SelectTheQuestionRightCount("41", paper, mode);
      db->getAnswerWithQuestionid(question, mode, "41", paper);
      db->getTheQuestionCollected(question, paper, "41", mode);
      db->getTheQuestion_offlineMark(question, mode, "41", paper);
      db->getStoredAnswerWith(question, mode, "41", paper);
      for (const char* module : {"我的收藏", "错题重做"}) db->makeTheTestpaperUncollected(paper, "41", mode, module);
    }
    db->DeleteTab_exam_offlineWithExam_id("41");
    TalvenorDB::clearDataBase();
  }
  {
    std::lock_guard guard(tracedLock);
    traced = nullptr;
  }

  std::shared_ptr<SqlDatabase> file = inspect();
  int checked = 0;
  for (const std::string& sql : statements) {
    if (sql.find("tab_question_") == std::string::npos || sql.rfind("CREATE ", 0) == 0) continue;
    ++checked;
    for (const std::string& line : queryPlan(*file, sql)) {
      EXPECT_FALSE(readsEveryRow(line)) << line << "\n  in " << sql;
    }
  }
  // Every kind of statement was seen: stores, answer writes, the lists,
  // the counts, the cards and the report.
  EXPECT_GE(checked, 40);
}

TEST_F(TalvenorDBTest, AFileWrittenBeforeTheIndexesGainsThemOnItsFirstOpenAndKeepsItsRows) {
  {
    // The file as it was written before: the tables only, with rows.
    std::shared_ptr<SqlDatabase> file = inspect();
    ASSERT_TRUE(file->executeUpdate(
        "CREATE TABLE tab_question_online (exam_id TEXT, menu_type TEXT, testpaper_id TEXT, testpaper_name TEXT, "
        "question_id TEXT, question_type TEXT, question_count TEXT, answer_choose TEXT, question_score TEXT, ismake "
        "TEXT, isright TEXT, iscollect TEXT, status TEXT, starttime TEXT, endtime TEXT);"));
    ASSERT_TRUE(file->executeUpdate(
        "INSERT INTO tab_question_online (exam_id, testpaper_id, question_id, answer_choose, isright) VALUES "
        "('41', 'P1', '1', 'B', '2'), ('41', 'P1', '2', 'C', '1')"));
  }
  std::shared_ptr<TalvenorDB> db = openDatabase();
  std::shared_ptr<SqlDatabase> file = inspect();
  std::set<std::string> indexes;
  std::shared_ptr<SqlResultSet> names =
      file->executeQuery("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL");
  while (names->next()) indexes.insert(names->stringForColumnIndex(0).value_or(""));
  names->close();
  EXPECT_EQ(indexes, (std::set<std::string>{"idx_question_online_paper", "idx_question_online_question",
                                            "idx_question_offline_paper", "idx_question_offline_question",
                                            "idx_question_offline_parent"}));
  EXPECT_EQ(file->intForQuery("SELECT count(*) FROM tab_question_online"), 2);
  EXPECT_EQ(db->getAnswerWithQuestionid("1", "talvenor", "41", "P1"), "B");
  EXPECT_FLOAT_EQ(db->getCountWithTestpaperid("P1", "41", 1), 1.0f);
  // Opening it again makes nothing twice.
  EXPECT_EQ(openDatabase()->getAnswerWithQuestionid("2", "talvenor", "41", "P1"), "C");
  EXPECT_EQ(file->intForQuery("SELECT count(*) FROM sqlite_master WHERE type='index'"), 5);
}

// ---------------------------------------------------------------------------
// A hand-in cut off by the end of the process.

// The row whose update ends the process; set before the fork.
sqlite3_int64 rowThatKills = 0;

void killOnRowUpdate(void*, int operation, const char*, const char* table, sqlite3_int64 row) {
  if (operation == SQLITE_UPDATE && row == rowThatKills && std::string(table).rfind("tab_question_", 0) == 0) {
    ::kill(::getpid(), SIGKILL);
  }
}

int killingConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
  sqlite3_update_hook(db, killOnRowUpdate, nullptr);
  return SQLITE_OK;
}

TEST_F(TalvenorDBTest, AHandInKilledBetweenTwoAnswersLeavesThePaperAsItWas) {
  struct Case {
    bool online;
    TalvenorDB::AnswerWrite kind;
  };
  for (const Case& c : {Case{true, TalvenorDB::AnswerWrite::HandIn}, Case{true, TalvenorDB::AnswerWrite::Revisit},
                        Case{false, TalvenorDB::AnswerWrite::HandIn}, Case{false, TalvenorDB::AnswerWrite::Revisit}}) {
    SCOPED_TRACE(std::string(c.online ? "online " : "offline ") +
                 (c.kind == TalvenorDB::AnswerWrite::HandIn ? "hand-in" : "revisit"));
    const std::string table = c.online ? "tab_question_online" : "tab_question_offline";
    const std::string paper = c.online ? "P1" : "6001";
    const std::vector<std::string> ids =
        c.online ? std::vector<std::string>{"1", "2", "3", "4", "5"}
                 : std::vector<std::string>{"10001", "10002", "10003", "10004", "10005"};
    auto paperCache = [&] {
      std::shared_ptr<MangerCache> cache = onlinePaper("41", paper);
      cache->setStr_startTime("1400000000");
      return cache;
    };

    // The paper as a first session left it, written by a process that
    // ended normally: each question answered "A" and right.
    signIn("7");
    if (!c.online) testing::buildBankDatabase(bankFolder("7", "41"));
    const int setUp = testing::runInChild([&] {
      std::shared_ptr<TalvenorDB> db = openDatabase();
      if (c.online) {
        platform::ArrayRef listed = Array::make();
        for (const std::string& id : ids) listed->addObject(Value(id));
        db->insertInfoToDataBaseOnlineWith(paperCache(), Dictionary::make({{"单项选择题", Value(listed)}}));
      } else {
        copyFixturePaper(paper);
      }
      std::vector<std::shared_ptr<Question>> first;
      for (const std::string& id : ids) first.push_back(answer(id, "A", "1", "0", "1"));
      saveAnswers(paperCache(), first, c.online);
    });
    ASSERT_TRUE(WIFEXITED(setUp) && WEXITSTATUS(setUp) == 0);

    auto snapshot = [&] {
      std::vector<std::string> rows;
      std::shared_ptr<SqlDatabase> file = inspect();
      std::shared_ptr<SqlResultSet> found = file->executeQuery(
          "SELECT question_id, answer_choose, question_score, ismake, isright, iscollect, status, starttime, endtime "
          "FROM " +
          table + " ORDER BY rowid");
      while (found && found->next()) {
        std::string row;
        for (int column = 0; column < found->columnCount(); ++column) {
          row += found->stringForColumnIndex(column).value_or("<null>") + "|";
        }
        rows.push_back(row);
      }
      return rows;
    };
    const std::vector<std::string> before = snapshot();
    ASSERT_FALSE(before.empty());
    rowThatKills = inspect()->intForQuery("SELECT rowid FROM " + table + " WHERE question_id=? AND testpaper_id=?",
                                          ids[2], paper);
    ASSERT_GT(rowThatKills, 0);

    // The next session answers every question "B", wrong; its process is
    // killed as the third answer is being written.
    const int handIn = testing::runInChild([&] {
      EveryNewConnection killing(killingConnection);
      std::shared_ptr<TalvenorDB> db = openDatabase();
      std::shared_ptr<MangerCache> cache = paperCache();
      std::vector<std::shared_ptr<Question>> second;
      for (const std::string& id : ids) second.push_back(answer(id, "B", "2", "1", "0"));
      cache->setMArr_answers(std::make_shared<QuestionList>(std::move(second)));
      cache->setStr_endTime("1400000100");
      if (c.online) {
        db->updateTab_question_onlineWithExam(cache, c.kind);
      } else {
        db->updateTab_offlineWith(cache, c.kind);
      }
    });
    ASSERT_TRUE(WIFSIGNALED(handIn) && WTERMSIG(handIn) == SIGKILL) << "the hand-in ran to its end";

    EXPECT_EQ(snapshot(), before);
    // The file takes the next hand-in whole. It runs in a child too: this
    // process opens the user's file only through connections of its own,
    // so no child starts with one of the store's kept connections.
    const int next = testing::runInChild([&] {
      saveAnswers(paperCache(), {answer(ids[0], "D", "2", "0", "0"), answer(ids[2], "D", "2", "0", "0")},
                  c.online);
    });
    ASSERT_TRUE(WIFEXITED(next) && WEXITSTATUS(next) == 0);
    EXPECT_EQ(inspect()->intForQuery("SELECT count(*) FROM " + table + " WHERE answer_choose='D'"), 2);
    ASSERT_TRUE(inspect()->executeUpdate("DELETE FROM " + table));
  }
}

}  // namespace
}  // namespace talvenor
