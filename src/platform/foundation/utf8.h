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

}  // namespace talvenor::platform::utf8
