#include "codec/json/jc_dictionary.h"

#include <algorithm>
#include <cmath>

#include "codec/json/jc_collection_reason.h"
#include "platform/foundation/error.h"

namespace talvenor {

using platform::Exception;
using platform::Value;
using jc_detail::collectionReason;

namespace {

// Ascending table sizes; each is the capacity of some table.
constexpr std::size_t kCapacities[] = {
    0,        3,        7,        13,        23,        41,        71,        127,       191,       251,
    383,      631,      1087,     1723,      2803,      4523,      7351,      11959,     19447,     31231,
    50683,    81919,    132607,   214519,    346607,   561109,    907759,    1468927,   2376191,   3845119,
    6221311,  10066421, 16287743, 26354171,  42641881, 68996069,  111638519, 180634607, 292272623, 472907251};

}  // namespace

std::uint32_t jcKeyHash(std::string_view key) {
  // FNV-1a: cheap for the short keys of replies and well spread.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : key) hash = (hash ^ c) * 16777619u;
  return hash;
}

std::size_t JCDictionary::capacityForCount(std::size_t n) {
  const auto target = static_cast<std::size_t>(std::llround(static_cast<double>(n) * 1.33));
  const auto* found = std::lower_bound(std::begin(kCapacities), std::end(kCapacities), target);
  if (found == std::end(kCapacities))
    throw Exception(platform::NSMallocException, "Unable to allocate memory for hash table.");
  return *found;
}

JCDictionary::JCDictionary(std::size_t capacity, bool isMutable, const JCInstance& instance)
    : capacity_(capacity),
      mutations_(isMutable ? 1 : 0),
      table_(capacity ? std::make_unique<Entry[]>(capacity) : nullptr),
      instance_(instance) {}

std::shared_ptr<JCDictionary> JCDictionary::create(std::span<JCKeyedObject> entries, bool isMutable,
                                                   const JCInstance& instance) {
  auto dictionary = std::make_shared<JCDictionary>(capacityForCount(entries.size()), isMutable, instance);
  for (auto& entry : entries) dictionary->add(entry.keyHash, std::move(entry.key), std::move(entry.object));
  return dictionary;
}

void JCDictionary::alloc(const JCInstance& instance) {
  throw Exception(platform::NSInvalidArgumentException, jc_detail::privateClassReason(instance.dictionaryClassName));
}

std::string JCDictionary::className() const { return std::string(instance_.dictionaryClassName); }

std::size_t JCDictionary::find(std::string_view key, std::uint32_t hash) const {
  if (capacity_ == 0) return capacity_;
  const std::size_t start = hash % capacity_;
  for (std::size_t i = 0; i < capacity_; ++i) {
    const std::size_t s = (start + i) % capacity_;
    const Entry& entry = table_[s];
    if (!entry.present) return capacity_;
    if (entry.keyHash == hash && entry.key == key) return s;
  }
  return capacity_;
}

void JCDictionary::add(std::uint32_t hash, std::string key, Value object) {
  if (capacity_ == 0) return;
  const std::size_t start = hash % capacity_;
  for (std::size_t i = 0; i < capacity_; ++i) {
    const std::size_t s = (start + i) % capacity_;
    Entry& entry = table_[s];
    if (entry.present && entry.keyHash == hash && entry.key == key) {
      removeSlot(s);
      // The removal may have moved later entries of the run; probe again.
      add(hash, std::move(key), std::move(object));
      return;
    }
    if (!entry.present) {
      // An equal key may still sit further along the run only if it was
      // never reachable, which the table never allows: the first free slot
      // ends the run.
      entry.keyHash = hash;
      entry.present = true;
      entry.key = std::move(key);
      entry.object = std::move(object);
      ++count_;
      return;
    }
  }
  // No free slot: the entry is dropped.
}

void JCDictionary::removeSlot(std::size_t slot) {
  table_[slot] = Entry{};
  --count_;
  // Re-file every entry of the rest of the run so that none is cut off
  // from its first probe slot by the new gap.
  for (std::size_t i = 0; i < capacity_; ++i) {
    const std::size_t s = (slot + 1 + i) % capacity_;
    if (!table_[s].present) break;
    Entry moved = std::move(table_[s]);
    table_[s] = Entry{};
    --count_;
    add(moved.keyHash, std::move(moved.key), std::move(moved.object));
  }
}

const Value& JCDictionary::objectForKey(std::string_view key) const {
  static const Value kAbsent;
  const std::size_t s = find(key, jcKeyHash(key));
  return s == capacity_ ? kAbsent : table_[s].object;
}

void JCDictionary::noteMutation() { mutations_ = mutations_ == UINT32_MAX ? 1 : mutations_ + 1; }

void JCDictionary::resizeIfNecessary() {
  const std::size_t wanted = capacityForCount(count_ + 1);
  if (wanted <= capacity_) return;
  std::unique_ptr<Entry[]> old = std::move(table_);
  const std::size_t oldCapacity = capacity_;
  table_ = std::make_unique<Entry[]>(wanted);
  capacity_ = wanted;
  count_ = 0;
  for (std::size_t s = 0; s < oldCapacity; ++s)
    if (old[s].present) add(old[s].keyHash, std::move(old[s].key), std::move(old[s].object));
}

void JCDictionary::setObject(Value value, std::string_view key) {
  static constexpr const char* kSelector = "setObject:forKey:";
  if (mutations_ == 0)
    throw Exception(platform::NSInternalInconsistencyException,
                    collectionReason(instance_.dictionaryClassName, kSelector, "mutating method sent to immutable object"));
  if (value.isAbsent())
    throw Exception(platform::NSInvalidArgumentException,
                    collectionReason(instance_.dictionaryClassName, kSelector,
                                     "attempt to insert nil value (key: " + std::string(key) + ")"));
  resizeIfNecessary();
  add(jcKeyHash(key), std::string(key), std::move(value));
  noteMutation();
}

void JCDictionary::removeObjectForKey(std::string_view key) {
  if (mutations_ == 0)
    throw Exception(platform::NSInternalInconsistencyException,
                    collectionReason(instance_.dictionaryClassName, "removeObjectForKey:",
                                     "mutating method sent to immutable object"));
  const std::size_t s = find(key, jcKeyHash(key));
  if (s == capacity_) return;
  removeSlot(s);
  noteMutation();
}

void JCDictionary::forEach(const std::function<void(const std::string&, const Value&)>& fn) const {
  for (std::size_t s = 0; s < capacity_; ++s)
    if (table_[s].present) fn(table_[s].key, table_[s].object);
}

void JCDictionary::getObjectsAndKeys(Value* objects, std::string* keys) const {
  std::size_t written = 0;
  for (std::size_t s = 0; s < capacity_; ++s) {
    if (!table_[s].present) continue;
    if (objects) objects[written] = table_[s].object;
    if (keys) keys[written] = table_[s].key;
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
    const auto& entry = dictionary_->slot(nextSlot_++);
    if (entry.present) return Value(entry.key);
  }
  return Value();
}

platform::ArrayRef JCDictionaryEnumerator::allObjects() {
  auto keys = platform::Array::make(true);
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
