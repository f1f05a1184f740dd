/*
 * Flattens parameter values into ordered field/value pairs and percent-escapes them into a query
 * string. appendPairs recurses through dictionaries, arrays and sets, building bracketed field
 * names, and each leaf becomes one HcQueryStringPair. URLEncodedStringValueWithEncoding escapes
 * the field and value through escaped, which first converts the text to bytes in the requested
 * encoding. queryStringFromParameters joins the results and drops pairs whose text the encoding
 * cannot hold.
 */
#include "httpclient/HcQueryStringPair.h"

#include <algorithm>

#include "platform/foundation/charset.h"
#include "platform/foundation/format.h"
#include "platform/foundation/percent_escape.h"
#include "platform/foundation/text.h"
#include "platform/foundation/value_set.h"

namespace talvenor {

namespace {

using platform::Value;

// Characters a URL may hold that still break a query pair apart or change
// its meaning, and the ones the platform's escaping keeps although no URL
// should carry them unescaped.
constexpr std::string_view kAlsoEscaped = ":/?&=;+!@#$()',*{}";
// Nested field names keep their brackets (and dots) readable.
constexpr std::string_view kKeptInFields = "[].";

// Fails when the encoding number is unknown or the text has no form in it; otherwise the encoded
// bytes, not the text, are escaped.
std::optional<std::string> escaped(std::string_view text, std::uint32_t stringEncoding, std::string_view kept) {
  auto encoding = platform::encodingFromNumber(stringEncoding);
  if (!encoding) return std::nullopt;
  auto bytes = platform::dataUsingEncoding(text, *encoding);
  if (!bytes) return std::nullopt;
  std::string_view raw(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  return platform::addingPercentEscapes(raw, kept, kAlsoEscaped);
}

bool describedBefore(const Value& a, const Value& b) {
  return platform::compare(a.description(), b.description()) < 0;
}

void appendPairs(const Value& key, const Value& value, std::vector<HcQueryStringPair>& pairs) {
  if (auto dictionary = value.asDictionary()) {
    std::vector<std::string> keys = dictionary->allKeys();
    std::sort(keys.begin(), keys.end(),
              [](const std::string& a, const std::string& b) { return platform::compare(a, b) < 0; });
    // Absent nested values are skipped; at the top level the nested key stands alone, and below it
    // becomes outer[key], e.g. {"a": {"b": 1}} gives a[b]=1.
    for (const auto& nestedKey : keys) {
      const Value& nested = dictionary->objectForKey(nestedKey);
      if (nested.isAbsent()) continue;
      appendPairs(key.isAbsent() ? Value(nestedKey) : Value(platform::format("%@[%@]", key, nestedKey)), nested,
                  pairs);
    }
  } else if (auto array = value.asArray()) {
    // Every element shares one field: {"tags": ["x", "y"]} gives tags[]=x and tags[]=y.
    const Value arrayKey(platform::format("%@[]", key));
    for (const auto& element : *array) appendPairs(arrayKey, element, pairs);
  } else if (auto set = value.asObjectOf<platform::Set>()) {
    std::vector<Value> elements = set->allObjects();
    // Stable, so elements with equal text keep the set's own order; the outer field gets no
    // brackets.
    std::stable_sort(elements.begin(), elements.end(), describedBefore);
    for (const auto& element : elements) appendPairs(key, element, pairs);
  } else {
    pairs.emplace_back(key, value);
  }
}

}  // namespace

std::optional<std::string> percentEscapedQueryField(std::string_view text, std::uint32_t stringEncoding) {
  return escaped(text, stringEncoding, kKeptInFields);
}

std::optional<std::string> percentEscapedQueryValue(std::string_view text, std::uint32_t stringEncoding) {
  return escaped(text, stringEncoding, {});
}

std::optional<std::string> HcQueryStringPair::URLEncodedStringValueWithEncoding(std::uint32_t stringEncoding) const {
  auto field = percentEscapedQueryField(field_.description(), stringEncoding);
  if (!field) return std::nullopt;
  // Example: {"q": null} writes just q, with no equals sign.
  if (value_.isNilOrNull()) return field;
  auto value = percentEscapedQueryValue(value_.description(), stringEncoding);
  if (!value) return std::nullopt;
  return *field + "=" + *value;
}

std::vector<HcQueryStringPair> queryPairsForKeyAndValue(const Value& key, const Value& value) {
  std::vector<HcQueryStringPair> pairs;
  appendPairs(key, value, pairs);
  return pairs;
}

std::string queryStringFromParameters(const Value& parameters, std::uint32_t stringEncoding) {
  std::string query;
  bool first = true;
  for (const auto& pair : queryPairsForKeyAndValue(Value(), parameters)) {
    auto encoded = pair.URLEncodedStringValueWithEncoding(stringEncoding);
    if (!encoded) continue;
    // The separator goes before each written pair after the first, so skipped pairs leave no
    // doubled or leading &: the pairs a=1, a failing one and c=2 give a=1&c=2.
    if (!first) query += '&';
    query += *encoded;
    first = false;
  }
  return query;
}

}  // namespace talvenor
