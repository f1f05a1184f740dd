// SqlStatement: the holder of one prepared SQLite statement, with the SQL
// text it was cached under and the number of times it has been handed out.
// The holder owns the statement handle and finalizes it when closed or
// destroyed.
//
// Thread safety: none; a statement is used by one thread at a time, the
// thread that uses its connection.
#pragma once

#include <string>

#include "platform/foundation/value.h"

struct sqlite3_stmt;

namespace talvenor {

class SqlStatement final : public platform::Object {
 public:
  // Takes ownership of the handle (which may be null).
  explicit SqlStatement(sqlite3_stmt* statement = nullptr) : statement_(statement) {}
  ~SqlStatement() override;
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;

  // Finalizes the statement and forgets the handle; no effect when already
  // closed.
  void close();
  // Resets the statement for another run; bindings stay as they are.
  void reset();

  sqlite3_stmt* statement() const { return statement_; }
  // Replaces the held handle without finalizing the previous one.
  void setStatement(sqlite3_stmt* statement) { statement_ = statement; }
  const std::string& query() const { return query_; }
  void setQuery(std::string query) { query_ = std::move(query); }
  long useCount() const { return useCount_; }
  void setUseCount(long useCount) { useCount_ = useCount; }

  std::string className() const override { return "SqlStatement"; }
  // "<SqlStatement: 0x...> 3 hit(s) for query select ..."
  std::string description() const override;

 private:
  sqlite3_stmt* statement_;  // null after close
  std::string query_;
  long useCount_ = 0;  // times handed out to a query or an update
};

}  // namespace talvenor
