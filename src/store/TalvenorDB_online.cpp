/*
 * Keeps the per-user record of questions taken online in tab_question_online, with one row for
 * each question, exam and paper. insertInfoToDataBaseOnlineWith seeds unanswered rows from a reply
 * dictionary and the ids held in the shared MangerCache. updateTab_question_onlineWithExam later
 * writes the cache's answers onto those same rows. The readers list, count or group the rows by
 * exam and paper for wrong, collected and made questions. Methods that open the database hold
 * lock_ for the whole call; values that select rows are bound through quoted, and unset cache
 * fields are inserted as NULL through nullable.
 */
#include "store/MangerCache.h"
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
using talvenor_db::kOnlineMode;
using talvenor_db::kFavouritesModule;
using talvenor_db::kStatisticsModule;
using talvenor_db::kWrongModule;
using talvenor_db::nullable;
using talvenor_db::quoted;
using talvenor_db::textOf;

// --- Online questions.

void TalvenorDB::insertInfoToDataBaseOnlineWith(const std::shared_ptr<MangerCache>& cache,
                                                const DictionaryRef& allquestion) {
  std::lock_guard guard(lock_);
  if (!open() || !cache || !allquestion) return;
  const Value examId = nullable(cache->str_examid());
  const Value menuName = nullable(cache->str_menuName());
  const Value paperId = nullable(cache->str_testPaperID());
  const Value paperName = nullable(cache->str_testPaperName());
  const Value startTime = nullable(cache->str_startTime());

  // Skips a question already stored for this exam and paper, so running the insert again for the
  // same reply adds no duplicate rows. A new row starts unmade and unjudged ('0'), with status
  // '2', an empty answer, score, collect flag and end time, and the type's total as
  // question_count.
  auto store = [&](const std::string& type, const Value& questionId, std::size_t count) {
    if (isExist(textOf(questionId), textOf(examId), textOf(paperId))) return;
    update(
        "INSERT INTO tab_question_online (exam_id, menu_type, testpaper_id, testpaper_name, question_id, "
        "question_type, question_count, answer_choose, question_score, ismake, isright, iscollect, status, "
        "starttime, endtime) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {examId, menuName, paperId, paperName, quoted(questionId), Value(type), Value(decimal(count)), Value(""),
         Value(""), Value("0"), Value("0"), Value(""), Value("2"), startTime, Value("")});
  };

  // Each entry maps a question type either to a dictionary of groups or to a flat array of ids;
  // any other value is skipped. For groups, the first pass totals the type before the second
  // stores anything, so every row of the type carries the same count: groups {"a": [x, y, z], "b":
  // w} count 3 + 1 = 4, and all four ids are stored with 4.
  allquestion->forEach([&](const std::string& type, const Value& listed) {
    if (DictionaryRef groups = listed.asDictionary()) {
      std::size_t count = 0;
      groups->forEach([&](const std::string&, const Value& group) {
        ArrayRef ids = group.asArray();
        count += ids ? ids->count() : 1;
      });
      groups->forEach([&](const std::string&, const Value& group) {
        if (ArrayRef ids = group.asArray()) {
          for (const Value& id : *ids) store(type, id, count);
        } else {
          store(type, group, count);
        }
      });
    } else if (ArrayRef ids = listed.asArray()) {
      // A flat list counts its own length, so three ids are stored with question_count "3".
      for (const Value& id : *ids) store(type, id, ids->count());
    }
  });
  close();
}

// Takes neither lock_ nor a connection itself; insertInfoToDataBaseOnlineWith calls it with both
// held. An existing row counts only when its exam_id reads back as non-empty text.
bool TalvenorDB::isExist(std::string_view questionId, std::string_view examId, std::string_view testpaperId) {
  // A question may stand in several papers; each paper keeps its own row.
  return hasText(lastText("SELECT exam_id FROM tab_question_online WHERE question_id=? AND exam_id=? AND testpaper_id=?;",
                          {quoted(questionId), quoted(examId), quoted(testpaperId)}, "exam_id"));
}

bool TalvenorDB::updateTab_question_onlineWithExam(const std::shared_ptr<MangerCache>& cache, AnswerWrite kind) {
  std::lock_guard guard(lock_);
  if (!open() || !cache) return false;
  const Value bank = quoted(cache->str_examid()), paper = quoted(cache->str_testPaperID());
  // The body runs inside writeWhole and returns false at the first update that fails, so later
  // answers are not attempted; the method returns whatever writeWhole reports.
  const bool written = writeWhole([&] {
    QuestionListRef answers = cache->mArr_answers();
    // A cache with no answer list writes nothing and counts as written.
    if (!answers) return true;
    for (const std::shared_ptr<Question>& record : *answers) {
      const Value question = quoted(record->str_qid());
      // A revisit stores revisitVerdict's judgement instead of the record's isright and leaves
      // starttime and endtime as they were; a normal hand-in also stamps the cache's start and end
      // times on every answered row.
      if (kind == AnswerWrite::Revisit) {
        // The row keeps the times of the paper's hand-in.
        const std::string right = revisitVerdict(*record, kOnlineMode, textOf(bank), textOf(paper));
        if (!update("UPDATE tab_question_online SET answer_choose=?, ismake='1', isright=?, iscollect=?, "
                    "status=?, question_score=? WHERE question_id=? AND exam_id=? AND testpaper_id=?;",
                    {quoted(record->str_choooseAnswer()), Value(right), quoted(record->str_iscollect()),
                     quoted(record->str_status()), quoted(record->str_fenshu()), question, bank, paper})) {
          return false;
        }
        continue;
      }
      if (!update("UPDATE tab_question_online SET answer_choose=?, ismake='1', isright=?, iscollect=?, starttime=?, "
                  "endtime=?, status=?, question_score=? WHERE question_id=? AND exam_id=? AND testpaper_id=?;",
                  {quoted(record->str_choooseAnswer()), quoted(record->str_isright()),
                   quoted(record->str_iscollect()), quoted(cache->str_startTime()), quoted(cache->str_endTime()),
                   quoted(record->str_status()), quoted(record->str_fenshu()), question, bank, paper})) {
        return false;
      }
    }
    return true;
  });
  close();
  return written;
}

// Type 1 lists papers with wrong answers (isright '2'), type 2 papers with collected questions,
// and type 3 papers with any made question, the last also with endtime; GROUP BY gives one row per
// paper name. Any other type, or a database that does not open, gives nullptr.
ArrayRef TalvenorDB::getWrongListWith(std::string_view examId, int type) {
  static const char* const kStatements[] = {
      "SELECT testpaper_id,menu_type,testpaper_name,starttime FROM tab_question_online WHERE isright='2' AND "
      "exam_id=? GROUP BY testpaper_name;",
      "SELECT testpaper_id,menu_type,testpaper_name,starttime FROM tab_question_online WHERE exam_id=? AND "
      "iscollect='1' GROUP BY testpaper_name;",
      "SELECT testpaper_id,menu_type,testpaper_name,starttime,endtime FROM tab_question_online WHERE exam_id=? AND "
      "ismake='1' GROUP BY testpaper_name;"};
  std::lock_guard guard(lock_);
  if (type < 1 || type > 3 || !open()) return nullptr;
  ArrayRef result = rows(kStatements[type - 1], {quoted(examId)});
  close();
  return result;
}

// Type 1 counts wrong rows, type 2 counts collected rows, and type 3 selects the score of each
// right row; the statements and the type go to countsOrScoreSum, which produces the float.
float TalvenorDB::getCountWithTestpaperid(std::string_view testpaperId, std::string_view examId, int type) {
  static const char* const kStatements[3] = {
      "SELECT count(*) AS counts  from tab_question_online WHERE testpaper_id=? AND exam_id=? AND isright='2';",
      "SELECT count(*) AS counts  from tab_question_online WHERE testpaper_id=? AND exam_id=? AND iscollect='1';",
      "SELECT question_score from tab_question_online WHERE testpaper_id=? AND exam_id=? AND isright='1';",
  };
  return countsOrScoreSum(kStatements, testpaperId, examId, type);
}

// One row per question type, with the question_count the insert set to that type's total.
ArrayRef TalvenorDB::getTestInfomationWith(std::string_view examId, std::string_view testpaperId) {
  std::lock_guard guard(lock_);
  if (!open()) return nullptr;
  ArrayRef result = rows(
      "SELECT question_type,question_count FROM tab_question_online WHERE testpaper_id=? AND exam_id=? GROUP BY "
      "question_type;",
      {quoted(testpaperId), quoted(examId)});
  close();
  return result;
}

// The type order differs from getWrongListWith: 1 is collected, 2 is wrong, 3 is all rows. The
// result maps each question type's text to the ids questionIds reads for it; a type found on
// several rows is looked up again and set to the same ids.
DictionaryRef TalvenorDB::getQuestionsWith(std::string_view examId, std::string_view testpaperId, int type) {
  static const char* const kTypes[] = {
      "SELECT question_type FROM tab_question_online WHERE testpaper_id=? AND exam_id=? AND iscollect='1';",
      "SELECT question_type FROM tab_question_online WHERE testpaper_id=? AND exam_id=? AND isright='2';",
      "SELECT question_type FROM tab_question_online WHERE testpaper_id=? AND exam_id=?;"};
  static const char* const kIds[] = {
      "SELECT question_id FROM tab_question_online WHERE testpaper_id=? AND exam_id=? AND iscollect='1' AND "
      "question_type=?;",
      "SELECT question_id FROM tab_question_online WHERE testpaper_id=? AND exam_id=? AND isright='2' AND "
      "question_type=?;",
      "SELECT question_id FROM tab_question_online WHERE testpaper_id=? AND exam_id=? AND question_type=?;"};
  std::lock_guard guard(lock_);
  if (type < 1 || type > 3 || !open()) return nullptr;
  DictionaryRef byType = Dictionary::make();
  const ArrayRef found = rows(kTypes[type - 1], {quoted(testpaperId), quoted(examId)});
  for (const Value& row : *found) {
    const Value& questionType = row.asDictionary()->objectForKey("question_type");
    byType->setObject(questionIds(kIds[type - 1], {quoted(testpaperId), quoted(examId), quoted(questionType)}),
                      textOf(questionType));
  }
  close();
  return byType;
}

// Matches the question id across every exam and paper, and the last row found gives the status; no
// row and an empty status both give nullopt.
TalvenorDB::Text TalvenorDB::getTheQuestionMark(std::string_view questionId) {
  std::lock_guard guard(lock_);
  if (!open()) return std::nullopt;
  Text status = lastText("SELECT status FROM tab_question_online WHERE question_id=?;", {quoted(questionId)}, "status");
  return hasText(status) ? status : std::nullopt;
}

}  // namespace talvenor
