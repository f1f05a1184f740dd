// libplist nodes for the property-list and keyed-archive code of this
// folder: an owning handle, parsing with format detection, serializing, and
// the conversions of numbers and dates that both need. Not for use outside
// platform/foundation.
//
// Thread safety: free functions; a node belongs to one thread at a time.
#pragma once

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/plist_guard.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/value.h"

namespace talvenor::platform::plist_node {

struct Free {
  void operator()(plist_t node) const { plist_free(node); }
};
using Ptr = std::unique_ptr<void, Free>;

// Parses XML or binary property-list bytes, telling which format it was.
// nullptr and NSPropertyListReadCorruptError when the bytes are neither,
// or fail the structural check (plist_guard.h): a binary list may stand
// for no more than the larger of `maxDecodedBytes` and its own length in
// text and data, each shared reference counted.
Ptr parse(std::span<const std::uint8_t> data, PropertyListFormat* format, ErrorRef* error,
          std::uint64_t maxDecodedBytes = plist_guard::kMaxDecodedBytes);

// The bytes of a node in the given format.
std::optional<Data> serialize(plist_t node, PropertyListFormat format, ErrorRef* error);
// The binary form of `node` in libplist's own output buffer, which the
// Data takes over (freed by libplist's deallocator) rather than copies.
std::optional<Data> serializeBinaryWithoutCopy(plist_t node, ErrorRef* error);

// An integer node for a number: 64-bit signed, or the wide unsigned form
// for an unsigned value past the signed range. REQUIRES: !number.isFloatingPoint().
plist_t newInteger(const Number& number);
// The number an integer node holds: long long, or unsigned long long when
// the node holds an unsigned value past the signed range.
Number integerValue(plist_t node);

// The text of a string node (empty for other kinds).
std::string stringValue(plist_t node);
// A data node holding a copy of `bytes`.
plist_t newData(std::span<const std::uint8_t> bytes);
// The bytes of a data node (empty for other kinds).
Data dataValue(plist_t node);

// A date node; nullptr when the date lies outside the range a property-list
// date can hold here (1933-2069).
plist_t newDate(const Date& date);
Date dateValue(plist_t node);

// Calls fn(item) for each item of an array node, in order, until fn
// answers false; answers whether every item was visited. The array is
// walked once: libplist finds an item by its index by walking the array
// from its start (for arrays it parsed from the binary form), so reading a
// parsed array item by item with plist_array_get_item takes time quadratic
// in its length.
template <typename Visit>
bool forEachArrayItem(plist_t array, Visit&& fn) {
  plist_array_iter iterator = nullptr;
  plist_array_new_iter(array, &iterator);
  if (!iterator) return true;
  bool complete = true;
  for (;;) {
    plist_t item = nullptr;
    plist_array_next_item(array, iterator, &item);
    if (!item) break;
    if (!fn(item)) {
      complete = false;
      break;
    }
  }
  std::free(iterator);
  return complete;
}

// The object a keyed-archive reference points to: a reference node, or,
// when `xmlSpelling`, also the {"CF$UID": n} dictionary by which an
// archive written as XML spells one. nullopt for any other node.
std::optional<std::uint64_t> archiveReference(plist_t node, bool xmlSpelling);

// Replaces every {"CF$UID": n} dictionary below `node` (how a keyed archive
// written as XML spells an object reference) by the reference itself.
// REQUIRES: `node` was parsed, so its nesting is bounded.
void convertArchiveReferences(plist_t node);

}  // namespace talvenor::platform::plist_node
