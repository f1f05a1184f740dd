// Arrays and dictionaries of Values, with the platform's semantics: shared
// references, a mutability flag (mutating an immutable collection raises),
// and dictionaries with string keys that keep insertion order so every walk
// over a reply is deterministic.
//
// Array and Dictionary are abstract over a few primitives so that a codec can
// supply collection classes of its own (with their own storage and exception
// texts) that every user treats like the platform's. Array::make and
// Dictionary::make give the platform's own classes.
//
// Thread safety: concurrent reads are safe; mutation needs external
// synchronization.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/value.h"

namespace talvenor::platform {

class Array {
 public:
  virtual ~Array() = default;

  static ArrayRef make(bool isMutable = true);
  static ArrayRef make(std::vector<Value> items, bool isMutable = true);
  static ArrayRef make(std::initializer_list<Value> items) { return make(std::vector<Value>(items), true); }

  // The class name used in exception reasons and descriptions.
  virtual std::string className() const = 0;
  virtual bool isMutable() const = 0;

  // Primitives. objectAtIndex raises NSRangeException past the end; the
  // mutating ones raise NSInternalInconsistencyException on an immutable
  // array and NSInvalidArgumentException for an absent value.
  virtual std::size_t count() const = 0;
  virtual const Value& objectAtIndex(std::size_t index) const = 0;
  virtual void insertObject(Value value, std::size_t index) = 0;
  virtual void removeObjectAtIndex(std::size_t index) = 0;
  virtual void replaceObjectAtIndex(std::size_t index, Value value) = 0;
  // Counts mutations; fast enumeration raises when it changes mid-walk.
  virtual std::uint64_t mutationCount() const = 0;

  // Conveniences over the primitives.
  void addObject(Value value) { insertObject(std::move(value), count()); }
  void addObjectsFromArray(const Array& other);
  void removeLastObject();
  void removeAllObjects();
  void removeObject(const Value& value);  // every equal element
  bool containsObject(const Value& value) const;
  // The first index of an equal element, or npos.
  std::size_t indexOfObject(const Value& value) const;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  const Value& firstObject() const;  // absent when empty
  const Value& lastObject() const;   // absent when empty
  bool empty() const { return count() == 0; }
  std::vector<Value> toVector() const;

  // A new array with the same elements: copy() immutable, mutableCopy()
  // mutable.
  virtual ArrayRef copy() const;
  ArrayRef mutableCopy() const;

  std::string description(int indent = 0) const;
  bool isEqualToArray(const Array& other) const;

  class const_iterator {
   public:
    const_iterator(const Array* array, std::size_t index) : array_(array), index_(index) {}
    const Value& operator*() const { return array_->objectAtIndex(index_); }
    const Value* operator->() const { return &array_->objectAtIndex(index_); }
    const_iterator& operator++() { ++index_; return *this; }
    bool operator==(const const_iterator& o) const { return index_ == o.index_; }
   private:
    const Array* array_;
    std::size_t index_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, count()}; }
};

class Dictionary {
 public:
  virtual ~Dictionary() = default;

  static DictionaryRef make(bool isMutable = true);
  static DictionaryRef make(std::initializer_list<std::pair<std::string, Value>> entries);
  // A mutable dictionary with room for `capacity` entries made up front (a
  // query row knows its column count).
  static DictionaryRef makeWithCapacity(std::size_t capacity);

  virtual std::string className() const = 0;
  virtual bool isMutable() const = 0;

  // Primitives. objectForKey answers absent for a missing key. setObject
  // raises NSInternalInconsistencyException on an immutable dictionary and
  // NSInvalidArgumentException for an absent value; setting an existing key
  // replaces its value in place.
  virtual std::size_t count() const = 0;
  virtual const Value& objectForKey(std::string_view key) const = 0;
  virtual void setObject(Value value, std::string_view key) = 0;
  virtual void removeObjectForKey(std::string_view key) = 0;
  // Calls fn for each entry in the dictionary's own order.
  virtual void forEach(const std::function<void(const std::string& key, const Value& value)>& fn) const = 0;
  virtual std::uint64_t mutationCount() const = 0;

  // Conveniences.
  bool containsKey(std::string_view key) const { return !objectForKey(key).isAbsent(); }
  // setObject, or removeObjectForKey when the value is absent (the
  // platform's setValue:forKey:).
  void setValue(Value value, std::string_view key);
  void removeAllObjects();
  void addEntriesFromDictionary(const Dictionary& other);
  std::vector<std::string> allKeys() const;
  std::vector<Value> allValues() const;
  // The text of the value under key: the string itself, a number's
  // description, otherwise empty.
  std::string stringForKey(std::string_view key) const { return objectForKey(key).stringValue(); }
  bool empty() const { return count() == 0; }

  virtual DictionaryRef copy() const;
  DictionaryRef mutableCopy() const;

  std::string description(int indent = 0) const;
  bool isEqualToDictionary(const Dictionary& other) const;
};

// The platform's description of a string inside a collection: quoted when it
// holds anything but letters, digits and "_$./:-" or is empty.
std::string quotedDescription(const std::string& text);

}  // namespace talvenor::platform
