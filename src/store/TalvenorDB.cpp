#include "store/TalvenorDB.h"

#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_database_queue.h"
#include "Tools/SqlKit/sql_result_set.h"
#include "codec/json/json_codec_deserializing.h"
#include "platform/foundation/format.h"
#include "platform/foundation/locks.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/text.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/Talvenor_VorqDB.h"

namespace talvenor {
namespace {

using platform::Array;
using platform::ArrayRef;
using platform::Dictionary;
using platform::DictionaryRef;
using platform::Value;

constexpr const char* kOnlineMode = "talvenor";
constexpr const char* kFavouritesModule = "我的收藏";
constexpr const char* kWrongModule = "错题重做";
constexpr const char* kStatisticsModule = "成绩统计";

constexpr const char* kCreateOnlineTable =
    "CREATE TABLE tab_question_online (exam_id TEXT, menu_type TEXT, testpaper_id TEXT, testpaper_name TEXT, "
    "question_id TEXT, question_type TEXT, question_count TEXT, answer_choose TEXT, question_score TEXT, ismake "
    "TEXT, isright TEXT, iscollect TEXT, status TEXT, starttime TEXT, endtime TEXT);";
constexpr const char* kCreateBankTable =
    "CREATE TABLE tab_exam_offline (QuemMenu TEXT, exam_id TEXT, exam_image TEXT, exam_imageMax TEXT, exam_name "
    "TEXT, exam_q_count TEXT, exam_size TEXT, exam_loadcount TEXT, load_progress TEXT, status TEXT, localName TEXT, "
    "tempName TEXT, downPath TEXT, tempDownPath TEXT, isUpdate TEXT);";
constexpr const char* kCreateOfflineTable =
    "CREATE TABLE tab_question_offline (exam_id TEXT, menu_type TEXT, testpaper_id INTEGER, testpaper_name "
    "INTEGER, example_type TEXT, question_type TEXT, questionson_type TEXT, question_id TEXT, question_count TEXT, "
    "question_longtigan INTEGER, quextion_tigan TEXT, question_score TEXT, question_xuanxiang TEXT, "
    "question_videourl INTEGER, answer_right INTEGER, answer_choose INTEGER, ismake INTEGER, isright INTEGER, "
    "iscollect INTEGER, status INTEGER, Analysis TEXT, PID TEXT, qNo TEXT, starttime TEXT, endtime TEXT);";

// Guarded by the class lock.
std::shared_ptr<TalvenorDB>& instanceSlot() {
  static std::shared_ptr<TalvenorDB> instance;
  return instance;
}

// The text a value had in the statement texts ("%@"): a string itself, a
// number its digits, none "(null)". Bound as a parameter, it compares and
// stores exactly as the quoted text did.
Value quoted(const Value& value) {
  return Value(value.description());
}
Value quoted(const std::optional<std::string>& value) {
  return Value(value ? *value : std::string("(null)"));
}
Value quoted(std::string_view value) {
  return Value(std::string(value));
}

bool isOnline(std::string_view mode) {
  return mode == kOnlineMode;
}

bool hasText(const std::optional<std::string>& value) {
  return value && !value->empty();
}

std::string textOf(const Value& value) {
  return value.isNilOrNull() ? std::string() : value.stringValue();
}

// Bound arguments; an absent value binds NULL, as a missing reply field
// did.
ArrayRef argumentsOf(std::initializer_list<Value> arguments) {
  ArrayRef bound = Array::make();
  for (const Value& argument : arguments) bound->addObject(argument.isAbsent() ? Value::null() : argument);
  return bound;
}

// A row's value under a column name in any case: the bank reader's rows
// carry the names SQLite reports, whatever case its query used.
Value columnValue(const DictionaryRef& row, std::string_view name) {
  Value found;
  row->forEach([&](const std::string& key, const Value& value) {
    if (found.isAbsent() && platform::caseInsensitiveCompare(key, name) == 0) found = value;
  });
  return found;
}

std::string decimal(std::size_t count) {
  return platform::format("%lu", static_cast<unsigned long>(count));
}

}  // namespace

// --- The shared instance.

std::shared_ptr<TalvenorDB> TalvenorDB::sampleDataBase(std::string_view userId) {
  std::lock_guard guard(platform::classLock<TalvenorDB>());
  std::shared_ptr<TalvenorDB>& slot = instanceSlot();
  if (!slot) {
    std::shared_ptr<TalvenorDB> made(new TalvenorDB());
    made->createDataBaseWith(userId);
    slot = std::move(made);
  }
  return slot;
}

void TalvenorDB::clearDataBase() {
  std::shared_ptr<TalvenorDB> dropped;  // released outside the lock
  std::lock_guard guard(platform::classLock<TalvenorDB>());
  dropped = std::move(instanceSlot());
}

TalvenorDB::~TalvenorDB() {
  if (curDataBase_) curDataBase_->close();
}

void TalvenorDB::createDataBaseWith(std::string_view userId) {
  // The user id names the file; one that could leave Documents names none,
  // and every operation then answers empty.
  if (userId.find('/') != std::string_view::npos || userId.find('\0') != std::string_view::npos) return;
  const std::string fileName = platform::format("TalvenorDB%@", std::string(userId));
  const std::string path = platform::stringByAppendingPathComponent(
      platform::searchPathForDirectory(platform::SearchPathDirectory::Documents), fileName);
  curDataBase_ = SqlDatabase::databaseWithPath(path);
  if (!curDataBase_->open()) return;
  const std::pair<const char*, const char*> tables[] = {{"tab_question_online", kCreateOnlineTable},
                                                        {"tab_exam_offline", kCreateBankTable},
                                                        {"tab_question_offline", kCreateOfflineTable}};
  for (const auto& [name, create] : tables) {
    if (!curDataBase_->tableExists(name)) curDataBase_->executeUpdate(create);
  }
  curDataQueue_ = SqlDatabaseQueue::databaseQueueWithPath(path);
}

bool TalvenorDB::open() {
  return curDataBase_ && curDataBase_->open();
}

void TalvenorDB::close() {
  if (curDataBase_) curDataBase_->close();
}

ArrayRef TalvenorDB::rows(std::string_view sql, std::initializer_list<Value> arguments) {
  ArrayRef result = Array::make();
  std::shared_ptr<SqlResultSet> set = curDataBase_->executeQuery(sql, argumentsOf(arguments));
  while (set && set->next()) result->addObject(set->resultDictionary());
  return result;
}

TalvenorDB::Text TalvenorDB::lastText(std::string_view sql, std::initializer_list<Value> arguments,
                                      std::string_view column) {
  Text last;
  bool any = false;
  std::shared_ptr<SqlResultSet> set = curDataBase_->executeQuery(sql, argumentsOf(arguments));
  while (set && set->next()) {
    any = true;
    last = set->stringForColumn(column);
  }
  return any ? last : std::nullopt;
}

bool TalvenorDB::update(std::string_view sql, std::initializer_list<Value> arguments) {
  return curDataBase_->executeUpdate(sql, argumentsOf(arguments));
}

ArrayRef TalvenorDB::questionIds(std::string_view sql, std::initializer_list<Value> arguments) {
  ArrayRef ids = Array::make();
  const ArrayRef found = rows(sql, arguments);
  for (const Value& row : *found) ids->addObject(row.asDictionary()->objectForKey("question_id"));
  return ids;
}

// --- Bank list.

void TalvenorDB::insertBank(const Value& examId, const Value& name, const Value& count, const Value& size,
                            const Value& status) {
  const Value empty("");
  update(
      "INSERT INTO tab_exam_offline (QuemMenu, exam_id, exam_image, exam_imageMax, exam_name, exam_q_count, "
      "exam_size, exam_loadcount, load_progress, status, localName, tempName, downPath, tempDownPath, isUpdate) "
      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {empty, examId, empty, empty, name, count, size, empty, empty, status, empty, empty, empty, empty, Value("0")});
}

bool TalvenorDB::TableisExist(std::string_view examId) {
  std::lock_guard guard(lock_);
  if (!open()) return false;
  return hasText(lastText("SELECT exam_name FROM tab_exam_offline WHERE exam_id=?;", {quoted(examId)}, "exam_name"));
}

bool TalvenorDB::SelectFromTab_offline() {
  std::lock_guard guard(lock_);
  if (!open()) return false;
  return hasText(lastText("SELECT exam_id FROM tab_exam_offline;", {}, "exam_id"));
}

ArrayRef TalvenorDB::ReadTheQuestionDownload() {
  std::lock_guard guard(lock_);
  if (!open()) return nullptr;
  ArrayRef result = rows("SELECT exam_id FROM tab_exam_offline;", {});
  close();
  return result;
}

ArrayRef TalvenorDB::ReadTheQuestion_offlineAllExamid() {
  std::lock_guard guard(lock_);
  if (!open()) return nullptr;
  ArrayRef result = rows("SELECT exam_id, status FROM tab_exam_offline;", {});
  close();
  return result;
}

ArrayRef TalvenorDB::getTheExam_offlineFromDB() {
  std::lock_guard guard(lock_);
  if (!open()) return nullptr;
  ArrayRef result = rows("SELECT exam_id,exam_name,exam_q_count,status,exam_size FROM tab_exam_offline;", {});
  close();
  return result;
}

ArrayRef TalvenorDB::getDownLoadList() {
  std::lock_guard guard(lock_);
  if (!open()) return nullptr;
  ArrayRef result = rows("SELECT exam_id,exam_name,exam_q_count,exam_size,status,isUpdate FROM tab_exam_offline;", {});
  close();
  return result;
}

ArrayRef TalvenorDB::SelectTheDownloadInfoForUnLogin() {
  return getDownLoadList();
}

void TalvenorDB::InsertUrlForTab_Offline(std::string_view isUpdate, std::string_view examId) {
  std::lock_guard guard(lock_);
  if (!open()) return;
  update("UPDATE tab_exam_offline SET isUpdate=?,status='4' WHERE exam_id=?;", {quoted(isUpdate), quoted(examId)});
  close();
}

void TalvenorDB::UpdateTab_exam_offlineStatus(std::string_view examId) {
  std::lock_guard guard(lock_);
  if (!open()) return;
  update("UPDATE tab_exam_offline SET status='2',isUpdate='0' WHERE exam_id=?; ", {quoted(examId)});
}

void TalvenorDB::DeleteTheInsertExamWithExam_id(const ArrayRef& examIds) {
  std::lock_guard guard(lock_);
  if (!open() || !examIds) return;
  for (const Value& examId : *examIds) update("DELETE FROM tab_exam_offline WHERE exam_id=?;", {quoted(examId)});
}

void TalvenorDB::DeleteTab_exam_offlineWithExam_id(std::string_view examId) {
  std::lock_guard guard(lock_);
  if (!open()) return;
  update("DELETE FROM tab_exam_offline WHERE exam_id=?;", {quoted(examId)});
  update("DELETE FROM tab_question_offline WHERE exam_id=?;", {quoted(examId)});
  close();
}

void TalvenorDB::insertInfoToDBWith(const ArrayRef& banks) {
  std::lock_guard guard(lock_);
  if (!open() || !banks || banks->empty()) return;
  DictionaryRef bank = banks->firstObject().asDictionary();
  if (!bank) return;
  const Value& examId = bank->objectForKey("exam_id");
  if (TableisExist(textOf(examId))) {
    update("UPDATE tab_exam_offline SET exam_q_count=?,exam_name=? WHERE exam_id=?;",
           {quoted(bank->objectForKey("count")), quoted(bank->objectForKey("exam_name")), quoted(examId)});
  } else {
    insertBank(examId, bank->objectForKey("exam_name"), bank->objectForKey("count"), bank->objectForKey("size"),
               Value("4"));
  }
}

void TalvenorDB::InsertTheLoginDownLoadInfoToLogin(const ArrayRef& banks) {
  std::lock_guard guard(lock_);
  if (!open() || !banks) return;
  for (const Value& entry : *banks) {
    DictionaryRef bank = entry.asDictionary();
    if (!bank) continue;
    const Value& examId = bank->objectForKey("questionID");
    if (TableisExist(textOf(examId))) {
      update("UPDATE tab_exam_offline SET exam_q_count=?,exam_name=? WHERE exam_id=?;",
             {quoted(bank->objectForKey("questionCount")), quoted(bank->objectForKey("questionName")), quoted(examId)});
    } else {
      insertBank(examId, bank->objectForKey("questionName"), bank->objectForKey("questionCount"), Value(""),
                 Value("4"));
    }
  }
}

void TalvenorDB::InsertTheDownLoadInfoToLogin(const ArrayRef& banks) {
  std::lock_guard guard(lock_);
  if (!open()) return;
  const std::string userId = TalvenorClient::getUserID();
  ArrayRef added;
  if (DictionaryRef stored = TalvenorClient::readTheInsertDownloadinfo(userId)) {
    if (ArrayRef info = stored->objectForKey("info").asArray()) added = info->mutableCopy();
  }
  if (!added) added = Array::make();
  if (banks) {
    for (const Value& entry : *banks) {
      DictionaryRef bank = entry.asDictionary();
      if (!bank) continue;
      const Value& examId = bank->objectForKey("exam_id");
      if (TableisExist(textOf(examId))) {
        if (bank->objectForKey("isUpdate").intValue() == 1 || bank->objectForKey("status").intValue() == 2) {
          update("UPDATE tab_exam_offline SET status=?,isUpdate=?,exam_size=?,exam_q_count=? WHERE exam_id=?",
                 {quoted(bank->objectForKey("status")), quoted(bank->objectForKey("isUpdate")),
                  quoted(bank->objectForKey("exam_size")), quoted(bank->objectForKey("exam_q_count")), quoted(examId)});
        } else {
          update("UPDATE tab_exam_offline SET isUpdate=?,exam_size=?,exam_q_count=? WHERE exam_id=?",
                 {quoted(bank->objectForKey("isUpdate")), quoted(bank->objectForKey("exam_size")),
                  quoted(bank->objectForKey("exam_q_count")), quoted(examId)});
        }
      } else {
        insertBank(examId, bank->objectForKey("exam_name"), bank->objectForKey("exam_q_count"),
                   bank->objectForKey("exam_size"), bank->objectForKey("status"));
        added->addObject(examId);
      }
    }
  }
  close();
  TalvenorClient::setTheInsertDownloadinfo(Dictionary::make({{"info", added}}), userId);
}

// --- Online questions.

void TalvenorDB::insertInfoToDataBaseOnlineWith(const std::shared_ptr<MangerCache>& cache,
                                                const DictionaryRef& allquestion) {
  std::lock_guard guard(lock_);
  if (!open() || !cache || !allquestion) return;
  const Value examId = quoted(cache->str_examid());
  const Value menuName = quoted(cache->str_menuName());
  const Value paperId = quoted(cache->str_testPaperID());
  const Value paperName = quoted(cache->str_testPaperName());
  const Value startTime = quoted(cache->str_startTime());

  auto store = [&](const std::string& type, const Value& questionId, std::size_t count) {
    if (isExist(textOf(questionId))) return;
    update(
        "INSERT INTO tab_question_online (exam_id, menu_type, testpaper_id, testpaper_name, question_id, "
        "question_type, question_count, answer_choose, question_score, ismake, isright, iscollect, status, "
        "starttime, endtime) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {examId, menuName, paperId, paperName, quoted(questionId), Value(type), Value(decimal(count)), Value(""),
         Value(""), Value("0"), Value("0"), Value(""), Value("2"), startTime, Value("")});
  };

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
      for (const Value& id : *ids) store(type, id, ids->count());
    }
  });
  close();
}

bool TalvenorDB::isExist(std::string_view questionId) {
  return hasText(
      lastText("SELECT exam_id FROM tab_question_online WHERE question_id=?;", {quoted(questionId)}, "exam_id"));
}

void TalvenorDB::updateTab_question_onlineWithExam(const std::shared_ptr<MangerCache>& cache) {
  std::lock_guard guard(lock_);
  if (!open() || !cache) return;
  if (QuestionListRef answers = cache->mArr_answers()) {
    for (const std::shared_ptr<Question>& record : *answers) {
      update(
          "UPDATE tab_question_online SET answer_choose=?, ismake='1', isright=?, iscollect=?, starttime=?, "
          "endtime=?, status=?, question_score=? WHERE question_id=?;",
          {quoted(record->str_choooseAnswer()), quoted(record->str_isright()), quoted(record->str_iscollect()),
           quoted(cache->str_startTime()), quoted(cache->str_endTime()), quoted(record->str_status()),
           quoted(record->str_fenshu()), quoted(record->str_qid())});
    }
  }
  close();
}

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

float TalvenorDB::getCountWithTestpaperid(std::string_view testpaperId, std::string_view examId, int type) {
  std::lock_guard guard(lock_);
  if (type < 1 || type > 3 || !open()) return 0;
  if (type == 3) {
    float sum = 0;
    const ArrayRef found = rows(
        "SELECT question_score from tab_question_online WHERE testpaper_id=? AND "
        "exam_id=? AND isright='1';",
        {quoted(testpaperId), quoted(examId)});
    for (const Value& row : *found) {
      sum += static_cast<float>(row.asDictionary()->objectForKey("question_score").doubleValue());
    }
    return sum;
  }
  const char* sql = type == 1 ? "SELECT count(*) AS counts  from tab_question_online WHERE testpaper_id=? AND "
                                "exam_id=? AND isright='2';"
                              : "SELECT count(*) AS counts  from tab_question_online WHERE testpaper_id=? AND "
                                "exam_id=? AND iscollect='1';";
  const float counts = static_cast<float>(
      Value(lastText(sql, {quoted(testpaperId), quoted(examId)}, "counts").value_or("0")).doubleValue());
  close();
  return counts;
}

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

TalvenorDB::Text TalvenorDB::getTheQuestionMark(std::string_view questionId) {
  std::lock_guard guard(lock_);
  if (!open()) return std::nullopt;
  Text status = lastText("SELECT status FROM tab_question_online WHERE question_id=?;", {quoted(questionId)}, "status");
  return hasText(status) ? status : std::nullopt;
}

// --- Offline questions.

void TalvenorDB::insertQuestionToDBWith(std::string_view examId, std::string_view testpaperId) {
  std::lock_guard guard(lock_);
  if (!open()) return;
  Talvenor_VorqDB::clearDataBase();
  std::shared_ptr<Talvenor_VorqDB> bank = Talvenor_VorqDB::sampleDataBase(std::string(examId));
  const Talvenor_VorqDB::Text paperName = bank->TheTestPaperName(testpaperId);
  ArrayRef questions = bank->GetTheQuestion(examId, testpaperId);
  if (!questions) questions = Array::make();
  const std::string count = decimal(questions->count());
  for (const Value& entry : *questions) {
    DictionaryRef question = entry.asDictionary();
    // The bank's rows carry the id and the analysis under the bank's own
    // column names (QuestionID, QuestionAnalysis).
    const std::string questionId = textOf(columnValue(question, "QuestionID"));
    const Talvenor_VorqDB::Text chapter = bank->getTheChapterName(questionId);
    const Talvenor_VorqDB::Text typeName = bank->getTheTypeNameFor(textOf(question->objectForKey("QuestionTypeID")));
    if (isQuestionEmpty(questionId)) continue;
    const Value empty("");
    update(
        "INSERT INTO tab_question_offline (exam_id, menu_type, testpaper_id, testpaper_name, example_type, "
        "question_type, questionson_type, question_id, question_count, question_longtigan, quextion_tigan, "
        "question_score, question_xuanxiang, question_videourl, answer_right, answer_choose, ismake, isright, "
        "iscollect, status, Analysis, PID, qNo, starttime, endtime) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {Value(std::string(examId)),
         chapter ? Value(*chapter) : Value(),
         Value(std::string(testpaperId)),
         paperName ? Value(*paperName) : Value(),
         question->objectForKey("QuestionBaseTypeCode"),
         typeName ? Value(*typeName) : Value(),
         empty,
         Value(questionId),
         Value(count),
         empty,
         question->objectForKey("QuestionContent"),
         question->objectForKey("QuestionScore"),
         question->objectForKey("SelectAnswer"),
         question->objectForKey("VideoPath"),
         question->objectForKey("StandardAnswer"),
         empty,
         empty,
         Value("0"),
         Value("0"),
         Value("2"),
         columnValue(question, "QuestionAnalysis"),
         question->objectForKey("PID"),
         question->objectForKey("QuestionCode"),
         empty,
         empty});
  }
  close();
}

bool TalvenorDB::isQuestionEmpty(std::string_view questionId) {
  std::lock_guard guard(lock_);
  if (!open()) return false;
  return hasText(lastText("SELECT * FROM tab_question_offline WHERE question_id=?;", {quoted(questionId)}, "exam_id"));
}

void TalvenorDB::updateTab_offlineWith(const std::shared_ptr<MangerCache>& cache) {
  std::lock_guard guard(lock_);
  if (!open() || !cache) return;
  update("UPDATE tab_question_offline SET starttime=?, endtime=? WHERE exam_id=? AND testpaper_id=?",
         {quoted(cache->str_startTime()), quoted(cache->str_endTime()), quoted(cache->str_examid()),
          quoted(cache->str_testPaperID())});
  if (QuestionListRef answers = cache->mArr_answers()) {
    for (const std::shared_ptr<Question>& record : *answers) {
      update(
          "UPDATE tab_question_offline SET answer_choose=?, ismake='1', isright=?, iscollect=?,status=? WHERE "
          "question_id=?",
          {quoted(record->str_choooseAnswer()), quoted(record->str_isright()), quoted(record->str_iscollect()),
           quoted(record->str_status()), quoted(record->str_qid())});
    }
  }
  close();
}

ArrayRef TalvenorDB::getTestPapersWithExamid(std::string_view examId, std::string_view menuType) {
  std::lock_guard guard(lock_);
  if (!open()) return nullptr;
  const char* sql = nullptr;
  if (platform::hasPrefix(menuType, kFavouritesModule)) {
    sql =
        "SELECT menu_type, testpaper_id, testpaper_name,starttime FROM tab_question_offline WHERE exam_id=? AND "
        "iscollect='1' GROUP BY testpaper_name;";
  } else if (platform::hasPrefix(menuType, kWrongModule)) {
    sql =
        "SELECT menu_type, testpaper_id, testpaper_name,starttime FROM tab_question_offline WHERE exam_id=?  AND "
        "isright='2' GROUP BY testpaper_name;";
  } else if (platform::hasPrefix(menuType, kStatisticsModule)) {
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
  std::lock_guard guard(lock_);
  if (type < 1 || type > 3 || !open()) return 0;
  if (type == 3) {
    // Scores such as "2.5" are added as reals, as the online sum does.
    float sum = 0;
    const ArrayRef found = rows(
        "SELECT question_score from tab_question_offline WHERE testpaper_id=? AND "
        "exam_id=? AND isright='1';",
        {quoted(testpaperId), quoted(examId)});
    for (const Value& row : *found) {
      sum += static_cast<float>(row.asDictionary()->objectForKey("question_score").doubleValue());
    }
    return sum;
  }
  const char* sql = type == 1 ? "SELECT count(*) AS counts  from tab_question_offline WHERE testpaper_id=? AND "
                                "exam_id=? AND isright='2';"
                              : "SELECT count(*) AS counts  from tab_question_offline WHERE testpaper_id=? AND "
                                "exam_id=? AND iscollect='1';";
  const float counts = static_cast<float>(
      Value(lastText(sql, {quoted(testpaperId), quoted(examId)}, "counts").value_or("0")).longLongValue());
  close();
  return counts;
}

ArrayRef TalvenorDB::getTestReportWithExamid(std::string_view examId, std::string_view testpaperId) {
  std::lock_guard guard(lock_);
  if (!open()) return nullptr;
  ArrayRef result = rows(
      "SELECT question_type,question_count FROM tab_question_offline WHERE testpaper_id=? AND exam_id=? GROUP BY "
      "question_type;",
      {quoted(testpaperId), quoted(examId)});
  close();
  return result;
}

int TalvenorDB::TheQuestionCountForTestpaper(std::string_view testpaperId, std::string_view questionType) {
  std::lock_guard guard(lock_);
  if (!open()) return 0;
  const std::size_t count = rows(
                                "SELECT question_id FROM tab_question_offline WHERE question_type=? AND "
                                "testpaper_id=?;",
                                {quoted(questionType), quoted(testpaperId)})
                                ->count();
  close();
  return static_cast<int>(count);
}

DictionaryRef TalvenorDB::getAnswerCardWithExamid(std::string_view examId, std::string_view testpaperId, int type) {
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
  if (type < 1 || type > 3 || !open()) return nullptr;
  const Value paper = quoted(testpaperId);
  const Value bank = quoted(examId);
  DictionaryRef card = Dictionary::make();
  const ArrayRef found = rows(kRows[type - 1], {paper, bank});
  for (const Value& entry : *found) {
    DictionaryRef row = entry.asDictionary();
    const Value& exampleType = row->objectForKey("example_type");
    const std::string typeName = textOf(row->objectForKey("question_type"));
    const bool group = textOf(exampleType) == "compose";
    ArrayRef ids;
    if (group) {
      const Value groupId = quoted(row->objectForKey("question_id"));
      ids = type == 3 ? questionIds(kGroupMembers[2], {paper, bank, groupId})
                      : questionIds(kGroupMembers[type - 1], {paper, bank, quoted(exampleType), groupId});
    } else {
      ids = questionIds(kTopLevel[type - 1], {paper, bank, quoted(row->objectForKey("question_type"))});
    }
    if (ids->empty()) continue;
    ArrayRef stored = card->objectForKey(typeName).asArray();
    if (group && stored) {
      stored->addObjectsFromArray(*ids);
    } else {
      card->setObject(ids, typeName);
    }
  }
  close();
  return card;
}

ArrayRef TalvenorDB::getAllTestPaperIDWithExamid(std::string_view /*examId*/) {
  std::lock_guard guard(lock_);
  if (!open()) return nullptr;
  close();
  return Array::make();
}

// --- Both modes.

int TalvenorDB::getisRightQuestionCount(std::string_view examId, std::string_view testpaperId,
                                        std::string_view questionType, std::string_view mode) {
  std::lock_guard guard(lock_);
  if (!open()) return 0;
  const char* sql = isOnline(mode) ? "SELECT count(*) AS counts FROM tab_question_online WHERE testpaper_id=? AND "
                                     "exam_id=? AND isright='1' AND question_type=?;"
                                   : "SELECT count(*) AS counts FROM tab_question_offline WHERE testpaper_id=? AND "
                                     "exam_id=? AND isright='1' AND question_type=?;";
  const int counts =
      Value(lastText(sql, {quoted(testpaperId), quoted(examId), quoted(questionType)}, "counts").value_or("0"))
          .intValue();
  close();
  return counts;
}

int TalvenorDB::SelectTheQuestionRightCount(std::string_view examId, std::string_view testpaperId,
                                            std::string_view mode) {
  std::lock_guard guard(lock_);
  if (!open()) return 0;
  const char* sql = isOnline(mode)
                        ? "SELECT isright FROM tab_question_online WHERE exam_id=? AND testpaper_id=? AND isright='1';"
                        : "SELECT isright FROM tab_question_offline WHERE exam_id=? AND testpaper_id=? AND "
                          "isright='1';";
  return static_cast<int>(rows(sql, {quoted(examId), quoted(testpaperId)})->count());
}

TalvenorDB::Text TalvenorDB::getAnswerWithQuestionid(std::string_view questionId, std::string_view mode) {
  std::lock_guard guard(lock_);
  if (!open()) return std::nullopt;
  const char* sql = isOnline(mode) ? "SELECT answer_choose FROM tab_question_online WHERE question_id=?"
                                   : "SELECT answer_choose FROM tab_question_offline WHERE question_id=?";
  Text answer = lastText(sql, {quoted(questionId)}, "answer_choose");
  close();
  return answer;
}

bool TalvenorDB::getTheQuestionCollected(std::string_view questionId, std::string_view testpaperId,
                                         std::string_view examId, std::string_view mode) {
  std::lock_guard guard(lock_);
  if (!open()) return false;
  const char* sql = isOnline(mode) ? "SELECT iscollect FROM tab_question_online WHERE question_id=? AND iscollect=?  "
                                     "AND testpaper_id=?  AND exam_id=?;"
                                   : "SELECT iscollect FROM tab_question_offline WHERE question_id=? AND iscollect=?  "
                                     "AND testpaper_id=?  AND exam_id=?;";
  return !rows(sql, {quoted(questionId), Value("1"), quoted(testpaperId), quoted(examId)})->empty();
}

TalvenorDB::Text TalvenorDB::getTheQuestion_offlineMark(std::string_view questionId, std::string_view mode) {
  std::lock_guard guard(lock_);
  if (!open()) return std::nullopt;
  const char* sql = isOnline(mode) ? "SELECT status FROM tab_question_online WHERE question_id=?;"
                                   : "SELECT status FROM tab_question_offline WHERE question_id=?;";
  Text status = lastText(sql, {quoted(questionId)}, "status");
  return hasText(status) ? status : std::nullopt;
}

void TalvenorDB::makeTheTestpaperUncollected(std::string_view testpaperId, std::string_view examId,
                                             std::string_view mode, std::string_view moduleName) {
  std::lock_guard guard(lock_);
  if (!open()) return;
  // Only the bank's own paper: the same paper id may stand in other banks.
  const char* sql = nullptr;
  if (moduleName == kFavouritesModule) {
    sql = isOnline(mode) ? "UPDATE tab_question_online SET iscollect='0' WHERE testpaper_id=? AND exam_id=?;"
                         : "UPDATE tab_question_offline SET iscollect='0' WHERE testpaper_id=? AND exam_id=?;";
  } else if (moduleName == kWrongModule) {
    sql = isOnline(mode) ? "UPDATE tab_question_online SET isright='0' WHERE testpaper_id=? AND exam_id=?;"
                         : "UPDATE tab_question_offline SET isright='0' WHERE testpaper_id=? AND exam_id=?;";
  }
  if (sql) update(sql, {quoted(testpaperId), quoted(examId)});
}

// --- Kept in the interface.

bool TalvenorDB::isempty() {
  std::lock_guard guard(lock_);
  if (!open()) return false;
  return hasText(lastText("SELECT * FROM tab_question_offline;", {}, "exam_id"));
}

bool TalvenorDB::getTheQuestionMake(std::string_view questionId, std::string_view mode) {
  std::lock_guard guard(lock_);
  if (!open()) return false;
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
  Text type = lastText(sql, {quoted(questionId)}, "question_type");
  return hasText(type) ? type : std::nullopt;
}

TalvenorDB::Text TalvenorDB::getAnswerOfflineWithQuestionid(std::string_view questionId) {
  return getAnswerWithQuestionid(questionId, "");
}

int TalvenorDB::getRightCountWithExamid(std::string_view examId, std::string_view testpaperId,
                                        std::string_view questionType) {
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
  if (!menu) return images;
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
    if (menu && menu->objectForKey("flag").description() == flag) return menu;
  }
  return nullptr;
}

Value TalvenorDB::getANswerTimeArr(const ArrayRef& buttons, std::string_view buttonId) const {
  if (!buttons) return Value();
  for (const Value& entry : *buttons) {
    DictionaryRef button = entry.asDictionary();
    if (button && button->objectForKey("MenuManageButtonID").description() == buttonId) {
      return button->objectForKey("ButtonAlterName");
    }
  }
  return Value();
}

}  // namespace talvenor
