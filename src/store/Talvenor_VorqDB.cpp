/*
 * Reads a downloaded question bank, a SQLite file named vorq_update.db under the caches folder,
 * through one shared Talvenor_VorqDB that sampleDataBase makes on first use and clearDataBase
 * drops. createDataBaseWith chooses the file from the exam id, the signed-in user and whether the
 * bank file is present. It opens that file read-only with defensive settings, or else a database
 * with no file. Each reader holds lock_, opens through openConnection and queries through rows or
 * lastText; some close the connection before returning while others leave it open, and readers
 * that call other readers take lock_ again while holding it. Paper loading and chapter-name
 * lookups batch their reads and keep per-paper results, so each list is read as few times as
 * possible.
 */
#include "store/Talvenor_VorqDB.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_database_queue.h"
#include "Tools/SqlKit/sql_result_set.h"
#include "platform/foundation/format.h"
#include "platform/foundation/locks.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/text.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB_values.h"

namespace talvenor {
namespace {

using platform::Array;
using platform::ArrayRef;
using platform::Dictionary;
using platform::DictionaryRef;
using platform::Value;

// The mode text in the shared cache that marks the bank as downloaded; with it, createDataBaseWith
// uses the cache's offline exam id.
constexpr const char* kBankDatabaseName = "vorq_update.db";
constexpr const char* kDownloadedMode = "downloaded";
// Selects the online answer table in getTheQuestion_offlineMark; any other mode reads the offline
// table.
constexpr const char* kOnlineMode = "talvenor";

// Guarded by the class lock.
std::shared_ptr<Talvenor_VorqDB>& instanceSlot() {
  static std::shared_ptr<Talvenor_VorqDB> instance;
  return instance;
}

// Accepts only a name that stays a single path component: empty, ".", ".." and any name holding
// '/' or NUL are refused, so "e9" passes while "../e9" or "a/b" does not.
bool isSafeComponent(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::string cachesPath() {
  return platform::searchPathForDirectory(platform::SearchPathDirectory::Caches);
}

// NULL or a missing value reads as the empty string.
std::string text(const Value& value) {
  return value.isNilOrNull() ? std::string() : value.stringValue();
}

// Arguments as the statement texts carried them: an absent value as
// "(null)".
ArrayRef argumentsOf(std::initializer_list<Value> arguments) {
  ArrayRef bound = Array::make();
  // SQL never finds a row equal to NULL; binding "(null)" instead makes a lookup with a missing
  // key match only rows that hold that text.
  for (const Value& argument : arguments) bound->addObject(argument.isAbsent() ? Value("(null)") : argument);
  return bound;
}

}  // namespace

// Only the first call builds the instance, from its exam id; later calls return that same instance
// whatever id they pass, until clearDataBase empties the slot.
std::shared_ptr<Talvenor_VorqDB> Talvenor_VorqDB::sampleDataBase(const Text& examId) {
  std::lock_guard guard(platform::classLock<Talvenor_VorqDB>());
  std::shared_ptr<Talvenor_VorqDB>& slot = instanceSlot();
  if (!slot) {
    std::shared_ptr<Talvenor_VorqDB> made(new Talvenor_VorqDB());
    made->createDataBaseWith(examId);
    slot = std::move(made);
  }
  return slot;
}

void Talvenor_VorqDB::clearDataBase() {
  std::shared_ptr<Talvenor_VorqDB> dropped;  // released outside the lock
  std::lock_guard guard(platform::classLock<Talvenor_VorqDB>());
  // Emptying the slot makes the next sampleDataBase build a new instance. Because dropped is
  // declared before guard, the guard is destroyed first, so the lock is already free when the last
  // reference, if this was it, runs the destructor and closes the connection.
  dropped = std::move(instanceSlot());
}

Talvenor_VorqDB::~Talvenor_VorqDB() {
  if (curDataBase_) curDataBase_->close();
}

void Talvenor_VorqDB::createDataBaseWith(const Text& examId) {
  // An id that could leave the bank folders names no file: every query
  // then answers nil.
  if (!examId || !isSafeComponent(*examId)) return;
  // A signed-out user (empty id) is allowed; a non-empty id must be a single path component, like
  // the exam id.
  const std::string userId = TalvenorClient::getUserID();
  if (!userId.empty() && !isSafeComponent(userId)) return;

  std::shared_ptr<MangerCache> cache = MangerCache::sampleMangerCacheWith(std::nullopt);
  // The presence test uses the exam the cache reports as current (the offline id when the mode is
  // downloaded), not the examId passed in, which only names the path.
  const Text current = cache->str_isonline() == kDownloadedMode ? cache->str_examid_offline() : cache->str_examid();
  const bool fileExists = current && TalvenorClient::TheFileManagerAndImagesIsExist(*current, kBankDatabaseName);
  const bool signedIn = !userId.empty();

  std::optional<std::string> path;
  // Signed in with the bank present gives <Caches>/u1/downloaded/e9/vorq_update.db for user u1 and
  // exam e9; with only one of the two it gives <Caches>/downloaded/e9/vorq_update.db.
  if (fileExists && signedIn) {
    path = platform::format("%@/downloaded/%@/%@", platform::stringByAppendingPathComponent(cachesPath(), userId),
                            *examId, kBankDatabaseName);
  } else if (fileExists || signedIn) {
    path = platform::stringByAppendingPathComponent(cachesPath(),
                                                    platform::format("downloaded/%@/%@", *examId, kBankDatabaseName));
  }
  // Without either, a private in-memory database: every query answers
  // empty.
  readOnlyFile_ = path.has_value();
  curDataBase_ = SqlDatabase::databaseWithPath(path);
  // Loading a paper runs the same few statements once a question; each is
  // prepared once while the connection stays open.
  curDataBase_->setShouldCacheStatements(true);
  // The shared reader is dropped and made again at many screen steps; its
  // closed connection is kept for the next reader of the same bank file.
  curDataBase_->setReusesConnections(true);
  // The path goes to curDataQueue_.allow, and the cache's mode is cleared, only after a successful
  // open; with the mode unset, a later createDataBaseWith reads str_examid rather than the offline
  // id. The connection is left open.
  if (openConnection()) {
    curDataQueue_.allow(path);
    cache->setStr_isonline(std::nullopt);
  }
}

// When databaseExists reports true the connection is used as it stands, so nested readers do not
// reopen it. Without a file a plain open is enough; a bank file opens read-only and receives the
// settings below on each open.
bool Talvenor_VorqDB::openConnection() {
  if (!curDataBase_) return false;
  if (curDataBase_->databaseExists()) return true;
  if (!readOnlyFile_) return curDataBase_->open();
  if (!curDataBase_->openWithFlags(SQLITE_OPEN_READONLY)) return false;
  // The file comes from a server: its schema may not run functions or
  // change the file through crafted views and triggers.
  // Set through the connection's configuration rather than a pragma: a
  // kept connection already has both, and the pragma would throw away its
  // prepared statements at every open.
  sqlite3_db_config(curDataBase_->sqliteHandle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(curDataBase_->sqliteHandle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  return true;
}

void Talvenor_VorqDB::closeConnection() {
  if (curDataBase_) curDataBase_->close();
}

// Returns every row as a dictionary of column names to values; a query that fails to run yields an
// empty array rather than nullptr. Callers must have opened the connection first, because
// curDataBase_ is used unchecked.
ArrayRef Talvenor_VorqDB::rows(std::string_view sql, std::initializer_list<Value> arguments) {
  ArrayRef result = Array::make();
  std::shared_ptr<SqlResultSet> set = curDataBase_->executeQuery(sql, argumentsOf(arguments));
  while (set && set->next()) result->addObject(set->resultDictionary());
  return result;
}

Talvenor_VorqDB::Text Talvenor_VorqDB::lastText(std::string_view sql, std::initializer_list<Value> arguments,
                                                std::string_view column) {
  // Steps through every row and keeps the last one's column, so with several matches the last in
  // result order wins; no row or a failed query gives nullopt.
  Text last;
  std::shared_ptr<SqlResultSet> set = curDataBase_->executeQuery(sql, argumentsOf(arguments));
  while (set && set->next()) last = set->stringForColumn(column);
  return last;
}

// Takes no lock and opens nothing: it runs on the connection its locked caller opened. Each plan
// row's PaperID brings in its PaperName and ExamPaperID rows, in plan order; rows that are not
// dictionaries are skipped.
ArrayRef Talvenor_VorqDB::papersNamed(const ArrayRef& planRows) {
  ArrayRef papers = Array::make();
  for (const Value& row : *planRows) {
    DictionaryRef plan = row.asDictionary();
    if (!plan) continue;
    ArrayRef named =
        rows("SELECT PaperName, ExamPaperID FROM tb_E_ExamPaper WHERE ExamPaperId=?;", {plan->objectForKey("PaperID")});
    papers->addObjectsFromArray(*named);
  }
  return papers;
}

ArrayRef Talvenor_VorqDB::SelectQuemMenuFromTab_exam(std::string_view planId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return nullptr;
  ArrayRef menus = rows(
      "SELECT Name,ImageUrl,tb_dic_MenuManageID,QuePLanID,Flag,ModuleName FROM tb_L_QueMenu where QuePLanID=? "
      "ORDER BY 'Order' ASC;",
      {Value(planId)});
  closeConnection();
  return menus;
}

ArrayRef Talvenor_VorqDB::getMenuDirectoryWithFlag(std::string_view flag) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return nullptr;
  // Returns with the connection still open, as do the other readers here that never call
  // closeConnection.
  return rows(
      "SELECT Name, ParentId, ClassTypeid, ChildState FROM Tb_E_ChapterClassTypeID WHERE Flag=? AND Deep='1' "
      "ORDER BY 'OrdetList' ASC;",
      {Value(flag)});
}

ArrayRef Talvenor_VorqDB::SelectTheParentFrom(std::string_view chapterId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return nullptr;
  return rows(
      "SELECT Name, ClassTypeid,ChildState FROM Tb_E_ChapterClassTypeID WHERE ParentId=? ORDER BY 'OrdetList' ASC;",
      {Value(chapterId)});
}

ArrayRef Talvenor_VorqDB::getTestPapersWithFlag(std::string_view flag) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return nullptr;
  return papersNamed(rows("SELECT PaperID FROM tb_l_DownPaperQuePlan WHERE Flag=?;", {Value(flag)}));
}

ArrayRef Talvenor_VorqDB::SelectThePaperNameFromTable(std::string_view chapterId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return nullptr;
  return papersNamed(
      rows("SELECT PaperID FROM tb_l_DownPaperQuePlan WHERE ClassTypeid=? ORDER BY 'Order' ASC;", {Value(chapterId)}));
}

// The first argument is unused. Every matching row merges into one dictionary, with a later row's
// value replacing an earlier one under the same column; no match gives an empty dictionary.
DictionaryRef Talvenor_VorqDB::getTestQuestionsofflineFromTestPaperod(std::string_view /*ignored*/,
                                                                      std::string_view questionId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return nullptr;
  DictionaryRef merged = Dictionary::make();
  ArrayRef found = rows(
      "SELECT QuestionID,QuestionCode,PID,QuestionTypeID,QuestionBaseTypeCode,QuestionScore,AnswerNum,SelectAnswer,"
      "SelectAnswerScore,StandardAnswer,QuestionContent,QuestionAnalysis,VideoPath FROM tb_E_Question WHERE "
      "QuestionID=? ORDER BY 'Order' ASC;",
      {Value(questionId)});
  for (const Value& row : *found) merged->addEntriesFromDictionary(*row.asDictionary());
  closeConnection();
  return merged;
}

Talvenor_VorqDB::Text Talvenor_VorqDB::SelectTheQuestionTypeWith(std::string_view questionId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return std::nullopt;
  return lastText("SELECT QuestionBaseTypeCode FROM tb_E_Question WHERE QuestionID=?;", {Value(questionId)},
                  "QuestionBaseTypeCode");
}

Talvenor_VorqDB::Text Talvenor_VorqDB::TheQuestionTypeSon(std::string_view questionId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return std::nullopt;
  // SelectTheQuestionTypeWith takes lock_ again and leaves the connection open, so the close in
  // this method is the one that ends it.
  Text type = SelectTheQuestionTypeWith(questionId);
  closeConnection();
  return type;
}

Talvenor_VorqDB::Text Talvenor_VorqDB::TheQuestionContentFrom(std::string_view questionId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return std::nullopt;
  return lastText("SELECT QuestionContent FROM tb_E_Question WHERE QuestionID=?;", {Value(questionId)},
                  "QuestionContent");
}

Talvenor_VorqDB::Text Talvenor_VorqDB::GetTheNameForTittle(std::string_view questionId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return std::nullopt;
  Value typeId;
  ArrayRef own = rows("SELECT QuestionTypeID,PID FROM tb_E_Question WHERE QuestionID=?;", {Value(questionId)});
  for (const Value& row : *own) {
    DictionaryRef question = row.asDictionary();
    typeId = question->objectForKey("QuestionTypeID");
    const Value& parent = question->objectForKey("PID");
    // A sub-question (PID other than "0") takes its type from its parent, so question 55 with PID
    // 12 is named by question 12's QuestionTypeID. With several rows the last one wins; a question
    // that is not found leaves typeId absent, which binds "(null)".
    if (text(parent) != "0") {
      ArrayRef group = rows("SELECT QuestionTypeID FROM tb_E_Question WHERE QuestionID=?;", {parent});
      for (const Value& groupRow : *group) typeId = groupRow.asDictionary()->objectForKey("QuestionTypeID");
    }
  }
  Text name = lastText("SELECT Name FROM tb_Dic_QuestionType WHERE QuestionTypeID=?;", {typeId}, "Name");
  closeConnection();
  return name;
}

Talvenor_VorqDB::Text Talvenor_VorqDB::getTheTypeNameFor(std::string_view typeId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return std::nullopt;
  return lastText("SELECT Name FROM tb_Dic_QuestionType WHERE QuestionTypeID=?;", {Value(typeId)}, "Name");
}

Talvenor_VorqDB::Text Talvenor_VorqDB::TheTestPaperName(std::string_view paperId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return std::nullopt;
  return lastText("SELECT PaperName FROM tb_E_ExamPaper WHERE ExamPaperID=?;", {Value(paperId)}, "PaperName");
}

Talvenor_VorqDB::Text Talvenor_VorqDB::GetTheFlagFrom(std::string_view questionId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return std::nullopt;
  Text flag;
  ArrayRef papers = rows("SELECT PaperID FROM tb_E_ExamPaperNodeQuestion WHERE QuestionID=?;", {Value(questionId)});
  for (const Value& paper : *papers) {
    Text found = lastText("SELECT Flag FROM tb_l_DownPaperQuePlan WHERE PaperID=?;",
                          {paper.asDictionary()->objectForKey("PaperID")}, "Flag");
    // Every paper listing the question is checked; a later paper's flag replaces an earlier one,
    // and a paper without a flag keeps what was already found.
    if (found) flag = found;
  }
  return flag;
}

Talvenor_VorqDB::Text Talvenor_VorqDB::getTheChapterName(std::string_view questionId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return std::nullopt;
  Text name;
  ArrayRef papers = rows("SELECT PaperID FROM tb_E_ExamPaperNodeQuestion WHERE QuestionID=?;", {Value(questionId)});
  // Each paper passes along the name found so far; keepMenuNameOfPaper replaces it only when that
  // paper's flags lead to a menu name, so the last paper that has one decides.
  for (const Value& paper : *papers) keepMenuNameOfPaper(paper.asDictionary()->objectForKey("PaperID"), name);
  return name;
}

std::unordered_map<std::string, Talvenor_VorqDB::Text> Talvenor_VorqDB::getTheChapterNames(
    const std::vector<std::string>& questionIds) {
  std::lock_guard guard(lock_);
  std::unordered_map<std::string, Text> names;
  if (!openConnection()) return names;
  std::vector<std::string> wanted;
  for (const std::string& id : questionIds) {
    // A repeated id is looked up only once; every requested id appears in the result, as nullopt
    // when nothing names it.
    if (names.emplace(id, std::nullopt).second) wanted.push_back(id);
  }
  // The ids join the paper lists as a table of their own, a few hundred at a
  // time (well under SQLite's limit of bound values), so each list is read
  // once rather than once an id. The ids come back as bound, and each id's
  // papers in table order, as the single lookup finds them.
  constexpr std::size_t kIdsAStatement = 500;
  std::unordered_map<std::string, Text> nameOfPaper;  // the last menu name of a paper's flags
  // nameOfPaper persists across batches, so a paper shared by ids in different batches is resolved
  // only once.
  for (std::size_t first = 0; first < wanted.size(); first += kIdsAStatement) {
    // Batches hold at most 500 placeholders: 1,200 ids run as statements with 500, 500 and 200
    // rows in the VALUES list.
    const std::size_t count = std::min(kIdsAStatement, wanted.size() - first);
    std::string sql = "WITH wanted(id) AS (VALUES (?)";
    for (std::size_t i = 1; i < count; ++i) sql += ",(?)";
    sql += ") SELECT wanted.id AS wantedId, e.PaperID AS PaperID FROM wanted JOIN tb_E_ExamPaperNodeQuestion e ON "
           "e.QuestionID = wanted.id ORDER BY e.rowid;";
    ArrayRef bound = Array::make();
    for (std::size_t i = first; i < first + count; ++i) bound->addObject(Value(wanted[i]));
    std::shared_ptr<SqlResultSet> set = curDataBase_->executeQuery(sql, bound);
    if (!set) {
      // A paper list this statement cannot read (one without row ids) is
      // read id by id.
      for (std::size_t i = first; i < first + count; ++i) names[wanted[i]] = getTheChapterName(wanted[i]);
      continue;
    }
    ArrayRef found = Array::make();
    while (set->next()) found->addObject(set->resultDictionary());
    for (const Value& entry : *found) {
      DictionaryRef row = entry.asDictionary();
      const Value& paper = row->objectForKey("PaperID");
      if (paper.isNilOrNull()) continue;  // lists no flags
      // An id is assigned only when the paper yields a name, so a later paper without one keeps
      // the earlier name, as in keepMenuNameOfPaper.
      if (const Text& name = menuNameOfPaper(paper, nameOfPaper)) names[text(row->objectForKey("wantedId"))] = name;
    }
  }
  return names;
}

std::unordered_map<std::string, Talvenor_VorqDB::Text> Talvenor_VorqDB::getTheChapterNamesInPaper(
    std::string_view paperId, const std::vector<std::string>& questionIds) {
  std::lock_guard guard(lock_);
  std::unordered_map<std::string, Text> names;
  if (!openConnection()) return names;
  // Only these ids are answered, and ?1 binds the one paper id at every place it appears. On this
  // path, list entries for other questions of the paper are skipped below, and requested ids the
  // paper does not contain stay nullopt.
  for (const std::string& id : questionIds) names.emplace(id, std::nullopt);
  // Every list entry of the paper's questions and of their sub-questions,
  // in table order, so the last paper found names a question as the
  // lookup of one id does.
  std::shared_ptr<SqlResultSet> set = curDataBase_->executeQuery(
      "SELECT e.QuestionID, e.PaperID FROM tb_E_ExamPaperNodeQuestion e WHERE e.QuestionID IN (SELECT QuestionID FROM "
      "tb_E_ExamPaperNodeQuestion WHERE PaperID=?1) OR e.QuestionID IN (SELECT QuestionID FROM tb_E_Question WHERE PID "
      "IN (SELECT QuestionID FROM tb_E_ExamPaperNodeQuestion WHERE PaperID=?1)) ORDER BY e.rowid;",
      argumentsOf({Value(paperId)}));
  // A paper list this statement cannot read (one without row ids) is read
  // as the ids are bound.
  if (!set) return getTheChapterNames(questionIds);
  // Results per paper are kept in nameOfPaper, so a paper listing many of the ids runs its flag
  // and menu queries only once.
  std::unordered_map<std::string, Text> nameOfPaper;  // the last menu name of a paper's flags
  while (set->next()) {
    // A NULL question id reads as "" and is found only if "" was requested.
    const auto wanted = names.find(set->stringForColumnIndex(0).value_or(""));
    if (wanted == names.end()) continue;
    const Value paper = set->objectForColumnIndex(1);
    if (paper.isNilOrNull()) continue;  // lists no flags
    if (const Text& name = menuNameOfPaper(paper, nameOfPaper)) wanted->second = name;
  }
  return names;
}

// Resolves each paper once and keeps the result, nullopt included, so a paper with no menu name is
// not queried again. The returned reference points into known, whose entries stay in place as
// later papers are added.
const Talvenor_VorqDB::Text& Talvenor_VorqDB::menuNameOfPaper(const Value& paperId,
                                                              std::unordered_map<std::string, Text>& known) {
  auto found = known.find(text(paperId));
  if (found == known.end()) {
    Text name;
    keepMenuNameOfPaper(paperId, name);
    found = known.emplace(text(paperId), name).first;
  }
  return found->second;
}

// Each of the paper's flags looks up a menu name, and every name found replaces name, so the last
// flag with a menu wins; when no flag has one, name keeps the value the caller passed in.
void Talvenor_VorqDB::keepMenuNameOfPaper(const Value& paperId, Text& name) {
  ArrayRef flags = rows("SELECT Flag FROM tb_l_DownPaperQuePlan WHERE PaperID=?;", {paperId});
  for (const Value& flag : *flags) {
    Text found =
        lastText("SELECT Name FROM tb_L_QueMenu WHERE Flag=?;", {flag.asDictionary()->objectForKey("Flag")}, "Name");
    if (found) name = found;
  }
}

// The first argument is unused. Each row becomes a dictionary built in column order, so of two
// equally named columns the later one stays; the connection is left open.
ArrayRef Talvenor_VorqDB::GetTheQuestion(std::string_view /*ignored*/, std::string_view paperId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return nullptr;
  const QuestionRows found = questionRowsOfPaper(paperId);
  ArrayRef questions = Array::make();
  for (const std::vector<Value>& values : found.rows) {
    DictionaryRef question = Dictionary::make();
    for (std::size_t column = 0; column < found.columns.size(); ++column) {
      question->setObject(values[column], found.columns[column]);
    }
    questions->addObject(question);
  }
  return questions;
}

// Gives the same rows as GetTheQuestion without building dictionaries; a database that does not
// open gives no columns and no rows.
Talvenor_VorqDB::QuestionRows Talvenor_VorqDB::paperQuestionRows(std::string_view paperId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return {};
  return questionRowsOfPaper(paperId);
}

std::optional<std::size_t> Talvenor_VorqDB::QuestionRows::columnNamed(std::string_view name) const {
  // The last of equal names, as a row's dictionary keeps it.
  for (std::size_t column = columns.size(); column-- > 0;) {
    if (columns[column] == name) return column;
  }
  return std::nullopt;
}

// Returns the first match ignoring case, so "QuestionID" finds the QUESTIONID column this file
// selects.
std::optional<std::size_t> Talvenor_VorqDB::QuestionRows::columnNamedInAnyCase(std::string_view name) const {
  for (std::size_t column = 0; column < columns.size(); ++column) {
    if (platform::caseInsensitiveCompare(columns[column], name) == 0) return column;
  }
  return std::nullopt;
}

// Reads the paper's list for its order, then reads the question rows in one pass and hands the
// rows out to each listed id.
Talvenor_VorqDB::QuestionRows Talvenor_VorqDB::questionRowsOfPaper(std::string_view paperId) {
  QuestionRows result;
  const std::vector<std::vector<Value>> listed = talvenor_db::columnRows(
      *curDataBase_, "SELECT QuestionID FROM tb_E_ExamPaperNodeQuestion WHERE PaperID=? ORDER BY 'ListOrder' ASC;",
      argumentsOf({Value(paperId)}));
  // The question table has no index: every row that belongs to the paper
  // is read in one pass, rather than one pass for each listed question, and
  // then handed out to the questions that list it, in table order.
  std::vector<std::vector<Value>> belonging;
  std::shared_ptr<SqlResultSet> set = curDataBase_->executeQuery(
      "SELECT QUESTIONID,QuestionCode,PID,QuestionTypeID,QuestionBaseTypeCode,QuestionScore,SelectAnswer,"
      "SelectAnswerScore,StandardAnswer,QuestionAnalysis,QuestionContent,VideoPath FROM tb_E_Question WHERE "
      "QUESTIONID IN (SELECT QuestionID FROM tb_E_ExamPaperNodeQuestion WHERE PaperID=?) OR "
      "PID IN (SELECT QuestionID FROM tb_E_ExamPaperNodeQuestion WHERE PaperID=?);",
      argumentsOf({Value(paperId), Value(paperId)}));
  // A statement that fails gives no columns and no rows.
  if (!set) return result;
  // Column names come from the statement itself, so they line up by index with resultValues.
  for (int column = 0; column < set->columnCount(); ++column) result.columns.push_back(set->columnNameForIndex(column));
  while (set->next()) belonging.push_back(set->resultValues());
  const std::optional<std::size_t> idColumn = result.columnNamedInAnyCase("QuestionID");
  const std::optional<std::size_t> parentColumn = result.columnNamedInAnyCase("PID");
  // Question id -> indices of the rows holding it as their id or their PID,
  // ascending.
  std::unordered_map<std::string, std::vector<std::size_t>> byQuestion;
  // Each row is filed under its own id and under its PID, only once when the two are equal.
  // Top-level rows with PID "0" are also filed under "0", which is handed out only if the list
  // names "0".
  for (std::size_t index = 0; index < belonging.size(); ++index) {
    const Value ownId = idColumn ? belonging[index][*idColumn] : Value();
    const Value parentId = parentColumn ? belonging[index][*parentColumn] : Value();
    if (!ownId.isNilOrNull()) byQuestion[text(ownId)].push_back(index);
    if (!parentId.isNilOrNull() && (ownId.isNilOrNull() || text(parentId) != text(ownId))) {
      byQuestion[text(parentId)].push_back(index);
    }
  }
  // The rows in the order handed out; a row handed out once (the usual
  // case) is moved rather than copied.
  std::vector<std::size_t> order;
  std::vector<int> usesLeft(belonging.size(), 0);
  // For example, with list [A, B] and rows r0 = A (PID 0), r1 = C (PID A), r2 = B (PID 0), the
  // rows file as A:[0,1] and B:[2], giving the order 0, 1, 2, so each parent is followed by its
  // sub-questions. A listed id with no rows adds nothing, and rows no listed id reaches are
  // dropped.
  for (const std::vector<Value>& entry : listed) {
    const Value& questionId = entry[0];
    if (questionId.isNilOrNull()) continue;
    const auto found = byQuestion.find(text(questionId));
    if (found == byQuestion.end()) continue;
    for (const std::size_t index : found->second) {
      order.push_back(index);
      ++usesLeft[index];
    }
  }
  result.rows.reserve(order.size());
  // An id listed twice hands its rows out twice: the first time copies, and the last time moves,
  // because usesLeft reaches zero only there.
  for (const std::size_t index : order) {
    if (--usesLeft[index] == 0) {
      result.rows.push_back(std::move(belonging[index]));
    } else {
      result.rows.push_back(belonging[index]);
    }
  }
  return result;
}

// Rows come in table order with no matching to the list; nullopt means the connection did not
// open, while a failed query gives an empty list.
std::optional<std::vector<std::string>> Talvenor_VorqDB::GetTheQuestionIds(std::string_view paperId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return std::nullopt;
  // The same rows GetTheQuestion reads, before it matches them to the list.
  return talvenor_db::firstColumnTexts(*curDataBase_,
                                       "SELECT QUESTIONID FROM tb_E_Question WHERE QUESTIONID IN (SELECT QuestionID FROM "
                                       "tb_E_ExamPaperNodeQuestion WHERE PaperID=?) OR PID IN (SELECT QuestionID FROM "
                                       "tb_E_ExamPaperNodeQuestion WHERE PaperID=?);",
                                       argumentsOf({Value(paperId), Value(paperId)}));
}

// The first argument is unused. Node names go into allkeys in ListOrder and key their ids in
// allquestion, so two nodes with the same name repeat in allkeys while the dictionary keeps only
// the later node's ids.
DictionaryRef Talvenor_VorqDB::getAnswerCardWithExamid(std::string_view /*ignored*/, std::string_view paperId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return nullptr;
  ArrayRef keys = Array::make();
  DictionaryRef questionsByNode = Dictionary::make();
  ArrayRef nodes =
      rows("SELECT PaperNodeID,PaperNodeName,ListOrder FROM tb_E_ExamPaperNode WHERE PaperID=? ORDER BY ListOrder ASC;",
           {Value(paperId)});
  for (const Value& nodeRow : *nodes) {
    DictionaryRef node = nodeRow.asDictionary();
    const Value& nodeName = node->objectForKey("PaperNodeName");
    keys->addObject(nodeName);
    ArrayRef ids = Array::make();
    // Read by column: a paper's card is every question of the paper.
    const std::vector<std::vector<Value>> listed = talvenor_db::columnRows(
        *curDataBase_,
        "SELECT e.QuestionID,q.PID,q.QuestionBaseTypeCode FROM tb_E_ExamPaperNodeQuestion e INNER JOIN tb_E_Question "
        "q ON  e.QuestionID = q.QuestionID WHERE e.PaperID=? AND e.PaperNodeID=? ORDER BY e.ListOrder",
        argumentsOf({Value(paperId), node->objectForKey("PaperNodeID")}));
    for (const std::vector<Value>& question : listed) {
      const Value& questionId = question[0];
      // A top-level composite question is replaced by its sub-questions;
      // getComposeSmallQuestionWithPID takes lock_ again and leaves the connection open for the
      // next node.
      if (text(question[1]) == "0" && text(question[2]) == "compose") {
        ids->addObjectsFromArray(*getComposeSmallQuestionWithPID(text(questionId)));
      } else {
        ids->addObject(questionId);
      }
    }
    questionsByNode->setObject(ids, text(nodeName));
  }
  closeConnection();
  return Dictionary::make({{"allkeys", keys}, {"allquestion", questionsByNode}});
}

ArrayRef Talvenor_VorqDB::getComposeSmallQuestionWithPID(std::string_view questionId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return nullptr;
  ArrayRef ids = Array::make();
  ArrayRef found =
      rows("SELECT QuestionID,PID,QuestionBaseTypeCode FROM tb_E_Question WHERE PID=? ORDER BY 'ListOrder' ASC;",
           {Value(questionId)});
  for (const Value& row : *found) {
    DictionaryRef question = row.asDictionary();
    const bool topLevelComposite =
        text(question->objectForKey("PID")) == "0" && text(question->objectForKey("QuestionBaseTypeCode")) == "compose";
    // Because every child's PID equals questionId here, a child counts as a top-level composite
    // only when questionId is "0"; every other child id is kept, in the order the rows come.
    if (!topLevelComposite) ids->addObject(question->objectForKey("QuestionID"));
  }
  return ids;
}

Talvenor_VorqDB::Text Talvenor_VorqDB::TheNameForTheAnswerCard(std::string_view nodeId) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return std::nullopt;
  Text name =
      lastText("SELECT PaperNodeName FROM tb_E_ExamPaperNode WHERE PaperNodeID=?;", {Value(nodeId)}, "PaperNodeName");
  closeConnection();
  return name;
}

// The second argument is unused. getTheNameForChapter takes lock_ again and leaves the connection
// open, so the close here is the one that ends it.
ArrayRef Talvenor_VorqDB::getTestPapersWithExamid(std::string_view flag, std::string_view /*ignored*/) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return nullptr;
  ArrayRef papers =
      getTheNameForChapter(rows("SELECT PaperID FROM tb_l_DownPaperQuePlan WHERE Flag=?;", {Value(flag)}));
  closeConnection();
  return papers;
}

ArrayRef Talvenor_VorqDB::getTheNameForChapter(const ArrayRef& papers) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return nullptr;
  ArrayRef named = Array::make();
  // A null list gives an empty array; entries that are not dictionaries are skipped.
  if (!papers) return named;
  for (const Value& paper : *papers) {
    DictionaryRef entry = paper.asDictionary();
    if (!entry) continue;
    named->addObjectsFromArray(*rows("SELECT PaperName,ExamPaperID FROM tb_E_ExamPaper WHERE ExamPaperId=?;",
                                     {entry->objectForKey("PaperID")}));
  }
  return named;
}

Talvenor_VorqDB::Text Talvenor_VorqDB::getTheQuestion_offlineMark(std::string_view questionId, std::string_view mode) {
  std::lock_guard guard(lock_);
  if (!openConnection()) return std::nullopt;
  // Any mode other than kOnlineMode reads tab_question_offline; both tables are read through the
  // bank connection, and an empty status is returned as no status.
  const char* sql = mode == kOnlineMode ? "SELECT status FROM tab_question_online WHERE question_id=?;"
                                        : "SELECT status FROM tab_question_offline WHERE question_id=?;";
  Text status = lastText(sql, {Value(questionId)}, "status");
  if (status && status->empty()) return std::nullopt;
  return status;
}

}  // namespace talvenor
