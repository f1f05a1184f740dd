/*
 * Parses property-list bytes only after the plist_guard structure check and the plist_scalars
 * exactness check both pass, so refused bytes never reach libplist and get the same error as
 * malformed ones. Serializing copies libplist's output buffer into Data and frees it, or hands
 * that buffer to the Data without copying. Integers past the signed 64-bit range are written and
 * recognised through a node built from XML text, and dates are split into 32-bit seconds and
 * microseconds. Keyed-archive references are read from reference nodes or {"CF$UID": n}
 * dictionaries, and the XML spelling can be replaced in place by reference nodes.
 */
#include "platform/foundation/plist_node.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/plist_guard.h"
#include "platform/foundation/plist_scalars.h"

namespace talvenor::platform::plist_node {
namespace {

// libplist keeps the wide unsigned form only for integers it read from
// text or bytes, so a wide node is made, and recognised, through its XML.
Ptr wideUnsigned(unsigned long long value) {
  // The value is written in decimal; for 2^63 the text holds 9223372036854775808. When
  // plist_from_xml leaves `node` null, the returned Ptr is empty, and callers test for that.
  std::string xml = "<plist version=\"1.0\"><integer>" + std::to_string(value) + "</integer></plist>";
  plist_t node = nullptr;
  plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &node);
  return Ptr(node);
}

// The object reference a {"CF$UID": n} dictionary of an XML archive stands
// for; nullptr for any other node.
plist_t referenceFor(plist_t node) {
  if (plist_get_node_type(node) != PLIST_DICT) return nullptr;
  std::optional<std::uint64_t> index = archiveReference(node, true);
  // The index comes from the XML spelling only; a plain reference node is not a dictionary, so it
  // gives nullptr here.
  return index ? plist_new_uid(*index) : nullptr;
}


}  // namespace

Ptr parse(std::span<const std::uint8_t> data, PropertyListFormat* format, ErrorRef* error,
          std::uint64_t maxDecodedBytes) {
  // libplist takes a 32-bit length, so larger input is refused up front; empty input gets the same
  // error.
  if (data.empty() || data.size() > std::numeric_limits<uint32_t>::max()) {
    fail(error, cocoaError(NSPropertyListReadCorruptError, "The data couldn\u2019t be read because it isn\u2019t in the correct format."));
    return nullptr;
  }
  const char* bytes = reinterpret_cast<const char*>(data.data());
  auto length = static_cast<uint32_t>(data.size());
  // Anything plist_is_binary rejects is treated as XML, so any bytes that are neither format fail
  // in the XML checks.
  const bool binary = plist_is_binary(bytes, length) != 0;
  plist_t node = nullptr;
  if (binary) {
    // The scalar check runs only on bytes whose structure already passed; if either check fails,
    // `node` stays null.
    if (plist_guard::binaryIsSafe(data.data(), data.size(), maxDecodedBytes) &&
        plist_scalars::binaryScalarsAreExact(data.data(), data.size())) {
      plist_from_bin(bytes, length, &node);
    }
  } else {
    if (plist_guard::xmlIsSafe(data.data(), data.size()) &&
        plist_scalars::xmlScalarsAreExact(data.data(), data.size())) {
      plist_from_xml(bytes, length, &node);
    }
  }
  // A refusal by a check and a failure inside libplist end in the same corrupt-data error.
  if (!node) {
    fail(error, cocoaError(NSPropertyListReadCorruptError, "The data couldn\u2019t be read because it isn\u2019t in the correct format."));
    return nullptr;
  }
  // `format` is written only on success.
  if (format) *format = binary ? PropertyListFormat::Binary : PropertyListFormat::XML;
  return Ptr(node);
}

std::optional<Data> serialize(plist_t node, PropertyListFormat format, ErrorRef* error) {
  char* bytes = nullptr;
  uint32_t length = 0;
  if (format == PropertyListFormat::Binary) {
    plist_to_bin(node, &bytes, &length);
  } else {
    plist_to_xml(node, &bytes, &length);
  }
  if (!bytes) {
    fail(error, cocoaError(NSPropertyListWriteInvalidError, "The property list could not be written."));
    return std::nullopt;
  }
  // Copies `length` bytes before the buffer is released by the free function that matches the
  // format it was written in.
  Data data(reinterpret_cast<uint8_t*>(bytes), reinterpret_cast<uint8_t*>(bytes) + length);
  if (format == PropertyListFormat::Binary) {
    plist_to_bin_free(bytes);
  } else {
    plist_to_xml_free(bytes);
  }
  return data;
}

std::optional<Data> serializeBinaryWithoutCopy(plist_t node, ErrorRef* error) {
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(node, &bytes, &length);
  if (!bytes) {
    fail(error, cocoaError(NSPropertyListWriteInvalidError, "The property list could not be written."));
    return std::nullopt;
  }
  // The shared block owns the buffer and frees it with plist_to_bin_free once the last Data
  // holding it goes away.
  std::shared_ptr<void> block(bytes, plist_to_bin_free);
  return Data::withBytesNoCopy(std::span(reinterpret_cast<uint8_t*>(bytes), length), std::move(block));
}

plist_t newInteger(const Number& number) {
  if (number.isUnsigned()) {
    unsigned long long value = number.unsignedLongLongValue();
    // For example, 2^64−1 is past LLONG_MAX and takes the wide form; if that node can't be built,
    // the code falls back to plist_new_uint.
    if (value > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
      if (Ptr wide = wideUnsigned(value)) return wide.release();
    }
    return plist_new_uint(value);
  }
  // A negative value is stored as its 64-bit pattern, for example −1 as 2^64−1; integerValue casts
  // it back unless the node matches the wide form.
  return plist_new_uint(static_cast<uint64_t>(number.longLongValue()));
}

Number integerValue(plist_t node) {
  uint64_t raw = 0;
  plist_get_uint_val(node, &raw);
  if (raw > static_cast<uint64_t>(std::numeric_limits<long long>::max())) {
    Ptr wide = wideUnsigned(raw);
    if (wide && plist_compare_node_value(node, wide.get())) return Number(static_cast<unsigned long long>(raw));
  }
  return Number(static_cast<long long>(raw));
}

std::string stringValue(plist_t node) {
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  // The stored length is used rather than a terminator; a null pointer gives an empty string.
  return text ? std::string(text, length) : std::string();
}

plist_t newData(std::span<const std::uint8_t> bytes) {
  return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Data dataValue(plist_t node) {
  uint64_t length = 0;
  const char* bytes = plist_get_data_ptr(node, &length);
  if (!bytes) return {};
  auto begin = reinterpret_cast<const uint8_t*>(bytes);
  return Data(begin, begin + length);
}

plist_t newDate(const Date& date) {
  double seconds = date.timeIntervalSinceReferenceDate();
  double whole = std::floor(seconds);
  // This negated comparison also refuses NaN, since every comparison with NaN is false.
  if (!(whole >= std::numeric_limits<int32_t>::min() && whole <= std::numeric_limits<int32_t>::max())) return nullptr;
  // For 1.9999996 s, whole is 1 and micro rounds to 1000000, so it carries to sec 2, micro 0; for
  // −0.5 s it gives sec −1, micro 500000.
  auto micro = static_cast<int32_t>(std::llround((seconds - whole) * 1e6));
  auto sec = static_cast<int32_t>(whole);
  if (micro >= 1000000) {
    // The carry would overflow at INT32_MAX.
    if (sec == std::numeric_limits<int32_t>::max()) return nullptr;
    ++sec;
    micro -= 1000000;
  }
  return plist_new_date(sec, micro);
}

Date dateValue(plist_t node) {
  // libplist answers a date as its whole seconds truncated toward zero and
  // the fraction's magnitude, so the fraction takes the sign of the date.
  int32_t sec = 0;
  int32_t micro = 0;
  plist_get_date_val(node, &sec, &micro);
  bool negative = sec < 0;
  // Only at zero whole seconds does `sec` carry no sign, so the node is compared with the positive
  // date(0, micro).
  if (sec == 0 && micro != 0) {
    Ptr positive(plist_new_date(0, micro));
    negative = !plist_compare_node_value(node, positive.get());
  }
  // For example, sec −1 and micro 500000 give −1.5 seconds.
  double fraction = micro / 1e6;
  return Date::dateWithTimeIntervalSinceReferenceDate(static_cast<double>(sec) + (negative ? -fraction : fraction));
}

std::optional<std::uint64_t> archiveReference(plist_t node, bool xmlSpelling) {
  if (!node) return std::nullopt;
  uint64_t value = 0;
  switch (plist_get_node_type(node)) {
    case PLIST_UID:
      plist_get_uid_val(node, &value);
      return value;
    case PLIST_DICT: {
      // The size is checked first: libplist finds a key in a dictionary it
      // parsed from XML by walking all of its keys.
      if (!xmlSpelling || plist_dict_get_size(node) != 1) return std::nullopt;
      // The single key must be "CF$UID" holding an unsigned integer.
      plist_t uid = plist_dict_get_item(node, "CF$UID");
      if (!uid || plist_get_node_type(uid) != PLIST_UINT) return std::nullopt;
      plist_get_uint_val(uid, &value);
      return value;
    }
    default:
      return std::nullopt;
  }
}

// Replaces every {"CF$UID": n} below `node` by the reference itself. The
// parser has bounded the nesting already.
void convertArchiveReferences(plist_t node) {
  if (plist_get_node_type(node) == PLIST_ARRAY) {
    // The size is read again on each pass; set_item replaces the item at index i without shifting
    // the others.
    for (uint32_t i = 0; i < plist_array_get_size(node); ++i) {
      plist_t item = plist_array_get_item(node, i);
      if (plist_t reference = referenceFor(item)) {
        plist_array_set_item(node, reference, i);
      } else {
        convertArchiveReferences(item);
      }
    }
  } else if (plist_get_node_type(node) == PLIST_DICT) {
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(node, &iterator);
    // Replacements are collected and applied after the walk, so the dictionary is not changed
    // while it is being iterated.
    std::vector<std::pair<std::string, plist_t>> references;
    for (;;) {
      char* key = nullptr;
      plist_t item = nullptr;
      plist_dict_next_item(node, iterator, &key, &item);
      // A null item marks the end of the iteration.
      if (!item) break;
      if (plist_t reference = referenceFor(item)) {
        references.emplace_back(key, reference);
      } else {
        convertArchiveReferences(item);
      }
      // The key was copied into a std::string by emplace_back before it is freed.
      std::free(key);
    }
    std::free(iterator);
    // Each reference replaces its dictionary under the same key.
    for (auto& [key, reference] : references) plist_dict_set_item(node, key.c_str(), reference);
  }
}

}  // namespace talvenor::platform::plist_node
