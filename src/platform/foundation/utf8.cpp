/*
 * Decodes, encodes, checks and repairs UTF-8 one code point at a time. isValid and sanitized both
 * walk the text with decode, which advances at least one byte on every call, so their loops end on
 * any input. isValid first tries two faster steps, eight ASCII bytes at once and then
 * shortSequenceLength.
 */
#include "platform/foundation/utf8.h"

#include <cstdint>
#include <cstring>

namespace talvenor::platform::utf8 {

std::optional<char32_t> decode(std::string_view text, std::size_t* index) {
  const std::size_t start = *index;
  // The index moves past the lead byte before any check, so each failing return leaves *index one
  // byte further on.
  const auto lead = static_cast<unsigned char>(text[start]);
  *index = start + 1;
  if (lead < 0x80) return lead;

  std::size_t length;
  char32_t codePoint;
  char32_t minimum;
  // The lead byte gives the sequence length and its payload bits; for example, C3 A9 has length 2
  // and payload 0x03, then (0x03 << 6) | 0x29 gives U+00E9.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, codePoint = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, codePoint = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, codePoint = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - start < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[start + i]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  // Rejects overlong forms, such as C0 80, which decodes to 0, below the minimum 0x80. Also
  // rejects values past U+10FFFF.
  if (codePoint < minimum || codePoint > 0x10FFFF) return std::nullopt;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return std::nullopt;
  *index = start + length;
  return codePoint;
}

void append(std::string& out, char32_t codePoint) {
  if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
    codePoint = kReplacementCharacter;
  }
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

bool isValid(std::string_view text) {
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  std::size_t i = 0;
  while (i < text.size()) {
    // Runs of ASCII eight bytes at a time.
    if (text.size() - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      // No byte in the word has its high bit set, so all eight bytes are ASCII.
      if ((word & kHighs) == 0) {
        i += 8;
        continue;
      }
    }
    if (const std::size_t length = shortSequenceLength(text, i)) {
      i += length;
      continue;
    }
    // On success decode has already moved i past the sequence, so the loop goes on from the next
    // one.
    if (!decode(text, &i)) return false;
  }
  return true;
}

std::string sanitized(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // A failed decode still advances one byte, so a truncated E2 82 at the end becomes two U+FFFD.
    auto codePoint = decode(text, &i);
    append(out, codePoint.value_or(kReplacementCharacter));
  }
  return out;
}

}  // namespace talvenor::platform::utf8
