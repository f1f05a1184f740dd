#include "support/binary_plist_builder.h"

#include <cstring>
#include <stdexcept>

namespace talvenor::testing {

void BinaryPlistBuilder::putIndex(std::vector<std::uint8_t>& out, Index index) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(index >> shift));
}

// A marker with the count in its low four bits, or 0xF and the count as a
// four-byte integer object after it.
void BinaryPlistBuilder::putCount(std::vector<std::uint8_t>& out, std::uint8_t kind, std::size_t count) {
  if (count < 15) {
    out.push_back(static_cast<std::uint8_t>(kind << 4 | count));
    return;
  }
  out.push_back(static_cast<std::uint8_t>(kind << 4 | 0xF));
  out.push_back(0x12);
  putIndex(out, static_cast<Index>(count));
}

BinaryPlistBuilder::Index BinaryPlistBuilder::add(std::vector<std::uint8_t> encoded) {
  objects_.push_back(std::move(encoded));
  return static_cast<Index>(objects_.size() - 1);
}

BinaryPlistBuilder::Index BinaryPlistBuilder::asciiString(std::string_view text) {
  std::vector<std::uint8_t> out;
  putCount(out, 0x5, text.size());
  out.insert(out.end(), text.begin(), text.end());
  return add(std::move(out));
}

BinaryPlistBuilder::Index BinaryPlistBuilder::data(std::size_t length, std::uint8_t fill) {
  std::vector<std::uint8_t> out;
  putCount(out, 0x4, length);
  out.insert(out.end(), length, fill);
  return add(std::move(out));
}

BinaryPlistBuilder::Index BinaryPlistBuilder::integer(std::uint32_t value) {
  std::vector<std::uint8_t> out{0x12};
  putIndex(out, value);
  return add(std::move(out));
}

BinaryPlistBuilder::Index BinaryPlistBuilder::date(double secondsSinceReference) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &secondsSinceReference, sizeof bits);
  std::vector<std::uint8_t> out{0x33};
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
  return add(std::move(out));
}

BinaryPlistBuilder::Index BinaryPlistBuilder::uid(std::uint32_t value) {
  std::vector<std::uint8_t> out{0x83};
  putIndex(out, value);
  return add(std::move(out));
}

BinaryPlistBuilder::Index BinaryPlistBuilder::encoded(std::vector<std::uint8_t> object) {
  return add(std::move(object));
}

BinaryPlistBuilder::Index BinaryPlistBuilder::array(const std::vector<Index>& items) {
  Index index = reserve();
  setArray(index, items);
  return index;
}

BinaryPlistBuilder::Index BinaryPlistBuilder::dictionary(const std::vector<std::pair<Index, Index>>& entries) {
  std::vector<std::uint8_t> out;
  putCount(out, 0xD, entries.size());
  for (const auto& entry : entries) putIndex(out, entry.first);
  for (const auto& entry : entries) putIndex(out, entry.second);
  return add(std::move(out));
}

BinaryPlistBuilder::Index BinaryPlistBuilder::reserve() { return add({}); }

void BinaryPlistBuilder::setArray(Index index, const std::vector<Index>& items) {
  std::vector<std::uint8_t> out;
  putCount(out, 0xA, items.size());
  for (Index item : items) putIndex(out, item);
  objects_.at(index) = std::move(out);
}

platform::Data BinaryPlistBuilder::bytes(Index top) const {
  std::vector<std::uint8_t> out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
  std::vector<Index> offsets;
  for (const auto& object : objects_) {
    if (object.empty()) throw std::logic_error("a reserved object was never set");
    offsets.push_back(static_cast<Index>(out.size()));
    out.insert(out.end(), object.begin(), object.end());
  }
  const auto table = static_cast<Index>(out.size());
  for (Index offset : offsets) putIndex(out, offset);
  std::uint8_t trailer[32] = {};
  trailer[6] = 4;  // offset width
  trailer[7] = 4;  // reference width
  auto put64 = [&](int at, std::uint64_t value) {
    for (int k = 0; k < 8; ++k) trailer[at + k] = static_cast<std::uint8_t>(value >> (56 - 8 * k));
  };
  put64(8, objects_.size());
  put64(16, top);
  put64(24, table);
  out.insert(out.end(), trailer, trailer + 32);
  return platform::Data(out.begin(), out.end());
}

}  // namespace talvenor::testing
