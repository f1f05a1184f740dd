/*
 * Wraps a closure in a transaction or savepoint on a SqlDatabase. The matching begin statement
 * runs first, the closure receives a flag that starts false, and after it returns the flag chooses
 * rollback over commit or release.
 */
#include "Tools/SqlKit/sql_closure_runs.h"

#include "Tools/SqlKit/sql_database.h"

namespace talvenor {

void runInTransaction(const std::shared_ptr<SqlDatabase>& db, bool deferred, const SqlRollbackBlock& block) {
  if (db) {
    if (deferred) {
      db->beginDeferredTransaction();
    } else {
      db->beginTransaction();
    }
  }
  bool shouldRollback = false;
  block(db, shouldRollback);
  if (!db) return;
  if (shouldRollback) {
    db->rollback();
  } else {
    db->commit();
  }
}

platform::ErrorRef runInSavePoint(SqlDatabase& db, std::string_view name, const std::function<void(bool&)>& block) {
  platform::ErrorRef error;
  if (!db.startSavePointWithName(name, &error)) return error;
  bool shouldRollback = false;
  block(shouldRollback);
  if (shouldRollback) {
    db.rollbackToSavePointWithName(name, &error);
  } else {
    db.releaseSavePointWithName(name, &error);
  }
  // error holds whatever the release or rollback statement reported, and stays null when that
  // statement succeeded.
  return error;
}

}  // namespace talvenor
