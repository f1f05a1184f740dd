// Property lists: reading and writing Values as the platform's XML and
// binary property-list formats (through libplist), and whole files of them.
//
// A property list holds dictionaries (string keys, insertion order kept),
// arrays, strings, booleans, integers (signed 64-bit, and unsigned past the
// signed range), reals, dates and data. Booleans, integers and reals stay
// apart through a round trip. The null value, object references and dates
// outside 1933-2069 cannot be written: the write fails with
// NSPropertyListWriteInvalidError and no file is touched.
//
// Thread safety: free functions without shared state.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

enum class PropertyListFormat { XML, Binary };

enum class PropertyListMutability {
  Immutable,          // arrays and dictionaries come back immutable
  MutableContainers,  // arrays and dictionaries come back mutable
};

class PropertyListSerialization final {
 public:
  // The bytes of `plist` in `format`; nullopt (and *error) when it holds
  // something a property list cannot.
  static std::optional<Data> dataWithPropertyList(const Value& plist, PropertyListFormat format,
                                                  ErrorRef* error = nullptr);

  // Reads XML or binary bytes, detecting which; *format tells which it was.
  // Absent (and NSPropertyListReadCorruptError) when the bytes are not a
  // property list or nest deeper than a property list may here.
  static Value propertyListWithData(const Data& data, PropertyListMutability mutability,
                                    PropertyListFormat* format = nullptr, ErrorRef* error = nullptr);

  // Whether `plist` can be written as a property list.
  static bool propertyListIsValid(const Value& plist);
};

// The property list stored in a file; absent when the file is missing,
// unreadable or not a property list.
Value readPropertyListFile(const std::string& path,
                           PropertyListMutability mutability = PropertyListMutability::Immutable);
// The file's dictionary or array; nullptr when the file holds anything else.
DictionaryRef dictionaryWithContentsOfFile(const std::string& path,
                                           PropertyListMutability mutability = PropertyListMutability::Immutable);
ArrayRef arrayWithContentsOfFile(const std::string& path,
                                 PropertyListMutability mutability = PropertyListMutability::Immutable);

// Replaces the whole file with `plist`, atomically (a temporary file renamed
// over it) or in place. When `plist` cannot be written as a property list
// nothing is written and the old file is left as it was.
bool writePropertyListFile(const Value& plist, const std::string& path, bool atomically,
                           PropertyListFormat format = PropertyListFormat::XML, ErrorRef* error = nullptr);

// A deep copy of a property list, its containers mutable or not. Values a
// property list cannot hold are copied by reference.
Value propertyListCopy(const Value& plist, PropertyListMutability mutability);

}  // namespace talvenor::platform
