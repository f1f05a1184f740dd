// Replies made in memory, JSON values and archive round trips for the
// response serializer tests.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "codec/json/json_decoder.h"
#include "httpclient/HcHTTPResponseSerializer.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/net/url_response.h"

namespace talvenor::testing {

inline platform::URLResponseRef httpReply(int status, const std::string& contentType,
                                          const std::string& url = "http://example.test/reply") {
  auto headers = platform::Dictionary::make();
  if (!contentType.empty()) headers->setObject(platform::Value(contentType), "Content-Type");
  return std::make_shared<platform::HTTPURLResponse>(platform::URL::URLWithString(url).value(), status, "HTTP/1.1",
                                                     headers->copy());
}

inline platform::Data bytes(std::string_view text) {
  return platform::Data(text.begin(), text.end());
}

// The value of JSON text (immutable containers); absent when malformed.
inline platform::Value json(std::string_view text) {
  JSONDecoder decoder;
  return decoder.objectWithUTF8String(text.data(), text.size());
}

inline platform::Data archived(const std::shared_ptr<HcHTTPResponseSerializer>& serializer) {
  return platform::KeyedArchiver::archivedDataWithRootObject(platform::Value(serializer)).value_or(platform::Data());
}

// The serializer of an archive, allowing only response serializer classes.
template <typename T>
std::shared_ptr<T> unarchived(const platform::Data& data, platform::ErrorRef* error = nullptr) {
  platform::UnarchiveOptions options;
  options.allowedClasses = HcHTTPResponseSerializer::archiveClassNames();
  return platform::KeyedUnarchiver::unarchiveObjectWithData(data, options, error).template asObjectOf<T>();
}

}  // namespace talvenor::testing
