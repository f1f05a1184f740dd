/*
 * Copies a paper's questions from the exam's own question database (Talvenor_VorqDB) into
 * tab_question_offline. It then records answers in those rows and reads them back for paper lists,
 * counts, reports and answer cards. insertQuestionToDBWith runs the copy in one transaction and
 * skips questions already stored. offlineIdsOfPaper and everyQuestionStored use curDataBase_
 * directly, so they rely on a caller holding lock_ with the database open. updateTab_offlineWith
 * writes a hand-in or a revisit back through writeWhole. The report queries share kAnswerableRow,
 * which leaves out compose rows and rows that other rows name as their parent.
 */
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Tools/SqlKit/sql_database.h"
#include "store/MangerCache.h"
#include "store/TalvenorDB.h"
#include "store/TalvenorDB_values.h"
#include "store/Talvenor_VorqDB.h"

namespace talvenor {

using platform::Array;
using platform::ArrayRef;
using platform::Dictionary;
using platform::DictionaryRef;
using platform::Value;
using talvenor_db::argumentsOf;
using talvenor_db::decimal;
using talvenor_db::firstColumnTexts;
using talvenor_db::hasText;
using talvenor_db::isOnline;
using talvenor_db::kFavouritesModule;
using talvenor_db::kStatisticsModule;
using talvenor_db::kWrongModule;
using talvenor_db::quoted;
using talvenor_db::textOf;

namespace {

// The condition on a row `q` of tab_question_offline that is answered on
// its own, not a compose question's own row: a row is one when its base
// type says so or another row of the paper names it as its parent.
constexpr std::string_view kAnswerableRow =
    "coalesce(example_type,'')<>'compose' AND NOT EXISTS (SELECT 1 FROM tab_question_offline AS c WHERE "
    "c.testpaper_id=q.testpaper_id AND c.exam_id=q.exam_id AND c.PID=q.question_id)";

}  // namespace

// --- Offline questions.

void TalvenorDB::insertQuestionToDBWith(std::string_view examId, std::string_view testpaperId) {
  std::lock_guard guard(lock_);
  if (!open()) return;
  Talvenor_VorqDB::clearDataBase();
  std::shared_ptr<Talvenor_VorqDB> bank = Talvenor_VorqDB::sampleDataBase(std::string(examId));
  // A paper opened before has every question stored: only the ids are read
  // to see so, not every row with its texts.
  if (everyQuestionStored(*bank, examId, testpaperId)) {
    close();
    return;
  }
  // A paper without a name in the bank is stored with a null testpaper_name.
  const Talvenor_VorqDB::Text paperName = bank->TheTestPaperName(testpaperId);
  // Read by column: a paper's copy is every question of the paper.
  Talvenor_VorqDB::QuestionRows questions = bank->paperQuestionRows(testpaperId);
  // question_count holds the paper's full row count, including rows already stored and rows listed
  // twice, not only those copied now. Example: 40 rows with 10 already stored gives question_count
  // "40" on each of the 30 new rows.
  const std::string count = decimal(questions.rows.size());
  // The paper is copied whole or not at all: a copy cut short by a failed
  // insert leaves none of its rows, and the next open copies it again. One
  // transaction also writes the file once rather than once a row.
  if (!curDataBase_->beginTransaction()) {
    close();
    return;
  }
  // A row's value under a column name, as its dictionary would answer it:
  // the bank's rows carry the id and the analysis under the bank's own
  // column names (QuestionID, QuestionAnalysis), found in any case.
  const auto exactly = [&](std::string_view name) { return questions.columnNamed(name); };
  const auto inAnyCase = [&](std::string_view name) { return questions.columnNamedInAnyCase(name); };
  // A column the bank lacks stays nullopt, and its value becomes a null Value in every row rather
  // than an error.
  const std::optional<std::size_t> idColumn = inAnyCase("QuestionID"), analysisColumn = inAnyCase("QuestionAnalysis"),
                                   baseTypeColumn = exactly("QuestionBaseTypeCode"),
                                   contentColumn = exactly("QuestionContent"), scoreColumn = exactly("QuestionScore"),
                                   optionsColumn = exactly("SelectAnswer"), videoColumn = exactly("VideoPath"),
                                   answerColumn = exactly("StandardAnswer"), parentColumn = exactly("PID"),
                                   codeColumn = exactly("QuestionCode"), typeColumn = exactly("QuestionTypeID");
  // valueIn copies a value; it is used for the id and the type id, which are still needed after
  // the row's other values have been moved out.
  const auto valueIn = [](const std::vector<Value>& row, const std::optional<std::size_t>& column) {
    return column ? row[*column] : Value();
  };
  // Each row is copied once: its values move into the insert's arguments.
  const auto takeFrom = [](std::vector<Value>& row, const std::optional<std::size_t>& column) {
    return column ? std::move(row[*column]) : Value();
  };
  // Rows whose question is stored already are left out; inserted ids join
  // the stored ones, so a row listed twice is copied once.
  std::set<std::string> stored = offlineIdsOfPaper(examId, testpaperId);
  // toCopy points into questions.rows, and those pointers stay valid only while that vector is not
  // resized. Nothing may add rows to it before the insert loop ends.
  std::vector<std::pair<std::string, std::vector<Value>*>> toCopy;
  std::vector<std::string> toCopyIds;
  for (std::vector<Value>& question : questions.rows) {
    std::string questionId = textOf(valueIn(question, idColumn));
    if (!stored.insert(questionId).second) continue;
    // The id is copied into toCopyIds before it is moved into toCopy.
    toCopyIds.push_back(questionId);
    toCopy.emplace_back(std::move(questionId), &question);
  }
  // Chapters are fetched in one call for all ids to be copied. An id with no chapter gets a null
  // menu_type.
  const std::unordered_map<std::string, Talvenor_VorqDB::Text> chapters =
      bank->getTheChapterNamesInPaper(testpaperId, toCopyIds);
  // A paper has few question types: each type's name is looked up once.
  std::unordered_map<std::string, Talvenor_VorqDB::Text> typeNames;
  const Value bankId{std::string(examId)}, paperId{std::string(testpaperId)},
      paperNameValue = paperName ? Value(*paperName) : Value(), countValue{count}, empty(""), zero("0"), two("2");
  std::vector<Value> arguments;
  bool copied = true;
  for (const auto& [questionId, row] : toCopy) {
    std::vector<Value>& question = *row;
    const auto chapterFound = chapters.find(questionId);
    const Talvenor_VorqDB::Text chapter = chapterFound == chapters.end() ? std::nullopt : chapterFound->second;
    const std::string typeId = textOf(valueIn(question, typeColumn));
    auto typeFound = typeNames.find(typeId);
    // Example: 30 questions with two type ids make two getTheTypeNameFor calls. A missing name is
    // cached as nullopt too, so it is not requested again.
    if (typeFound == typeNames.end()) typeFound = typeNames.emplace(typeId, bank->getTheTypeNameFor(typeId)).first;
    const Talvenor_VorqDB::Text typeName = typeFound->second;
    // The 25 arguments are pushed in the column order of the INSERT below. Changing one list
    // without the other shifts every later column.
    arguments.clear();
    arguments.push_back(bankId);
    arguments.push_back(chapter ? Value(*chapter) : Value());
    arguments.push_back(paperId);
    arguments.push_back(paperNameValue);
    arguments.push_back(takeFrom(question, baseTypeColumn));
    arguments.push_back(typeName ? Value(*typeName) : Value());
    arguments.push_back(empty);
    arguments.push_back(Value(questionId));
    arguments.push_back(countValue);
    arguments.push_back(empty);
    arguments.push_back(takeFrom(question, contentColumn));
    arguments.push_back(takeFrom(question, scoreColumn));
    arguments.push_back(takeFrom(question, optionsColumn));
    arguments.push_back(takeFrom(question, videoColumn));
    arguments.push_back(takeFrom(question, answerColumn));
    // New rows start with empty answer_choose and ismake, isright and iscollect '0' and status
    // '2'. Their start and end times stay empty until updateTab_offlineWith writes answers.
    arguments.push_back(empty);
    arguments.push_back(empty);
    arguments.push_back(zero);
    arguments.push_back(zero);
    arguments.push_back(two);
    arguments.push_back(takeFrom(question, analysisColumn));
    arguments.push_back(takeFrom(question, parentColumn));
    arguments.push_back(takeFrom(question, codeColumn));
    arguments.push_back(empty);
    arguments.push_back(empty);
    copied = curDataBase_->executeUpdateWithValues(
        "INSERT INTO tab_question_offline (exam_id, menu_type, testpaper_id, testpaper_name, example_type, "
        "question_type, questionson_type, question_id, question_count, question_longtigan, quextion_tigan, "
        "question_score, question_xuanxiang, question_videourl, answer_right, answer_choose, ismake, isright, "
        "iscollect, status, Analysis, PID, qNo, starttime, endtime) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        arguments);
    // The first failed insert stops the loop, and the rollback below then drops every row of this
    // copy.
    if (!copied) break;
  }
  // A failed commit also rolls back, so the paper gets no new rows and is copied again on the next
  // open.
  if (!copied || !curDataBase_->commit()) curDataBase_->rollback();
  close();
}

// Returns false when nothing is stored yet or the bank cannot list the paper's ids. Otherwise it
// returns true only if each listed id has a stored row. Stored ids the bank no longer lists do not
// matter, and a bank that lists no ids while rows are stored gives true.
bool TalvenorDB::everyQuestionStored(Talvenor_VorqDB& bank, std::string_view examId, std::string_view testpaperId) {
  const std::set<std::string> stored = offlineIdsOfPaper(examId, testpaperId);
  if (stored.empty()) return false;
  const std::optional<std::vector<std::string>> ids = bank.GetTheQuestionIds(testpaperId);
  if (!ids) return false;
  for (const std::string& id : *ids) {
    if (!stored.count(id)) return false;
  }
  return true;
}

std::set<std::string> TalvenorDB::offlineIdsOfPaper(std::string_view examId, std::string_view testpaperId) {
  std::set<std::string> ids;
  // A row counts as stored as isQuestionEmpty counts it: with a bank id.
  // Every row found carries this one.
  if (examId.empty()) return ids;
  for (std::string& id :
       firstColumnTexts(*curDataBase_, "SELECT question_id FROM tab_question_offline WHERE exam_id=? AND testpaper_id=?;",
                        argumentsOf({quoted(examId), quoted(testpaperId)}))) {
    ids.insert(std::move(id));
  }
  return ids;
}

bool TalvenorDB::isQuestionEmpty(std::string_view questionId, std::string_view examId,
                                 std::string_view testpaperId) {
  // Returns true when the paper already has this bank's row for the question. The database is left
  // open.
  std::lock_guard guard(lock_);
  if (!open()) return false;
  // A question may stand in several papers; each paper keeps its own row.
  return hasText(lastText("SELECT * FROM tab_question_offline WHERE question_id=? AND exam_id=? AND testpaper_id=?;",
                          {quoted(questionId), quoted(examId), quoted(testpaperId)}, "exam_id"));
}

bool TalvenorDB::updateTab_offlineWith(const std::shared_ptr<MangerCache>& cache, AnswerWrite kind) {
  std::lock_guard guard(lock_);
  if (!open() || !cache) return false;
  // bank and paper are the quoted ids bound to every update below; textOf turns them back into
  // text for revisitVerdict.
  const Value bank = quoted(cache->str_examid()), paper = quoted(cache->str_testPaperID());
  // Every statement runs inside writeWhole. The lambda returns false at the first failed update,
  // and writeWhole's result is what the method reports.
  const bool written = writeWhole([&] {
    // The paper's times, which its results list shows; a revisit leaves
    // those of the hand-in as they are.
    if (kind != AnswerWrite::Revisit &&
        !update("UPDATE tab_question_offline SET starttime=?, endtime=? WHERE exam_id=? AND testpaper_id=?",
                {quoted(cache->str_startTime()), quoted(cache->str_endTime()), bank, paper})) {
      return false;
    }
    QuestionListRef answers = cache->mArr_answers();
    // A null answers list ends with true: a hand-in has then written only its times, and a revisit
    // has written nothing.
    if (!answers) return true;
    for (const std::shared_ptr<Question>& record : *answers) {
      // For a revisit, the verdict is worked out from the row's stored isright before this
      // record's update rewrites it. A hand-in stores the record's own verdict as given.
      const Value right = kind == AnswerWrite::Revisit
                              ? Value(revisitVerdict(*record, "download", textOf(bank), textOf(paper)))
                              : quoted(record->str_isright());
      // Each record sets ismake '1' together with its answer, verdict, collect mark and status, on
      // the row of this question in this bank and paper only.
      if (!update("UPDATE tab_question_offline SET answer_choose=?, ismake='1', isright=?, iscollect=?,status=? "
                  "WHERE question_id=? AND exam_id=? AND testpaper_id=?",
                  {quoted(record->str_choooseAnswer()), right, quoted(record->str_iscollect()),
                   quoted(record->str_status()), quoted(record->str_qid()), bank, paper})) {
        return false;
      }
    }
    return true;
  });
  close();
  return written;
}

ArrayRef TalvenorDB::getTestPapersWithExamid(std::string_view examId, std::string_view menuType) {
  std::lock_guard guard(lock_);
  if (!open()) return nullptr;
  const char* sql = nullptr;
  // Modules are matched by prefix, so any menu type that starts with a module name selects that
  // module. GROUP BY testpaper_name gives one row per paper name, taken from one of its matching
  // rows.
  if (platform::hasPrefix(menuType, kFavouritesModule)) {
    sql =
        "SELECT menu_type, testpaper_id, testpaper_name,starttime FROM tab_question_offline WHERE exam_id=? AND "
        "iscollect='1' GROUP BY testpaper_name;";
  } else if (platform::hasPrefix(menuType, kWrongModule)) {
    sql =
        "SELECT menu_type, testpaper_id, testpaper_name,starttime FROM tab_question_offline WHERE exam_id=?  AND "
        "isright='2' GROUP BY testpaper_name;";
  } else if (platform::hasPrefix(menuType, kStatisticsModule)) {
    // The statistics list covers papers with any answered question (ismake '1') and also returns
    // endtime.
    sql =
        "SELECT menu_type, testpaper_id, testpaper_name,starttime,endtime FROM tab_question_offline WHERE "
        "exam_id=? AND ismake='1' GROUP BY testpaper_name;";
  }
  // Other modules list the papers of a paper table this database does not
  // keep.
  ArrayRef result = sql ? rows(sql, {quoted(examId)}) : Array::make();
  close();
  return result;
}

float TalvenorDB::getWrongOrCollectCountWithExamid(std::string_view examId, std::string_view testpaperId, int type) {
  // Two statements count wrong and collected rows; the third selects the scores of right rows for
  // summing, which is why the result is a float. countsOrScoreSum chooses among them by type.
  static const char* const kStatements[3] = {
      "SELECT count(*) AS counts  from tab_question_offline WHERE testpaper_id=? AND exam_id=? AND isright='2';",
      "SELECT count(*) AS counts  from tab_question_offline WHERE testpaper_id=? AND exam_id=? AND iscollect='1';",
      "SELECT question_score from tab_question_offline WHERE testpaper_id=? AND exam_id=? AND isright='1';",
  };
  return countsOrScoreSum(kStatements, testpaperId, examId, type);
}

ArrayRef TalvenorDB::getTestReportWithExamid(std::string_view examId, std::string_view testpaperId) {
  std::lock_guard guard(lock_);
  if (!open()) return nullptr;
  // Built once, on the first call. The report lists each question type that has answerable rows,
  // with the question_count of one of its rows.
  static const std::string kStatement =
      "SELECT question_type,question_count FROM tab_question_offline AS q WHERE testpaper_id=? AND exam_id=? AND " +
      std::string(kAnswerableRow) + " GROUP BY question_type;";
  ArrayRef result = rows(kStatement, {quoted(testpaperId), quoted(examId)});
  close();
  return result;
}

TalvenorDB::TypeTally TalvenorDB::answerableTallyOfType(std::string_view examId, std::string_view testpaperId,
                                                        std::string_view questionType) {
  std::lock_guard guard(lock_);
  TypeTally tally;
  if (!open()) return tally;
  // A sub-question names a parent other than "0".
  static const std::string kStatement =
      "SELECT count(*) AS answerable, "
      "coalesce(sum(CASE WHEN PID IS NOT NULL AND PID<>'' AND PID<>'0' AND coalesce(isright,'') NOT IN "
      "('1','2','3',1,2,3) THEN 1 ELSE 0 END),0) AS unanswered "
      "FROM tab_question_offline AS q WHERE testpaper_id=? AND exam_id=? AND question_type=? AND " +
      std::string(kAnswerableRow) + ";";
  // Example: a type with 6 answerable rows, two of them sub-questions with isright '0' and NULL,
  // gives answerable 6 and unanswered 2. coalesce turns NULL into '', so it counts as unanswered.
  // The verdicts are listed both as text and as numbers so that either stored form matches.
  const ArrayRef found = rows(kStatement, {quoted(testpaperId), quoted(examId), quoted(questionType)});
  // A failed open returns the tally as default-constructed, without reading anything.
  if (!found->empty()) {
    const DictionaryRef row = found->objectAtIndex(0).asDictionary();
    tally.answerable = row->objectForKey("answerable").intValue();
    tally.unansweredSubQuestions = row->objectForKey("unanswered").intValue();
  }
  close();
  return tally;
}

int TalvenorDB::TheQuestionCountForTestpaper(std::string_view testpaperId, std::string_view questionType) {
  std::lock_guard guard(lock_);
  if (!open()) return 0;
  // Counts by paper id and type only, across every bank that has that paper id.
  const std::size_t count = rows(
                                "SELECT question_id FROM tab_question_offline WHERE question_type=? AND "
                                "testpaper_id=?;",
                                {quoted(questionType), quoted(testpaperId)})
                                ->count();
  close();
  return static_cast<int>(count);
}

DictionaryRef TalvenorDB::getAnswerCardWithExamid(std::string_view examId, std::string_view testpaperId, int type) {
  // type selects the list: 1 is collected questions, 2 is wrong ones (isright '2') and 3 is every
  // question. Each table below is indexed by type - 1.
  static const char* const kRows[] = {
      "SELECT example_type,question_type,question_id FROM tab_question_offline WHERE testpaper_id=? AND exam_id=? "
      "AND iscollect='1';",
      "SELECT example_type,question_type,question_id FROM tab_question_offline WHERE testpaper_id=? AND exam_id=? "
      "AND isright='2';",
      "SELECT example_type,question_type,question_id FROM tab_question_offline WHERE testpaper_id=? AND exam_id=?;"};
  static const char* const kGroupMembers[] = {
      "SELECT question_id FROM tab_question_offline WHERE testpaper_id=? AND exam_id=? AND iscollect='1' AND "
      "example_type=? AND PID=?;",
      "SELECT question_id FROM tab_question_offline WHERE testpaper_id=? AND exam_id=? AND isright='2' AND "
      "example_type=? AND PID=?;",
      "SELECT question_id FROM tab_question_offline WHERE testpaper_id=? AND exam_id=? AND PID=?;"};
  static const char* const kTopLevel[] = {
      "SELECT question_id FROM tab_question_offline WHERE testpaper_id=? AND exam_id=? AND iscollect='1' AND "
      "question_type=? AND PID='0';",
      "SELECT question_id FROM tab_question_offline WHERE testpaper_id=? AND exam_id=? AND isright='2' AND "
      "question_type=? AND PID='0';",
      "SELECT question_id FROM tab_question_offline WHERE testpaper_id=? AND exam_id=? AND question_type=? AND "
      "PID='0';"};
  std::lock_guard guard(lock_);
  // Any other type, or a failed open, gives null; lock_ is taken first either way.
  if (type < 1 || type > 3 || !open()) return nullptr;
  const Value paper = quoted(testpaperId);
  const Value bank = quoted(examId);
  DictionaryRef card = Dictionary::make();
  const ArrayRef found = rows(kRows[type - 1], {paper, bank});
  for (const Value& entry : *found) {
    DictionaryRef row = entry.asDictionary();
    const Value& exampleType = row->objectForKey("example_type");
    const std::string typeName = textOf(row->objectForKey("question_type"));
    // A compose row stands for its group: the card gets the ids of rows whose PID is the group's
    // id. For collected or wrong cards, members must also carry the same mark and the group's
    // example_type; the full card takes every member.
    const bool group = textOf(exampleType) == "compose";
    ArrayRef ids;
    if (group) {
      const Value groupId = quoted(row->objectForKey("question_id"));
      ids = type == 3 ? questionIds(kGroupMembers[2], {paper, bank, groupId})
                      : questionIds(kGroupMembers[type - 1], {paper, bank, quoted(exampleType), groupId});
    } else {
      // A plain row yields every top-level (PID '0') question of its type, so several plain rows
      // of one type produce the same list again.
      ids = questionIds(kTopLevel[type - 1], {paper, bank, quoted(row->objectForKey("question_type"))});
    }
    // Empty lists are skipped, so a type with no matching ids gets no key.
    if (ids->empty()) continue;
    ArrayRef stored = card->objectForKey(typeName).asArray();
    // Group ids are appended to the type's existing list, while a plain row's list replaces it.
    // Example: groups A {1,2} and B {3} of type T give T=[1,2,3]; a plain T row after them resets
    // T to the top-level ids.
    if (group && stored) {
      stored->addObjectsFromArray(*ids);
    } else {
      card->setObject(ids, typeName);
    }
  }
  close();
  return card;
}

// Reads no rows: it opens and closes the database only to report a failed open as null, and
// otherwise returns an empty array whatever the exam id.
ArrayRef TalvenorDB::getAllTestPaperIDWithExamid(std::string_view /*examId*/) {
  std::lock_guard guard(lock_);
  if (!open()) return nullptr;
  close();
  return Array::make();
}

}  // namespace talvenor
