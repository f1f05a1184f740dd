// UTF-8 steps shared by the strict JSON decoder and encoder: checking and
// decoding one sequence, and writing a code point with the codec's
// replacement rules.
//
// Thread safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace talvenor::jc_utf8 {

enum class SequenceResult { Legal, CutOff, Illegal };

struct Sequence {
  char32_t codePoint;        // U+FFFD when not legal
  const std::uint8_t* next;  // first byte after the sequence
  SequenceResult result;
};

// Decodes the sequence that starts at lead (REQUIRES: lead < end). Legal
// sequences are the well-formed ones of the Unicode standard; a sequence
// announcing more bytes than remain is cut off; an illegal one ends at the
// first byte that is no continuation byte (at most the announced length).
// Decoded noncharacters (U+FDD0..U+FDEF and code points ending in FFFE or
// FFFF) count as illegal, their bytes consumed.
Sequence convertSingleCodePoint(const std::uint8_t* lead, const std::uint8_t* end);

// The length of a legal two- or three-byte sequence at lead (no
// noncharacter), or 0 when the full check of convertSingleCodePoint is
// needed. Keeps the common case of CJK text out of the full decoder.
inline std::size_t quickLegalLength(const std::uint8_t* lead, const std::uint8_t* end) {
  const std::uint8_t b0 = lead[0];
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    return (end - lead >= 2 && (lead[1] & 0xC0) == 0x80) ? 2 : 0;
  }
  if (b0 < 0xE0 || b0 > 0xEF || end - lead < 3 || (lead[1] & 0xC0) != 0x80 || (lead[2] & 0xC0) != 0x80) return 0;
  const std::uint8_t b1 = lead[1], b2 = lead[2];
  if (b0 == 0xE0 && b1 < 0xA0) return 0;  // overlong
  if (b0 == 0xED && b1 > 0x9F) return 0;  // surrogate
  // Noncharacters U+FDD0..U+FDEF, U+FFFE and U+FFFF.
  if (b0 == 0xEF && ((b1 == 0xB7 && b2 >= 0x90 && b2 <= 0xAF) || (b1 == 0xBF && b2 >= 0xBE))) return 0;
  return 3;
}

// True for the code points the codec never writes as such: surrogates,
// U+FDD0..U+FDEF, code points whose low 16 bits are FFFE or FFFF, 0, and
// anything above U+10FFFF.
inline bool isRefusedCodePoint(char32_t cp) {
  return cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE ||
         cp > 0x10FFFF;
}

// Appends the UTF-8 form of a code point, writing U+FFFD for a refused one.
void appendCodePoint(std::string& out, char32_t codePoint);

}  // namespace talvenor::jc_utf8
