// Replies made in memory for the response serializer tests.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/collections.h"
#include "platform/net/url_response.h"

namespace talvenor::testing {

inline platform::URLResponseRef httpReply(int status, const std::string& contentType,
                                          const std::string& url = "http://example.test/reply") {
  auto headers = platform::Dictionary::make();
  if (!contentType.empty()) headers->setObject(platform::Value(contentType), "Content-Type");
  return std::make_shared<platform::HTTPURLResponse>(platform::URL::URLWithString(url).value(), status, "HTTP/1.1",
                                                     headers->copy());
}

inline platform::Data bytes(std::string_view text) { return platform::Data(text.begin(), text.end()); }

}  // namespace talvenor::testing
