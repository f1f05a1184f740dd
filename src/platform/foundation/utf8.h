// Low-level UTF-8 steps shared by the text helpers: decoding one code point
// with validation, encoding one code point, and counting UTF-16 units.
//
// Thread safety: pure functions; callable from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace talvenor::platform::utf8 {

// The code point written in place of an invalid sequence.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point that starts at text[*index] and moves *index past
// it. Returns nullopt (and moves *index by one byte) for an invalid,
// overlong, surrogate or truncated sequence.
// REQUIRES: *index < text.size().
std::optional<char32_t> decode(std::string_view text, std::size_t* index);

// Appends the UTF-8 form of a code point; surrogates and values above
// U+10FFFF are written as U+FFFD.
void append(std::string& out, char32_t codePoint);

// True when the bytes are well-formed UTF-8.
bool isValid(std::string_view text);

// Replaces each invalid sequence with U+FFFD.
std::string sanitized(std::string_view text);

// UTF-16 code units needed for a code point: 2 outside the BMP, else 1.
inline std::size_t utf16Units(char32_t codePoint) { return codePoint > 0xFFFF ? 2 : 1; }

// The length of the well-formed one- or three-byte sequence at text[index]
// (ASCII, or the Basic Multilingual Plane from U+0800 outside the
// surrogates: each one UTF-16 unit), else 0 and decode must decide. Lets
// loops over mostly Latin or CJK text skip the call per character.
// REQUIRES: index < text.size().
inline std::size_t shortSequenceLength(std::string_view text, std::size_t index) {
  const auto lead = static_cast<unsigned char>(text[index]);
  if (lead < 0x80) return 1;
  if ((lead & 0xF0) != 0xE0 || text.size() - index < 3) return 0;
  const auto second = static_cast<unsigned char>(text[index + 1]);
  const auto third = static_cast<unsigned char>(text[index + 2]);
  if ((second & 0xC0) != 0x80 || (third & 0xC0) != 0x80) return 0;
  const char32_t codePoint = ((lead & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) | (third & 0x3Fu);
  if (codePoint < 0x800 || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return 3;
}

}  // namespace talvenor::platform::utf8
