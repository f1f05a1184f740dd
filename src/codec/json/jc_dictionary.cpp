/*
 * Hash table with linear probing whose slots hold entry position + 1, with entries stored densely
 * in a vector. Lookups start at home(hash), computed by multiplying with modMagic_, and probe
 * until an empty slot. Removal moves the last entry into the gap, then re-files the rest of the
 * probe run, so no key loses its way back to its home. create files all entries by position in one
 * pass and falls back to adding them one by one only when a key repeats. Keys point into the
 * shared pool, or into ownKeys_ for keys set after decoding.
 */
#include "codec/json/jc_dictionary.h"

#include <algorithm>
#include <cmath>

#include "codec/json/jc_collection_reason.h"
#include "platform/foundation/error.h"

namespace talvenor {

using jc_detail::collectionReason;
using platform::Exception;
using platform::Value;

namespace {

// Ascending table sizes; each is the capacity of some table.
constexpr std::size_t kCapacities[] = {
    0,       3,        7,        13,       23,       41,       71,        127,       191,       251,
    383,     631,      1087,     1723,     2803,     4523,     7351,      11959,     19447,     31231,
    50683,   81919,    132607,   214519,   346607,   561109,   907759,    1468927,   2376191,   3845119,
    6221311, 10066421, 16287743, 26354171, 42641881, 68996069, 111638519, 180634607, 292272623, 472907251};

}  // namespace

std::uint32_t jcKeyHash(std::string_view key) {
  // FNV-1a: cheap for the short keys of replies and well spread.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : key) hash = (hash ^ c) * 16777619u;
  return hash;
}

std::size_t JCDictionary::capacityForCount(std::size_t n) {
  // The table sizes for a few counts: n = 5 gives 6.65, rounded to 7, which is a table size. n =
  // 17 gives 23, the largest inline table. n = 18 gives 24, so the next size up is 41, which goes
  // on the heap. n = 0 gives capacity 0.
  const auto target = static_cast<std::size_t>(std::llround(static_cast<double>(n) * 1.33));
  const auto* found = std::lower_bound(std::begin(kCapacities), std::end(kCapacities), target);
  if (found == std::end(kCapacities))
    throw Exception(platform::NSMallocException, "Unable to allocate memory for hash table.");
  return *found;
}

JCDictionary::JCDictionary(std::size_t capacity, bool isMutable, const JCInstance& instance)
    : capacity_(static_cast<std::uint32_t>(capacity)),
      mutations_(isMutable ? 1 : 0),
      secondInstance_(&instance == &JCInstance::second()) {
  makeSlots(capacity);
}

void JCDictionary::makeSlots(std::size_t capacity) {
  capacity_ = static_cast<std::uint32_t>(capacity);
  // ceil(2^64 / capacity) for the fast modulo in home(). For capacity 3 the product with hash 5
  // leaves about two thirds of 2^64 in the low bits, and multiplying by 3 and shifting down gives
  // 2, which is 5 mod 3. Capacity 0 keeps 0, and every lookup checks capacity_ first.
  modMagic_ = capacity ? UINT64_MAX / capacity + 1 : 0;
  // An inline table has at most 23 slots, so each position + 1 fits in a byte. The heap array from
  // make_unique<T[]> is value-initialized to zeros, so its slots start empty as well.
  if (capacity <= kInlineSlots) {
    heapSlots_.reset();
    std::fill_n(inlineSlots_, capacity, std::uint8_t{0});
  } else {
    heapSlots_ = std::make_unique<std::uint32_t[]>(capacity);
  }
}

std::shared_ptr<JCDictionary> JCDictionary::create(std::vector<JCKeyedObject>&& entries,
                                                   std::shared_ptr<const JCKeyPool> keys, bool isMutable,
                                                   const JCInstance& instance) {
  // The capacity always exceeds the entry count, so fileDistinct always finds a free slot for
  // every entry.
  auto dictionary = std::make_shared<JCDictionary>(capacityForCount(entries.size()), isMutable, instance);
  dictionary->keys_ = std::move(keys);
  // Replies seldom repeat a key: take the entries over in one step and
  // file them by position. Only a repeated key needs the entry-by-entry
  // path, whose replacement keeps the later object.
  dictionary->entries_ = std::move(entries);
  if (!dictionary->fileDistinct()) {
    std::vector<JCKeyedObject> taken = std::move(dictionary->entries_);
    dictionary->entries_.clear();
    dictionary->entries_.reserve(taken.size());
    // fileDistinct stopped part way, so the slots are cleared before the entries are added again.
    // add replaces an equal key it meets, so the later of two entries with the same key is kept.
    dictionary->makeSlots(dictionary->capacity_);
    for (auto& entry : taken) dictionary->add(std::move(entry));
  }
  return dictionary;
}

bool JCDictionary::fileDistinct() {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const JCKeyedObject& entry = entries_[i];
    std::size_t s = home(entry.keyHash);
    // Probing stops at the first empty slot; along the way, a slot holding the same hash and an
    // equal key shows a repeated key.
    while (slotAt(s) != 0) {
      const JCKeyedObject& filed = entries_[slotAt(s) - 1];
      if (filed.keyHash == entry.keyHash && *filed.key == *entry.key) return false;
      s = next(s);
    }
    setSlot(s, static_cast<std::uint32_t>(i + 1));
  }
  return true;
}

void JCDictionary::alloc(const JCInstance& instance) {
  throw Exception(platform::NSInvalidArgumentException, jc_detail::privateClassReason(instance.dictionaryClassName));
}

std::string JCDictionary::className() const {
  return std::string(instance().dictionaryClassName);
}

std::size_t JCDictionary::find(std::string_view key, std::uint32_t hash) const {
  // Capacity 0 doubles as the "absent" answer and avoids calling home with a zero modMagic_.
  if (capacity_ == 0) return capacity_;
  std::size_t s = home(hash);
  // The loop is bounded by the capacity, so a table with no empty slot still ends, answering
  // absent.
  for (std::size_t i = 0; i < capacity_; ++i, s = next(s)) {
    if (slotAt(s) == 0) return capacity_;
    const JCKeyedObject& entry = entries_[slotAt(s) - 1];
    if (entry.keyHash == hash && *entry.key == key) return s;
  }
  return capacity_;
}

void JCDictionary::file(std::uint32_t hash, std::uint32_t position) {
  std::size_t s = home(hash);
  for (std::size_t i = 0; i < capacity_; ++i, s = next(s)) {
    if (slotAt(s) == 0) {
      setSlot(s, position + 1);
      return;
    }
  }
}

void JCDictionary::add(JCKeyedObject entry) {
  // Capacity 0 only comes from an empty create; setObject resizes first, so it never reaches here
  // with capacity 0.
  if (capacity_ == 0) return;
  std::size_t s = home(entry.keyHash);
  for (std::size_t i = 0; i < capacity_; ++i, s = next(s)) {
    if (slotAt(s) == 0) {
      entries_.push_back(std::move(entry));
      setSlot(s, static_cast<std::uint32_t>(entries_.size()));
      return;
    }
    const JCKeyedObject& filed = entries_[slotAt(s) - 1];
    if (filed.keyHash == entry.keyHash && *filed.key == *entry.key) {
      removeSlot(s);
      // The removal may have moved later entries of the run; probe again.
      add(std::move(entry));
      return;
    }
  }
  // No free slot: the entry is dropped.
}

void JCDictionary::removeSlot(std::size_t slot) {
  // Slots store position + 1, so subtracting 1 gives the index into entries_.
  const std::uint32_t position = slotAt(slot) - 1;
  setSlot(slot, 0);
  // Keep the entries dense: the last entry takes the removed one's place
  // and its slot is pointed there.
  const auto last = static_cast<std::uint32_t>(entries_.size() - 1);
  if (position != last) {
    // The last entry's slot is found by probing from its home for the value last + 1 and is
    // pointed at its new position before the entry itself moves there.
    std::size_t s = home(entries_[last].keyHash);
    for (std::size_t i = 0; i < capacity_; ++i, s = next(s)) {
      if (slotAt(s) == last + 1) {
        setSlot(s, position + 1);
        break;
      }
    }
    entries_[position] = std::move(entries_[last]);
  }
  entries_.pop_back();
  // Re-file every entry of the rest of the run so that none is cut off
  // from its first probe slot by the new gap.
  std::size_t s = next(slot);
  for (std::size_t i = 0; i < capacity_; ++i, s = next(s)) {
    if (slotAt(s) == 0) break;
    // Each later entry of the run is cleared and filed again from its home, so it may land in the
    // new gap or back in its own slot; the run ends at the first empty slot.
    const std::uint32_t moved = slotAt(s) - 1;
    setSlot(s, 0);
    file(entries_[moved].keyHash, moved);
  }
}

const Value& JCDictionary::objectForKey(std::string_view key) const {
  // A missing key gets a reference to this static default (absent) Value, which stays valid after
  // the call.
  static const Value kAbsent;
  const std::size_t s = find(key, jcKeyHash(key));
  return s == capacity_ ? kAbsent : entries_[slotAt(s) - 1].object;
}

void JCDictionary::noteMutation() {
  mutations_ = mutations_ == UINT32_MAX ? 1 : mutations_ + 1;
}

void JCDictionary::resizeIfNecessary() {
  // Sized for one more entry even when the key already exists. For example, 17 entries in 23 slots
  // grow to 41 on any setObject, and every entry is re-filed under the new modulus.
  const std::size_t wanted = capacityForCount(entries_.size() + 1);
  if (wanted <= capacity_) return;
  makeSlots(wanted);
  for (std::size_t i = 0; i < entries_.size(); ++i) file(entries_[i].keyHash, static_cast<std::uint32_t>(i));
}

void JCDictionary::setObject(Value value, std::string_view key) {
  static constexpr const char* kSelector = "setObject:forKey:";
  if (mutations_ == 0)
    throw Exception(
        platform::NSInternalInconsistencyException,
        collectionReason(instance().dictionaryClassName, kSelector, "mutating method sent to immutable object"));
  if (value.isAbsent())
    throw Exception(platform::NSInvalidArgumentException,
                    collectionReason(instance().dictionaryClassName, kSelector,
                                     "attempt to insert nil value (key: " + std::string(key) + ")"));
  resizeIfNecessary();
  const std::uint32_t hash = jcKeyHash(key);
  // A replaced entry's key serves its successor.
  const std::size_t s = find(key, hash);
  // A new key is copied into ownKeys_ because the pool is shared and read-only.
  const std::string* stored = s == capacity_ ? ownKey(key) : entries_[slotAt(s) - 1].key;
  add(JCKeyedObject(stored, hash, std::move(value)));
  noteMutation();
}

const std::string* JCDictionary::ownKey(std::string_view key) {
  if (!ownKeys_) ownKeys_ = std::make_unique<std::unordered_set<std::string>>();
  // An unordered_set keeps each element at the same address across rehashing, so entry key
  // pointers stay valid; an equal key already present is reused.
  return &*ownKeys_->emplace(key).first;
}

void JCDictionary::releaseOwnKey(const std::string* key) {
  if (!ownKeys_) return;
  const auto found = ownKeys_->find(*key);
  // The address comparison keeps a pool key, or an equal text stored elsewhere, from erasing a
  // different key of the dictionary's own.
  if (found != ownKeys_->end() && &*found == key) ownKeys_->erase(found);
}

void JCDictionary::removeObjectForKey(std::string_view key) {
  if (mutations_ == 0)
    throw Exception(platform::NSInternalInconsistencyException,
                    collectionReason(instance().dictionaryClassName,
                                     "removeObjectForKey:", "mutating method sent to immutable object"));
  const std::size_t s = find(key, jcKeyHash(key));
  if (s == capacity_) return;
  const std::string* removedKey = entries_[slotAt(s) - 1].key;
  removeSlot(s);
  releaseOwnKey(removedKey);
  noteMutation();
}

void JCDictionary::forEach(const std::function<void(const std::string&, const Value&)>& fn) const {
  // Slot order depends on the hashes and the capacity, not on insertion order, and can change
  // after a resize.
  for (std::size_t s = 0; s < capacity_; ++s)
    if (const JCKeyedObject* entry = entryAtSlot(s)) fn(*entry->key, entry->object);
}

void JCDictionary::getObjectsAndKeys(Value* objects, std::string* keys) const {
  std::size_t written = 0;
  for (std::size_t s = 0; s < capacity_; ++s) {
    const JCKeyedObject* entry = entryAtSlot(s);
    if (!entry) continue;
    if (objects) objects[written] = entry->object;
    if (keys) keys[written] = *entry->key;
    ++written;
  }
}

platform::DictionaryRef JCDictionary::copy() const {
  if (mutations_ == 0) return std::const_pointer_cast<JCDictionary>(shared_from_this());
  return platform::Dictionary::copy();
}

JCDictionaryEnumerator::JCDictionaryEnumerator(std::shared_ptr<const JCDictionary> dictionary)
    : dictionary_(std::move(dictionary)) {}

Value JCDictionaryEnumerator::nextObject() {
  while (nextSlot_ < dictionary_->capacity()) {
    // The slot index moves forward before the entry is checked, so each slot is visited once
    // across calls.
    if (const JCKeyedObject* entry = dictionary_->entryAtSlot(nextSlot_++)) return Value(*entry->key);
  }
  return Value();
}

platform::ArrayRef JCDictionaryEnumerator::allObjects() {
  auto keys = platform::Array::make(true);
  // Uses up the enumerator, so nextObject gives absent afterwards; the array is made mutable so
  // keys can be appended.
  for (Value key = nextObject(); !key.isAbsent(); key = nextObject()) keys->addObject(std::move(key));
  return keys;
}

std::string JCDictionaryEnumerator::className() const {
  return std::string(dictionary_->instance().enumeratorClassName);
}

JCDictionaryEnumerator keyEnumerator(const std::shared_ptr<const JCDictionary>& dictionary) {
  return JCDictionaryEnumerator(dictionary);
}

}  // namespace talvenor
