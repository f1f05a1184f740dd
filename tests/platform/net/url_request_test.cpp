// What a request carries besides its URL: the scheduling hints that travel
// with copies and the case-insensitive header look-up callers rely on.
#include "platform/net/url_request.h"

#include <gtest/gtest.h>

namespace talvenor::platform {
namespace {

TEST(URLRequestTest, NetworkServiceTypeIsStoredAndCopied) {
  URLRequest request(URL::URLWithString("http://example.com/a"));
  EXPECT_EQ(request.networkServiceType(), URLRequestNetworkServiceType::Default);

  request.setNetworkServiceType(URLRequestNetworkServiceType::Background);
  URLRequest copy = request;
  copy.setHTTPMethod("POST");
  EXPECT_EQ(copy.networkServiceType(), URLRequestNetworkServiceType::Background);

  copy.setNetworkServiceType(URLRequestNetworkServiceType::Voice);
  EXPECT_EQ(request.networkServiceType(), URLRequestNetworkServiceType::Background);
}

TEST(URLRequestTest, HeaderLookUpIgnoresCase) {
  URLRequest request(URL::URLWithString("http://example.com/a"));
  request.setValue("text/plain", "content-type");
  EXPECT_EQ(request.valueForHTTPHeaderField("Content-Type"), "text/plain");
  request.setValue("application/json", "CONTENT-TYPE");
  ASSERT_EQ(request.allHTTPHeaderFields().size(), 1u);
  EXPECT_EQ(request.allHTTPHeaderFields()[0].first, "content-type");
  EXPECT_EQ(request.allHTTPHeaderFields()[0].second, "application/json");
}

}  // namespace
}  // namespace talvenor::platform
