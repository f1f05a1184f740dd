// Finding where a run of JSON string text ends (at the quotation mark, the
// backslash or a control byte, the bytes a string scanner must look at),
// and checking the UTF-8 of a run sixteen bytes a step. Shared by the
// strict decoder and the recursive-descent parser.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace talvenor::json_text {

// The bytes of an eight-byte word that end a run of string text (high bit
// of each such byte set in the result). Bytes of 0x80 and above never
// match.
inline std::uint64_t stopBytes(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const std::uint64_t quote = x ^ (kOnes * '"');
  const std::uint64_t backslash = x ^ (kOnes * '\\');
  const std::uint64_t control = (x - kOnes * 0x20) & ~x;
  const std::uint64_t quoteZero = (quote - kOnes) & ~quote;
  const std::uint64_t backslashZero = (backslash - kOnes) & ~backslash;
  return (control | quoteZero | backslashZero) & kHighs;
}

#if defined(__SSE2__)
// The lanes of sixteen bytes that end a run of string text.
inline unsigned stopLanes(__m128i x) {
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(x, lastControl), lastControl);
  const __m128i quote = _mm_cmpeq_epi8(x, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(x, _mm_set1_epi8('\\'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, backslash), control)));
}
#endif

// The first byte in [p, end) that ends a run of string text, or end. With
// kTellHigh, also sets *sawHigh to whether a byte of 0x80 or above lies
// before it; without, nothing but the stops is looked at.
template <bool kTellHigh>
inline const std::uint8_t* findStopTelling(const std::uint8_t* p, const std::uint8_t* end, bool* sawHigh) {
  [[maybe_unused]] bool seen = false;
#if defined(__SSE2__)
  // Sixteen bytes at a time.
  while (end - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (const unsigned stops = stopLanes(x)) {
      const int at = __builtin_ctz(stops);
      if constexpr (kTellHigh)
        *sawHigh = seen || (static_cast<unsigned>(_mm_movemask_epi8(x)) & ((1u << at) - 1)) != 0;
      return p + at;
    }
    if constexpr (kTellHigh) seen = seen || _mm_movemask_epi8(x) != 0;
    p += 16;
  }
#endif
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  [[maybe_unused]] std::uint64_t high = 0;
  while (end - p >= 8) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    if (const std::uint64_t stops = stopBytes(x)) {
      const int at = __builtin_ctzll(stops) / 8;
      if constexpr (kTellHigh) {
        // Only the bytes before the stop count towards the high-byte test.
        const std::uint64_t before = at ? (x & (~0ull >> (64 - 8 * at))) : 0;
        *sawHigh = seen || ((high | before) & kHighs) != 0;
      }
      return p + at;
    }
    if constexpr (kTellHigh) high |= x;
    p += 8;
  }
  if constexpr (kTellHigh) seen = seen || (high & kHighs) != 0;
  for (; p < end; ++p) {
    if (*p == '"' || *p == '\\' || *p < 0x20) break;
    if constexpr (kTellHigh) seen = seen || *p >= 0x80;
  }
  if constexpr (kTellHigh) *sawHigh = seen;
  return p;
}

// The first byte in [p, end) that ends a run of string text, or end.
inline const std::uint8_t* findStop(const std::uint8_t* p, const std::uint8_t* end) {
  return findStopTelling<false>(p, end, nullptr);
}

// The same, setting *sawHigh to whether a byte of 0x80 or above lies
// before the stop.
inline const std::uint8_t* findStop(const std::uint8_t* p, const std::uint8_t* end, bool* sawHigh) {
  return findStopTelling<true>(p, end, sawHigh);
}

#if defined(__SSE2__)
// Validates text sixteen bytes at a time for what the codec takes as it
// stands: ASCII and well-formed two- and three-byte sequences that are no
// noncharacter. The windows follow each other at a fixed stride, so that a
// sequence cut by a window's end carries what its next bytes must be into
// the next window; anything else (four-byte sequences, noncharacter
// candidates, ill-formed bytes) is left to the byte-by-byte check.
class PlainUTF8Windows final {
 public:
  // Checks the first n (1..16) of the sixteen readable bytes at p. False
  // when the bytes need the byte-by-byte check, from boundary().
  bool accept(const std::uint8_t* p, unsigned n) {
    return accept(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), n);
  }
  // The same for sixteen bytes already loaded.
  bool accept(const __m128i x, unsigned n) {
    const unsigned lanes = (1u << n) - 1;  // the bytes that count
    auto mask = [&](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)) & lanes; };
    auto topBits = [&](std::uint8_t keep, std::uint8_t value) {
      return mask(_mm_cmpeq_epi8(_mm_and_si128(x, _mm_set1_epi8(static_cast<char>(keep))),
                                 _mm_set1_epi8(static_cast<char>(value))));
    };
    auto equal = [&](std::uint8_t value) { return mask(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(value)))); };
    // Read as signed, the bytes from 0x80 on are the negative ones, in
    // order: a signed compare against a bound tells which of them lie below.
    auto below = [&](std::uint8_t bound) {
      return mask(_mm_cmplt_epi8(x, _mm_set1_epi8(static_cast<char>(bound))));
    };
    const unsigned belowC0 = below(0xC0);
    const unsigned belowE0 = below(0xE0);
    const unsigned belowF0 = below(0xF0);
    const unsigned continuation = belowC0;  // 80..BF
    const unsigned lead2 = belowE0 & ~belowC0;
    const unsigned lead3 = belowF0 & ~belowE0;
    // Each lead owns the continuation bytes after it and nothing else does.
    // Past a full window they carry over; past a shorter one they would run
    // into the byte that ends the text.
    const unsigned wanted = ((lead2 | lead3) << 1) | (lead3 << 2) | wanted_;
    if ((wanted & (n == 16 ? 0xFFFFu : 0x3FFFFu)) != continuation) return false;
    // The leads that need a closer look are rare in text: four-byte leads
    // and bytes that never lead (F0..FF), the overlong two-byte leads C0
    // and C1, and E0, ED and EF, whose second byte is restricted.
    const unsigned fourByteLead = mask(x) & ~belowF0;
    const unsigned overlongLead = topBits(0xFE, 0xC0);
    const unsigned restrictedLead = mask(_mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(0xE0))),
                     _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(0xED)))),
        _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(0xEF)))));
    if (fourByteLead | overlongLead | restrictedLead | afterE0_ | afterED_ | afterEF_) {
      if (fourByteLead | overlongLead) return false;
      // E0 needs a second byte from A0 (no overlong form), ED one up to 9F
      // (no surrogate); EF followed by B7 or BF may be a noncharacter.
      const unsigned afterE0 = (equal(0xE0) << 1) | afterE0_;
      const unsigned afterED = (equal(0xED) << 1) | afterED_;
      const unsigned afterEF = (equal(0xEF) << 1) | afterEF_;
      if ((afterE0 & topBits(0xE0, 0x80)) | (afterED & topBits(0xE0, 0xA0)) |
          (afterEF & (equal(0xB7) | equal(0xBF))))
        return false;
      afterE0_ = afterE0 >> 16;
      afterED_ = afterED >> 16;
      afterEF_ = afterEF >> 16;
    }
    wanted_ = wanted >> 16;
    // Bytes of a sequence the window cuts: a lead in its last byte, or a
    // three-byte lead in the one before.
    carried_ = (lead3 | lead2) & 0x8000 ? 1 : (lead3 & 0x4000 ? 2 : 0);
    return true;
  }

  // Bytes before a window start that belong to a sequence it continues.
  unsigned carried() const { return carried_; }

 private:
  unsigned wanted_ = 0;  // continuation bytes owed to the next window
  unsigned afterE0_ = 0, afterED_ = 0, afterEF_ = 0;
  unsigned carried_ = 0;
};
#endif

#if defined(__SSE2__)
// One pass over a string's text for the common case: finds the first byte
// from p on that ends a run of text, checking the UTF-8 before it in the
// same windows. Null when it cannot tell (fewer than sixteen bytes left, a
// window in doubt, a sequence cut by the stop); the two-pass search over
// the same text then decides.
inline const std::uint8_t* findCheckedStop(const std::uint8_t* p, const std::uint8_t* end) {
  PlainUTF8Windows windows;
  while (end - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned stops = stopLanes(x);
    const auto highs = static_cast<unsigned>(_mm_movemask_epi8(x));
    // Plain ASCII needs no check unless a sequence runs into it.
    if (stops) {
      const auto at = static_cast<unsigned>(__builtin_ctz(stops));
      if (at == 0) return windows.carried() ? nullptr : p;
      if (((highs & ((1u << at) - 1)) != 0 || windows.carried() != 0) && !windows.accept(x, at)) return nullptr;
      return p + at;
    }
    if ((highs != 0 || windows.carried() != 0) && !windows.accept(x, 16)) return nullptr;
    p += 16;
  }
  return nullptr;
}
#endif

}  // namespace talvenor::json_text
