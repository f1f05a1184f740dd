// The per-user database's tests: the user's file opened afresh, read
// through a connection of the test's own, and the current-bank cache and
// answer records as the question screen fills them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tools/SqlKit/sql_database.h"
#include "store/Question.h"
#include "store_fixture.h"

namespace talvenor::testing {

class TalvenorDBTest : public StoreTest {
 protected:
  std::shared_ptr<TalvenorDB> openDatabase(const std::string& userId = "7") {
    TalvenorDB::clearDataBase();
    return TalvenorDB::sampleDataBase(userId);
  }

  // Reads the user's file through a connection of the test's own.
  std::shared_ptr<SqlDatabase> inspect(const std::string& fileName = "TalvenorDB7") {
    auto db = SqlDatabase::databaseWithPath(sandbox().documents() + "/" + fileName);
    EXPECT_TRUE(db->open());
    return db;
  }

  static std::shared_ptr<MangerCache> onlinePaper(const std::string& examId, const std::string& paperId) {
    std::shared_ptr<MangerCache> cache = MangerCache::sampleMangerCacheWith(std::nullopt);
    cache->setStr_examid(examId);
    cache->setStr_menuName("历年真题");
    cache->setStr_testPaperID(paperId);
    cache->setStr_testPaperName("Paper " + paperId);
    cache->setStr_startTime("1367337600");
    return cache;
  }

  static std::shared_ptr<Question> answer(const std::string& questionId, const std::string& chosen,
                                          const std::string& isRight, const std::string& collected,
                                          const std::string& score = "") {
    auto record = std::make_shared<Question>();
    record->setStr_qid(questionId);
    record->setStr_choooseAnswer(chosen);
    record->setStr_isright(isRight);
    record->setStr_iscollect(collected);
    record->setStr_status("1");
    record->setStr_fenshu(score);
    return record;
  }

  static void saveAnswers(const std::shared_ptr<MangerCache>& cache, std::vector<std::shared_ptr<Question>> records,
                          bool online) {
    cache->setMArr_answers(std::make_shared<QuestionList>(std::move(records)));
    cache->setStr_endTime("1367338000");
    std::shared_ptr<TalvenorDB> db = TalvenorDB::sampleDataBase("7");
    if (online) {
      db->updateTab_question_onlineWithExam(cache);
    } else {
      db->updateTab_offlineWith(cache);
    }
    cache->setMArr_answers(nullptr);
  }

  // Installs the fixture bank for user 7 and copies one of its papers.
  void copyFixturePaper(const std::string& paperId) {
    signIn("7");
    if (!exists(bankFolder("7", "41") + "/vorq_update.db")) buildBankDatabase(bankFolder("7", "41"));
    MangerCache::sampleMangerCacheWith(std::nullopt)->setStr_examid("41");
    TalvenorDB::sampleDataBase("7")->insertQuestionToDBWith("41", paperId);
  }
};

}  // namespace talvenor::testing
