// A reader of binary property lists ("bplist00") that reads the bytes in
// place: it parses nothing up front beyond the trailer, and answers each
// object from the bytes when asked, so a large data object is never copied
// by the reader (data() is a view into the bytes). The keyed unarchiver of
// this folder reads archives through it. Not for use outside
// platform/foundation.
//
// Every read is bounds-checked: an object, count, reference or offset that
// lies outside the bytes reads as Kind::Invalid or nullopt, never past the
// end. The reader follows no references by itself, so a cyclic or deeply
// nested list costs nothing until its user walks it (and the user decides
// how deep to go).
//
// Thread safety: a reader is immutable after open() and may be shared; the
// bytes must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/number.h"

namespace talvenor::platform::binary_plist {

// An object of the list by its position in the offset table; the none
// object stands for "no such object" (a missing key, a bad reference).
struct ObjectRef {
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  std::uint64_t index = kNone;
  explicit operator bool() const { return index != kNone; }
};

enum class Kind : std::uint8_t {
  Invalid,  // the none object, or bytes that are no object
  Null,
  Boolean,
  Integer,
  Real,
  Date,
  Data,
  String,
  Uid,
  Array,
  Set,
  Dictionary,
};

class Reader {
 public:
  // nullopt unless the bytes begin with "bplist00", end with a trailer whose
  // offset table lies inside them and name a top object in the table.
  static std::optional<Reader> open(std::span<const std::uint8_t> bytes);
  // Whether the bytes begin as a binary property list does.
  static bool isBinary(std::span<const std::uint8_t> bytes);

  ObjectRef top() const { return ObjectRef{top_}; }

  Kind kind(ObjectRef object) const;

  // Each answers nullopt for an object of another kind or a malformed one.
  std::optional<bool> boolean(ObjectRef object) const;
  // 1, 2 and 4-byte integers are unsigned, 8-byte ones signed; the 16-byte
  // form holds an unsigned value past the signed range.
  std::optional<Number> integer(ObjectRef object) const;
  std::optional<double> real(ObjectRef object) const;
  std::optional<std::span<const std::uint8_t>> data(ObjectRef object) const;
  // ASCII strings as they are, UTF-16 ones as UTF-8 (a lone surrogate as
  // U+FFFD).
  std::optional<std::string> string(ObjectRef object) const;
  std::optional<std::uint64_t> uid(ObjectRef object) const;

  // The elements of an array or set; 0 and none for other kinds.
  std::uint64_t count(ObjectRef container) const;
  ObjectRef element(ObjectRef container, std::uint64_t position) const;
  // The value of a dictionary under a string key (the first, if the key
  // is there twice); none when absent or `dictionary` is no dictionary.
  ObjectRef valueForKey(ObjectRef dictionary, std::string_view key) const;

 private:
  // Where an object's body starts and how many units it has.
  struct Header {
    std::uint8_t marker = 0;
    std::uint64_t count = 0;
    std::uint64_t body = 0;
  };

  Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::optional<Header> header(ObjectRef object) const;
  // The body of a header of `unit`-byte units, when it lies inside the
  // object area.
  std::optional<std::span<const std::uint8_t>> body(const Header& header, std::uint64_t unit) const;
  ObjectRef reference(std::span<const std::uint8_t> references, std::uint64_t position) const;
  bool stringEquals(ObjectRef object, std::string_view text) const;

  std::span<const std::uint8_t> bytes_;
  std::uint64_t offsetWidth_ = 0;
  std::uint64_t referenceWidth_ = 0;
  std::uint64_t objectCount_ = 0;
  std::uint64_t top_ = 0;
  std::uint64_t tableOffset_ = 0;
};

}  // namespace talvenor::platform::binary_plist
