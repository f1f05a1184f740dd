/*
 * Moves one online configuration block to and from a collector reply dictionary; decode checks all
 * three keys before it assigns anything, so a failed decode leaves every field as it was.
 */
#include "sdk/MX/MX4PCRecords.h"

#include "codec/json/json_codec_serializing.h"
#include "platform/foundation/collections.h"

namespace talvenor {

bool MX4PCDataConfig::decode(const platform::DictionaryRef& reply) {
  if (!reply) return false;
  const platform::DictionaryRef c = reply->objectForKey("c").asDictionary();
  const platform::Value& v = reply->objectForKey("v");
  const std::string* m = reply->objectForKey("m").asString();
  if (!c || !v.isNumber() || m == nullptr) return false;
  const auto text = JSONString(c);
  if (!text) return false;
  md5 = *m;
  content = *text;
  // The number is read as a long long and cast to 32 bits, so only its low 32 bits survive.
  version = static_cast<std::uint32_t>(v.longLongValue());
  return true;
}

void MX4PCDataConfig::encodeWithNoContent(const platform::DictionaryRef& into) const {
  if (into) into->setObject(platform::Value(static_cast<unsigned long long>(version)), "v");
}

}  // namespace talvenor
