// Immutable strings that share blocks of storage. A decoder that makes
// thousands of strings for one document copies their bytes into one
// SharedTextStore instead of giving each string a heap block of its own;
// a Value holds such a string as a SharedText (the store, kept alive, and
// the string's place in it). A stored string costs its bytes and a 4-byte
// length. Its std::string form is made the first time someone asks for it,
// and then kept with the store.
//
// Thread safety: add() needs external synchronization (one decoder fills a
// store). Reading stored strings, including asking for their std::string
// form, is safe from any number of threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace talvenor::platform {

class SharedTextStore final {
 public:
  // One stored string; its bytes follow it in the block.
  class Entry final {
   public:
    std::string_view view() const { return {reinterpret_cast<const char*>(this + 1), length_}; }

   private:
    friend class SharedTextStore;
    explicit Entry(std::uint32_t length) : length_(length) {}
    std::uint32_t length_;
  };

  // expectedBytes sizes the first block; the store grows as needed.
  explicit SharedTextStore(std::size_t expectedBytes = 0);
  SharedTextStore(const SharedTextStore&) = delete;
  SharedTextStore& operator=(const SharedTextStore&) = delete;

  // Copies text into the store. The entry lives as long as the store.
  // REQUIRES: text.size() < 4 GiB.
  const Entry* add(std::string_view text);

  // The text of an entry of this store as a std::string, made on first use
  // and kept while the store lives.
  const std::string& string(const Entry& entry) const;

 private:
  struct Block {
    std::unique_ptr<std::byte[]> bytes;
    std::size_t used = 0;
    std::size_t size = 0;
  };
  static std::size_t entrySize(std::size_t length);

  std::vector<Block> blocks_;
  std::size_t nextBlockSize_;
  // The std::string forms asked for so far. Most stored strings are never
  // asked for one, so they are kept aside rather than in every entry.
  mutable std::mutex stringsLock_;
  mutable std::unordered_map<const Entry*, std::unique_ptr<const std::string>> strings_;
};

// A string held in a SharedTextStore, as a Value keeps it.
struct SharedText {
  std::shared_ptr<const SharedTextStore> store;
  const SharedTextStore::Entry* entry = nullptr;
};

}  // namespace talvenor::platform
