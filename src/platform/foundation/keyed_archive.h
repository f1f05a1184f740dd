// Keyed archives in the platform's format: a binary property list with
// "$archiver" = "NSKeyedArchiver", "$version" = 100000, "$top" (the
// top-level keys) and "$objects" (the object table, "$null" first).
// Containers and objects refer to table entries by UID; each object names
// its class record ("$classname" and the "$classes" chain). Strings,
// numbers and data sit in the table as they are; arrays use "NS.objects",
// dictionaries "NS.keys" and "NS.objects", dates "NS.time" (seconds since
// 2001-01-01).
//
// Classes of the application take part by registering how they encode and
// decode (ArchiveClassRegistry); an Object subclass usually implements
// Archivable and registers with registerArchivable<T>.
//
// Decoding is defensive: it takes an allow-list of application classes and
// limits on bytes, nesting depth and object count, and answers a clear
// error (NSCoderReadCorruptError) for a class outside the list, an unknown
// class, a truncated or malformed archive and a cyclic one, never a crash.
// Archives are read and written through libplist, in the binary form or
// as XML (references as {"CF$UID": n}). Reading takes time linear in the
// archive: the object table and every list of references are walked once. An archive's bytes are libplist's
// output buffer, taken over by the Data without a copy. Data values of 64
// KiB and more are decoded where the parsed archive holds them: the Data
// shares the parsed archive, which then lives until the last of them goes.
// A data value can also be read in place as a span, so an archive nested
// in another one as data is decoded without a copy of its bytes.
// The platform's own value classes (arrays, dictionaries, strings, numbers,
// data, dates, the null value) are always allowed.
//
// Thread safety: an archiver or unarchiver belongs to one thread. The
// registry may be used from any thread; register classes at start.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

class KeyedArchiver;
class KeyedUnarchiver;

// Implemented by Object subclasses that can be archived.
class Archivable {
 public:
  virtual ~Archivable() = default;
  // Writes the object's fields under its own keys.
  virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
  // Reads the fields back into a default-made object. Returning false (or
  // calling coder.failWithError) makes the decoding fail.
  virtual bool initWithCoder(KeyedUnarchiver& coder) = 0;
};

// How one class is written and read.
struct ArchiveClass {
  // Superclass names written after the class's own name in "$classes",
  // e.g. {"NSObject"}.
  std::vector<std::string> superclasses;
  std::function<void(const Object& object, KeyedArchiver& coder)> encode;
  // Makes the object from the coder; nullptr when the data is not valid.
  std::function<ObjectRef(KeyedUnarchiver& coder)> decode;
};

class ArchiveClassRegistry final {
 public:
  // The process's class table, as the platform's runtime has one.
  static ArchiveClassRegistry& shared();

  void registerClass(std::string name, ArchiveClass archiveClass);
  // Registers T, an Object subclass implementing Archivable with a default
  // constructor, under `name` (which should be what T::className answers).
  template <typename T>
  void registerArchivable(std::string name, std::vector<std::string> superclasses = {"NSObject"}) {
    registerClass(std::move(name),
                  ArchiveClass{std::move(superclasses),
                               [](const Object& object, KeyedArchiver& coder) {
                                 dynamic_cast<const T&>(object).encodeWithCoder(coder);
                               },
                               [](KeyedUnarchiver& coder) -> ObjectRef {
                                 auto object = std::make_shared<T>();
                                 if (!object->initWithCoder(coder)) return nullptr;
                                 return object;
                               }});
  }
  std::optional<ArchiveClass> find(std::string_view name) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ArchiveClass, std::less<>> classes_;  // guarded by mutex_
};

class KeyedArchiver final {
 public:
  // Encodes `root` under the top-level key "root", as the platform's
  // archivedDataWithRootObject does. nullopt (and *error) when something in
  // it cannot be archived: an object of an unregistered class, a cycle.
  static std::optional<Data> archivedDataWithRootObject(const Value& root, ErrorRef* error = nullptr);

  // An archive written by hand as an XML property list (object references
  // as {"CF$UID": n}) in the binary form archivedDataWithRootObject
  // writes, unchanged otherwise: how tests and tools make archives of
  // other applications. nullopt (and *error) when the bytes are no
  // property list.
  static std::optional<Data> binaryArchiveWithPropertyListData(const Data& data, ErrorRef* error = nullptr);

  KeyedArchiver();
  ~KeyedArchiver();
  KeyedArchiver(const KeyedArchiver&) = delete;
  KeyedArchiver& operator=(const KeyedArchiver&) = delete;

  // Writes `archivedName` in class records instead of the class's own name.
  void setClassName(std::string archivedName, std::string_view forClass);

  // Field writers: at the top level before finishEncoding, or inside an
  // encodeWithCoder. Keys beginning with "$" are escaped with another "$".
  void encodeObject(const Value& value, std::string_view key);
  // As above; the bytes of a data value are moved into the archive rather
  // than copied.
  void encodeObject(Value&& value, std::string_view key);
  // As encodeObject with a data value holding `bytes`, written straight
  // from the caller's bytes rather than from a copy of them in a Value.
  void encodeDataView(std::span<const std::uint8_t> bytes, std::string_view key);
  // As encodeObject with a data value holding the archive
  // archivedDataWithRootObject(root) would answer: an archive nested in
  // this one, its bytes handed to this archive without a copy in between.
  // false (and nothing written) when `root` cannot be archived; this
  // archive's own encoding is not failed by it.
  bool encodeArchiveOfRootObject(const Value& root, std::string_view key);
  void encodeBool(bool value, std::string_view key);
  void encodeInteger(long long value, std::string_view key);
  void encodeDouble(double value, std::string_view key);
  void encodeFloat(float value, std::string_view key) { encodeDouble(value, key); }
  void encodeBytes(const Data& bytes, std::string_view key);

  // Makes the encoding fail with `error` (first failure wins).
  void failWithError(ErrorRef error);

  // The archive's bytes (binary property list). REQUIRES: called once.
  std::optional<Data> finishEncoding(ErrorRef* error = nullptr);

  struct State;  // opaque, defined by the implementation

 private:
  std::unique_ptr<State> state_;
};

struct UnarchiveOptions {
  // Application classes that may be decoded (registered names).
  std::set<std::string, std::less<>> allowedClasses;
  std::size_t maxBytes = 16u << 20;  // archive size
  std::size_t maxDepth = 64;         // objects inside objects
  // Entries of "$objects", and objects decoded: every reference read
  // counts as one, a reference to an entry decoded already included, so
  // an archive referring to one entry again and again is held to the same
  // bound as one holding that many entries.
  std::size_t maxObjects = 100000;
  // Bytes of the strings and data decoded, each reference counted: an
  // archive referring to one large entry again and again is refused
  // rather than copied without bound.
  std::size_t maxDecodedBytes = 64u << 20;
};

class KeyedUnarchiver final {
 public:
  // Decodes the top-level key "root". Absent (and *error) when the archive
  // is refused.
  static Value unarchiveObjectWithData(std::span<const std::uint8_t> data, const UnarchiveOptions& options,
                                       ErrorRef* error = nullptr);

  // Opens an archive for reading top-level keys one by one; nullptr (and
  // *error) when it is not a keyed archive within the limits. The archive
  // is parsed at once, so `data` need not outlive the unarchiver; bytes
  // handed over (the second form) are freed once parsed.
  static std::unique_ptr<KeyedUnarchiver> make(std::span<const std::uint8_t> data, UnarchiveOptions options,
                                               ErrorRef* error = nullptr);
  static std::unique_ptr<KeyedUnarchiver> make(Data&& data, UnarchiveOptions options, ErrorRef* error = nullptr);

  ~KeyedUnarchiver();
  KeyedUnarchiver(const KeyedUnarchiver&) = delete;
  KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

  // Instead of the archived class name `archivedName`, decode `className`.
  void setClassForClassName(std::string className, std::string archivedName);
  // Asked for a class name that is not registered, with its "$classes"
  // chain; may answer a registered class to decode instead (for example
  // the nearest registered ancestor). The answer must be allowed too.
  using UnknownClassResolver =
      std::function<std::optional<std::string>(const std::string& className, const std::vector<std::string>& classes)>;
  void setUnknownClassResolver(UnknownClassResolver resolver);

  // Field readers for the current object (or the top level): absent, NO,
  // 0 or nullopt when the key is missing, holds another kind of value, or
  // the decoding has failed.
  bool containsValueForKey(std::string_view key) const;
  Value decodeObjectForKey(std::string_view key);
  bool decodeBoolForKey(std::string_view key) const;
  long long decodeIntegerForKey(std::string_view key) const;
  double decodeDoubleForKey(std::string_view key) const;
  float decodeFloatForKey(std::string_view key) const { return static_cast<float>(decodeDoubleForKey(key)); }
  std::optional<Data> decodeBytesForKey(std::string_view key) const;
  // The bytes of the data value under `key` (what decodeObjectForKey would
  // answer as data), read in place rather than copied: valid while this
  // unarchiver lives. For an archive nested in another one, which can then
  // be decoded without a copy of its bytes. nullopt when the key holds no
  // data value; a reference to an entry the archive does not hold fails
  // the decoding.
  std::optional<std::span<const std::uint8_t>> decodeDataViewForKey(std::string_view key);

  // Makes the decoding fail with `error` (first failure wins).
  void failWithError(ErrorRef error);
  // The failure so far; null while the decoding is sound.
  const ErrorRef& error() const;

  struct State;  // opaque, defined by the implementation

 private:
  explicit KeyedUnarchiver(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace talvenor::platform
