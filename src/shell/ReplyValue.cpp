/*
 * Reads service replies: the text is parsed as JSON first, and then arrays and dictionaries are
 * rebuilt with every null swapped for an empty string. Integers come from a value's "%@" text, and
 * fields are looked up only when the value is a dictionary.
 */
#include "shell/ReplyValue.h"

#include "Tools/share/POAEncoding.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/format.h"
#include "platform/foundation/lenient_number.h"

namespace talvenor {

namespace {

platform::Value nullsAsEmpty(const platform::Value& value) {
  if (value.isNull()) return platform::Value(std::string());
  // Containers are copied rather than edited, so the parsed value stays as it was; scalars are
  // returned unchanged.
  if (auto array = value.asArray()) {
    auto copy = platform::Array::make();
    for (const auto& item : *array) copy->addObject(nullsAsEmpty(item));
    return platform::Value(copy);
  }
  if (auto dictionary = value.asDictionary()) {
    auto copy = platform::Dictionary::make();
    dictionary->forEach(
        [&](const std::string& key, const platform::Value& item) { copy->setObject(nullsAsEmpty(item), key); });
    return platform::Value(copy);
  }
  return value;
}

}  // namespace

platform::Value parseReplyNullsAsEmpty(std::optional<std::string_view> text) {
  if (!text) return {};
  return nullsAsEmpty(JSONCodecValue(*text));
}

long long replyInteger(const platform::Value& value) {
  return platform::lenientLongLong(platform::format("%@", value));
}

platform::Value replyField(const platform::Value& value, std::string_view key) {
  auto dictionary = value.asDictionary();
  if (!dictionary) return {};
  return dictionary->objectForKey(key);
}

}  // namespace talvenor
