// SqlIdleConnections: the process's shelf of closed-but-kept SQLite
// connections. A connection whose owner asked for it (see
// SqlDatabase::setReusesConnections) is put here instead of being closed,
// and the next such open of the same file with the same flags takes it back
// instead of opening the file and reading its schema again. Owners that
// drop and reopen a database often (once per screen step) then pay for a
// file check rather than a connection.
//
// A kept connection is handed back only while the path still names the
// very file it was opened on, unchanged in owner, permissions, size and
// modification time since it was put here; otherwise it is closed and the
// opener opens the file afresh. At most a few connections are kept; the
// oldest is closed to make room. The shelf lives as long as the process.
//
// Only connections with no statement, no open transaction and no SQL
// function of their owner may be kept; SqlDatabase checks that before it
// hands one over.
//
// Thread safety: both functions may be called from any thread; a
// connection taken belongs to its taker alone.
#pragma once

#include <string>

struct sqlite3;

namespace talvenor {

class SqlIdleConnections final {
 public:
  // The most connections kept at once.
  static constexpr std::size_t kMostKept = 8;

  // A kept connection to the file at path opened with these SQLITE_OPEN_*
  // flags, answering as a freshly opened one (no error, no last insert row
  // id); null when there is none that may be used.
  static sqlite3* take(const std::string& path, int flags);
  // Keeps the connection for a later take(); false when the file cannot be
  // identified, in which case the caller still owns (and closes) it.
  static bool keep(sqlite3* handle, const std::string& path, int flags);
};

}  // namespace talvenor
