// The closure forms that a connection, a database queue and a pool share:
// running work inside a transaction or a savepoint, with a flag the work
// sets to undo itself.
//
// Thread safety: none beyond that of the connection given.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/foundation/error.h"

namespace talvenor {

class SqlDatabase;

using SqlDatabaseBlock = std::function<void(const std::shared_ptr<SqlDatabase>& db)>;
using SqlRollbackBlock = std::function<void(const std::shared_ptr<SqlDatabase>& db, bool& rollback)>;

// Begins an exclusive (or deferred) transaction, runs block with the flag
// false, then rolls back when the block set it, else commits. A null db
// still runs the block (with null), as there is nothing to begin or end.
void runInTransaction(const std::shared_ptr<SqlDatabase>& db, bool deferred, const SqlRollbackBlock& block);

// Starts the named savepoint; when it starts, runs block with the flag false
// and then rolls back to the savepoint (flag set) or releases it. Answers the
// error of a failed savepoint statement, or null. The block does not run
// when the savepoint cannot start.
platform::ErrorRef runInSavePoint(SqlDatabase& db, std::string_view name, const std::function<void(bool&)>& block);

}  // namespace talvenor
