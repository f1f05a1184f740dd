// Writes a binary property list object by object, so that a test can make
// lists the platform's own writer never produces: containers that refer to
// one object many times over (shared strings, data and subtrees, for large
// values), and objects whose bytes a test gives itself (values out of a
// reader's range). References and offsets are four bytes wide.
//
// Thread safety: none; one builder per test.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/data.h"

namespace talvenor::testing {

class BinaryPlistBuilder final {
 public:
  using Index = std::uint32_t;

  // Each adds one object and answers its index in the object table.
  Index asciiString(std::string_view text);
  Index data(std::size_t length, std::uint8_t fill);
  Index integer(std::uint32_t value);
  // Seconds since the reference date, as an eight-byte real.
  Index date(double secondsSinceReference);
  // A keyed archive's object reference.
  Index uid(std::uint32_t value);
  // An object the other functions do not write (a malformed or unusual
  // one), its bytes as given, marker first.
  Index encoded(std::vector<std::uint8_t> object);
  Index array(const std::vector<Index>& items);
  // Keys (strings) and values, in order.
  Index dictionary(const std::vector<std::pair<Index, Index>>& entries);

  // Reserves an index for an object written later with one of the set
  // functions, so that objects can refer forward.
  Index reserve();
  void setArray(Index index, const std::vector<Index>& items);

  // The list's bytes with `top` as its top object. REQUIRES: every
  // reserved index was set.
  platform::Data bytes(Index top) const;

 private:
  Index add(std::vector<std::uint8_t> encoded);
  static void putCount(std::vector<std::uint8_t>& out, std::uint8_t kind, std::size_t count);
  static void putIndex(std::vector<std::uint8_t>& out, Index index);

  std::vector<std::vector<std::uint8_t>> objects_;
};

}  // namespace talvenor::testing
