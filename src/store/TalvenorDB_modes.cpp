/*
 * Answers questions about single questions and papers (chosen answers, right counts, collected
 * marks, status) from either the online or the offline question table, picked per call by
 * isOnline(mode). Rows are matched on question, bank and paper together, because one question can
 * appear in several papers. lastRowOfQuestion is the shared lookup; it, revisitVerdict and
 * columnText take no lock, so they rely on their caller holding lock_ with the database open.
 * verdictAfterRevisit decides how a re-answered question's stored verdict changes. The remaining
 * methods read menu and bank data and pick entries out of menu and button arrays by key.
 */
#include "codec/json/json_codec_deserializing.h"
#include "store/Question.h"
#include "store/TalvenorDB.h"
#include "store/TalvenorDB_values.h"

namespace talvenor {

using platform::Array;
using platform::ArrayRef;
using platform::Dictionary;
using platform::DictionaryRef;
using platform::Value;
using talvenor_db::argumentsOf;
using talvenor_db::columnValue;
using talvenor_db::decimal;
using talvenor_db::hasText;
using talvenor_db::isOnline;
using talvenor_db::kFavouritesModule;
using talvenor_db::kStatisticsModule;
using talvenor_db::kWrongModule;
using talvenor_db::quoted;
using talvenor_db::textOf;

// --- Both modes.

int TalvenorDB::getisRightQuestionCount(std::string_view examId, std::string_view testpaperId,
                                        std::string_view questionType, std::string_view mode) {
  std::lock_guard guard(lock_);
  if (!open()) return 0;
  const char* sql = isOnline(mode) ? "SELECT count(*) AS counts FROM tab_question_online WHERE testpaper_id=? AND "
                                     "exam_id=? AND isright='1' AND question_type=?;"
                                   : "SELECT count(*) AS counts FROM tab_question_offline WHERE testpaper_id=? AND "
                                     "exam_id=? AND isright='1' AND question_type=?;";
  // Counts rows marked right (isright '1') of one question type in one paper of one bank. When no
  // row comes back, the count reads as "0", so the result is 0.
  const int counts =
      Value(lastText(sql, {quoted(testpaperId), quoted(examId), quoted(questionType)}, "counts").value_or("0"))
          .intValue();
  close();
  return counts;
}

bool TalvenorDB::hasAnsweredQuestion(std::string_view examId, std::string_view testpaperId, std::string_view mode) {
  std::lock_guard guard(lock_);
  if (!open()) return false;
  // An isright of '1', '2' or '3' counts as answered. LIMIT 1 stops at the first such row, because
  // only presence matters.
  const char* sql = isOnline(mode) ? "SELECT question_id FROM tab_question_online WHERE exam_id=? AND testpaper_id=? "
                                     "AND (isright='1' OR isright='2' OR isright='3') LIMIT 1;"
                                   : "SELECT question_id FROM tab_question_offline WHERE exam_id=? AND testpaper_id=? "
                                     "AND (isright='1' OR isright='2' OR isright='3') LIMIT 1;";
  const bool answered = !rows(sql, {quoted(examId), quoted(testpaperId)})->empty();
  close();
  return answered;
}

int TalvenorDB::SelectTheQuestionRightCount(std::string_view examId, std::string_view testpaperId,
                                            std::string_view mode) {
  std::lock_guard guard(lock_);
  if (!open()) return 0;
  // Counts by fetching every right row rather than using count(*). Unlike getisRightQuestionCount,
  // it spans all question types and leaves the database open.
  const char* sql = isOnline(mode)
                        ? "SELECT isright FROM tab_question_online WHERE exam_id=? AND testpaper_id=? AND isright='1';"
                        : "SELECT isright FROM tab_question_offline WHERE exam_id=? AND testpaper_id=? AND "
                          "isright='1';";
  return static_cast<int>(rows(sql, {quoted(examId), quoted(testpaperId)})->count());
}

// Reads no database: the stored verdict and the revisit's own verdict alone decide the result.
std::string TalvenorDB::verdictAfterRevisit(const Text& stored, const Text& revisit) {
  // The hand-in's right answers make the score: they stay right.
  if (stored == kRight) return kRight;
  // A question first missed and now answered right gets kRightOnRevisit, kept apart from the
  // hand-in's right answers.
  if (revisit == kRight) return kRightOnRevisit;
  if (revisit == kWrong) return kWrong;
  // Any other revisit verdict keeps what was stored, or gives kNotAnswered when nothing is stored.
  // Example: stored wrong with no revisit verdict stays wrong.
  return hasText(stored) ? *stored : kNotAnswered;
}

std::string TalvenorDB::revisitVerdict(const Question& record, std::string_view mode, std::string_view examId,
                                       std::string_view testpaperId) {
  // The isright read here is the hand-in's verdict only while the row has not yet been rewritten,
  // so callers compute the verdict before their own update. A missing row or a null isright leaves
  // stored without text, which verdictAfterRevisit treats as not answered.
  const DictionaryRef row = lastRowOfQuestion(textOf(quoted(record.str_qid())), mode, examId, testpaperId);
  Text stored;
  if (row && !row->objectForKey("isright").isNilOrNull()) stored = row->objectForKey("isright").stringValue();
  return verdictAfterRevisit(stored, record.str_isright());
}

DictionaryRef TalvenorDB::lastRowOfQuestion(std::string_view questionId, std::string_view mode,
                                            std::string_view examId, std::string_view testpaperId) {
  // A question may stand in several papers and banks; each has its own row.
  const char* sql = isOnline(mode) ? "SELECT answer_choose, isright, iscollect, status FROM tab_question_online "
                                     "WHERE question_id=? AND exam_id=? AND testpaper_id=?;"
                                   : "SELECT answer_choose, isright, iscollect, status FROM tab_question_offline "
                                     "WHERE question_id=? AND exam_id=? AND testpaper_id=?;";
  const ArrayRef found = rows(sql, {quoted(questionId), quoted(examId), quoted(testpaperId)});
  // When several rows match, the last one returned wins. An empty result gives null rather than an
  // empty dictionary.
  return found->empty() ? nullptr : found->lastObject().asDictionary();
}

namespace {

// A null row, an absent column and an SQL NULL all give no text, so callers can tell a missing
// value from a stored one.
TalvenorDB::Text columnText(const DictionaryRef& row, std::string_view column) {
  if (!row) return std::nullopt;
  const Value& value = row->objectForKey(column);
  if (value.isAbsent() || value.isNull()) return std::nullopt;
  return value.stringValue();
}

}  // namespace

TalvenorDB::Text TalvenorDB::getAnswerWithQuestionid(std::string_view questionId, std::string_view mode,
                                                     std::string_view examId, std::string_view testpaperId) {
  std::lock_guard guard(lock_);
  if (!open()) return std::nullopt;
  Text answer = columnText(lastRowOfQuestion(questionId, mode, examId, testpaperId), "answer_choose");
  close();
  return answer;
}

bool TalvenorDB::getTheQuestionCollected(std::string_view questionId, std::string_view testpaperId,
                                         std::string_view examId, std::string_view mode) {
  std::lock_guard guard(lock_);
  if (!open()) return false;
  // Returns true when this bank's row of the paper has iscollect '1' for the question. The
  // database is left open.
  const char* sql = isOnline(mode) ? "SELECT iscollect FROM tab_question_online WHERE question_id=? AND iscollect=?  "
                                     "AND testpaper_id=?  AND exam_id=?;"
                                   : "SELECT iscollect FROM tab_question_offline WHERE question_id=? AND iscollect=?  "
                                     "AND testpaper_id=?  AND exam_id=?;";
  return !rows(sql, {quoted(questionId), Value("1"), quoted(testpaperId), quoted(examId)})->empty();
}

TalvenorDB::Text TalvenorDB::getTheQuestion_offlineMark(std::string_view questionId, std::string_view mode,
                                                        std::string_view examId, std::string_view testpaperId) {
  std::lock_guard guard(lock_);
  if (!open()) return std::nullopt;
  // The database stays open here, unlike getAnswerWithQuestionid.
  Text status = columnText(lastRowOfQuestion(questionId, mode, examId, testpaperId), "status");
  // An empty status is treated like no status: both give nullopt.
  return hasText(status) ? status : std::nullopt;
}

DictionaryRef TalvenorDB::getStoredAnswerWith(std::string_view questionId, std::string_view mode,
                                              std::string_view examId, std::string_view testpaperId) {
  std::lock_guard guard(lock_);
  if (!open()) return nullptr;
  // Returns the whole last row (answer_choose, isright, iscollect, status) or null, and closes the
  // database afterwards.
  DictionaryRef row = lastRowOfQuestion(questionId, mode, examId, testpaperId);
  close();
  return row;
}

void TalvenorDB::makeTheTestpaperUncollected(std::string_view testpaperId, std::string_view examId,
                                             std::string_view mode, std::string_view moduleName) {
  std::lock_guard guard(lock_);
  if (!open()) return;
  // Only the bank's own paper: the same paper id may stand in other banks.
  const char* sql = nullptr;
  // Only the favourites and wrong modules have a column to clear. For any other module sql stays
  // null and nothing is written.
  if (moduleName == kFavouritesModule) {
    sql = isOnline(mode) ? "UPDATE tab_question_online SET iscollect='0' WHERE testpaper_id=? AND exam_id=?;"
                         : "UPDATE tab_question_offline SET iscollect='0' WHERE testpaper_id=? AND exam_id=?;";
  } else if (moduleName == kWrongModule) {
    // Clearing the wrong list sets every isright of the paper to '0', so right and answered
    // verdicts in that paper are cleared as well.
    sql = isOnline(mode) ? "UPDATE tab_question_online SET isright='0' WHERE testpaper_id=? AND exam_id=?;"
                         : "UPDATE tab_question_offline SET isright='0' WHERE testpaper_id=? AND exam_id=?;";
  }
  if (sql) update(sql, {quoted(testpaperId), quoted(examId)});
}

// --- Kept in the interface.

bool TalvenorDB::isempty() {
  std::lock_guard guard(lock_);
  if (!open()) return false;
  // Returns true when the offline table yields an exam id text, that is, when the row lastText
  // reads has one. The database stays open.
  return hasText(lastText("SELECT * FROM tab_question_offline;", {}, "exam_id"));
}

bool TalvenorDB::getTheQuestionMake(std::string_view questionId, std::string_view mode) {
  std::lock_guard guard(lock_);
  if (!open()) return false;
  // AND binds tighter than OR, so the condition matches the question's rows with ismake '1' or
  // '4'. The id is bound twice, once for each branch.
  const char* sql = isOnline(mode) ? "SELECT ismake FROM tab_question_online WHERE question_id=? AND ismake='1' or "
                                     "question_id=? AND ismake='4';"
                                   : "SELECT ismake='1' FROM tab_question_offline WHERE question_id=? AND "
                                     "ismake='1' or  question_id=? AND ismake='4';";
  const ArrayRef found = rows(sql, {quoted(questionId), quoted(questionId)});
  for (const Value& row : *found) {
    if (!row.asDictionary()->objectForKey("ismake").isNilOrNull()) return true;
  }
  return false;
}

TalvenorDB::Text TalvenorDB::getTheQuestion_type(std::string_view questionId, std::string_view mode) {
  std::lock_guard guard(lock_);
  if (!open()) return std::nullopt;
  const char* sql = isOnline(mode) ? "SELECT question_type FROM tab_question_online WHERE question_id=?;"
                                   : "SELECT question_type FROM tab_question_offline WHERE question_id=?;";
  // The type comes from one of the matching rows; the query does not filter by bank or paper.
  Text type = lastText(sql, {quoted(questionId)}, "question_type");
  return hasText(type) ? type : std::nullopt;
}

TalvenorDB::Text TalvenorDB::getAnswerOfflineWithQuestionid(std::string_view questionId) {
  std::lock_guard guard(lock_);
  if (!open()) return std::nullopt;
  // Matches by question id alone, across every bank and paper, and always reads the offline table.
  Text answer =
      lastText("SELECT answer_choose FROM tab_question_offline WHERE question_id=?", {quoted(questionId)}, "answer_choose");
  close();
  return answer;
}

int TalvenorDB::getRightCountWithExamid(std::string_view examId, std::string_view testpaperId,
                                        std::string_view questionType) {
  // Delegates with an empty mode, so the table used is the one isOnline picks for an empty mode.
  return getisRightQuestionCount(examId, testpaperId, questionType, "");
}

DictionaryRef TalvenorDB::getTestQuestionsofflineFromTestPaperod(std::string_view testpaperId,
                                                                 std::string_view questionId) {
  std::lock_guard guard(lock_);
  if (!open()) return nullptr;
  DictionaryRef merged = Dictionary::make();
  const ArrayRef found = rows(
      "SELECT quextion_tigan, question_xuanxiang,answer_right,example_type,Analysis,question_longtigan,"
      "question_id,qNo,questionson_type,answer_choose,testpaper_id FROM tab_question_offline WHERE "
      "question_id=? AND testpaper_id=?;",
      {quoted(questionId), quoted(testpaperId)});
  // Every matching row is merged into one dictionary. With no match the result is an empty
  // dictionary rather than null.
  for (const Value& row : *found) {
    merged->addEntriesFromDictionary(*row.asDictionary());
  }
  close();
  return merged;
}

ArrayRef TalvenorDB::SelectImageFromTab_exam(std::string_view examId) {
  std::lock_guard guard(lock_);
  if (!open()) return nullptr;
  ArrayRef images = Array::make();
  Text menu = lastText("SELECT QuemMenu FROM tab_exam_offline where exam_id=? GROUP BY QuemMenu;", {quoted(examId)},
                       "QuemMenu");
  // A bank with no menu text gives an empty array; null means only that the database did not open.
  if (!menu) return images;
  // QuemMenu holds a JSON array; each dictionary entry's imgURL is collected in order. Entries
  // that are not dictionaries add nothing, and neither does text that does not parse to an array.
  if (ArrayRef entries = objectFromJSONString(*menu).asArray()) {
    for (const Value& entry : *entries) {
      if (DictionaryRef item = entry.asDictionary()) images->addObject(item->objectForKey("imgURL"));
    }
  }
  return images;
}

ArrayRef TalvenorDB::SelectQuemMenuFromTab_exam(std::string_view planId) {
  std::lock_guard guard(lock_);
  if (!open()) return nullptr;
  // Reads tb_L_QueMenu filtered by plan id rather than the bank table.
  ArrayRef result = rows(
      "SELECT Name,ImageUrl,tb_dic_MenuManageID,QuePLanID,Flag FROM tb_L_QueMenu where QuePLanID=? ORDER BY "
      "'Order' ASC;",
      {quoted(planId)});
  close();
  return result;
}

DictionaryRef TalvenorDB::getMenuInArr(const ArrayRef& menus, std::string_view flag) const {
  if (!menus) return nullptr;
  for (const Value& entry : *menus) {
    DictionaryRef menu = entry.asDictionary();
    // The "flag" value is compared by its description() text. The first match wins, and no match
    // or a null array gives null.
    if (menu && menu->objectForKey("flag").description() == flag) return menu;
  }
  return nullptr;
}

Value TalvenorDB::getANswerTimeArr(const ArrayRef& buttons, std::string_view buttonId) const {
  if (!buttons) return Value();
  for (const Value& entry : *buttons) {
    DictionaryRef button = entry.asDictionary();
    // Returns the first matching button's ButtonAlterName as stored, or an empty Value when no
    // button matches or the array is null.
    if (button && button->objectForKey("MenuManageButtonID").description() == buttonId) {
      return button->objectForKey("ButtonAlterName");
    }
  }
  return Value();
}

}  // namespace talvenor
