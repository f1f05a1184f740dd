#include "store/TalvenorDB.h"

#include <functional>
#include <set>
#include <string>

#include "Tools/SqlKit/sql_database.h"
#include "Tools/SqlKit/sql_database_queue.h"
#include "Tools/SqlKit/sql_result_set.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/locks.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"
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

namespace {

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

// The question tables are read by bank and paper (a module's lists by
// bank; a paper's counts, card and report by bank and paper) and one
// question's row by question, bank and paper, which is also how each answer
// is written; without indexes every such read and write scans the user's
// whole history. A paper's rows are found through an index on the bank and
// paper alone, so they still come in the order they were stored (the order
// of the paper's questions); the question's own index leads with the
// question id, so no read of a whole paper takes it. A compose question's
// sub-questions are found by their parent. Made at every set-up when
// missing: a file written before gains them on its first open. Plain
// indexes leave the file readable as it was.
constexpr const char* kQuestionIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_question_online_paper ON tab_question_online (exam_id, testpaper_id);",
    "CREATE INDEX IF NOT EXISTS idx_question_online_question ON tab_question_online (question_id, exam_id, "
    "testpaper_id);",
    "CREATE INDEX IF NOT EXISTS idx_question_offline_paper ON tab_question_offline (exam_id, testpaper_id);",
    "CREATE INDEX IF NOT EXISTS idx_question_offline_question ON tab_question_offline (question_id, exam_id, "
    "testpaper_id);",
    "CREATE INDEX IF NOT EXISTS idx_question_offline_parent ON tab_question_offline (PID, exam_id, testpaper_id);"};

constexpr unsigned long kOwnerOnly = 0600;

// The user's database is readable by its owner only, like the user's other
// files. SQLite gives its journal files the mode of the database file, so
// the file is made (or narrowed) before SQLite opens it; journal files left
// by an earlier run are narrowed too.
void prepareOwnerOnlyFile(const std::string& path) {
  const platform::FileManager& files = platform::FileManager::defaultManager();
  const platform::DictionaryRef ownerOnly =
      Dictionary::make({{std::string(platform::NSFilePosixPermissions), Value(kOwnerOnly)}});
  if (!files.fileExistsAtPath(path)) files.createFileAtPath(path, nullptr, ownerOnly);
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    const std::string file = path + suffix;
    if (files.fileExistsAtPath(file)) files.setAttributes(ownerOnly, file);
  }
}

// Guarded by the class lock.
std::shared_ptr<TalvenorDB>& instanceSlot() {
  static std::shared_ptr<TalvenorDB> instance;
  return instance;
}

// Files this process has made owner-only and found or given every table.
// Guarded by the class lock.
std::set<std::string>& filesSetUp() {
  static std::set<std::string> files;
  return files;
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
  // Copies and card reads run one statement once a question; each is
  // prepared once while the connection stays open.
  curDataBase_->setShouldCacheStatements(true);
  // Each operation closes the connection and screens drop and remake the
  // shared instance often; a closed connection is kept for the next open of
  // the same file.
  curDataBase_->setReusesConnections(true);
  // A kept connection is handed back only on the very file it was kept
  // on, unchanged since (permissions included). When this process set
  // that file up, it is set up still: screens remake the instance at
  // nearly every step, and the set-up need not run each time.
  if (filesSetUp().count(path) && curDataBase_->openKeptConnection()) {
    curDataQueue_.allow(path);
    return;
  }
  prepareOwnerOnlyFile(path);
  if (!curDataBase_->open()) return;
  const std::pair<const char*, const char*> tables[] = {{"tab_question_online", kCreateOnlineTable},
                                                        {"tab_exam_offline", kCreateBankTable},
                                                        {"tab_question_offline", kCreateOfflineTable}};
  // One look at the file's tables (names compared ignoring case, as
  // tableExists does) rather than one query per table.
  std::set<std::string> present;
  if (std::shared_ptr<SqlResultSet> names =
          curDataBase_->executeQuery("select lower(name) from sqlite_master where type = 'table'")) {
    while (names->next()) present.insert(names->stringForColumnIndex(0).value_or(""));
  }
  bool everyTable = true;
  for (const auto& [name, create] : tables) {
    if (!present.count(name)) everyTable = curDataBase_->executeUpdate(create) && everyTable;
  }
  // A table of another shape (one kept from elsewhere) may lack a column
  // an index names: its reads stay as they were, and the next set-up tries
  // again.
  for (const char* index : kQuestionIndexes) everyTable = curDataBase_->executeUpdate(index) && everyTable;
  if (everyTable) filesSetUp().insert(path);
  curDataQueue_.allow(path);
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

float TalvenorDB::countsOrScoreSum(const char* const (&statements)[3], std::string_view testpaperId,
                                   std::string_view examId, int type) {
  std::lock_guard guard(lock_);
  if (type < 1 || type > 3 || !open()) return 0;
  float result = 0;
  if (type == 3) {
    const ArrayRef found = rows(statements[2], {quoted(testpaperId), quoted(examId)});
    for (const Value& row : *found) {
      result += static_cast<float>(row.asDictionary()->objectForKey("question_score").doubleValue());
    }
  } else {
    result = static_cast<float>(
        Value(lastText(statements[type - 1], {quoted(testpaperId), quoted(examId)}, "counts").value_or("0"))
            .doubleValue());
  }
  close();
  return result;
}

bool TalvenorDB::update(std::string_view sql, std::initializer_list<Value> arguments) {
  return curDataBase_->executeUpdate(sql, argumentsOf(arguments));
}

bool TalvenorDB::writeWhole(const std::function<bool()>& writes) {
  if (!curDataBase_->beginTransaction()) return false;
  if (writes() && curDataBase_->commit()) return true;
  curDataBase_->rollback();
  return false;
}

ArrayRef TalvenorDB::questionIds(std::string_view sql, std::initializer_list<Value> arguments) {
  ArrayRef ids = Array::make();
  const ArrayRef found = rows(sql, arguments);
  for (const Value& row : *found) ids->addObject(row.asDictionary()->objectForKey("question_id"));
  return ids;
}

}  // namespace talvenor
