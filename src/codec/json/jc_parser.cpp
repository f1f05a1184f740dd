// The strict decoder's scanner and recursive builder.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/json/jc_array.h"
#include "codec/json/jc_parse_state.h"
#include "codec/json/jc_utf8.h"
#include "codec/json/json_decoder.h"
#include "codec/json/json_text_scan.h"

namespace talvenor {

using platform::Value;

namespace {

// Fills the %s of recordInternalError's format string; the source line fills the %ld that follows
// it.
constexpr const char* kSourceFile = "jc_parser.cpp";
// The generic message for a token that cannot start at the scan position, or that fails to scan.
// Since only the first recorded error is kept, it shows only when the scanner recorded nothing
// more specific first.
constexpr const char* kUnexpectedToken =
    "Unexpected token, wanted '{', '}', '[', ']', ',', ':', 'true', 'false', 'null', '\"STRING\"', 'NUMBER'.";
constexpr const char* kInvalidString = "Invalid string.";
constexpr const char* kInvalidNumber = "Invalid number.";
constexpr const char* kIllegalEscape = "Illegal \\u Unicode escape sequence.";

// Byte classes of the string scanner's fast path.
enum : std::uint8_t { kPlain = 0, kQuote = 1, kBackslash = 2, kControl = 3, kHigh = 4 };

// Maps each byte to the class the string scanner treats it as. Bytes below 0x20 are control, the
// quote and backslash end a plain run, bytes from 0x80 may start multi-byte UTF-8, and all others
// are plain. pooledKey uses the table to tell whether a key can be matched verbatim in the input.
constexpr auto kStringClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    if (b < 0x20)
      table[b] = kControl;
    else if (b == '"')
      table[b] = kQuote;
    else if (b == '\\')
      table[b] = kBackslash;
    else if (b >= 0x80)
      table[b] = kHigh;
    else
      table[b] = kPlain;
  }
  return table;
}();

// The instance flag is a template argument, so the choice between the two hash steps is made once
// per string rather than tested for every byte.
template <bool kAlternate>
std::uint32_t hashBytes(std::uint32_t hash, const std::uint8_t* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) hash = jcHashStep(kAlternate, hash, bytes[i]);
  return hash;
}

// The value hash of a string; only strings the cache keeps need one.
std::uint32_t stringHash(bool alternate, const std::uint8_t* bytes, std::size_t length) {
  // Strings longer than the cache keeps get no hash; their hash is left 0.
  if (length > JCValueCache::kLongestCachedString) return 0;
  return alternate ? hashBytes<true>(kJCHashSeed, bytes, length) : hashBytes<false>(kJCHashSeed, bytes, length);
}

// The value of a number token. Whole numbers below 2^63 are kept as
// signed 64-bit numbers, as the platform's number class does.
Value numberValue(const JCTokenValue& token) {
  switch (token.type) {
    case JCValueType::LongLong:
      return Value(platform::Number(token.number.signedValue));
    case JCValueType::UnsignedLongLong:
      // Example: 2^63 has the top bit set and stays an unsigned number, while 42 read as unsigned
      // becomes a signed 42.
      if (token.number.unsignedValue >> 63) return Value(platform::Number(token.number.unsignedValue));
      return Value(platform::Number(static_cast<long long>(token.number.unsignedValue)));
    case JCValueType::Double:
      return Value(platform::Number(token.number.doubleValue));
    default:
      return Value();
  }
}

// -1 marks a byte that is not a hex digit; readQuad turns it into an error that quotes that byte.
int hexValue(std::uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

// digits x 10^exponent as the nearest double, when one rounding step
// gives it: the digits and the power of ten are both exact doubles (up to
// 2^53 and 10^22), so the one product or quotient is rounded correctly.
bool exactDecimal(std::uint64_t digits, long exponent, double* result) {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr long kLargestExactPower = 22;
  // Example: "1.5e3" arrives as digits 15 and exponent 3 - 1 = 2, giving 15 x 100 = 1500 in one
  // exact step. Digits above 2^53, or a power beyond 10^22 either way, fall back to from_chars.
  if (digits > (std::uint64_t{1} << 53) || exponent < -kLargestExactPower || exponent > kLargestExactPower)
    return false;
  const auto value = static_cast<double>(digits);
  *result = exponent < 0 ? value / kPowersOfTen[-exponent] : value * kPowersOfTen[exponent];
  return true;
}

bool isDigit(std::uint8_t b) {
  return b >= '0' && b <= '9';
}

// The tokens that may start a value; both container parsers test a token with this before building
// a value where one is allowed.
bool beginsValue(JCTokenType type) {
  switch (type) {
    case JCTokenType::Number:
    case JCTokenType::String:
    case JCTokenType::ObjectBegin:
    case JCTokenType::ArrayBegin:
    case JCTokenType::True:
    case JCTokenType::False:
    case JCTokenType::Null:
      return true;
    default:
      return false;
  }
}

// The sign of a decimal literal's magnitude: positive when its first
// significant digit stands at or above the units place.
bool magnitudeAtLeastOne(std::string_view token) {
  // Used only to word the out-of-range message as overflow or underflow. Example: "1e400" has its
  // first digit at place 0, and 0 + 400 >= 0 means overflow; "0.001e2" has it at place -3, and -3
  // + 2 < 0 means underflow.
  long exponent = 0;
  long firstDigitPlace = 0;  // power of ten of the first non-zero digit
  bool found = false;
  long place = 0;
  std::size_t i = token[0] == '-' ? 1 : 0;
  std::size_t intDigits = 0;
  // Counts the integer digits so that place starts at the power of ten of the leftmost digit: 2
  // for "123", 0 for "0.5".
  for (std::size_t j = i; j < token.size() && isDigit(static_cast<std::uint8_t>(token[j])); ++j) ++intDigits;
  place = static_cast<long>(intDigits) - 1;
  for (; i < token.size(); ++i) {
    char c = token[i];
    if (c == '.') continue;
    if (c == 'e' || c == 'E') {
      long sign = 1;
      ++i;
      if (i < token.size() && (token[i] == '+' || token[i] == '-')) sign = token[i++] == '-' ? -1 : 1;
      for (; i < token.size(); ++i)
        if (exponent < 100000000) exponent = exponent * 10 + (token[i] - '0');
      exponent *= sign;
      break;
    }
    // Leading zeros, including those after the point, only move place down; the first other digit
    // fixes firstDigitPlace.
    if (!found && c != '0') {
      found = true;
      firstDigitPlace = place;
    }
    --place;
  }
  // A literal made only of zeros counts as below one.
  return found && firstDigitPlace + exponent >= 0;
}

using json_text::findStop;

// The first byte in [p, limit) where the UTF-8 is not plainly legal, or
// the first sequence boundary at or after limit.
const std::uint8_t* firstDoubtfulByteByStep(const std::uint8_t* p, const std::uint8_t* limit,
                                            const std::uint8_t* end) {
  // ASCII bytes pass one at a time. quickLegalLength settles the common sequences, and the full
  // converter judges any it answers 0 for. A sequence the converter reports as anything but Legal
  // stops the scan at its first byte.
  while (p < limit) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    std::size_t n = jc_utf8::quickLegalLength(p, end);
    if (n == 0) {
      const jc_utf8::Sequence seq = jc_utf8::convertSingleCodePoint(p, end);
      if (seq.result != jc_utf8::SequenceResult::Legal) return p;
      n = static_cast<std::size_t>(seq.next - p);
    }
    p += n;
  }
  // This can lie past limit when the last sequence straddles it.
  return p;
}

#if defined(__SSE2__)
using json_text::PlainUTF8Windows;
#endif

#if defined(__SSE2__)
using json_text::findCheckedStop;
#endif

// The first byte in [p, stop) where the UTF-8 is not plainly legal (or
// stop).
const std::uint8_t* firstDoubtfulByte(const std::uint8_t* p, const std::uint8_t* stop, const std::uint8_t* end) {
#if defined(__SSE2__)
  // Windows while sixteen bytes can be read, the last one cut at stop; a
  // window in doubt hands the rest to the byte-by-byte check from the
  // start of the sequence it began in.
  PlainUTF8Windows windows;
  while (p < stop && end - p >= 16) {
    const auto n = static_cast<unsigned>(std::min<std::ptrdiff_t>(stop - p, 16));
    if (!windows.accept(p, n)) return firstDoubtfulByteByStep(p - windows.carried(), stop, end);
    p += n;
  }
  // The bytes of a sequence the windows still carry unfinished are rechecked from that sequence's
  // first byte by the step check below.
  p -= windows.carried();
#endif
  return firstDoubtfulByteByStep(p, stop, end);
}

// The first byte from p on that a string's plain text does not cover: one
// that ends a run of text, the start of UTF-8 in doubt, or end.
const std::uint8_t* plainTextEnd(const std::uint8_t* p, const std::uint8_t* end) {
#if defined(__SSE2__)
  // A non-null answer from findCheckedStop is taken as the end of the run; otherwise the portable
  // scan below runs.
  if (const std::uint8_t* stop = findCheckedStop(p, end)) return stop;
#endif
  bool sawHigh = false;
  const std::uint8_t* stop = findStop(p, end, &sawHigh);
  // The UTF-8 check runs only when findStop saw a byte at or above 0x80, so pure ASCII runs skip
  // it.
  return sawHigh ? firstDoubtfulByte(p, stop, end) : stop;
}

}  // namespace

// Only the first error of a parse is kept. Later calls change nothing, such as the general
// messages callers add after a specific one. The user info holds the message and the byte offset
// and line number at the time of the call.
void JCParseState::recordError(const std::string& message) {
  if (error_) return;
  auto info = platform::Dictionary::make(true);
  info->setObject(Value(message), platform::NSLocalizedDescriptionKey);
  info->setObject(Value(static_cast<unsigned long long>(position_.atIndex)), instance_.atIndexKey);
  info->setObject(Value(static_cast<unsigned long long>(position_.lineNumber)), instance_.lineNumberKey);
  error_ = std::make_shared<platform::Error>(std::string(instance_.errorDomain), -1, std::move(info));
}

// message is a printf format taking the source file name and then the line, as in buildValue's "%s
// line #%ld". The resulting text is cut at 255 bytes.
void JCParseState::recordInternalError(const char* message, int line) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, message, kSourceFile, static_cast<long>(line));
  recordError(buffer);
}

Value JCParseState::parse(const std::uint8_t* bytes, std::size_t length, bool mutableCollections,
                          platform::ErrorRef* error) {
  input_ = bytes;
  length_ = length;
  position_ = Position{};
  error_.reset();
  mutableCollections_ = mutableCollections;
  // Each document gets a new number, so key copies the cache remembers for an earlier document,
  // which live in another pool, are not handed out for this one.
  ++document_;
  // The keys remembered from an earlier document live in its pool.
  for (auto& shape : keyShapes_) shape.clear();

  Value result;
  bool failed = true;
  // An empty input goes straight to the failure branch, where the end-of-buffer message is
  // recorded because the position 0 is already at the end.
  if (length_ > 0 && nextToken()) {
    // Only an array or an object may stand at top level; a bare string, number or literal is
    // refused.
    if (token_.type != JCTokenType::ArrayBegin && token_.type != JCTokenType::ObjectBegin) {
      recordError("Expected either '[' or '{'.");
    } else {
      result = buildValue(0);
      if (!result.isAbsent()) {
        failed = false;
        skipWhitespace();
        // White space after the value (and comments, when they are accepted) is allowed. Any other
        // byte is an error unless JCParseAllowTrailingText is set, and then the rest of the input
        // is ignored.
        if (position_.atIndex < length_ && !option(JCParseAllowTrailingText)) {
          recordError("A valid JSON object was parsed but there were additional non-white-space characters remaining.");
          result = Value();
        }
      }
    }
  }
  if (failed) {
    // Because recordError keeps the first message, these two appear only when nothing more
    // specific was recorded. When the scan stopped at the end of the input, the end-of-buffer
    // message is the one kept.
    if (position_.atIndex >= length_) recordError("Reached the end of the buffer.");
    recordError("Unable to parse JSON.");
    result = Value();
  }
  // The error goes out only when one was recorded and a pointer was given, and before error_ is
  // reset below.
  if (error_ && error) *error = error_;

  // Nothing of the input outlives the parse; the stacks keep their room.
  arrayStack_.clear();
  // Values made from the long strings hold their own share of the text store, so resetting these
  // shares does not free bytes still in use.
  keys_.reset();
  texts_.reset();
  error_.reset();
  input_ = nullptr;
  length_ = 0;
  position_ = Position{};
  mutableCollections_ = false;
  return result;
}

// Answers the byte count of the line break at at, or 0. It handles LF, CR, and CR LF as a single
// break. With JCParseUnicodeLineBreaks it also handles U+2028 and U+2029 (three UTF-8 bytes) and
// U+0085 (two). Example: "\r\n" gives 2, so it counts as one line.
std::size_t JCParseState::newlineLength(std::size_t at) const {
  const std::uint8_t b = input_[at];
  if (b == '\n') return 1;
  if (b == '\r') return (at + 1 < length_ && input_[at + 1] == '\n') ? 2 : 1;
  if (option(JCParseUnicodeLineBreaks)) {
    if (b == 0xE2 && at + 2 < length_ && input_[at + 1] == 0x80 && (input_[at + 2] == 0xA8 || input_[at + 2] == 0xA9))
      return 3;
    if (b == 0xC2 && at + 1 < length_ && input_[at + 1] == 0x85) return 2;
  }
  return 0;
}

// Skips blanks, tabs, line breaks and, with JCParseAcceptComments, line and block comments,
// keeping lineNumber and lineStart current for error reports. It stops at the first other byte or
// at the end of the input.
void JCParseState::skipWhitespace() {
  std::size_t& at = position_.atIndex;
  while (at < length_) {
    const std::uint8_t b = input_[at];
    if (b == ' ' || b == '\t') {
      ++at;
      continue;
    }
    if (std::size_t n = newlineLength(at)) {
      at += n;
      ++position_.lineNumber;
      position_.lineStart = at;
      continue;
    }
    // A slash not followed by a second slash or a star, or a slash as the last byte, is left for
    // scanToken, which rejects it.
    if (b == '/' && option(JCParseAcceptComments) && at + 1 < length_) {
      if (input_[at + 1] == '/') {
        at += 2;
        while (at < length_) {
          // A line comment ends after its line break, which is consumed and counted. At the end of
          // the input the comment simply ends.
          if (std::size_t n = newlineLength(at)) {
            at += n;
            ++position_.lineNumber;
            position_.lineStart = at;
            break;
          }
          ++at;
        }
        continue;
      }
      if (input_[at + 1] == '*') {
        at += 2;
        // An unclosed block comment consumes the rest of the input without an error of its own.
        while (at < length_) {
          if (input_[at] == '*' && at + 1 < length_ && input_[at + 1] == '/') {
            at += 2;
            break;
          }
          // Line breaks inside a block comment still advance the line count.
          if (std::size_t n = newlineLength(at)) {
            at += n;
            ++position_.lineNumber;
            position_.lineStart = at;
            continue;
          }
          ++at;
        }
        continue;
      }
    }
    break;
  }
}

bool JCParseState::scanLiteral(const char* text, std::size_t length, JCTokenType type) {
  const std::size_t at = position_.atIndex;
  // The literal must be followed by at least one more byte.
  if (at + length < length_ && std::memcmp(input_ + at, text, length) == 0) {
    token_.type = type;
    token_.length = length;
    position_.atIndex = at + length;
    return true;
  }
  recordError(kUnexpectedToken);
  return false;
}

bool JCParseState::scanToken() {
  // Most tokens follow one blank or none: the full white space scan runs
  // only at a byte that may start white space, a comment or a line break.
  if (position_.atIndex < length_ && input_[position_.atIndex] == ' ') ++position_.atIndex;
  if (position_.atIndex < length_) {
    const std::uint8_t b = input_[position_.atIndex];
    // Bytes from 0x80 enter the full skip because a Unicode line break may start there. A control
    // byte that is not white space stays put and fails in the switch below.
    if (b <= ' ' || b == '/' || b >= 0x80) skipWhitespace();
  }
  token_.start = position_.atIndex;
  token_.length = 0;
  token_.type = JCTokenType::None;
  if (position_.atIndex >= length_) {
    recordError(kUnexpectedToken);
    return false;
  }
  const std::uint8_t b = input_[position_.atIndex];
  auto single = [&](JCTokenType type) {
    token_.type = type;
    token_.length = 1;
    ++position_.atIndex;
    return true;
  };
  // The structural cases repeat nextToken's table so that a bracket or comma behind white space is
  // still read here.
  switch (b) {
    case '"':
      // When scanString already recorded its own message, that message is the one kept, and this
      // generic one is dropped.
      if (scanString()) return true;
      recordError(kUnexpectedToken);
      return false;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      if (scanNumber()) return true;
      recordError(kUnexpectedToken);
      return false;
    case '{':
      return single(JCTokenType::ObjectBegin);
    case '}':
      return single(JCTokenType::ObjectEnd);
    case '[':
      return single(JCTokenType::ArrayBegin);
    case ']':
      return single(JCTokenType::ArrayEnd);
    case ':':
      return single(JCTokenType::Separator);
    case ',':
      return single(JCTokenType::Comma);
    case 't':
      return scanLiteral("true", 4, JCTokenType::True);
    case 'f':
      return scanLiteral("false", 5, JCTokenType::False);
    case 'n':
      return scanLiteral("null", 4, JCTokenType::Null);
    default:
      recordError(kUnexpectedToken);
      return false;
  }
}

bool JCParseState::scanString() {
  const std::uint8_t* const end = input_ + length_;
  const std::uint8_t* const first = input_ + position_.atIndex + 1;
  // Fast path: no escapes and well-formed UTF-8, so the value is the input
  // bytes themselves.
  const std::uint8_t* p = plainTextEnd(first, end);
  // A byte at or above 0x80 at the stop is UTF-8 the fast check could not confirm. The slow scan
  // judges it and then copies it, replaces it or rejects it.
  if (p < end && *p >= 0x80) return scanStringSlow(p);  // UTF-8 in doubt
  // The input ended before a closing quote.
  if (p >= end) {
    recordError(kInvalidString);
    return false;
  }
  if (*p == '\\') return scanStringSlow(p);
  // Control bytes must be escaped in a JSON string. The specific message comes first, so it is the
  // one kept.
  if (*p < 0x20) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Invalid character < 0x20 found in string: 0x%2.2x.", *p);
    recordError(buffer);
    recordError(kInvalidString);
    return false;
  }
  // The value points straight into the input, not into a copy. Example: a string "ab" whose quote
  // is at offset 0 has first at 1 and stops at the quote at 3. That gives a token length of 4 with
  // the quotes, a value length of 2, and a scan that resumes at 4.
  token_.type = JCTokenType::String;
  token_.length = static_cast<std::size_t>(p + 1 - (first - 1));
  token_.value.type = JCValueType::String;
  token_.value.bytes = first;
  token_.value.length = static_cast<std::size_t>(p - first);
  position_.atIndex = static_cast<std::size_t>(p + 1 - input_);
  return true;
}

// The prefix the fast scan already checked, from after the opening quote up to stop, is copied
// first. The loop then alternates between copying plain runs and handling the byte that ended each
// run.
bool JCParseState::scanStringSlow(const std::uint8_t* stop) {
  const std::uint8_t* const end = input_ + length_;
  const std::uint8_t* const first = input_ + position_.atIndex + 1;
  tokenBuffer_.assign(reinterpret_cast<const char*>(first), static_cast<std::size_t>(stop - first));
  const std::uint8_t* p = stop;
  for (;;) {
    // Copy the run of plain, well-formed text up to the next byte that
    // needs a look in one step.
    const std::uint8_t* runEnd = plainTextEnd(p, end);
    tokenBuffer_.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(runEnd - p));
    p = runEnd;
    if (p >= end) {
      recordError(kInvalidString);
      return false;
    }
    const std::uint8_t b = *p;
    if (b == '"') break;
    if (b == '\\') {
      if (!appendEscape(p)) {
        recordError(kInvalidString);
        return false;
      }
      continue;
    }
    if (b < 0x20) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "Invalid character < 0x20 found in string: 0x%2.2x.", b);
      recordError(buffer);
      recordError(kInvalidString);
      return false;
    }
    // High bytes that reach here were not confirmed by the run check. A legal sequence is copied,
    // a sequence cut off by the end of the input fails, and an illegal one becomes U+FFFD only
    // with JCParseReplaceInvalidUnicode.
    if (b >= 0x80) {
      if (const std::size_t n = jc_utf8::quickLegalLength(p, end)) {
        tokenBuffer_.append(reinterpret_cast<const char*>(p), n);
        p += n;
        continue;
      }
      const jc_utf8::Sequence seq = jc_utf8::convertSingleCodePoint(p, end);
      if (seq.result == jc_utf8::SequenceResult::Legal) {
        tokenBuffer_.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(seq.next - p));
      } else if (seq.result == jc_utf8::SequenceResult::CutOff) {
        recordError("End of buffer reached while parsing UTF8 in \"\" string.");
        recordError(kInvalidString);
        return false;
      } else if (option(JCParseReplaceInvalidUnicode)) {
        jc_utf8::appendCodePoint(tokenBuffer_, 0xFFFD);
      } else {
        recordError("Illegal UTF8 sequence found in \"\" string.");
        recordError(kInvalidString);
        return false;
      }
      // The single replacement character stands for all the bytes up to seq.next.
      p = seq.next;
      continue;
    }
    tokenBuffer_.push_back(static_cast<char>(b));
    ++p;
  }
  // The value now points into tokenBuffer_, which the next escaped or doubtful string overwrites,
  // so it must be used before another string token is read.
  token_.type = JCTokenType::String;
  token_.length = static_cast<std::size_t>(p + 1 - (first - 1));
  token_.value.type = JCValueType::String;
  token_.value.bytes = reinterpret_cast<const std::uint8_t*>(tokenBuffer_.data());
  token_.value.length = tokenBuffer_.size();
  position_.atIndex = static_cast<std::size_t>(p + 1 - input_);
  return true;
}

// Handles the escape at p (a backslash), appending its bytes; p moves past
// it. Records the message and returns false on a bad escape.
bool JCParseState::appendEscape(const std::uint8_t*& p) {
  const std::uint8_t* const end = input_ + length_;
  // A backslash as the last byte moves p to the end, and the caller then records the
  // invalid-string error.
  if (p + 1 >= end) {
    p = end;
    return false;
  }
  const std::uint8_t letter = p[1];
  char simple = 0;
  switch (letter) {
    case '"':
      simple = '"';
      break;
    case '\\':
      simple = '\\';
      break;
    case '/':
      simple = '/';
      break;
    case 'b':
      simple = '\b';
      break;
    case 'f':
      simple = '\f';
      break;
    case 'n':
      simple = '\n';
      break;
    case 'r':
      simple = '\r';
      break;
    case 't':
      simple = '\t';
      break;
    case 'u':
      break;
    default:
      recordError("Invalid escape sequence found in \"\" string.");
      return false;
  }
  // A simple escape consumes two input bytes and appends one byte.
  if (simple) {
    tokenBuffer_.push_back(simple);
    p += 2;
    return true;
  }

  // Reads the four hex digits at q into *unit.
  auto readQuad = [&](const std::uint8_t* q, std::uint32_t* unit) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      if (q + i >= end) return false;  // the string runs out: "Invalid string."
      const int digit = hexValue(q[i]);
      if (digit < 0) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer,
                      "Unexpected character found in \\u Unicode escape sequence.  Found '%c', expected [0-9a-fA-F].",
                      q[i]);
        recordError(buffer);
        return false;
      }
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    *unit = value;
    return true;
  };

  std::uint32_t unit = 0;
  if (!readQuad(p + 2, &unit)) return false;
  const bool replace = option(JCParseReplaceInvalidUnicode);
  p += 6;
  char32_t codePoint = unit;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    if (!(p + 1 < end && p[0] == '\\' && p[1] == 'u')) {
      if (!replace) {
        recordError("Required a second \\u Unicode escape sequence following a surrogate \\u Unicode escape sequence.");
        return false;
      }
      // With replacement on, the lone high surrogate becomes U+FFFD, and whatever follows is read
      // as ordinary text.
      jc_utf8::appendCodePoint(tokenBuffer_, 0xFFFD);
      return true;
    }
    std::uint32_t low = 0;
    if (!readQuad(p + 2, &low)) return false;
    p += 6;
    if (low < 0xDC00 || low > 0xDFFF) {
      if (!replace) {
        recordError(kIllegalEscape);
        return false;
      }
      // With replacement on, the bad pair becomes a single U+FFFD, and both escapes are consumed.
      jc_utf8::appendCodePoint(tokenBuffer_, 0xFFFD);
      return true;
    }
    codePoint = (unit << 10) + low - 56613888u;
  } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
    // A low surrogate with no high one before it is an error, or U+FFFD with replacement on.
    if (!replace) {
      recordError(kIllegalEscape);
      return false;
    }
    codePoint = 0xFFFD;
  }
  // Code points that jc_utf8 refuses are errors as well, or U+FFFD with replacement on.
  if (jc_utf8::isRefusedCodePoint(codePoint)) {
    if (!replace) {
      recordError(kIllegalEscape);
      return false;
    }
    codePoint = 0xFFFD;
  }
  jc_utf8::appendCodePoint(tokenBuffer_, codePoint);
  return true;
}

// Checks the number grammar while it accumulates the digits, so most numbers need no library
// conversion. The grammar is an optional minus, an integer part, optionally a point with at least
// one digit, and optionally an exponent with at least one digit.
bool JCParseState::scanNumber() {
  const std::size_t start = position_.atIndex;
  std::size_t at = start;
  bool isDouble = false;
  // fail leaves the scan position at the byte that broke the grammar, so the error's offset points
  // at that byte.
  auto fail = [&](std::size_t stoppedAt) {
    position_.atIndex = stoppedAt;
    recordError(kInvalidNumber);
    return false;
  };
  if (input_[at] == '-') ++at;
  // Example: "-x" fails at the 'x', at offset 1 from the minus.
  if (at >= length_ || !isDigit(input_[at])) return fail(at);
  // The integer part's value, exact while it has at most 18 digits; longer
  // ones go through the checked conversion below.
  std::uint64_t magnitude = 0;
  const std::size_t integerStart = at;
  // A leading 0 ends the integer part at once. In "012" the number is 0, and the '1' is left to
  // start the next token.
  if (input_[at] == '0') {
    ++at;
  } else {
    for (; at < length_ && isDigit(input_[at]); ++at) magnitude = magnitude * 10 + (input_[at] - '0');
  }
  // Eighteen decimal digits always fit below 2^63, so magnitude is exact up to there. Beyond that
  // the accumulation may wrap, and its value is not used.
  const bool exactInteger = at - integerStart <= 18;
  // A decimal's digits read as one whole number, exact while there are at
  // most 19 of them, and the power of ten that scales it.
  std::uint64_t digits = magnitude;
  std::size_t fractionDigits = 0;
  long exponent = 0;
  if (at < length_ && input_[at] == '.') {
    ++at;
    isDouble = true;
    if (at >= length_ || !isDigit(input_[at])) return fail(at);
    for (; at < length_ && isDigit(input_[at]); ++at, ++fractionDigits) digits = digits * 10 + (input_[at] - '0');
  }
  // The count leaves out the point, so "0.5" counts 2 digits and is read as the value 5 with one
  // fraction digit. Nineteen digits still fit in 64 bits.
  const bool exactDigits = at - integerStart - (fractionDigits ? 1 : 0) <= 19;
  if (at < length_ && (input_[at] == 'e' || input_[at] == 'E')) {
    ++at;
    isDouble = true;
    const bool negativeExponent = at < length_ && input_[at] == '-';
    if (at < length_ && (input_[at] == '+' || input_[at] == '-')) ++at;
    if (at >= length_ || !isDigit(input_[at])) return fail(at);
    for (; at < length_ && isDigit(input_[at]); ++at)
      if (exponent < 100000) exponent = exponent * 10 + (input_[at] - '0');
    if (negativeExponent) exponent = -exponent;
  }
  // A number must be followed by a byte that ends it.
  if (at >= length_) return fail(at);
  position_.atIndex = at;

  const char* text = reinterpret_cast<const char*>(input_ + start);
  const std::size_t textLength = at - start;
  const std::string_view token(text, textLength);
  // A lone "-0" is made a double so that its sign survives; as an integer it would be plain zero.
  if (token == "-0") isDouble = true;

  JCTokenValue& value = token_.value;
  char message[512];
  // Error messages quote at most 200 bytes of the number.
  const int shown = static_cast<int>(std::min<std::size_t>(textLength, 200));
  auto numberFailure = [&](const char* what) {
    recordError(what);
    recordError(kInvalidNumber);
    return false;
  };
  double quick = 0;
  // Example: "0.5" has digits 5 and exponent 0 - 1 = -1, so exactDecimal gives 5 / 10 = 0.5 with
  // no from_chars call. The sign is applied afterwards, since digits hold only the magnitude.
  if (isDouble && exactDigits && exactDecimal(digits, exponent - static_cast<long>(fractionDigits), &quick)) {
    value.type = JCValueType::Double;
    value.number.doubleValue = text[0] == '-' ? -quick : quick;
  } else if (isDouble) {
    double d = 0;
    const auto result = std::from_chars(text, text + textLength, d);
    if (result.ec == std::errc::result_out_of_range) {
      // Example: when from_chars reports "1e400" out of range, the message says overflow; for
      // "1e-400" it says underflow.
      const bool overflow = magnitudeAtLeastOne(token);
      std::snprintf(message, sizeof message, "The value '%.*s' could not be represented as a 'double' due to %s.",
                    shown, text, overflow ? "overflow" : "underflow");
      return numberFailure(message);
    }
    if (result.ec != std::errc()) return numberFailure(kInvalidNumber);
    if (result.ptr != text + textLength)
      return numberFailure("The conversion function did not consume all of the number tokens characters.");
    value.type = JCValueType::Double;
    value.number.doubleValue = d;
  } else if (exactInteger && text[0] == '-') {
    const auto n = -static_cast<long long>(magnitude);
    value.type = JCValueType::LongLong;
    value.number.signedValue = n;
  } else if (exactInteger) {
    value.type = JCValueType::UnsignedLongLong;
    value.number.unsignedValue = magnitude;
  } else if (text[0] == '-') {
    long long n = 0;
    const auto result = std::from_chars(text, text + textLength, n);
    if (result.ec == std::errc::result_out_of_range) {
      std::snprintf(message, sizeof message,
                    "The value '%.*s' exceeded the minimum value that could be represented: %lld.", shown, text,
                    std::numeric_limits<long long>::min());
      return numberFailure(message);
    }
    if (result.ec != std::errc()) return numberFailure(kInvalidNumber);
    if (result.ptr != text + textLength)
      return numberFailure("The conversion function did not consume all of the number tokens characters.");
    value.type = JCValueType::LongLong;
    value.number.signedValue = n;
  } else {
    unsigned long long n = 0;
    const auto result = std::from_chars(text, text + textLength, n);
    if (result.ec == std::errc::result_out_of_range) {
      std::snprintf(message, sizeof message,
                    "The value '%.*s' exceeded the maximum value that could be represented: %llu.", shown, text,
                    std::numeric_limits<unsigned long long>::max());
      return numberFailure(message);
    }
    if (result.ec != std::errc()) return numberFailure(kInvalidNumber);
    if (result.ptr != text + textLength)
      return numberFailure("The conversion function did not consume all of the number tokens characters.");
    value.type = JCValueType::UnsignedLongLong;
    value.number.unsignedValue = n;
  }
  token_.type = JCTokenType::Number;
  token_.length = textLength;
  return true;
}

void JCParseState::hashStringToken() {
  token_.value.hash = stringHash(instance_.alternateHashStep, token_.value.bytes, token_.value.length);
}

Value JCParseState::storedString() {
  // No string of the document is longer than the document.
  if (!texts_) texts_ = std::make_shared<platform::SharedTextStore>(length_);
  const platform::SharedTextStore::Entry* entry =
      texts_->add({reinterpret_cast<const char*>(token_.value.bytes), token_.value.length});
  // The value holds its own share of the store, so its bytes live as long as any value made from
  // them.
  return Value(platform::SharedText{texts_, entry});
}

// Builds the value of the token just read. Collections recurse one level deeper and read their own
// tokens up to their closing bracket.
Value JCParseState::buildValue(std::size_t depth) {
  switch (token_.type) {
    // A string that fits a string's own small buffer and a number are
    // held by value: made straight from the token, they cost no more
    // than a copy of a cached one would.
    case JCTokenType::String:
      // Strings longer than kLongestCachedString are copied into the document's text store.
      // Shorter ones become their own std::string.
      if (token_.value.length > JCValueCache::kLongestCachedString) return storedString();
      return Value(std::string(reinterpret_cast<const char*>(token_.value.bytes), token_.value.length));
    case JCTokenType::Number:
      return numberValue(token_.value);
    case JCTokenType::ArrayBegin:
      return parseArray(depth + 1);
    case JCTokenType::ObjectBegin:
      return parseDictionary(depth + 1);
    case JCTokenType::True:
      return Value(true);
    case JCTokenType::False:
      return Value(false);
    case JCTokenType::Null:
      return Value::null();
    default:
      // Reached only for a token that cannot start a value; the message names this file and line.
      recordInternalError("Internal error: Unknown token type. %s line #%ld", __LINE__);
      return Value();
  }
}

// Names each token kind that the caller's expectation set allows, and quotes the token text that
// stood there instead. Example: in an array after a value, a comma or the close is expected, so a
// ':' yields "Expected a comma or a ']', not ':'".
void JCParseState::recordExpectation(unsigned expect, const char* valueWord, const char* closeWord) {
  const char* words[3];
  int count = 0;
  if (expect & kExpectValue) words[count++] = valueWord;
  if (expect & kExpectComma) words[count++] = "a comma";
  if (expect & kExpectClose) words[count++] = closeWord;
  const int width = static_cast<int>(token_.length);
  const char* bytes = reinterpret_cast<const char*>(input_ + token_.start);
  char message[512];
  if (count == 1) {
    std::snprintf(message, sizeof message, "Expected %s, not '%*.*s'", words[0], width, width, bytes);
  } else if (count == 2) {
    std::snprintf(message, sizeof message, "Expected %s or %s, not '%*.*s'", words[0], words[1], width, width, bytes);
  } else {
    std::snprintf(message, sizeof message, "Expected %s, %s, or %s, not '%*.*s", words[0], words[1], words[2], width,
                  width, bytes);
  }
  recordError(message);
}

Value JCParseState::parseArray(std::size_t depth) {
  // The top-level collection is at depth 1, so kJCMaximumNestingDepth nested levels can be read
  // before this refuses.
  if (depth > kJCMaximumNestingDepth) {
    recordError("Maximum nesting depth of 512 exceeded.");
    return Value();
  }
  // Elements go onto the shared arrayStack_ above start. Nested arrays push and then remove their
  // own elements above these, so at this array's ']' exactly its own elements lie from start to
  // the top.
  const std::size_t start = arrayStack_.size();
  unsigned expect = kExpectValue | kExpectClose;
  // A failure drops whatever this array pushed, leaving the stack as the caller had it.
  auto fail = [&] {
    arrayStack_.resize(start);
    return Value();
  };
  while (position_.atIndex < length_) {
    if (!nextToken()) return fail();
    if (beginsValue(token_.type)) {
      if (!(expect & kExpectValue)) {
        recordError("Unexpected value.");
        return fail();
      }
      Value element = buildValue(depth);
      if (element.isAbsent()) {
        recordError("Internal error: Object == NULL");
        return fail();
      }
      arrayStack_.push_back(std::move(element));
      // After a value only a comma or the close may follow, and after a comma only a value may
      // follow. So "[1,]" fails with "Unexpected ']'." and "[1 2]" fails with "Unexpected value.".
      expect = kExpectComma | kExpectClose;
    } else if (token_.type == JCTokenType::ArrayEnd) {
      if (!(expect & kExpectClose)) {
        recordError("Unexpected ']'.");
        return fail();
      }
      instance_.check(arrayStack_.size() >= start, "objectStack->index >= startingObjectIndex");
      // The elements are moved out, not copied, and the stack is trimmed back to start for the
      // enclosing array.
      std::vector<Value> objects(std::make_move_iterator(arrayStack_.begin() + static_cast<std::ptrdiff_t>(start)),
                                 std::make_move_iterator(arrayStack_.end()));
      arrayStack_.resize(start);
      return Value(std::static_pointer_cast<platform::Array>(
          JCArray::create(std::move(objects), mutableCollections_, instance_)));
    } else if (token_.type == JCTokenType::Comma) {
      if (!(expect & kExpectComma)) {
        recordError("Unexpected ','.");
        return fail();
      }
      expect = kExpectValue;
    } else {
      recordExpectation(expect, "a value", "a ']'");
      return fail();
    }
  }
  // Reaching the end of the input before ']' fails without a message here, and parse then reports
  // the end of the buffer.
  return fail();
}

JCParseState::PooledKey JCParseState::pooledKey(std::size_t depth, std::size_t index) {
  const std::string_view text(reinterpret_cast<const char*>(token_.value.bytes), token_.value.length);
  // The records of a reply share one shape: the key the last object at
  // this depth had in this place is the likely one, and needs no probe.
  std::vector<PooledKey>& shape = keyShapes_[depth];
  // A match with the earlier shape skips the hashing and the cache, and reuses that object's
  // pooled copy and hash.
  if (index < shape.size() && jcEqualText(shape[index].view, text)) return shape[index];

  // Otherwise a key the cache keeps is stored once per document.
  if (!keys_) keys_ = std::make_shared<JCKeyPool>();
  hashStringToken();
  // The slot index is read from the token after the lookup. When it is negative, nothing is
  // remembered in the cache for this key.
  const Value* cached = cache_.cachedObject(token_.value);
  const int item = token_.value.cacheItem;
  // The cache's pooled copy counts only when it was filed under this document's number; a copy
  // filed for an earlier document is in another pool.
  const std::string* key = item >= 0 ? cache_.pooledKey(item, document_) : nullptr;
  if (!key) {
    // A cached string is pooled from the cache's own copy, and any other key from the token text.
    key = cached ? keys_->add(*cached->asString()) : keys_->add(text);
    if (item >= 0) cache_.setPooledKey(item, document_, key);
  }
  std::uint32_t keyHash;
  // A stored key hash of 0 is taken to mean not yet computed, so such a key's hash is computed
  // again on each miss.
  if (item >= 0 && cache_.keyHash(item) != 0) {
    keyHash = cache_.keyHash(item);
  } else {
    keyHash = jcKeyHash(*key);
    if (item >= 0) cache_.setKeyHash(item, keyHash);
  }
  // A key is plain when it has no quote, backslash or control byte, so readPredictedKey can
  // compare it with the input bytes directly. Bytes from 0x80 do not prevent that.
  const bool plain = std::none_of(key->begin(), key->end(), [](char c) {
    return kStringClass[static_cast<std::uint8_t>(c)] != kPlain && kStringClass[static_cast<std::uint8_t>(c)] != kHigh;
  });
  const PooledKey found{key, *key, keyHash, plain};
  // The found key takes this index in the shape, so the next object at this depth predicts it
  // there.
  if (index < shape.size()) {
    shape[index] = found;
  } else {
    shape.push_back(found);
  }
  return found;
}

Value JCParseState::parseDictionary(std::size_t depth) {
  if (depth > kJCMaximumNestingDepth) {
    recordError("Maximum nesting depth of 512 exceeded.");
    return Value();
  }
  // The entries are collected straight into the storage the dictionary
  // takes over, sized like the last object at this depth.
  if (entryCountHints_.size() <= depth) {
    entryCountHints_.resize(depth + 1, 0);
    keyShapes_.resize(depth + 1);
  }
  std::vector<JCKeyedObject> entries;
  // The first object at a depth reserves nothing, and later ones reserve the entry count of the
  // previous one.
  entries.reserve(entryCountHints_[depth]);
  unsigned expect = kExpectValue | kExpectClose;  // the value slot stands for a key here
  while (position_.atIndex < length_) {
    // The key is kept aside until its object is built; the entry is then
    // made in one step.
    const PooledKey* predicted = (expect & kExpectValue) ? readPredictedKey(depth, entries.size()) : nullptr;
    PooledKey key;
    if (predicted) {
      key = *predicted;
    } else {
      if (!nextToken()) return Value();
      if (token_.type == JCTokenType::ObjectEnd) {
        if (!(expect & kExpectClose)) {
          recordError("Unexpected '}'.");
          return Value();
        }
        // This object's size becomes the next object's hint at this depth. Example: with a hint of
        // 100 but only 10 entries, 100 > 24, so the storage shrinks.
        entryCountHints_[depth] = static_cast<std::uint32_t>(entries.size());
        // A hint far above the count would leave the room unused for good.
        if (entries.capacity() > 2 * entries.size() + 4) entries.shrink_to_fit();
        // For an empty object, or one whose keys were all predicted from an earlier document,
        // keys_ may still be empty here and is passed as it is.
        auto dictionary = JCDictionary::create(std::move(entries), keys_, mutableCollections_, instance_);
        return Value(std::static_pointer_cast<platform::Dictionary>(std::move(dictionary)));
      }
      if (token_.type == JCTokenType::Comma) {
        if (!(expect & kExpectComma)) {
          recordError("Unexpected ','.");
          return Value();
        }
        expect = kExpectValue;
        continue;
      }
      if (token_.type != JCTokenType::String) {
        recordExpectation(expect, "a \"STRING\"", "a '}'");
        return Value();
      }
      // A string right after an entry's value, with no comma between them, is refused.
      if (!(expect & kExpectValue)) {
        recordError("Unexpected string.");
        return Value();
      }
      key = pooledKey(depth, entries.size());
    }
    if (!nextToken()) return Value();
    // Every key needs a colon after it; {"a" 1} fails here.
    if (token_.type != JCTokenType::Separator) {
      recordError("Expected ':'.");
      return Value();
    }
    if (!nextToken()) return Value();
    if (!beginsValue(token_.type)) {
      recordExpectation(expect, "a value", "a '}'");
      return Value();
    }
    // The entry is built in place from the pooled key pointer and its hash, and the callback
    // builds its value during that construction.
    const JCKeyedObject& entry = entries.emplace_back(key.text, key.hash, [&] { return buildValue(depth); });
    if (entry.object.isAbsent()) {
      recordError("Internal error: Object == NULL.");
      return Value();
    }
    expect = kExpectComma | kExpectClose;
  }
  // Reaching the end of the input before '}' fails without a message here, and parse then reports
  // the end of the buffer.
  return Value();
}

}  // namespace talvenor
