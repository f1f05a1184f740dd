// The pages' local storage: string keys and values kept per origin for the
// life of the process, shared by every page of that origin (the web view's
// script environment reaches it as `localStorage`). Nothing is written to
// disk.
//
// Thread safety: main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace talvenor::platform {

class LocalStorage final {
 public:
  // The process's storage.
  static LocalStorage& shared();

  std::optional<std::string> getItem(const std::string& origin, const std::string& key) const;
  void setItem(const std::string& origin, const std::string& key, std::string value);
  void removeItem(const std::string& origin, const std::string& key);
  // Empties one origin's storage.
  void clear(const std::string& origin);
  // Empties every origin's storage (a fresh process, for tests).
  void reset() { items_.clear(); }

 private:
  std::map<std::string, std::map<std::string, std::string>> items_;
};

}  // namespace talvenor::platform
