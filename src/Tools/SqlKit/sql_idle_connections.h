// SqlIdleConnections: the process's shelf of closed-but-kept SQLite
// connections. A connection whose owner asked for it (see
// SqlDatabase::setReusesConnections) is put here instead of being closed,
// and the next such open of the same file with the same flags takes it back
// instead of opening the file and reading its schema again. The statements
// the connection had prepared go with it (reset, with no bindings), so the
// next owner need not prepare the same SQL again. Owners that drop and
// reopen a database often (once per screen step) then pay for a file check
// rather than a connection.
//
// A kept connection is handed back only while the path still names the
// very file it was opened on, unchanged in owner, permissions, size and
// modification time since it was put here; otherwise it is closed and the
// opener opens the file afresh. At most a few connections are kept; the
// oldest is closed to make room. The shelf lives as long as the process.
//
// Only connections with no statement but those kept with them, no open
// transaction and no SQL function of their owner may be kept; SqlDatabase
// checks that before it hands one over.
//
// Thread safety: both functions may be called from any thread; a
// connection taken belongs to its taker alone.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace talvenor {

class SqlIdleConnections final {
 public:
  // Prepared statements of a connection by their SQL text, each reset and
  // with no bindings.
  using Statements = std::unordered_map<std::string, sqlite3_stmt*>;
  struct Connection {
    sqlite3* handle;
    Statements statements;
  };

  // The most connections kept at once.
  static constexpr std::size_t kMostKept = 8;

  // A kept connection to the file at path opened with these SQLITE_OPEN_*
  // flags, answering as a freshly opened one (no error, no last insert row
  // id), with its statements; none when there is none that may be used.
  static std::optional<Connection> take(const std::string& path, int flags);
  // Keeps the connection and its statements for a later take(), taking
  // them out of `connection`; false when the file cannot be identified, in
  // which case `connection` still holds both and the caller closes them.
  static bool keep(Connection& connection, const std::string& path, int flags);
  // Finalizes the statements, then closes the connection.
  static void close(Connection& connection);
};

}  // namespace talvenor
