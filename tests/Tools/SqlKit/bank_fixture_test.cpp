// The bank fixture builds a database that opens read-only with every table
// of a downloaded bank filled.
#include "support/bank_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_result_set.h"
#include "Tools/SqlKit/temp_folder.h"

namespace talvenor {
namespace {

// Each test builds the bank database under a fresh temporary folder and opens it read-only.
class BankFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty path from the builder means the database was not made.
    path_ = testing::buildBankDatabase(folder_.path() + "/downloaded/41");
    ASSERT_FALSE(path_.empty());
    // Opened read-only, so the update check below must fail.
    ASSERT_TRUE(db_.openWithFlags(SQLITE_OPEN_READONLY));
  }

  testing::TempFolder folder_;
  std::string path_;
  // Declared after folder_, which is constructed first, so its path is ready for this initialiser.
  SqlDatabase db_{folder_.path() + "/downloaded/41/vorq_update.db"};
};

TEST_F(BankFixtureTest, EveryTableIsFilled) {
  // Each table with the row count the fixture is expected to insert into it.
  const std::pair<const char*, int> tables[] = {
      {"tb_E_Question", 26},       {"tb_Dic_QuestionType", 6},         {"tb_E_ExamPaper", 5},
      {"tb_E_ExamPaperNode", 12},  {"tb_E_ExamPaperNodeQuestion", 21}, {"tb_l_DownPaperQuePlan", 5},
      {"tb_L_QueMenu", 6},         {"Tb_E_ChapterClassTypeID", 5},
  };
  for (const auto& [table, count] : tables) {
    // Names the table in any failure inside this iteration.
    SCOPED_TRACE(table);
    EXPECT_TRUE(db_.tableExists(table));
    EXPECT_EQ(db_.intForQuery(std::string("select count(*) from ") + table), count);
  }
  EXPECT_EQ(path_, db_.databasePath());
  // A delete on a read-only connection must be refused.
  EXPECT_FALSE(db_.executeUpdate("delete from tb_E_Question"));  // read-only
}

TEST_F(BankFixtureTest, QuestionsCoverEveryBaseType) {
  auto rs = db_.executeQuery(
      "select QuestionBaseTypeCode, count(*) as n from tb_E_Question group by QuestionBaseTypeCode order by 1");
  ASSERT_TRUE(rs);
  std::vector<std::string> types;
  while (rs->next()) types.push_back(*rs->stringForColumn("QuestionBaseTypeCode"));
  EXPECT_EQ(types, (std::vector<std::string>{"answer", "compose", "fill", "judge", "multi", "single"}));

  // The compose question 10008 groups three sub-questions.
  EXPECT_EQ(db_.intForQuery("select count(*) from tb_E_Question where PID = ?", "10008"), 3);
  // Chinese text, options, answers, analyses and a video path survive.
  auto q = db_.executeQuery("select * from tb_E_Question where QuestionID = ?", "10004");
  // The question must exist before its columns are read.
  ASSERT_TRUE(q && q->next());
  EXPECT_EQ(q->stringForColumn("SelectAnswer"), "库存现金|银行汇票存款|信用卡存款|外埠存款");
  EXPECT_EQ(q->stringForColumn("StandardAnswer"), "BCD");
  EXPECT_EQ(q->stringForColumn("QuestionScore"), "2.5");
  EXPECT_EQ(q->stringForColumn("VideoPath"), "videos/41/10004.mp4");
  EXPECT_NE(q->stringForColumn("QuestionAnalysis")->find("其他货币资金"), std::string::npos);
  // The result set is closed before the connection runs another query.
  q->close();
  // An apostrophe in stored text must come back intact.
  EXPECT_NE(db_.stringForQuery("select QuestionContent from tb_E_Question where QuestionID = '10023'")->find("'"),
            std::string::npos);
}

TEST_F(BankFixtureTest, MenuRowsAreStoredOutOfOrder) {
  // Order is quoted because it is an SQL keyword.
  auto rs = db_.executeQuery("select \"Order\" from tb_L_QueMenu where QuePLanID = ?", testing::kFixtureBankId);
  ASSERT_TRUE(rs);
  std::vector<std::string> order;
  while (rs->next()) order.push_back(*rs->stringForColumnIndex(0));
  // With no ORDER BY, the rows are expected in the order the fixture stored them, not sorted by
  // Order.
  EXPECT_EQ(order, (std::vector<std::string>{"3", "1", "2", "4", "5", "6"}));
}

}  // namespace
}  // namespace talvenor
