/*
 * Implements the platform's own array and dictionary, plus conveniences written only against the
 * virtual primitives so they serve any subclass. PlatformArray wraps a vector; PlatformDictionary
 * keeps entries in insertion order and adds a key-to-position hash map once it outgrows
 * kLinearLimit. Mutators check mutability and absent values, throw Exception with reason() texts,
 * then bump a mutation counter. Descriptions recurse through nestedDescription.
 */
#include "platform/foundation/collections.h"

#include <unordered_map>

#include "platform/foundation/error.h"

namespace talvenor::platform {
namespace {

// Class "__NSArrayI", selector "objectAtIndex:" and text "index 5 beyond bounds [0 .. 2]" give
// "*** -[__NSArrayI objectAtIndex:]: index 5 beyond bounds [0 .. 2]".
std::string reason(const std::string& className, const char* selector, const std::string& text) {
  return "*** -[" + className + " " + selector + "]: " + text;
}

// The platform's own array: a vector of values.
class PlatformArray final : public Array {
 public:
  PlatformArray(std::vector<Value> items, bool isMutable) : items_(std::move(items)), mutable_(isMutable) {}

  std::string className() const override { return mutable_ ? "__NSArrayM" : "__NSArrayI"; }
  bool isMutable() const override { return mutable_; }
  std::size_t count() const override { return items_.size(); }

  const Value& objectAtIndex(std::size_t index) const override {
    if (index >= items_.size()) throw Exception(NSRangeException, boundsReason("objectAtIndex:", index));
    return items_[index];
  }

  // An index equal to count appends, which addObject relies on. Checks run mutability, then nil,
  // then bounds, so an immutable array reports the mutation even with a bad index.
  void insertObject(Value value, std::size_t index) override {
    checkMutable("insertObject:atIndex:");
    checkPresent(value, "insertObject:atIndex:");
    if (index > items_.size()) throw Exception(NSRangeException, boundsReason("insertObject:atIndex:", index));
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(value));
    // The counter moves only after a change succeeds; a call that throws leaves it as it was.
    ++mutations_;
  }

  void removeObjectAtIndex(std::size_t index) override {
    checkMutable("removeObjectAtIndex:");
    if (index >= items_.size()) throw Exception(NSRangeException, boundsReason("removeObjectAtIndex:", index));
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    ++mutations_;
  }

  void replaceObjectAtIndex(std::size_t index, Value value) override {
    checkMutable("replaceObjectAtIndex:withObject:");
    checkPresent(value, "replaceObjectAtIndex:withObject:");
    if (index >= items_.size())
      throw Exception(NSRangeException, boundsReason("replaceObjectAtIndex:withObject:", index));
    items_[index] = std::move(value);
    ++mutations_;
  }

  std::uint64_t mutationCount() const override { return mutations_; }

 private:
  std::string boundsReason(const char* selector, std::size_t index) const {
    // Three elements and index 5 give "index 5 beyond bounds [0 .. 2]"; the empty case is separate
    // so items_.size() - 1 never wraps.
    std::string range = items_.empty() ? "for empty array" : "beyond bounds [0 .. " + std::to_string(items_.size() - 1) + "]";
    return reason(className(), selector, "index " + std::to_string(index) + " " + range);
  }
  void checkMutable(const char* selector) const {
    if (!mutable_)
      throw Exception(NSInternalInconsistencyException,
                      reason(className(), selector, "mutating method sent to immutable object"));
  }
  void checkPresent(const Value& value, const char* selector) const {
    if (value.isAbsent())
      throw Exception(NSInvalidArgumentException, reason(className(), selector, "object cannot be nil"));
  }

  std::vector<Value> items_;
  bool mutable_;
  std::uint64_t mutations_ = 0;
};

// The platform's own dictionary, keeping insertion order. Small
// dictionaries (most are: records, rows of a query) find keys by walking
// their entries; a hash index over the keys is kept only once a dictionary
// grows past kLinearLimit entries.
class PlatformDictionary final : public Dictionary {
 public:
  explicit PlatformDictionary(bool isMutable, std::size_t capacity = 0) : mutable_(isMutable) {
    entries_.reserve(capacity);
  }

  std::string className() const override { return mutable_ ? "__NSDictionaryM" : "__NSDictionaryI"; }
  bool isMutable() const override { return mutable_; }
  std::size_t count() const override { return entries_.size(); }

  const Value& objectForKey(std::string_view key) const override {
    // A missing key answers a reference to this one static absent Value, so the reference stays
    // valid after the call.
    static const Value kAbsent;
    const std::size_t position = find(key);
    return position == kNone ? kAbsent : entries_[position].second;
  }

  void setObject(Value value, std::string_view key) override {
    if (!mutable_)
      throw Exception(NSInternalInconsistencyException,
                      reason(className(), "setObject:forKey:", "mutating method sent to immutable object"));
    insert(std::move(value), key);
  }

  // Fills an immutable dictionary while it is being made.
  void insert(Value value, std::string_view key) {
    // The absent check runs before any lookup, so nothing is stored on failure. An existing key
    // keeps its place in the order and its index entry, and only its value changes.
    if (value.isAbsent())
      throw Exception(NSInvalidArgumentException,
                      reason(className(), "setObject:forKey:", "object cannot be nil (key: " + std::string(key) + ")"));
    const std::size_t position = find(key);
    if (position != kNone) {
      entries_[position].second = std::move(value);
    } else {
      entries_.emplace_back(std::string(key), std::move(value));
      // Once indexed, each new key is added at its position; before that, the 17th entry (past
      // kLinearLimit of 16) builds the index from every entry at once.
      if (indexed_) {
        index_.emplace(entries_.back().first, entries_.size() - 1);
      } else if (entries_.size() > kLinearLimit) {
        buildIndex();
      }
    }
    ++mutations_;
  }

  void removeObjectForKey(std::string_view key) override {
    if (!mutable_)
      throw Exception(NSInternalInconsistencyException,
                      reason(className(), "removeObjectForKey:", "mutating method sent to immutable object"));
    const std::size_t position = find(key);
    if (position == kNone) return;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
    // Erasing shifts later entries down by one, so every stored position above the removed one is
    // decremented. The index stays once built, even if the dictionary shrinks below the limit.
    if (indexed_) {
      index_.erase(index_.find(key));
      for (auto& [k, i] : index_)
        if (i > position) --i;
    }
    ++mutations_;
  }

  void forEach(const std::function<void(const std::string&, const Value&)>& fn) const override {
    for (const auto& [k, v] : entries_) fn(k, v);
  }

  std::uint64_t mutationCount() const override { return mutations_; }

 private:
  static constexpr std::size_t kLinearLimit = 16;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Hashes std::string and std::string_view alike, so a lookup makes no
  // std::string.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  // Up to 16 entries this compares strings one by one; past that it does one hash lookup on the
  // string_view itself.
  std::size_t find(std::string_view key) const {
    if (indexed_) {
      auto it = index_.find(key);
      return it == index_.end() ? kNone : it->second;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].first == key) return i;
    }
    return kNone;
  }

  void buildIndex() {
    index_.reserve(entries_.size() * 2);
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
    indexed_ = true;
  }

  std::vector<std::pair<std::string, Value>> entries_;
  // Key -> position in entries_, once indexed_.
  std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;
  bool indexed_ = false;
  bool mutable_;
  std::uint64_t mutations_ = 0;
};

std::string indentation(int level) { return std::string(static_cast<std::size_t>(level) * 4, ' '); }

// Nested collections get the current level, so their lines indent one step deeper and their
// closing bracket lines up with the line that holds them.
std::string nestedDescription(const Value& value, int indent) {
  if (auto a = value.asArray()) return a->description(indent);
  if (auto d = value.asDictionary()) return d->description(indent);
  // Everything else prints as it would alone, quoted where the text needs it
  // (the null value prints as "<null>"); bytes keep their bare hex form.
  if (value.isData()) return value.description();
  return quotedDescription(value.description());
}

}  // namespace

ArrayRef Array::make(bool isMutable) { return std::make_shared<PlatformArray>(std::vector<Value>{}, isMutable); }

// Every element is checked before anything is stored, so an absent one throws the placeholder
// class's reason and no array is made.
ArrayRef Array::make(std::vector<Value> items, bool isMutable) {
  for (const auto& v : items)
    if (v.isAbsent())
      throw Exception(NSInvalidArgumentException, "*** -[__NSPlaceholderArray initWithObjects:count:]: attempt to insert nil object");
  return std::make_shared<PlatformArray>(std::move(items), isMutable);
}

void Array::addObjectsFromArray(const Array& other) {
  // The count is read once, so adding an array to itself appends each original element exactly
  // once.
  for (std::size_t i = 0, n = other.count(); i < n; ++i) addObject(other.objectAtIndex(i));
}

void Array::removeLastObject() {
  // An empty array returns without reaching the primitive, so even an immutable empty one does not
  // raise.
  if (count() > 0) removeObjectAtIndex(count() - 1);
}

// Removing from the end avoids shifting; each element goes through removeObjectAtIndex separately.
void Array::removeAllObjects() {
  while (count() > 0) removeObjectAtIndex(count() - 1);
}

void Array::removeObject(const Value& value) {
  // Walking backwards means a removal shifts only elements already checked, so adjacent equal
  // elements are all caught.
  for (std::size_t i = count(); i > 0; --i)
    if (objectAtIndex(i - 1) == value) removeObjectAtIndex(i - 1);
}

bool Array::containsObject(const Value& value) const { return indexOfObject(value) != npos; }

std::size_t Array::indexOfObject(const Value& value) const {
  for (std::size_t i = 0, n = count(); i < n; ++i)
    if (objectAtIndex(i) == value) return i;
  return npos;
}

const Value& Array::firstObject() const {
  static const Value kAbsent;
  return count() ? objectAtIndex(0) : kAbsent;
}

const Value& Array::lastObject() const {
  static const Value kAbsent;
  return count() ? objectAtIndex(count() - 1) : kAbsent;
}

std::vector<Value> Array::toVector() const {
  std::vector<Value> out;
  out.reserve(count());
  for (const auto& v : *this) out.push_back(v);
  return out;
}

ArrayRef Array::copy() const { return Array::make(toVector(), false); }
ArrayRef Array::mutableCopy() const { return Array::make(toVector(), true); }

// At indent 0, elements "a" and "b c" print as "(", then a followed by a comma, then "b c" in
// quotes with no comma since it is last, then ")". Each item is indented four spaces.
std::string Array::description(int indent) const {
  std::string out = "(\n";
  for (std::size_t i = 0, n = count(); i < n; ++i) {
    out += indentation(indent + 1) + nestedDescription(objectAtIndex(i), indent + 1);
    out += i + 1 < n ? ",\n" : "\n";
  }
  out += indentation(indent) + ")";
  return out;
}

bool Array::isEqualToArray(const Array& other) const {
  if (count() != other.count()) return false;
  for (std::size_t i = 0, n = count(); i < n; ++i)
    if (!(objectAtIndex(i) == other.objectAtIndex(i))) return false;
  return true;
}

DictionaryRef Dictionary::make(bool isMutable) { return std::make_shared<PlatformDictionary>(isMutable); }

DictionaryRef Dictionary::makeWithCapacity(std::size_t capacity) {
  return std::make_shared<PlatformDictionary>(true, capacity);
}

// Fills through insert, so a repeated key keeps the first key's position with the later value.
DictionaryRef Dictionary::make(std::initializer_list<std::pair<std::string, Value>> entries) {
  auto d = std::make_shared<PlatformDictionary>(true);
  for (const auto& [k, v] : entries) d->insert(v, k);
  return d;
}

void Dictionary::setValue(Value value, std::string_view key) {
  if (value.isAbsent()) {
    removeObjectForKey(key);
  } else {
    setObject(std::move(value), key);
  }
}

void Dictionary::removeAllObjects() {
  // Keys are copied out first because removing entries while forEach walks them would change the
  // storage being walked.
  for (const auto& key : allKeys()) removeObjectForKey(key);
}

void Dictionary::addEntriesFromDictionary(const Dictionary& other) {
  // Existing keys are replaced in place and new ones appended in other's order. An immutable
  // receiver raises unless other is empty.
  other.forEach([this](const std::string& k, const Value& v) { setObject(v, k); });
}

std::vector<std::string> Dictionary::allKeys() const {
  std::vector<std::string> keys;
  keys.reserve(count());
  forEach([&](const std::string& k, const Value&) { keys.push_back(k); });
  return keys;
}

std::vector<Value> Dictionary::allValues() const {
  std::vector<Value> values;
  values.reserve(count());
  forEach([&](const std::string&, const Value& v) { values.push_back(v); });
  return values;
}

DictionaryRef Dictionary::copy() const {
  // insert skips the mutability check, so an immutable copy can be filled; the copy is always the
  // platform's own class.
  auto d = std::make_shared<PlatformDictionary>(false);
  forEach([&](const std::string& k, const Value& v) { d->insert(v, k); });
  return d;
}

DictionaryRef Dictionary::mutableCopy() const {
  auto d = std::make_shared<PlatformDictionary>(true);
  forEach([&](const std::string& k, const Value& v) { d->insert(v, k); });
  return d;
}

std::string Dictionary::description(int indent) const {
  std::string out = "{\n";
  forEach([&](const std::string& k, const Value& v) {
    // Keys follow the same quoting rule as values, and every entry, the last included, ends in
    // ";". Key "first name" with value "x" prints as "first name" = x;.
    out += indentation(indent + 1) + quotedDescription(k) + " = " + nestedDescription(v, indent + 1) + ";\n";
  });
  out += indentation(indent) + "}";
  return out;
}

// Each key is looked up in other, so order does not matter. forEach cannot stop early, so the flag
// skips comparisons after the first mismatch.
bool Dictionary::isEqualToDictionary(const Dictionary& other) const {
  if (count() != other.count()) return false;
  bool equal = true;
  forEach([&](const std::string& k, const Value& v) {
    if (equal && !(other.objectForKey(k) == v)) equal = false;
  });
  return equal;
}

std::string quotedDescription(const std::string& text) {
  // An empty string starts as not plain, so it prints as two quotes.
  bool plain = !text.empty();
  for (unsigned char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
              c == '.' || c == '/' || c == ':' || c == '-';
    if (!ok) {
      plain = false;
      break;
    }
  }
  if (plain) return text;
  std::string out = "\"";
  for (char c : text) {
    // Quotes and backslashes get a backslash and newlines become \n, so say "hi" prints as "say
    // \"hi\"". Other bytes are copied unchanged.
    if (c == '"' || c == '\\') out.push_back('\\');
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace talvenor::platform
