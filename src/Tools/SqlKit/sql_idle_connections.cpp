#include "Tools/SqlKit/sql_idle_connections.h"

#include <sqlite3.h>

#include <deque>
#include <mutex>
#include <vector>

#include "platform/foundation/file_identity.h"

namespace talvenor {

namespace {

struct KeptConnection {
  sqlite3* handle;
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

void closeAll(const std::vector<sqlite3*>& handles) {
  for (sqlite3* handle : handles) sqlite3_close_v2(handle);
}

}  // namespace

sqlite3* SqlIdleConnections::take(const std::string& path, int flags) {
  const std::optional<platform::FileIdentity> now = platform::fileIdentityAtPath(path);
  sqlite3* found = nullptr;
  std::vector<sqlite3*> stale;
  {
    Shelf& kept = shelf();
    std::lock_guard guard(kept.lock);
    for (auto entry = kept.kept.begin(); entry != kept.kept.end();) {
      if (entry->path != path) {
        ++entry;
      } else if (!now || entry->identity != *now) {
        // The path names another file now, or the file was changed since.
        stale.push_back(entry->handle);
        entry = kept.kept.erase(entry);
      } else if (!found && entry->flags == flags) {
        found = entry->handle;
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
    sqlite3_exec(found, "", nullptr, nullptr, nullptr);
    sqlite3_set_last_insert_rowid(found, 0);
  }
  return found;
}

bool SqlIdleConnections::keep(sqlite3* handle, const std::string& path, int flags) {
  const std::optional<platform::FileIdentity> identity = platform::fileIdentityAtPath(path);
  if (!identity) return false;
  std::vector<sqlite3*> evicted;
  {
    Shelf& kept = shelf();
    std::lock_guard guard(kept.lock);
    kept.kept.push_back({handle, path, flags, *identity});
    while (kept.kept.size() > kMostKept) {
      evicted.push_back(kept.kept.front().handle);
      kept.kept.pop_front();
    }
  }
  closeAll(evicted);
  return true;
}

}  // namespace talvenor
