/*
 * Turns a Value tree into JSON text accumulated in a JCEncodeState buffer, returned as a string or
 * a data object. serialize checks the top-level kind demanded by encodeOption, then hands the root
 * to addAtom, which dispatches by kind to the string, number, array and dictionary writers; the
 * collection writers call addAtom for each element. enter keeps a stack of open collections to
 * refuse cycles and excessive depth. Failures go through recordError, which keeps only the first
 * error; once one is set, addAtom returns false at once, so writing unwinds without adding output.
 * Values of unsupported kinds get one chance to be replaced by the formatter block or the
 * delegate.
 */
#include "codec/json/jc_serializer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/json/jc_encode_state.h"
#include "codec/json/jc_utf8.h"
#include "codec/json/json_decoder.h"
#include "codec/json/value_class_name.h"
#include "platform/foundation/collections.h"

namespace talvenor {

using json_detail::valueClassName;
using platform::Exception;
using platform::Value;

namespace {

// The end of the run of bytes from p on that the default options write as
// they stand: all but control bytes, the quotation mark, the backslash and
// 0xE2, which may begin U+2028 or U+2029.
const std::uint8_t* plainRunEnd(const std::uint8_t* p, const std::uint8_t* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i lineSeparatorLead = _mm_set1_epi8(static_cast<char>(0xE2));
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  // Scans 16 bytes per step; the scalar loop below finishes the tail shorter than a block.
  while (end - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // SSE2 has no unsigned less-than, so x <= 0x1F is tested as max(x, 0x1F) == 0x1F.
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(x, lastControl), lastControl);
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                      _mm_or_si128(_mm_cmpeq_epi8(x, lineSeparatorLead), control));
    // Each set mask bit marks a stopping byte; the lowest set bit gives the offset of the first
    // one in the block.
    if (const auto stops = static_cast<unsigned>(_mm_movemask_epi8(stop))) return p + __builtin_ctz(stops);
    p += 16;
  }
#endif
  while (p < end && *p >= 0x20 && *p != '"' && *p != '\\' && *p != 0xE2) ++p;
  return p;
}

}  // namespace

void JCEncodeState::recordError(const std::string& message) {
  // Only the first error is kept, so the reported message names the original failure rather than a
  // later consequence of it.
  if (error_) return;
  error_ = platform::Error::make(std::string(instance_.errorDomain), -1, message);
}

void JCEncodeState::writeLineBreak() {
  output_.push_back('\n');
  // Two spaces of indentation per nesting level, e.g. depth 3 gives six spaces.
  output_.append(depth_ * 2, ' ');
}

// A structural character; in pretty output the depth changes first, then
// an opening or separating character is followed by a line break and a
// closing one preceded by it. ":" is written as ": ".
void JCEncodeState::writeStructural(char c, int depthChange) {
  if (!pretty()) {
    output_.push_back(c);
    return;
  }
  // Callers pass +1 to open, 0 to separate and -1 to close. For example, "[" at depth 0 sets depth
  // 1 and writes "[", a newline and two spaces; the matching "]" returns to depth 0 and writes a
  // newline with no indentation, then "]".
  depth_ = static_cast<std::size_t>(static_cast<long>(depth_) + depthChange);
  if (c == ':') {
    output_ += ": ";
    return;
  }
  if (depthChange == -1) writeLineBreak();
  output_.push_back(c);
  if (depthChange != -1) writeLineBreak();
}

void JCEncodeState::appendHexEscape(unsigned unit) {
  // Room for any unsigned value, though callers pass UTF-16 code units.
  char escape[16];
  std::snprintf(escape, sizeof escape, "\\u%4.4x", unit);
  output_ += escape;
}

bool JCEncodeState::writeString(std::string_view text) {
  // The trim flag drops the surrounding quotes; keys go through this method too, so it affects
  // them as well.
  const bool quotes = !(encodeOption_ & IZJCEncodeOptionStringObjTrimQuotes);
  const bool escapeSlash = option(JCSerializeEscapeSlash);
  const bool escapeNonASCII = option(JCSerializeEscapeNonASCII);
  // Bytes written as they stand; runs of them are copied in one step.
  auto plain = [&](std::uint8_t b) {
    if (b >= 0x80) return !escapeNonASCII && b != 0xE2;  // 0xE2 may begin U+2028 or U+2029
    return b >= 0x20 && b != '"' && b != '\\' && (b != '/' || !escapeSlash);
  };
  // At least one byte per input byte plus two quotes; escapes may still grow the buffer.
  output_.reserve(output_.size() + text.size() + 2);
  if (quotes) output_.push_back('"');
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto* const end = p + text.size();
  // plainRunEnd only matches the stop set of the default options, so any escape option falls back
  // to the per-byte test in plain.
  const bool defaultEscapes = !escapeSlash && !escapeNonASCII;
  while (p < end) {
    const auto* const run = p;
    if (defaultEscapes) {
      p = plainRunEnd(p, end);
    } else {
      while (p < end && plain(*p)) ++p;
    }
    output_.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    // Otherwise p rests on a byte that needs handling, which the code below consumes before the
    // next run.
    if (p == end) break;
    const std::uint8_t b = *p;
    if (b < 0x80) {
      switch (b) {
        case 0x08:
          output_ += "\\b";
          break;
        case 0x09:
          output_ += "\\t";
          break;
        case 0x0A:
          output_ += "\\n";
          break;
        case 0x0C:
          output_ += "\\f";
          break;
        case 0x0D:
          output_ += "\\r";
          break;
        case '"':
          output_ += "\\\"";
          break;
        case '\\':
          output_ += "\\\\";
          break;
        case '/':
          output_ += "\\/";  // only reached when slashes are escaped
          break;
        default:
          appendHexEscape(b);  // the other control bytes
      }
      ++p;
      continue;
    }
    // U+2028 and U+2029 end a line in script text; escape them always.
    if (b == 0xE2 && end - p >= 3 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9)) {
      appendHexEscape(p[2] == 0xA8 ? 0x2028 : 0x2029);
      p += 3;
      continue;
    }
    // Without ASCII escaping, a lone 0xE2 or any other high byte is copied unchanged; only U+2028
    // and U+2029 were singled out.
    if (!escapeNonASCII) {
      output_.push_back(static_cast<char>(b));
      ++p;
      continue;
    }
    const jc_utf8::Sequence seq = jc_utf8::convertSingleCodePoint(p, end);
    if (seq.result != jc_utf8::SequenceResult::Legal) {
      recordError("Error converting UTF8.");
      return false;
    }
    if (seq.codePoint <= 0xFFFF) {
      appendHexEscape(seq.codePoint);
    } else {
      appendHexEscape(seq.codePoint / 1024 + 55232);
      appendHexEscape((seq.codePoint & 1023) | 56320);
    }
    p = seq.next;
  }
  if (quotes) output_.push_back('"');
  return true;
}

template <typename Integer>
void JCEncodeState::appendChars(Integer n) {
  // 24 bytes exceed the 20 digits plus sign of any 64-bit integer, so to_chars cannot fail here.
  char buffer[24];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, n);
  output_.append(buffer, written.ptr);
}

bool JCEncodeState::writeNumber(const platform::Number& number) {
  // The first character of the type code picks the conversion: signed codes widen to long long,
  // unsigned ones and 'B' to unsigned long long.
  const char code = number.objCType()[0];
  switch (code) {
    case 'c':
    case 'i':
    case 's':
    case 'l':
    case 'q':
      appendChars(number.longLongValue());
      return true;
    case 'C':
    case 'I':
    case 'S':
    case 'L':
    case 'Q':
    case 'B':
      appendChars(number.unsignedLongLongValue());
      return true;
    case 'f':
    case 'd': {
      const double d = number.doubleValue();
      if (!std::isfinite(d)) {
        recordError("Floating point values must be finite.  JSON does not support NaN or Infinity.");
        return false;
      }
      // As "%.17g" prints it, without the cost of printf.
      char buffer[64];
      // Seventeen significant digits are enough for the text to read back as the same double.
      const auto written = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 17);
      output_.append(buffer, written.ptr);
      return true;
    }
    default: {
      char message[96];
      std::snprintf(message, sizeof message, "NSNumber conversion error, unknown type.  Type: '%c' / 0x%2.2x", code,
                    static_cast<unsigned>(static_cast<unsigned char>(code)));
      recordError(message);
      return false;
    }
  }
}

bool JCEncodeState::enter(const void* collection) {
  // Identity is by address, so a collection seen again on the current path is a cycle, while the
  // same collection appearing in two sibling branches is allowed.
  if (std::find(open_.begin(), open_.end(), collection) != open_.end()) {
    recordError("Unable to serialize a collection that contains itself.");
    return false;
  }
  if (open_.size() >= kJCMaximumNestingDepth) {
    recordError("Maximum nesting depth of 512 exceeded.");
    return false;
  }
  open_.push_back(collection);
  return true;
}

bool JCEncodeState::writeArray(const platform::Array& array) {
  if (!enter(&array)) return false;
  writeStructural('[', +1);
  bool first = true;
  for (const Value& element : array) {
    if (!first) writeStructural(',', 0);
    first = false;
    // An element failure returns without writing "]" or calling leave; the recorded error makes
    // the result unused.
    if (!addAtom(element)) return false;
  }
  writeStructural(']', -1);
  leave();
  return true;
}

bool JCEncodeState::writeDictionary(const platform::Dictionary& dictionary) {
  if (!enter(&dictionary)) return false;
  writeStructural('{', +1);
  bool first = true;
  auto writeEntry = [&](const std::string& key, const Value& value) {
    if (!first) writeStructural(',', 0);
    first = false;
    if (!writeString(key)) return false;
    writeStructural(':', 0);
    return addAtom(value);
  };
  bool ok = true;
  // Pretty output sorts keys so the text is stable across runs; compact output follows forEach
  // order.
  if (pretty()) {
    std::vector<std::string> keys = dictionary.allKeys();
    std::sort(keys.begin(), keys.end());
    for (const auto& key : keys)
      if (!(ok = writeEntry(key, dictionary.objectForKey(key)))) break;
  } else {
    dictionary.forEach([&](const std::string& key, const Value& value) {
      // forEach cannot be stopped early, so after a failure ok makes the remaining entries be
      // skipped.
      if (ok) ok = writeEntry(key, value);
    });
  }
  if (!ok) return false;
  writeStructural('}', -1);
  leave();
  return true;
}

bool JCEncodeState::addAtom(const Value& object, bool isReplacement, const Value* original) {
  // A recorded error stops all further writing, including sibling elements reached after a
  // failure.
  if (error_) return false;
  // Strings are tested before booleans and numbers, and both of those before null and the
  // collections; a value is written as the first kind it matches.
  if (const auto text = object.asStringView()) return writeString(*text);
  if (const bool* b = object.asBoolean()) {
    output_ += *b ? "true" : "false";
    return true;
  }
  if (const platform::Number* number = object.asNumber()) return writeNumber(*number);
  if (object.isNull()) {
    output_ += "null";
    return true;
  }
  if (auto dictionary = object.asDictionary()) return writeDictionary(*dictionary);
  if (auto array = object.asArray()) return writeArray(*array);

  // Unsupported: ask the block, then the delegate, once for this value.
  if (isReplacement) {
    recordError("Unable to serialize object class " + valueClassName(object) +
                " that was returned by the unsupported class formatter.  Original object class was " +
                valueClassName(*original) + ".");
    return false;
  }
  Value replacement;
  if (block_) replacement = block_(object);
  // The delegate is consulted only when there is no block or the block returned nothing.
  if (replacement.isAbsent() && delegate_.delegate) replacement = delegate_.selector(*delegate_.delegate, object);
  if (replacement.isAbsent()) {
    recordError("Unable to serialize object class " + valueClassName(object) + ".");
    return false;
  }
  return addAtom(replacement, true, &object);
}

Value JCSerializer::serializeObject(const Value& object, unsigned options, unsigned encodeOption,
                                    const JCUnsupportedClassFormatter& block,
                                    const JCUnsupportedClassDelegate& delegate, platform::ErrorRef* error) {
  // Each call uses a fresh serializer, so no encoding state carries over between calls.
  return JCSerializer().serialize(object, options, encodeOption, block, delegate, error);
}

Value IZJCSerializer::serializeObject(const Value& object, unsigned options, unsigned encodeOption,
                                      const JCUnsupportedClassFormatter& block,
                                      const JCUnsupportedClassDelegate& delegate, platform::ErrorRef* error) {
  return IZJCSerializer().serialize(object, options, encodeOption, block, delegate, error);
}

Value JCSerializer::serialize(const Value& object, unsigned options, unsigned encodeOption,
                              const JCUnsupportedClassFormatter& block, const JCUnsupportedClassDelegate& delegate,
                              platform::ErrorRef* error) {
  // The caller's error is cleared up front, so after the call it holds an error only if this call
  // failed.
  if (error && *error) error->reset();
  if (delegate.delegate && !delegate.selector)
    throw Exception(platform::NSInvalidArgumentException,
                    "The delegate argument is not NULL, but the selector argument is NULL.");

  JCEncodeState state(instance_, options, encodeOption, block, delegate);
  // Each check records an error and skips encoding, so a root of the wrong kind produces no
  // output.
  if ((encodeOption & IZJCEncodeOptionCollectionObj) && !object.isArray() && !object.isDictionary()) {
    state.recordError("Unable to serialize object class " + valueClassName(object) +
                      ", expected a NSArray or NSDictionary.");
  } else if ((encodeOption & IZJCEncodeOptionStringObj) && !object.isString()) {
    state.recordError("Unable to serialize object class " + valueClassName(object) + ", expected a NSString.");
  } else {
    state.addAtom(object);
  }

  if (!state.error()) {
    // The low three bits of encodeOption select the result kind; any other value there is reported
    // as an error.
    switch (encodeOption & 7u) {
      case JCEncodeOutputString:
        // The buffer is moved out, since the state is discarded after this return.
        return Value(std::move(state.output()));
      case JCEncodeOutputData:
        return Value(platform::Data(state.output().begin(), state.output().end()));
      default:
        state.recordError("Unknown encode as type.");
    }
  }
  if (error) *error = state.error();
  // Every failure path ends here with an empty Value, and the first recorded error is handed back
  // when the caller asked for it.
  return Value();
}

}  // namespace talvenor
