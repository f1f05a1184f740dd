/*
 * Tests the bank-database reader Talvenor_VorqDB against a fixture bank. They cover menu, chapter
 * and paper lookups, per-question names and batched chapter names, and paper questions read both
 * as dictionaries and by column. They also cover answer cards, each store's queue, the once-made
 * choice of bank and its clearing, read-only and no-create opening, and reads on another thread
 * while the instance is remade. Most tests begin with openFixtureBank, which signs in, builds the
 * file, then stores the exam id in MangerCache before asking for the shared instance. In the tests
 * below, a later sampleDataBase argument does not replace an existing instance; only clearDataBase
 * does.
 */
#include "store/Talvenor_VorqDB.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_database_queue.h"
#include "store/TalvenorDB.h"
#include "store_fixture.h"

namespace talvenor {
namespace {

using platform::ArrayRef;
using platform::DictionaryRef;
using platform::Value;

// Collects the string under key from each row, in row order; a null array gives an empty vector so
// a failed read fails the comparison instead of crashing. Each row must be a dictionary.
std::vector<std::string> column(const ArrayRef& rows, const std::string& key) {
  std::vector<std::string> values;
  if (!rows) return values;
  for (const Value& row : *rows) values.push_back(row.asDictionary()->stringForKey(key));
  return values;
}

// Like column, but for arrays of plain values such as id lists.
std::vector<std::string> texts(const ArrayRef& values) {
  std::vector<std::string> result;
  if (!values) return result;
  for (const Value& value : *values) result.push_back(value.stringValue());
  return result;
}

class VorqDBTest : public testing::StoreTest {
 protected:
  // Installs the fixture bank 41 in the bank folder of the user (or the
  // shared one) and makes it the current bank.
  std::shared_ptr<Talvenor_VorqDB> openFixtureBank(const std::string& userId = "") {
    // Signs in first so the instance looks in the same user's folder the file is built in.
    signIn(userId);
    testing::buildBankDatabase(bankFolder(userId, testing::kFixtureBankId));
    // The cache must hold the id before sampleDataBase runs, since the downloaded-bank test shows
    // the choice follows the cache's ids.
    MangerCache::sampleMangerCacheWith(std::nullopt)->setStr_examid(testing::kFixtureBankId);
    return Talvenor_VorqDB::sampleDataBase(testing::kFixtureBankId);
  }
};

TEST_F(VorqDBTest, MenusChaptersAndPapers) {
  std::shared_ptr<Talvenor_VorqDB> bank = openFixtureBank();
  // Quoted order names sort by a constant: storage order.
  EXPECT_EQ(column(bank->SelectQuemMenuFromTab_exam("41"), "Name"),
            (std::vector<std::string>{"历年真题", "章节练习", "模拟试卷", "错题重做", "我的收藏", "成绩统计"}));
  EXPECT_EQ(column(bank->SelectQuemMenuFromTab_exam("41"), "ModuleName").front(), "Examtest");
  // The F101 flag selects chapters 1001 and 1004, in that order.
  EXPECT_EQ(column(bank->getMenuDirectoryWithFlag("F101"), "ClassTypeid"), (std::vector<std::string>{"1001", "1004"}));
  EXPECT_EQ(column(bank->SelectTheParentFrom("1001"), "Name"),
            (std::vector<std::string>{"第一节 会计的概念与目标", "第二节 会计基本假设"}));
  EXPECT_EQ(column(bank->getTestPapersWithFlag("F101"), "ExamPaperID"),
            (std::vector<std::string>{"5001", "5002", "5003"}));
  EXPECT_EQ(column(bank->SelectThePaperNameFromTable("1005"), "PaperName"),
            (std::vector<std::string>{"货币资金 章节练习"}));
  // The second argument is passed empty; the F102 flag alone yields the one mock paper.
  EXPECT_EQ(column(bank->getTestPapersWithExamid("F102", ""), "PaperName"),
            (std::vector<std::string>{"初级会计实务 模拟试卷（一）"}));
  // Takes dictionaries keyed PaperID and answers paper rows for each, here just paper 6002.
  ArrayRef byList = bank->getTheNameForChapter(
      platform::Array::make({Value(platform::Dictionary::make({{"PaperID", Value("6002")}}))}));
  EXPECT_EQ(column(byList, "ExamPaperID"), (std::vector<std::string>{"6002"}));
  EXPECT_EQ(bank->TheTestPaperName("6002"), "2013年初级会计实务真题");
  // An unknown paper gives nullopt rather than an empty name.
  EXPECT_EQ(bank->TheTestPaperName("9999"), std::nullopt);
}

TEST_F(VorqDBTest, QuestionsAndTheirNames) {
  std::shared_ptr<Talvenor_VorqDB> bank = openFixtureBank("7");
  // One row per question, with what each of the five lookups should answer; 99999 is absent, so
  // every lookup gives nullopt.
  const struct {
    const char* questionId;
    std::optional<std::string> baseType, title, flag, chapter;
  } cases[] = {
      {"10001", "single", "单项选择题", "F102", "模拟试卷"},
      {"10008", "compose", "不定项选择题", "F102", "模拟试卷"},
      {"10010", "single", "不定项选择题", std::nullopt, std::nullopt},  // a sub-question takes its group's title
      {"10020", "single", "单项选择题", "F101", "章节练习"},
      {"99999", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bank->SelectTheQuestionTypeWith(c.questionId), c.baseType) << c.questionId;
    EXPECT_EQ(bank->TheQuestionTypeSon(c.questionId), c.baseType) << c.questionId;
    EXPECT_EQ(bank->GetTheNameForTittle(c.questionId), c.title) << c.questionId;
    EXPECT_EQ(bank->GetTheFlagFrom(c.questionId), c.flag) << c.questionId;
    EXPECT_EQ(bank->getTheChapterName(c.questionId), c.chapter) << c.questionId;
  }
  // Looked up together, in statements of a few hundred ids: the same names,
  // an id asked twice answered once, ids past the first statement too.
  std::vector<std::string> together;
  // Worked count: 600 fillers, 5 case ids and a repeat of 10001 make 606 ids but 605 distinct
  // ones.
  for (int filler = 0; filler < 600; ++filler) together.push_back("absent-" + std::to_string(filler));
  for (const auto& c : cases) together.push_back(c.questionId);
  together.push_back("10001");
  const std::unordered_map<std::string, Talvenor_VorqDB::Text> names = bank->getTheChapterNames(together);
  // Absent ids still get entries (with nullopt), and the duplicate collapses: 600 + 5 = 605.
  EXPECT_EQ(names.size(), 600u + std::size(cases));
  for (const auto& c : cases) EXPECT_EQ(names.at(c.questionId), c.chapter) << c.questionId;
  EXPECT_EQ(names.at("absent-0"), std::nullopt);
  EXPECT_EQ(bank->getTheTypeNameFor("6"), "简答题");
  EXPECT_EQ(bank->TheQuestionContentFrom("10023"),
            "<p>界定会计核算空间范围（the entity's boundary）的基本假设是（　）。</p>");
  // The first argument is given as "ignored"; the row is found by question id alone.
  DictionaryRef question = bank->getTestQuestionsofflineFromTestPaperod("ignored", "10004");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->stringForKey("StandardAnswer"), "BCD");
  EXPECT_EQ(question->stringForKey("QuestionScore"), "2.5");
  // A missing question gives an empty dictionary, not null, since the result is dereferenced
  // unchecked.
  EXPECT_TRUE(bank->getTestQuestionsofflineFromTestPaperod("ignored", "99999")->empty());
  EXPECT_EQ(bank->TheNameForTheAnswerCard("60024"), "四、综合题");
}

// Paper rows keep the bank's order, not id order (10002 before 10001, 10007 before 10006), and the
// sub-questions 10009 to 10011 follow their composite 10008.
TEST_F(VorqDBTest, PaperQuestionsComeWithTheirSubQuestions) {
  std::shared_ptr<Talvenor_VorqDB> bank = openFixtureBank();
  ArrayRef rows = bank->GetTheQuestion("ignored", "6001");
  EXPECT_EQ(column(rows, "QuestionID"), (std::vector<std::string>{"10002", "10001", "10003", "10004", "10005", "10007",
                                                                  "10006", "10008", "10009", "10010", "10011"}));
  DictionaryRef first = rows->objectAtIndex(0).asDictionary();
  // Every row dictionary must carry these keys, even where a value is empty.
  for (const char* key :
       {"QuestionCode", "PID", "QuestionTypeID", "QuestionBaseTypeCode", "QuestionScore", "SelectAnswer",
        "SelectAnswerScore", "StandardAnswer", "QuestionAnalysis", "QuestionContent", "VideoPath"}) {
    EXPECT_TRUE(first->containsKey(key)) << key;
  }
  // Sub-question ids of composite 10017, as plain values.
  EXPECT_EQ(texts(bank->getComposeSmallQuestionWithPID("10017")), (std::vector<std::string>{"10018", "10019"}));
}

TEST_F(VorqDBTest, APapersQuestionsReadByColumnAndTheirChapterNamesMatchTheOtherReads) {
  std::shared_ptr<Talvenor_VorqDB> bank = openFixtureBank();
  // The missing paper is included; rows is dereferenced unchecked, so GetTheQuestion must answer
  // an empty array there, not null.
  for (const char* paper : {"6001", "5002", "5003", "no-such-paper"}) {
    SCOPED_TRACE(paper);
    const ArrayRef rows = bank->GetTheQuestion("ignored", paper);
    const Talvenor_VorqDB::QuestionRows byColumn = bank->paperQuestionRows(paper);
    ASSERT_EQ(byColumn.rows.size(), rows->count());
    for (std::size_t row = 0; row < byColumn.rows.size(); ++row) {
      DictionaryRef expected = rows->objectAtIndex(row).asDictionary();
      // Each column-read row holds exactly one value per column.
      ASSERT_EQ(byColumn.rows[row].size(), byColumn.columns.size());
      for (std::size_t at = 0; at < byColumn.columns.size(); ++at) {
        // Values are matched by column name, so column names must equal the dictionary keys.
        EXPECT_EQ(byColumn.rows[row][at], expected->objectForKey(byColumn.columns[at])) << byColumn.columns[at];
      }
    }
    const std::vector<std::string> ids = column(rows, "QuestionID");
    // The per-paper chapter lookup must agree with the general one for the same ids.
    EXPECT_EQ(bank->getTheChapterNamesInPaper(paper, ids), bank->getTheChapterNames(ids));
  }
  // The id column is found in any case; other columns only as spelled.
  const Talvenor_VorqDB::QuestionRows byColumn = bank->paperQuestionRows("6001");
  EXPECT_TRUE(byColumn.columnNamedInAnyCase("questionid"));
  EXPECT_TRUE(byColumn.columnNamed("QuestionContent"));
  EXPECT_FALSE(byColumn.columnNamed("questioncontent"));
}

TEST_F(VorqDBTest, AnswerCards) {
  std::shared_ptr<Talvenor_VorqDB> bank = openFixtureBank();
  // A card holds allkeys, the ordered section names, and allquestion, mapping each name to its
  // question ids.
  DictionaryRef card = bank->getAnswerCardWithExamid("ignored", "6001");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(texts(card->objectForKey("allkeys").asArray()),
            (std::vector<std::string>{"一、单项选择题", "二、多项选择题", "三、判断题", "四、不定项选择题"}));
  DictionaryRef questions = card->objectForKey("allquestion").asDictionary();
  EXPECT_EQ(texts(questions->objectForKey("一、单项选择题").asArray()),
            (std::vector<std::string>{"10001", "10002", "10003"}));
  EXPECT_EQ(texts(questions->objectForKey("三、判断题").asArray()), (std::vector<std::string>{"10006", "10007"}));
  // A composite question stands as its three sub-questions.
  EXPECT_EQ(texts(questions->objectForKey("四、不定项选择题").asArray()),
            (std::vector<std::string>{"10009", "10010", "10011"}));

  // Two nodes with one name: the name twice, the later node's list.
  DictionaryRef twice = bank->getAnswerCardWithExamid("ignored", "5003");
  EXPECT_EQ(texts(twice->objectForKey("allkeys").asArray()), (std::vector<std::string>{"单项选择题", "单项选择题"}));
  EXPECT_EQ(texts(twice->objectForKey("allquestion").asDictionary()->objectForKey("单项选择题").asArray()),
            (std::vector<std::string>{"10026", "10027"}));
}

// The queue each store keeps is made when asked for, on the store's file.
TEST_F(VorqDBTest, EachStoresQueueIsOnItsOwnFile) {
  std::shared_ptr<Talvenor_VorqDB> bank = openFixtureBank();
  std::shared_ptr<TalvenorDB> user = TalvenorDB::sampleDataBase("");
  struct Case {
    const char* name;
    std::shared_ptr<SqlDatabaseQueue> queue;
    const char* table;
  };
  // Each queue is probed for a table only its own file has.
  const Case cases[] = {{"bank", bank->curDataQueue(), "tb_E_ExamPaper"},
                        {"user", user->curDataQueue(), "tab_exam_offline"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.queue, nullptr);
    bool found = false;
    // The block captures found by reference; the check after it relies on the block having run by
    // the time inDatabase returns.
    c.queue->inDatabase([&](const std::shared_ptr<SqlDatabase>& db) { found = db->tableExists(c.table); });
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(bank->curDataQueue(), cases[0].queue);  // made once
}

TEST_F(VorqDBTest, TheChoiceOfBankIsMadeOnceUntilCleared) {
  std::shared_ptr<Talvenor_VorqDB> bank = openFixtureBank();
  // While an instance exists, asking for bank 42 still returns the bank 41 instance.
  EXPECT_EQ(Talvenor_VorqDB::sampleDataBase("42"), bank);
  EXPECT_EQ(bank->TheTestPaperName("5001"), "会计的概念与目标 章节练习");
  // Clearing drops the instance, so the next call chooses again from the cache's id 42.
  Talvenor_VorqDB::clearDataBase();
  MangerCache::getMangerCache()->setStr_examid("42");
  std::shared_ptr<Talvenor_VorqDB> other = Talvenor_VorqDB::sampleDataBase("42");
  EXPECT_NE(other, bank);
  // Bank 42 is not on the device and nobody is signed in: an empty bank.
  ArrayRef menus = other->SelectQuemMenuFromTab_exam("41");
  ASSERT_NE(menus, nullptr);
  EXPECT_TRUE(menus->empty());
}

TEST_F(VorqDBTest, ADownloadedBankIsChosenByItsOfflineIdOnce) {
  testing::buildBankDatabase(bankFolder("", "41"));
  std::shared_ptr<MangerCache> cache = MangerCache::sampleMangerCacheWith(std::nullopt);
  cache->setStr_examid("99");  // an online bank that is not on the device
  cache->setStr_examid_offline("41");
  // With this flag set, the instance opens by the offline id 41 instead of 99.
  cache->setStr_isonline("downloaded");
  std::shared_ptr<Talvenor_VorqDB> bank = Talvenor_VorqDB::sampleDataBase("41");
  EXPECT_EQ(bank->TheTestPaperName("5001"), "会计的概念与目标 章节练习");
  // The flag is consumed by the opening, so the offline choice is made only once.
  EXPECT_EQ(cache->str_isonline(), std::nullopt);

  // The next opening goes by the online id again: bank 99 has no file.
  Talvenor_VorqDB::clearDataBase();
  EXPECT_EQ(Talvenor_VorqDB::sampleDataBase("41")->TheTestPaperName("5001"), std::nullopt);
}

TEST_F(VorqDBTest, AMissingFileIsNeverCreated) {
  const struct {
    const char* name;
    const char* userId;
    bool answersNil;  // the shared file cannot be opened, rather than an empty bank
  } cases[] = {
      {"signed out", "", false},
      {"signed in", "7", true},
  };
  for (const auto& c : cases) {
    // Drops the instances so each case chooses its bank afresh.
    dropInstances();
    signIn(c.userId);
    // The bank folders exist, so an open that may create would leave a file.
    for (const char* folder : {"", "7"}) {
      ASSERT_TRUE(platform::FileManager::defaultManager().createDirectoryAtPath(bankFolder(folder, "41"), true));
    }
    MangerCache::sampleMangerCacheWith(std::nullopt)->setStr_examid("41");
    std::shared_ptr<Talvenor_VorqDB> bank = Talvenor_VorqDB::sampleDataBase("41");
    ArrayRef menus = bank->SelectQuemMenuFromTab_exam("41");
    if (c.answersNil) {
      EXPECT_EQ(menus, nullptr) << c.name;
    } else {
      ASSERT_NE(menus, nullptr) << c.name;
      EXPECT_TRUE(menus->empty()) << c.name;
    }
    // A null or empty question list both count as zero rows.
    EXPECT_EQ(bank->GetTheQuestion("", "6001") ? bank->GetTheQuestion("", "6001")->count() : 0u, 0u) << c.name;
    EXPECT_EQ(bank->TheTestPaperName("5001"), std::nullopt) << c.name;
    // No database file may appear in either folder after these reads.
    EXPECT_FALSE(exists(bankFolder("", "41") + "/vorq_update.db")) << c.name;
    EXPECT_FALSE(exists(bankFolder("7", "41") + "/vorq_update.db")) << c.name;
  }
  // Ids that would leave the bank folders open nothing.
  for (const std::string& examId : {std::string(), std::string(".."), std::string("41/../../x"), std::string("41\0", 3)}) {
    dropInstances();
    // Each such id still yields an instance, but its reads answer null rather than an empty array.
    EXPECT_EQ(Talvenor_VorqDB::sampleDataBase(examId)->SelectQuemMenuFromTab_exam("41"), nullptr);
  }
}

TEST_F(VorqDBTest, TheBankFileIsOpenedReadOnly) {
  std::shared_ptr<Talvenor_VorqDB> bank = openFixtureBank();
  ASSERT_TRUE(bank->getMenuDirectoryWithFlag("F101"));  // leaves the connection open
  std::shared_ptr<SqlDatabase> connection = bank->curDataBase();
  ASSERT_TRUE(connection->databaseExists());
  // The delete fails because the connection is read-only.
  EXPECT_FALSE(connection->executeUpdate("DELETE FROM tb_L_QueMenu;"));
  EXPECT_EQ(connection->stringForQuery("PRAGMA trusted_schema;"), "0");
  // The six menu rows remain after the failed delete.
  EXPECT_EQ(column(bank->SelectQuemMenuFromTab_exam("41"), "Name").size(), 6u);
}

// A question screen reads the bank on a background operation while the main
// thread switches banks: the reader it holds stays alive and consistent.
TEST_F(VorqDBTest, BackgroundReadsWhileTheInstanceIsClearedAndRemade) {
  openFixtureBank("7");
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::atomic<int> wrong{0};
  // Repeatedly takes whatever instance is current and reads a full paper and a card; any null or
  // short answer counts as wrong.
  std::thread reader([&] {
    while (!stop.load()) {
      std::shared_ptr<Talvenor_VorqDB> bank = Talvenor_VorqDB::sampleDataBase("41");
      ArrayRef rows = bank->GetTheQuestion("", "6001");
      DictionaryRef card = bank->getAnswerCardWithExamid("", "6002");
      // Paper 6001 has 11 rows, as the earlier paper test lists, and the card of 6002 is expected
      // to have four sections.
      if (!rows || rows->count() != 11 || !card || card->objectForKey("allkeys").asArray()->count() != 4) ++wrong;
      ++reads;
    }
  });
  // Runs at least 200 clear-and-remake rounds and keeps going until the reader has done 20 reads;
  // for example, if 20 reads are done by round 150, it still runs to round 200. The 100000 cap
  // stops a stalled reader from hanging the test.
  for (int i = 0; i < 200 || reads.load() < 20; ++i) {
    Talvenor_VorqDB::clearDataBase();
    // Remakes the instance at once, so the reader keeps meeting freshly made instances.
    Talvenor_VorqDB::sampleDataBase("41")->TheTestPaperName("5001");
    if (i > 100000) break;
  }
  stop = true;
  reader.join();
  EXPECT_GE(reads.load(), 20);
  // No wrong reads means every instance a reader held answered fully while others were cleared.
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace talvenor
