/*
 * Decodes and encodes single UTF-8 sequences for the codec. convertSingleCodePoint checks a lead
 * byte and its continuation bytes against the well-formed ranges, builds the code point and
 * refuses noncharacters through isRefusedCodePoint. appendCodePoint writes a code point back as
 * one to four bytes, with U+FFFD in place of a refused one. illegal() is the shared exit for
 * malformed input and decides how many bytes are skipped.
 */
#include "codec/json/jc_utf8.h"

#include <algorithm>
#include <bit>

namespace talvenor::jc_utf8 {

namespace {

bool isContinuation(std::uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// Consumes the lead and the continuation bytes after it, but never more than the announced length
// and never past end. For E0 41, only E0 is consumed, so the next sequence starts at 41.
Sequence illegal(const std::uint8_t* lead, const std::uint8_t* end, std::size_t announced) {
  const std::uint8_t* p = lead + 1;
  while (p < end && static_cast<std::size_t>(p - lead) < announced && isContinuation(*p)) ++p;
  return {0xFFFD, p, SequenceResult::Illegal};
}

}  // namespace

Sequence convertSingleCodePoint(const std::uint8_t* lead, const std::uint8_t* end) {
  const std::uint8_t b0 = *lead;
  if (b0 < 0x80) return {b0, lead + 1, SequenceResult::Legal};
  // countl_one gives 2 for C3, 3 for E2 and 4 for F0. A stray continuation byte gives 1, so
  // illegal() consumes it alone. The next line refuses C0, C1 and F5..FF.
  const std::size_t announced = std::max<std::size_t>(1, static_cast<std::size_t>(std::countl_one(b0)));
  if (b0 < 0xC2 || b0 > 0xF4) return illegal(lead, end, announced);
  // Checked before lead[1] is read, so a short tail is never read past end. next is end, so the
  // caller consumes the rest.
  if (static_cast<std::size_t>(end - lead) < announced) return {0xFFFD, end, SequenceResult::CutOff};

  // The second byte's range depends on the lead (no overlongs, no
  // surrogates, nothing above U+10FFFF).
  std::uint8_t low = 0x80, high = 0xBF;
  if (b0 == 0xE0)
    low = 0xA0;
  else if (b0 == 0xED)
    high = 0x9F;
  else if (b0 == 0xF0)
    low = 0x90;
  else if (b0 == 0xF4)
    high = 0x8F;
  if (lead[1] < low || lead[1] > high) return illegal(lead, end, announced);
  for (std::size_t i = 2; i < announced; ++i)
    if (!isContinuation(lead[i])) return illegal(lead, end, announced);

  char32_t cp;
  if (announced == 2) {
    cp = (char32_t(b0 & 0x1F) << 6) | (lead[1] & 0x3F);
  } else if (announced == 3) {
    cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(lead[1] & 0x3F) << 6) | (lead[2] & 0x3F);
  } else {
    cp = (char32_t(b0 & 0x07) << 18) | (char32_t(lead[1] & 0x3F) << 12) | (char32_t(lead[2] & 0x3F) << 6) |
         (lead[3] & 0x3F);
  }
  // The range checks above already exclude surrogates and values above U+10FFFF, so only
  // noncharacters are caught here. Their bytes still count as consumed.
  if (isRefusedCodePoint(cp)) return {0xFFFD, lead + announced, SequenceResult::Illegal};
  return {cp, lead + announced, SequenceResult::Legal};
}

void appendCodePoint(std::string& out, char32_t cp) {
  // Refused code points are written as EF BF BD. This includes 0, so a NUL byte never reaches the
  // output.
  if (isRefusedCodePoint(cp)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace talvenor::jc_utf8
