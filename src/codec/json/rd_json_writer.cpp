/*
 * Turns a Value into JSON text by recursive dispatch. stringWithObject checks that the top level
 * is a dictionary or an array, or a proxy whose substitute is one, and then defers to
 * stringWithFragment. stringWithFragment resets the error trace and the depth and hands the value
 * to appendValue, which routes each kind to its own appender, and dictionaries and arrays recurse
 * back into it. A failure anywhere returns false all the way up and discards the partial text, and
 * the reasons are left in the error trace.
 */
#include "codec/json/rd_json_writer.h"

#include <algorithm>
#include <cstdio>

#include "codec/json/value_class_name.h"
#include "platform/foundation/collections.h"

namespace talvenor {

using platform::Value;

namespace {

// Non-object values never proxy. For an object, dynamic_cast gives nullptr unless it implements
// RDJsonProxy.
const RDJsonProxy* proxyOf(const Value& value) {
  if (!value.isObject()) return nullptr;
  return dynamic_cast<const RDJsonProxy*>(value.asObject().get());
}

}  // namespace

std::optional<std::string> RDJsonWriter::stringWithFragment(const Value& value) {
  // Each call starts with an empty trace and at depth zero, however the previous call ended.
  clearErrorTrace();
  depth_ = 0;
  std::string out;
  out.reserve(128);
  if (!appendValue(value, out)) return std::nullopt;
  return out;
}

std::optional<std::string> RDJsonWriter::stringWithObject(const Value& value) {
  // Dictionaries and arrays go straight to the fragment writer. A proxy is asked for its
  // substitute, and that substitute is checked again by recursion, so proxy chains are followed to
  // their end.
  if (value.isDictionary() || value.isArray()) return stringWithFragment(value);
  if (const RDJsonProxy* proxy = proxyOf(value)) {
    if (auto text = stringWithObject(proxy->proxyForJson())) return text;
  }
  // Clearing here drops any errors from a failed proxy attempt, so the trace holds only the
  // top-level refusal.
  clearErrorTrace();
  addErrorWithCode(RDJsonErrorWrongTopLevel, "Not valid type for JSON");
  return std::nullopt;
}

std::string RDJsonWriter::indent() const {
  std::string text = "\n";
  // At depth 3 this gives a line feed followed by six spaces.
  text.append(static_cast<std::size_t>(depth_) * 2, ' ');
  return text;
}

// Built-in kinds are tried before the proxy, so an object reaches proxyForJson only when it is
// none of them.
bool RDJsonWriter::appendValue(const Value& value, std::string& out) {
  if (auto dictionary = value.asDictionary()) return appendDictionary(*dictionary, out);
  if (auto array = value.asArray()) return appendArray(*array, out);
  if (const auto text = value.asStringView()) {
    appendString(*text, out);
    return true;
  }
  if (const bool* b = value.asBoolean()) {
    out += *b ? "true" : "false";
    return true;
  }
  if (const platform::Number* number = value.asNumber()) {
    // A char-typed number is the platform's boolean.
    if (number->kind() == platform::Number::Kind::Char) {
      out += number->boolValue() ? "true" : "false";
    } else {
      // Every other number kind is written in its own string form.
      out += number->stringValue();
    }
    return true;
  }
  if (value.isNull()) {
    out += "null";
    return true;
  }
  if (const RDJsonProxy* proxy = proxyOf(value)) return appendValue(proxy->proxyForJson(), out);
  addErrorWithCode(RDJsonErrorUnsupportedType,
                   "JSON serialisation not supported for " + json_detail::valueClassName(value));
  return false;
}

// A comma goes before every element except the first. In readable mode each element starts on a
// fresh indented line, and the closing bracket gets its own line only when the array was not
// empty, so an empty array stays "[]".
bool RDJsonWriter::appendArray(const platform::Array& array, std::string& out) {
  // When enterNesting refuses, nothing is written for this array and false goes up to the caller.
  if (!enterNesting()) return false;
  out.push_back('[');
  bool first = true;
  for (const Value& element : array) {
    if (!first) out.push_back(',');
    first = false;
    if (humanReadable_) out += indent();
    // The first element that cannot be written stops the whole array, and the partial text is
    // never returned.
    if (!appendValue(element, out)) return false;
  }
  leaveNesting();
  if (humanReadable_ && !first) out += indent();
  out.push_back(']');
  return true;
}

bool RDJsonWriter::appendDictionary(const platform::Dictionary& dictionary, std::string& out) {
  if (!enterNesting()) return false;
  out.push_back('{');
  // Readable output puts a space on each side of the colon, as in "key" : value.
  const char* separator = humanReadable_ ? " : " : ":";
  std::vector<std::string> keys = dictionary.allKeys();
  // std::sort orders the keys bytewise, so "B" comes before "a".
  if (sortKeys_) std::sort(keys.begin(), keys.end());
  bool first = true;
  for (const std::string& key : keys) {
    if (!first) out.push_back(',');
    first = false;
    if (humanReadable_) out += indent();
    appendString(key, out);
    out += separator;
    // The nested failure has already logged its own reason. This adds a second entry naming the
    // key, so the trace reads from the inner cause outwards.
    if (!appendValue(dictionary.objectForKey(key), out)) {
      addErrorWithCode(RDJsonErrorUnsupportedType, "Unsupported value for key " + key + " in object");
      return false;
    }
  }
  leaveNesting();
  if (humanReadable_ && !first) out += indent();
  out.push_back('}');
  return true;
}

// The text is scanned once, and when it needs no escapes it is copied whole. Only bytes below
// 0x20, the quotation mark and the backslash are escaped. Bytes of 0x80 and above, and '/', pass
// through unchanged, so UTF-8 text stays as it is.
void RDJsonWriter::appendString(std::string_view text, std::string& out) const {
  out.push_back('"');
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == '"' || b == '\\';
  });
  if (plain) {
    out += text;
  } else {
    for (char c : text) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
          } else {
            out.push_back(c);
          }
      }
    }
  }
  out.push_back('"');
}

}  // namespace talvenor
