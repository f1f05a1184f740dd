/*
 * Reads the binary property list format in place over a byte span. open checks the magic and the
 * 32-byte trailer, then records the offset and reference widths, object count, top object and
 * offset table position. header turns an object reference into its marker, unit count and body
 * position through the offset table. The typed accessors check the marker kind and bound every
 * read by the table offset before decoding. Containers hold references of referenceWidth_ bytes,
 * which reference() turns back into ObjectRefs.
 */
#include "platform/foundation/binary_plist_reader.h"

#include <bit>
#include <cstring>
#include <limits>

#include "platform/foundation/text.h"

namespace talvenor::platform::binary_plist {
namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;
// A marker's low four bits holding this say that the count follows as an
// integer object.
constexpr std::uint8_t kCountFollows = 0x0F;

std::uint64_t readBigEndian(const std::uint8_t* bytes, std::size_t width) {
  std::uint64_t value = 0;
  // Example: bytes 0x01 0x02 with width 2 give 0x0102 = 258, and width 0 gives 0. Callers keep
  // width at most 8, so no bits are shifted out.
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | bytes[i];
  return value;
}

std::uint8_t kindBits(std::uint8_t marker) { return marker >> 4; }
std::uint8_t lowBits(std::uint8_t marker) { return marker & 0x0F; }

// Kinds whose marker's low bits hold a count of units.
bool isCounted(std::uint8_t marker) {
  switch (kindBits(marker)) {
    case 0x4:
    case 0x5:
    case 0x6:
    case 0xA:
    case 0xC:
    case 0xD:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool Reader::isBinary(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kMagic.size() && std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) == 0;
}

std::optional<Reader> Reader::open(std::span<const std::uint8_t> bytes) {
  // The input must start with the magic and also hold a full trailer; anything shorter or with
  // another header yields nullopt.
  if (!isBinary(bytes) || bytes.size() < kMagic.size() + kTrailerSize) return std::nullopt;
  Reader reader(bytes);
  const std::uint8_t* trailer = bytes.data() + bytes.size() - kTrailerSize;
  // As read here, trailer byte 6 is the offset width and byte 7 the reference width, followed by
  // three eight-byte big-endian fields: object count, top object index and offset table position.
  reader.offsetWidth_ = trailer[6];
  reader.referenceWidth_ = trailer[7];
  reader.objectCount_ = readBigEndian(trailer + 8, 8);
  reader.top_ = readBigEndian(trailer + 16, 8);
  reader.tableOffset_ = readBigEndian(trailer + 24, 8);
  const std::uint64_t end = bytes.size() - kTrailerSize;
  if (reader.offsetWidth_ < 1 || reader.offsetWidth_ > 8 || reader.referenceWidth_ < 1 || reader.referenceWidth_ > 8) {
    return std::nullopt;
  }
  // The offset table must start after the magic, and objectCount_ entries of offsetWidth_ bytes
  // must fit before the trailer. Dividing instead of multiplying keeps the check from overflowing.
  // Example: end 100, table at 90 and width 2 allow at most 5 objects.
  if (reader.objectCount_ == 0 || reader.top_ >= reader.objectCount_ || reader.tableOffset_ < kMagic.size() ||
      reader.tableOffset_ > end || reader.objectCount_ > (end - reader.tableOffset_) / reader.offsetWidth_) {
    return std::nullopt;
  }
  return reader;
}

std::optional<Reader::Header> Reader::header(ObjectRef object) const {
  if (!object || object.index >= objectCount_) return std::nullopt;
  const std::uint64_t offset =
      readBigEndian(bytes_.data() + tableOffset_ + object.index * offsetWidth_, offsetWidth_);
  // Objects lie between the magic and the offset table.
  if (offset < kMagic.size() || offset >= tableOffset_) return std::nullopt;
  // The body starts just after the marker byte, and count is the marker's low four bits until it
  // is replaced below.
  Header header{bytes_[offset], lowBits(bytes_[offset]), offset + 1};
  // When the count does not fit in four bits, an integer object follows the marker. Its low bits
  // give the power of two of its width, so 0x11 means a two-byte count, and the body then begins
  // after that integer.
  if (isCounted(header.marker) && header.count == kCountFollows) {
    if (header.body >= tableOffset_ || kindBits(bytes_[header.body]) != 0x1) return std::nullopt;
    const std::uint64_t width = std::uint64_t{1} << lowBits(bytes_[header.body]);
    // Example: an integer marker 0x13 gives an eight-byte count and is accepted, while 0x14 would
    // mean 16 bytes and is refused. The count bytes must also end before the offset table.
    if (width > 8 || width > tableOffset_ - header.body - 1) return std::nullopt;
    header.count = readBigEndian(bytes_.data() + header.body + 1, width);
    header.body += 1 + width;
  }
  return header;
}

std::optional<std::span<const std::uint8_t>> Reader::body(const Header& header, std::uint64_t unit) const {
  // Both the body start and count times unit must lie before the offset table; dividing first
  // keeps the product from overflowing. Example: body at 50, table at 60 and unit 2 allow a count
  // of at most 5.
  if (header.body > tableOffset_ || header.count > (tableOffset_ - header.body) / unit) return std::nullopt;
  return bytes_.subspan(header.body, header.count * unit);
}

Kind Reader::kind(ObjectRef object) const {
  auto found = header(object);
  if (!found) return Kind::Invalid;
  switch (kindBits(found->marker)) {
    case 0x0:
      // In kind 0, only 0x00 and the two boolean markers are accepted; any other marker of this
      // kind is Invalid.
      if (found->marker == 0x00) return Kind::Null;
      if (found->marker == 0x08 || found->marker == 0x09) return Kind::Boolean;
      return Kind::Invalid;
    case 0x1:
      return Kind::Integer;
    case 0x2:
      return Kind::Real;
    case 0x3:
      // Only marker 0x33 is a date; every other kind-3 marker is Invalid.
      return found->marker == 0x33 ? Kind::Date : Kind::Invalid;
    case 0x4:
      return Kind::Data;
    case 0x5:
    case 0x6:
      return Kind::String;
    case 0x8:
      return Kind::Uid;
    case 0xA:
      return Kind::Array;
    case 0xC:
      return Kind::Set;
    case 0xD:
      return Kind::Dictionary;
    default:
      return Kind::Invalid;
  }
}

std::optional<bool> Reader::boolean(ObjectRef object) const {
  auto found = header(object);
  if (!found || (found->marker != 0x08 && found->marker != 0x09)) return std::nullopt;
  // Marker 0x09 reads as true and 0x08 as false.
  return found->marker == 0x09;
}

std::optional<Number> Reader::integer(ObjectRef object) const {
  auto found = header(object);
  // Low bits up to 4 allow integer widths of 1, 2, 4, 8 and 16 bytes.
  if (!found || kindBits(found->marker) != 0x1 || lowBits(found->marker) > 4) return std::nullopt;
  const std::uint64_t width = std::uint64_t{1} << lowBits(found->marker);
  if (width > tableOffset_ - found->body) return std::nullopt;
  // The 16-byte form keeps the value in its low (last) eight bytes.
  const std::uint8_t* at = bytes_.data() + found->body + (width == 16 ? 8 : 0);
  const std::uint64_t raw = readBigEndian(at, width == 16 ? 8 : width);
  // A 16-byte integer whose low eight bytes exceed the largest long long comes back unsigned.
  // Narrower values are cast to long long, so an eight-byte 0xFFFFFFFFFFFFFFFF comes back as -1.
  if (width == 16 && raw > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) {
    return Number(static_cast<unsigned long long>(raw));
  }
  return Number(static_cast<long long>(raw));
}

std::optional<double> Reader::real(ObjectRef object) const {
  auto found = header(object);
  if (!found || (found->marker != 0x22 && found->marker != 0x23)) return std::nullopt;
  const std::uint64_t width = found->marker == 0x22 ? 4 : 8;
  if (width > tableOffset_ - found->body) return std::nullopt;
  const std::uint64_t raw = readBigEndian(bytes_.data() + found->body, width);
  // Marker 0x22 holds a four-byte float that is widened to double; 0x23 holds an eight-byte
  // double, reinterpreted bit for bit from the big-endian value.
  if (width == 4) return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(raw)));
  return std::bit_cast<double>(raw);
}

std::optional<std::span<const std::uint8_t>> Reader::data(ObjectRef object) const {
  auto found = header(object);
  if (!found || kindBits(found->marker) != 0x4) return std::nullopt;
  return body(*found, 1);
}

std::optional<std::string> Reader::string(ObjectRef object) const {
  auto found = header(object);
  if (!found) return std::nullopt;
  if (kindBits(found->marker) == 0x5) {
    // Kind-5 text is copied byte for byte into the string without conversion. Kind 6 holds
    // big-endian UTF-16 units of two bytes each, which are converted through fromUtf16.
    auto text = body(*found, 1);
    if (!text) return std::nullopt;
    return std::string(text->begin(), text->end());
  }
  if (kindBits(found->marker) != 0x6) return std::nullopt;
  auto units = body(*found, 2);
  if (!units) return std::nullopt;
  std::u16string wide(units->size() / 2, u'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<char16_t>(readBigEndian(units->data() + i * 2, 2));
  }
  return fromUtf16(wide);
}

std::optional<std::uint64_t> Reader::uid(ObjectRef object) const {
  auto found = header(object);
  if (!found || kindBits(found->marker) != 0x8) return std::nullopt;
  // A UID marker's low bits store its width minus one, so 0x80 is a one-byte UID and 0x87 an
  // eight-byte one.
  const std::uint64_t width = lowBits(found->marker) + 1u;
  if (width > 8 || width > tableOffset_ - found->body) return std::nullopt;
  return readBigEndian(bytes_.data() + found->body, width);
}

ObjectRef Reader::reference(std::span<const std::uint8_t> references, std::uint64_t position) const {
  const std::uint64_t index = readBigEndian(references.data() + position * referenceWidth_, referenceWidth_);
  // An index past the object count gives the empty reference rather than failing, and header calls
  // on that reference then return nullopt.
  return index < objectCount_ ? ObjectRef{index} : ObjectRef{};
}

std::uint64_t Reader::count(ObjectRef container) const {
  auto found = header(container);
  if (!found || (kindBits(found->marker) != 0xA && kindBits(found->marker) != 0xC)) return 0;
  // A container whose reference list runs past the offset table reports 0 elements instead of its
  // declared count.
  return body(*found, referenceWidth_) ? found->count : 0;
}

ObjectRef Reader::element(ObjectRef container, std::uint64_t position) const {
  auto found = header(container);
  // Arrays and sets are both read by position in the same way.
  if (!found || (kindBits(found->marker) != 0xA && kindBits(found->marker) != 0xC)) return {};
  auto references = body(*found, referenceWidth_);
  if (!references || position >= found->count) return {};
  return reference(*references, position);
}

bool Reader::stringEquals(ObjectRef object, std::string_view text) const {
  auto found = header(object);
  if (found && kindBits(found->marker) == 0x5) {
    // Kind-5 keys are compared against their raw bytes without building a string; other keys are
    // decoded through string() first.
    auto ascii = body(*found, 1);
    return ascii && std::string_view(reinterpret_cast<const char*>(ascii->data()), ascii->size()) == text;
  }
  auto decoded = string(object);
  return decoded && *decoded == text;
}

ObjectRef Reader::valueForKey(ObjectRef dictionary, std::string_view key) const {
  auto found = header(dictionary);
  if (!found || kindBits(found->marker) != 0xD) return {};
  // Keys first, then the values in the same order.
  Header both = *found;
  // A dictionary body holds count key references followed by count value references, so the span
  // checked is twice as long. Example: 3 entries with two-byte references need 12 bytes.
  both.count = found->count * 2;
  // A count above half the largest value would wrap when doubled, so such a dictionary yields the
  // empty reference before its body is used.
  if (found->count > std::numeric_limits<std::uint64_t>::max() / 2) return {};
  auto references = body(both, referenceWidth_);
  if (!references) return {};
  for (std::uint64_t i = 0; i < found->count; ++i) {
    // The first matching key wins, and its value sits at position count + i. Keys that are not
    // strings never match.
    if (stringEquals(reference(*references, i), key)) return reference(*references, found->count + i);
  }
  return {};
}

}  // namespace talvenor::platform::binary_plist
