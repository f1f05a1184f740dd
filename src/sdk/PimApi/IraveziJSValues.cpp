/*
 * Converts between script text and platform values for the bridge. parseQueryParams yields call
 * arguments by position, argumentFromScript reads each one by its type code, and resultForScript
 * renders a result back as text. jsonToDic, dicToJson and jsArrayToNSArray handle the structured
 * kinds. quotedLiteral and jsonAsScript make text fit inside script source, and both rewrite
 * U+2028 and U+2029.
 */
#include "sdk/PimApi/IraveziJSValues.h"

#include <array>
#include <cstdio>

#include "codec/json/rd_json.h"
#include "platform/foundation/format.h"
#include "platform/foundation/lenient_number.h"
#include "platform/foundation/text.h"

namespace talvenor::iravezi_js_values {

namespace {

using platform::Value;

// These are the codes stored in the method descriptions' attribute and returnType. 0 is not among
// them because it ends an argument list.
enum TypeCode : int {
  kString = 1,
  kDictionary = 2,
  kArray = 3,
  kBoolean = 4,
  kInt32 = 5,
  kFloat = 6,
  kDouble = 7,
  kObject = 8,
};

// The "&" parts of a query split at "=".
std::vector<std::vector<std::string>> queryParts(std::string_view query) {
  std::vector<std::vector<std::string>> parts;
  for (const std::string& part : platform::componentsSeparatedByString(query, "&")) {
    parts.push_back(platform::componentsSeparatedByString(part, "="));
  }
  return parts;
}

}  // namespace

std::vector<std::string> parseQueryParams(std::string_view query) {
  std::vector<std::string> values;
  for (const auto& pieces : queryParts(query)) {
    // Only the value part is kept and names are ignored, so "p1=b&p0=a" yields {"b", "a"}:
    // position, not name, decides the argument. A part without "=" is skipped, which shifts every
    // later value, and "p0=x=y" keeps only "x".
    if (pieces.size() >= 2) values.push_back(pieces[1]);
  }
  return values;
}

platform::DictionaryRef dictionaryWithQuery(std::string_view query) {
  auto pairs = platform::Dictionary::make(true);
  for (const auto& pieces : queryParts(query)) {
    if (pieces.size() >= 2) pairs->setObject(Value(pieces[1]), pieces[0]);
  }
  return pairs;
}

Value argumentFromScript(int code, const std::string& text, const TargetLookup& targetByKey) {
  switch (code) {
    case kString:
      return Value(text);
    case kDictionary: {
      auto dictionary = jsonToDic(text);
      return dictionary ? Value(dictionary) : Value();
    }
    case kArray:
      return Value(jsArrayToNSArray(text));
    case kBoolean:
      // Only the exact text "true" is true; "1" or "TRUE" give false.
      return Value(text == "true");
    case kInt32:
      return Value(platform::Number(platform::lenientInt(text)));
    case kFloat:
      // The text is parsed as a double and then narrowed to float.
      return Value(platform::Number(static_cast<float>(platform::lenientDouble(text))));
    case kDouble:
      return Value(platform::Number(platform::lenientDouble(text)));
    case kObject: {
      // The text is taken as an object name and resolved through the caller's lookup. An unknown
      // name, or no lookup, gives absent.
      auto target = targetByKey ? targetByKey(text) : nullptr;
      return target ? Value(platform::ObjectRef(target)) : Value();
    }
    default:
      return {};
  }
}

std::optional<std::string> resultForScript(int code, const Value& result) {
  switch (code) {
    case kString:
      if (const std::string* text = result.asString()) return *text;
      // A non-string result is sent as its description. Absent yields nothing, which serveCall
      // turns into kMissingText.
      return result.isAbsent() ? std::nullopt : std::optional<std::string>(result.description());
    case kDictionary:
      return dicToJson(result.asDictionary());
    case kArray: {
      platform::ArrayRef items = result.asArray();
      if (!items) return std::nullopt;
      std::vector<std::string> texts;
      for (const Value& item : *items) texts.push_back(item.description());
      // Item descriptions are joined with "," and no brackets or quoting, so a two-string array of
      // "a" and "b" comes out as a,b.
      return platform::componentsJoinedByString(texts, ",");
    }
    case kBoolean:
      // Any result, absent included, is reduced to exactly "true" or "false".
      return result.boolValue() ? "true" : "false";
    case kInt32:
      return platform::format("%d", result);
    case kFloat:
    case kDouble:
      return platform::format("%f", result);
    default:
      return std::nullopt;
  }
}

platform::DictionaryRef jsonToDic(std::string_view text) {
  // Empty text gives null without parsing. Text that parses to anything other than a dictionary
  // also gives null through asDictionary.
  if (text.empty()) return nullptr;
  IVOSDKRDJSON json;
  return json.objectWithString(text).asDictionary();
}

std::optional<std::string> dicToJson(const platform::DictionaryRef& dictionary) {
  if (!dictionary) return std::nullopt;
  IVOSDKRDJSON json;
  return json.stringWithObject(Value(dictionary));
}

platform::ArrayRef jsArrayToNSArray(std::string_view text) {
  std::vector<Value> items;
  if (text.size() >= 2) {
    // The first and last characters are dropped without being checked, and the rest is split at
    // every ",". "[1,2]" gives the strings "1" and "2", with no conversion to numbers. Text
    // shorter than two characters gives an empty array.
    for (std::string& item : platform::componentsSeparatedByString(text.substr(1, text.size() - 2), ",")) {
      items.emplace_back(std::move(item));
    }
  }
  return platform::Array::make(std::move(items), true);
}

namespace {

// The escape of U+2028 or U+2029 when `text` holds one at `at`.
std::optional<std::string_view> lineSeparatorEscapeAt(std::string_view text, std::size_t at) {
  // U+2028 and U+2029 (E2 80 A8 / E2 80 A9) end a line in script text.
  if (at + 2 >= text.size() || static_cast<unsigned char>(text[at]) != 0xE2 ||
      static_cast<unsigned char>(text[at + 1]) != 0x80) {
    return std::nullopt;
  }
  // The first two bytes are already matched, so only this third byte tells the two separators
  // apart. Any other E2 80 sequence is copied unchanged.
  const auto last = static_cast<unsigned char>(text[at + 2]);
  if (last == 0xA8) return "\\u2028";
  if (last == 0xA9) return "\\u2029";
  return std::nullopt;
}

}  // namespace

std::string jsonAsScript(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (const auto escape = lineSeparatorEscapeAt(json, i)) {
      out += *escape;
      // Skipping two more bytes, plus the loop's ++i, moves past all three bytes of the sequence.
      i += 2;
    } else {
      out.push_back(json[i]);
    }
  }
  return out;
}

// Escapes both quote kinds and the backslash, so the result fits inside either a single- or
// double-quoted literal. it's becomes it\'s.
std::string quotedLiteral(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Checked before the switch, because these bytes are not control characters and would
    // otherwise be copied raw.
    if (const auto escape = lineSeparatorEscapeAt(text, i)) {
      out += *escape;
      i += 2;
      continue;
    }
    switch (c) {
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          std::array<char, 8> escape{};
          // The eight-byte buffer holds the six characters plus the terminator.
          std::snprintf(escape.data(), escape.size(), "\\u%04x", c);
          out += escape.data();
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out;
}

}  // namespace talvenor::iravezi_js_values
