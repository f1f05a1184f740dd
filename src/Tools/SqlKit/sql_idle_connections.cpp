#include "Tools/SqlKit/sql_idle_connections.h"

#include <sqlite3.h>

#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/file_identity.h"

namespace talvenor {

namespace {

struct KeptConnection {
  SqlIdleConnections::Connection connection;
  std::string path;
  int flags;
  platform::FileIdentity identity;  // of the file when it was kept
};

struct Shelf {
  std::mutex lock;
  std::deque<KeptConnection> kept;  // oldest first
};

Shelf& shelf() {
  // Never destroyed: kept connections close with the process, and a thread
  // still closing a database during exit finds the shelf in place.
  static Shelf* const instance = new Shelf();
  return *instance;
}

void closeAll(std::vector<SqlIdleConnections::Connection>& connections) {
  for (SqlIdleConnections::Connection& connection : connections) SqlIdleConnections::close(connection);
}

}  // namespace

void SqlIdleConnections::close(Connection& connection) {
  for (auto& [sql, statement] : connection.statements) sqlite3_finalize(statement);
  connection.statements.clear();
  sqlite3_close_v2(connection.handle);
  connection.handle = nullptr;
}

std::optional<SqlIdleConnections::Connection> SqlIdleConnections::take(const std::string& path, int flags) {
  const std::optional<platform::FileIdentity> now = platform::fileIdentityAtPath(path);
  std::optional<Connection> found;
  std::vector<Connection> stale;
  {
    Shelf& kept = shelf();
    std::lock_guard guard(kept.lock);
    for (auto entry = kept.kept.begin(); entry != kept.kept.end();) {
      if (entry->path != path) {
        ++entry;
      } else if (!now || entry->identity != *now) {
        // The path names another file now, or the file was changed since.
        stale.push_back(std::move(entry->connection));
        entry = kept.kept.erase(entry);
      } else if (!found && entry->flags == flags) {
        found = std::move(entry->connection);
        entry = kept.kept.erase(entry);
      } else {
        ++entry;
      }
    }
  }
  closeAll(stale);
  if (found) {
    // A fresh connection has no error and no last inserted row; running no
    // SQL clears the error its earlier owner may have left.
    sqlite3_exec(found->handle, "", nullptr, nullptr, nullptr);
    sqlite3_set_last_insert_rowid(found->handle, 0);
  }
  return found;
}

bool SqlIdleConnections::keep(Connection& connection, const std::string& path, int flags) {
  const std::optional<platform::FileIdentity> identity = platform::fileIdentityAtPath(path);
  if (!identity) return false;
  std::vector<Connection> evicted;
  {
    Shelf& kept = shelf();
    std::lock_guard guard(kept.lock);
    kept.kept.push_back({std::exchange(connection, Connection{nullptr, {}}), path, flags, *identity});
    while (kept.kept.size() > kMostKept) {
      evicted.push_back(std::move(kept.kept.front().connection));
      kept.kept.pop_front();
    }
  }
  closeAll(evicted);
  return true;
}

}  // namespace talvenor
