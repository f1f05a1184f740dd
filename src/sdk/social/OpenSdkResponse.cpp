/*
 * Reads a Chirp reply into the response's fields. When the reply is an object, ret, errcode and
 * msg are stored even if the result is 2.
 */
#include "sdk/social/OpenSdkResponse.h"

#include <cstdlib>

#include "codec/json/json_codec_deserializing.h"
#include "platform/foundation/collections.h"

namespace talvenor {

namespace {

// Text with no leading digits reads as 0.
int integerOf(const platform::Value& value) {
  return static_cast<int>(std::strtol(value.stringValue().c_str(), nullptr, 10));
}

}  // namespace

int OpenSdkResponse::parseData(std::string_view text) {
  const auto reply = objectFromJSONString(text).asDictionary();
  if (!reply) return 2;
  ret_ = integerOf(reply->objectForKey("ret"));
  errcode_ = integerOf(reply->objectForKey("errcode"));
  msg_ = reply->stringForKey("msg");
  if (ret_ != 0) return 2;
  const platform::Value& data = reply->objectForKey("data");
  // An absent "data" also gives 1.
  if (data.isNull() || data.isAbsent()) return 1;
  responseDict_ = data;
  return 0;
}

}  // namespace talvenor
