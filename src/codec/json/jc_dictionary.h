// JCDictionary: the dictionary class the strict JSON decoder builds its
// objects as, an open-addressing hash table with linear probing whose
// capacity always comes from a fixed table of sizes. The slots hold the
// positions of the entries, which are kept densely beside the table, so a
// table costs four bytes per slot (one in a small table). The entries
// point at their keys, which the dictionaries of one decoded document
// share in one JCKeyPool: a reply repeats the same few keys in every
// record. It behaves as a platform Dictionary towards every user and walks
// its entries in slot order. Immutable unless the parse asked for mutable collections; a
// mutable instance counts its mutations. JCDictionaryEnumerator walks the
// keys of one dictionary.
//
// Thread safety: concurrent reads are safe; mutation needs external
// synchronization.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "codec/json/jc_instance.h"
#include "platform/foundation/collections.h"

namespace talvenor {

// The hash the dictionary files a key under (the platform hash of a
// string key).
std::uint32_t jcKeyHash(std::string_view key);

// The keys of the dictionaries of one decoded document, each kept at a
// fixed address for as long as a dictionary holds the pool. Filled while
// the document is decoded, read-only afterwards.
//
// Thread safety: add() needs external synchronization; reading the keys of
// a filled pool is safe from any thread.
class JCKeyPool final {
 public:
  // A stored copy of key.
  const std::string* add(std::string_view key) { return &keys_.emplace_back(key); }

 private:
  std::deque<std::string> keys_;
};

// A key and object handed to the dictionary by the decoder, with the key's
// hash already computed. The key lives in the pool the dictionary is made
// with.
struct JCKeyedObject {
  JCKeyedObject() = default;
  // Spelled out so that an entry can be emplaced in place on every
  // compiler, not only those with parenthesized aggregate initialization.
  JCKeyedObject(const std::string* key, std::uint32_t keyHash, platform::Value&& object)
      : key(key), keyHash(keyHash), object(std::move(object)) {}
  JCKeyedObject(const std::string* key, std::uint32_t keyHash, const platform::Value& object)
      : key(key), keyHash(keyHash), object(object) {}
  // The object made by make() right in the entry: the value is built in
  // its place and never moved.
  template <typename Make>
    requires std::is_invocable_r_v<platform::Value, Make>
  JCKeyedObject(const std::string* key, std::uint32_t keyHash, Make&& make)
      : key(key), keyHash(keyHash), object(std::forward<Make>(make)()) {}

  const std::string* key = nullptr;
  std::uint32_t keyHash = 0;
  platform::Value object;
};

class JCDictionary final : public platform::Dictionary, public std::enable_shared_from_this<JCDictionary> {
 public:
  // Takes over the entries (the vector's storage becomes the dictionary's
  // own, so that no entry moves), whose keys live in `keys`; a later equal
  // key replaces an earlier one.
  static std::shared_ptr<JCDictionary> create(std::vector<JCKeyedObject>&& entries,
                                              std::shared_ptr<const JCKeyPool> keys, bool isMutable,
                                              const JCInstance& instance = JCInstance::first());
  // The class's allocation path: always raises NSInvalidArgumentException.
  [[noreturn]] static void alloc(const JCInstance& instance = JCInstance::first());

  // The table capacity for n entries: the first size of the capacity table
  // not below n x 1.33 rounded. Raises NSMallocException past the table.
  static std::size_t capacityForCount(std::size_t n);

  std::string className() const override;
  bool isMutable() const override { return mutations_ != 0; }
  std::size_t count() const override { return entries_.size(); }
  const platform::Value& objectForKey(std::string_view key) const override;
  void setObject(platform::Value value, std::string_view key) override;
  void removeObjectForKey(std::string_view key) override;
  // Walks the entries in slot order.
  void forEach(const std::function<void(const std::string&, const platform::Value&)>& fn) const override;
  std::uint64_t mutationCount() const override { return mutations_; }

  // Writes each present object and key, in slot order, to the arrays given
  // (either may be null). Each array must hold count() elements.
  void getObjectsAndKeys(platform::Value* objects, std::string* keys) const;

  // An immutable instance answers itself; a mutable one a new immutable
  // platform dictionary with the same contents.
  platform::DictionaryRef copy() const override;

  std::size_t capacity() const { return capacity_; }
  const JCInstance& instance() const { return secondInstance_ ? JCInstance::second() : JCInstance::first(); }

  // The entry filed in a slot, or null for an empty slot.
  // REQUIRES: slot < capacity().
  const JCKeyedObject* entryAtSlot(std::size_t slot) const {
    const std::uint32_t position = slotAt(slot);
    return position ? &entries_[position - 1] : nullptr;
  }

  JCDictionary(std::size_t capacity, bool isMutable, const JCInstance& instance);  // use create()
  JCDictionary(const JCDictionary&) = delete;
  JCDictionary& operator=(const JCDictionary&) = delete;

 private:
  // hash mod capacity_ by multiplication with a precomputed inverse: the
  // division would cost more than the rest of a lookup.
  std::size_t home(std::uint32_t hash) const {
    const std::uint64_t lowBits = modMagic_ * hash;
    return static_cast<std::size_t>((static_cast<unsigned __int128>(lowBits) * capacity_) >> 64);
  }
  // The slot after s, wrapping at the end of the table.
  std::size_t next(std::size_t s) const { return s + 1 == capacity_ ? 0 : s + 1; }
  // Index of the slot holding key, or capacity_ when absent.
  std::size_t find(std::string_view key, std::uint32_t hash) const;
  // Files the entry at the first free slot from its hash, after removing
  // an equal key. Drops it when the table is full.
  void add(JCKeyedObject entry);
  // Files every entry of entries_ by position into the empty table; false
  // at the first key equal to an earlier one (the table is then partly
  // filled). REQUIRES: capacity_ above entries_.size().
  bool fileDistinct();
  // Files an entry position at the first free slot from the hash.
  void file(std::uint32_t hash, std::uint32_t position);
  void removeSlot(std::size_t slot);
  // The stored key a new entry for key points at: kept in the dictionary's
  // own keys, as the shared pool is read-only.
  const std::string* ownKey(std::string_view key);
  // Forgets a key of the dictionary's own once no entry points at it.
  void releaseOwnKey(const std::string* key);
  void resizeIfNecessary();
  // Makes an emptied table of the capacity.
  void makeSlots(std::size_t capacity);
  void noteMutation();

  // The fields are packed: a reply holds thousands of small dictionaries.
  std::uint32_t capacity_;
  std::uint32_t mutations_;             // 0: immutable
  std::uint64_t modMagic_ = 0;          // 2^64 / capacity_, rounded up
  std::vector<JCKeyedObject> entries_;  // dense, in no particular order
  std::shared_ptr<const JCKeyPool> keys_;  // the decoded keys
  // Keys set after decoding; made at the first such key.
  std::unique_ptr<std::unordered_set<std::string>> ownKeys_;
  // Entry position + 1 per slot, 0 for an empty slot. Small tables (the
  // common reply record) live inside the object, a byte per slot.
  static constexpr std::size_t kInlineSlots = 23;
  static_assert(kInlineSlots < 256, "an inline slot holds a position in one byte");
  std::uint32_t slotAt(std::size_t s) const { return heapSlots_ ? heapSlots_[s] : inlineSlots_[s]; }
  void setSlot(std::size_t s, std::uint32_t position) {
    if (heapSlots_) {
      heapSlots_[s] = position;
    } else {
      inlineSlots_[s] = static_cast<std::uint8_t>(position);
    }
  }
  std::uint8_t inlineSlots_[kInlineSlots];
  bool secondInstance_;  // which of the two instances, in the byte left beside the slots
  std::unique_ptr<std::uint32_t[]> heapSlots_;
};

// Walks the keys of a dictionary in slot order; keeps the dictionary alive.
class JCDictionaryEnumerator final {
 public:
  explicit JCDictionaryEnumerator(std::shared_ptr<const JCDictionary> dictionary);
  // The next key, or absent at the end.
  platform::Value nextObject();
  // The keys nextObject would still give.
  platform::ArrayRef allObjects();
  std::string className() const;

 private:
  std::shared_ptr<const JCDictionary> dictionary_;
  std::size_t nextSlot_ = 0;
};

// keyEnumerator of a JCDictionary.
JCDictionaryEnumerator keyEnumerator(const std::shared_ptr<const JCDictionary>& dictionary);

}  // namespace talvenor
