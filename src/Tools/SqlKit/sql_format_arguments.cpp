/*
 * Scans the format once. Plain characters are copied. Each recognised placeholder becomes "?" and
 * adds the next value, converted by that placeholder's function. A percent sign before any other
 * character yields that character alone. Matching walks kPlaceholders in order and takes the first
 * entry the rest of the format starts with.
 */
#include "Tools/SqlKit/sql_format_arguments.h"

#include <optional>

namespace talvenor {

using platform::Number;
using platform::Value;

namespace {

// The placeholders, longest first where one is a prefix of another, with
// the conversion each applies to its argument.
struct Placeholder {
  std::string_view text;
  Value (*convert)(const Value&);
};

Value asIs(const Value& v) { return v; }
// Keeps only the low byte of the value's integer as one character: 65 gives "A".
Value asCharacterString(const Value& v) { return Value(std::string(1, static_cast<char>(v.intValue()))); }
// Strings and nil or null pass through. Any other value becomes its description text.
Value asString(const Value& v) { return v.isString() || v.isNilOrNull() ? v : Value(v.description()); }
Value asInt(const Value& v) { return Value(static_cast<int>(v.longLongValue())); }
Value asUnsignedInt(const Value& v) { return Value(static_cast<unsigned int>(v.longLongValue())); }
Value asShort(const Value& v) { return Value(static_cast<short>(v.longLongValue())); }
Value asUnsignedShort(const Value& v) { return Value(static_cast<unsigned short>(v.longLongValue())); }
Value asLong(const Value& v) { return Value(static_cast<long>(v.longLongValue())); }
Value asUnsignedLong(const Value& v) { return Value(static_cast<unsigned long>(v.longLongValue())); }
Value asLongLong(const Value& v) { return Value(v.longLongValue()); }
// Numbers are read with their unsigned accessor. Other values are read signed and cast, so -1
// gives the largest unsigned long long.
Value asUnsignedLongLong(const Value& v) {
  if (auto n = v.asNumber()) return Value(n->unsignedLongLongValue());
  return Value(static_cast<unsigned long long>(v.longLongValue()));
}
Value asDouble(const Value& v) { return Value(v.doubleValue()); }
Value asFloat(const Value& v) { return Value(static_cast<float>(v.doubleValue())); }

constexpr Placeholder kPlaceholders[] = {
    {"@", asIs},           {"c", asCharacterString}, {"s", asString},          {"d", asInt},
    {"D", asInt},          {"i", asInt},             {"u", asUnsignedInt},     {"U", asUnsignedInt},
    {"hi", asShort},       {"hu", asUnsignedShort},  {"qi", asLongLong},       {"qu", asUnsignedLongLong},
    {"lld", asLongLong},   {"llu", asUnsignedLongLong}, {"ld", asLong},        {"lu", asUnsignedLong},
    {"f", asDouble},       {"g", asFloat},
};

const Placeholder* placeholderAt(std::string_view rest) {
  for (const Placeholder& p : kPlaceholders) {
    if (rest.starts_with(p.text)) return &p;
  }
  return nullptr;
}

}  // namespace

SqlWithArguments extractSqlFormatArguments(std::string_view format, std::span<const Value> values) {
  SqlWithArguments out;
  out.sql.reserve(format.size());
  std::size_t next = 0;  // the next value to take
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // A percent sign that ends the format is copied as is: "50%" stays "50%".
    if (c != '%' || i + 1 == format.size()) {
      out.sql.push_back(c);
      continue;
    }
    const std::string_view rest = format.substr(i + 1);
    if (const Placeholder* p = placeholderAt(rest)) {
      // A placeholder with no value left gets Value(), converted like any other. Values beyond the
      // last placeholder are ignored.
      const Value argument = next < values.size() ? values[next] : Value();
      ++next;
      out.arguments.push_back(p->convert(argument));
      out.sql.push_back('?');
      // Skips the placeholder text, and the loop's ++i steps past its last character. For "%lld"
      // at i, i moves on by 3 and then 1, landing after the d.
      i += p->text.size();
    } else {
      // "%%" gives one "%". "%lf" matches no entry, so "l" is copied here and "f" then as a plain
      // character.
      out.sql.push_back(rest.front());
      ++i;
    }
  }
  return out;
}

}  // namespace talvenor
