// The lists' fixture: the question screen's application and cache, and
// rows written straight into the per-user database (either table), so the
// lists, counts and reports read exactly what a test set up.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Tools/SqlKit/sql_result_set.h"
#include "question_fixture.h"

namespace talvenor::testing {

// One question row of a finished or visited paper.
struct UserRow {
  std::string bank;
  std::string paper;
  std::optional<std::string> name;  // none: NULL
  std::string question;
  std::string type = "单项选择题";
  std::string isright = "0";
  std::string iscollect = "0";
  std::string score = "2";
  std::string start = "1700000000";
  std::string end = "1700003725";
  std::string count = "4";
  std::string menu = "历年真题";
};

class UserRowsTest : public QuestionScreenTest {
 protected:
  UserRowsTest() { showRoot(); }

  // Writes the rows into the table of the mode ("talvenor" online).
  void insert(const std::string& mode, const std::vector<UserRow>& rows) {
    TalvenorDB::sampleDataBase("");  // makes the file and its tables
    auto file = SqlDatabase::databaseWithPath(sandbox_.documents() + "/TalvenorDB");
    ASSERT_TRUE(file->open());
    const std::string table = mode == "talvenor" ? "tab_question_online" : "tab_question_offline";
    for (const auto& row : rows) {
      const platform::Value name = row.name ? platform::Value(*row.name) : platform::Value::null();
      ASSERT_TRUE(file->executeUpdate(
          "INSERT INTO " + table +
              " (exam_id, menu_type, testpaper_id, testpaper_name, question_id, question_type, question_count, "
              "question_score, answer_choose, ismake, isright, iscollect, status, starttime, endtime) VALUES "
              "(?, ?, ?, ?, ?, ?, ?, ?, '', '1', ?, ?, '1', ?, ?)",
          row.bank, row.menu, row.paper, name, row.question, row.type, row.count, row.score, row.isright,
          row.iscollect, row.start, row.end));
    }
    file->close();
  }

  // Empties both question tables.
  void clearRows() {
    auto file = SqlDatabase::databaseWithPath(sandbox_.documents() + "/TalvenorDB");
    ASSERT_TRUE(file->open());
    ASSERT_TRUE(file->executeUpdate("DELETE FROM tab_question_online"));
    ASSERT_TRUE(file->executeUpdate("DELETE FROM tab_question_offline"));
    file->close();
  }

  // One column of the question's row in the table of the mode.
  std::string column(const std::string& mode, const std::string& bank, const std::string& question,
                     const std::string& name) {
    auto file = SqlDatabase::databaseWithPath(sandbox_.documents() + "/TalvenorDB");
    EXPECT_TRUE(file->open());
    const std::string table = mode == "talvenor" ? "tab_question_online" : "tab_question_offline";
    auto result = file->executeQuery("SELECT " + name + " FROM " + table + " WHERE exam_id=? AND question_id=?",
                                     bank, question);
    std::string value = result && result->next() ? result->stringForColumn(name).value_or("") : "<none>";
    if (result) result->close();
    file->close();
    return value;
  }
};

}  // namespace talvenor::testing
