/*
 * Keeps the offline bank list in tab_exam_offline: one row per exam id with its name, question
 * count, size, status and isUpdate flag. Each public method takes lock_, opens the database and
 * returns false, null or nothing when opening fails. Some methods close the database afterwards
 * and some leave it open. Server lists in several shapes are merged by one rule: a bank whose row
 * exists gets its counts updated, and any other bank gets a fresh row through insertBank.
 * InsertTheDownLoadInfoToLogin also keeps, per user, the list of exam ids it added, stored through
 * TalvenorClient.
 */
#include "Tools/SqlKit/sql_database.h"
#include "store/TalvenorClient.h"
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

// --- Bank list.

void TalvenorDB::insertBank(const Value& examId, const Value& name, const Value& count, const Value& size,
                            const Value& status) {
  // insertBank takes no lock and opens nothing, because each caller here already holds lock_ with
  // the database open. Only the id, name, count, size and status come from the caller; the other
  // columns start as empty text and isUpdate starts at "0".
  const Value empty("");
  update(
      "INSERT INTO tab_exam_offline (QuemMenu, exam_id, exam_image, exam_imageMax, exam_name, exam_q_count, "
      "exam_size, exam_loadcount, load_progress, status, localName, tempName, downPath, tempDownPath, isUpdate) "
      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {empty, examId, empty, empty, name, count, size, empty, empty, status, empty, empty, empty, empty, Value("0")});
}

// Returns true when a row for the exam id has a non-empty name. It leaves the database open, so
// the merge methods below can go on writing right after calling it.
bool TalvenorDB::TableisExist(std::string_view examId) {
  std::lock_guard guard(lock_);
  if (!open()) return false;
  return hasText(lastText("SELECT exam_name FROM tab_exam_offline WHERE exam_id=?;", {quoted(examId)}, "exam_name"));
}

// Returns true when the bank table yields an exam id text, judged by the row lastText reads. The
// database stays open.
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

// Unlike the list getters above, this one also reads isUpdate; it returns null only when the
// database did not open.
ArrayRef TalvenorDB::getDownLoadList() {
  std::lock_guard guard(lock_);
  if (!open()) return nullptr;
  ArrayRef result = rows("SELECT exam_id,exam_name,exam_q_count,exam_size,status,isUpdate FROM tab_exam_offline;", {});
  close();
  return result;
}

// Callers that are not logged in read the same rows as getDownLoadList; no user filter applies.
ArrayRef TalvenorDB::SelectTheDownloadInfoForUnLogin() {
  return getDownLoadList();
}

// Besides storing isUpdate, this resets status to '4', the same status a newly listed bank gets
// from the merges below.
void TalvenorDB::InsertUrlForTab_Offline(std::string_view isUpdate, std::string_view examId) {
  std::lock_guard guard(lock_);
  if (!open()) return;
  update("UPDATE tab_exam_offline SET isUpdate=?,status='4' WHERE exam_id=?;", {quoted(isUpdate), quoted(examId)});
  close();
}

// Sets status '2' and clears isUpdate to '0'. Unlike most writers here, it leaves the database
// open.
void TalvenorDB::UpdateTab_exam_offlineStatus(std::string_view examId) {
  std::lock_guard guard(lock_);
  if (!open()) return;
  update("UPDATE tab_exam_offline SET status='2',isUpdate='0' WHERE exam_id=?; ", {quoted(examId)});
}

// Removes bank rows only; their questions in tab_question_offline stay, unlike
// DeleteTab_exam_offlineWithExam_id. A null list does nothing.
void TalvenorDB::DeleteTheInsertExamWithExam_id(const ArrayRef& examIds) {
  std::lock_guard guard(lock_);
  if (!open() || !examIds) return;
  for (const Value& examId : *examIds) update("DELETE FROM tab_exam_offline WHERE exam_id=?;", {quoted(examId)});
}

// Deletes the bank row first and then every offline question of that bank, so both tables drop the
// exam together.
void TalvenorDB::DeleteTab_exam_offlineWithExam_id(std::string_view examId) {
  std::lock_guard guard(lock_);
  if (!open()) return;
  update("DELETE FROM tab_exam_offline WHERE exam_id=?;", {quoted(examId)});
  update("DELETE FROM tab_question_offline WHERE exam_id=?;", {quoted(examId)});
  close();
}

// Only the first entry of the list is merged, using its keys "exam_id", "count", "exam_name" and
// "size". Example: [{exam_id:"7", count:"30", ...}] with bank 7 already stored updates its count
// and name and leaves its size and status as they were.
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

// Applies the same merge as insertInfoToDBWith, but to every entry and with the login keys
// questionID, questionName and questionCount. Entries that are not dictionaries are skipped, and
// new rows get no size.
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

// Starts from a mutable copy of the user's stored list of added exam ids, or from an empty array
// when nothing is stored, so new ids can be appended.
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
        // A bank already listed keeps its status unless the entry marks an update (isUpdate 1) or
        // has status 2; size, count and isUpdate are always refreshed. Example: {isUpdate:"0",
        // status:"4"} on a stored bank leaves its stored status unchanged.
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
        // Only newly inserted ids join the stored list; banks that were only updated are not added
        // again.
        added->addObject(examId);
      }
    }
  }
  // The database is closed before the list is saved. The list is written even when banks is null,
  // in which case it holds only the ids stored before.
  close();
  TalvenorClient::setTheInsertDownloadinfo(Dictionary::make({{"info", added}}), userId);
}

}  // namespace talvenor
