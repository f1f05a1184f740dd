// The pages' local storage: string keys and values kept per origin for the
// life of the process, shared by every page of that origin (the web view's
// script environment reaches it as `localStorage`). Nothing is written to
// disk. Each origin has a quota, as in a browser: a number of items and
// the bytes of their keys and values together; an item that would pass it
// is not stored.
//
// Thread safety: main thread only.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace talvenor::platform {

class LocalStorage final {
 public:
  // The process's storage.
  static LocalStorage& shared();

  static constexpr std::size_t kMaximumItems = 10000;                  // per origin
  static constexpr std::size_t kMaximumBytes = std::size_t{5} << 20;  // per origin

  std::optional<std::string> getItem(const std::string& origin, const std::string& key) const;
  // False, and nothing changes, when the item would pass the origin's quota.
  bool setItem(const std::string& origin, const std::string& key, std::string value);
  void removeItem(const std::string& origin, const std::string& key);
  // Empties one origin's storage.
  void clear(const std::string& origin);
  // Empties every origin's storage (a fresh process, for tests).
  void reset() { origins_.clear(); }

 private:
  struct Origin {
    std::map<std::string, std::string> items;
    std::size_t bytes = 0;  // of every key and value
  };
  std::map<std::string, Origin> origins_;
};

}  // namespace talvenor::platform
