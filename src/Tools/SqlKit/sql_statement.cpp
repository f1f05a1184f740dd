/*
 * Finalizes the held prepared statement on close or destruction and clears the handle, so a second
 * close does nothing; the description reports the use count and the query text.
 */
#include "Tools/SqlKit/sql_statement.h"

#include <sqlite3.h>

#include "platform/foundation/format.h"

namespace talvenor {

SqlStatement::~SqlStatement() { close(); }

void SqlStatement::close() {
  if (statement_) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
  }
}

void SqlStatement::reset() {
  if (statement_) sqlite3_reset(statement_);
}

std::string SqlStatement::description() const {
  return platform::format("%@ %ld hit(s) for query %@", Object::description(), useCount_, query_);
}

}  // namespace talvenor
