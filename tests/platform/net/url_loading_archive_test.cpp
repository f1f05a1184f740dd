// Requests, responses and errors through keyed archives: what a round trip
// keeps, and archives whose entries are of the wrong kind.
#include "platform/net/url_loading_archive.h"

#include <gtest/gtest.h>

#include "platform/foundation/collections.h"
#include "platform/net/network_errors.h"

namespace talvenor::platform {
namespace {

// Registers the URL-loading archive classes, archives the value and decodes it again. Decoding
// accepts only the class names from URLLoadingArchiveClassNames(). If archiving fails, it returns
// a default Value and skips decoding. The same error pointer is passed to both steps, so either
// step can report through it.
Value roundTrip(const Value& value, ErrorRef* error = nullptr) {
  // Registration runs on every call, so each test can use this helper without any setup of its
  // own.
  registerURLLoadingArchiveClasses();
  auto data = KeyedArchiver::archivedDataWithRootObject(value, error);
  if (!data) return {};
  UnarchiveOptions options;
  // Decoding is limited to the URL-loading classes, so an archive naming any other class is
  // refused instead of decoded.
  options.allowedClasses = URLLoadingArchiveClassNames();
  return KeyedUnarchiver::unarchiveObjectWithData(*data, options, error);
}

TEST(URLLoadingArchiveTest, RequestsKeepWhatTheyCarry) {
  URLRequest request(URL::URLWithString("https://example.com/a?b=1"));
  request.setHTTPMethod("POST");
  request.setValue("text/plain", "Content-Type");
  request.setValue("x", "X-Extra");
  request.setHTTPBody(Data{'h', 'i'});
  request.setTimeoutInterval(20);
  request.setCachePolicy(URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
  request.setHTTPShouldHandleCookies(false);
  request.setAllowsCellularAccess(false);
  request.setNetworkServiceType(URLRequestNetworkServiceType::Background);

  // The request goes through three steps: to an archivable Value, through an archive and back,
  // then to a request again. Each field set above must survive, headers included.
  auto decoded = URLRequestFromArchivedValue(roundTrip(archivableURLRequest(request)));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->url(), request.url());
  EXPECT_EQ(decoded->HTTPMethod(), "POST");
  EXPECT_EQ(decoded->allHTTPHeaderFields(), request.allHTTPHeaderFields());
  EXPECT_EQ(decoded->HTTPBody(), request.HTTPBody());
  EXPECT_EQ(decoded->timeoutInterval(), 20);
  EXPECT_EQ(decoded->cachePolicy(), URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
  EXPECT_FALSE(decoded->HTTPShouldHandleCookies());
  EXPECT_FALSE(decoded->allowsCellularAccess());
  EXPECT_EQ(decoded->networkServiceType(), URLRequestNetworkServiceType::Background);

  // A request with no URL still round trips. It comes back as a request whose URL is empty, not as
  // a failed decode.
  auto withoutURL = URLRequestFromArchivedValue(roundTrip(archivableURLRequest(URLRequest())));
  ASSERT_TRUE(withoutURL);
  EXPECT_FALSE(withoutURL->url());
}

TEST(URLLoadingArchiveTest, ResponsesAndErrorsRoundTrip) {
  auto http = std::make_shared<HTTPURLResponse>(*URL::URLWithString("http://example.com/x"), 404, "HTTP/1.1",
                                                Dictionary::make({{"Content-Type", "text/html; charset=gbk"}}));
  auto decoded = URLResponseFromArchivedValue(roundTrip(archivableURLResponse(http)));
  auto decodedHTTP = std::dynamic_pointer_cast<const HTTPURLResponse>(decoded);
  ASSERT_TRUE(decodedHTTP);
  EXPECT_EQ(decodedHTTP->statusCode(), 404);
  // The encoding name comes from the charset parameter of Content-Type: "text/html; charset=gbk"
  // gives "gbk".
  EXPECT_EQ(decodedHTTP->textEncodingName(), "gbk");
  EXPECT_EQ(decodedHTTP->url().absoluteString(), "http://example.com/x");

  auto plain = std::make_shared<URLResponse>(*URL::URLWithString("file:///tmp/a.txt"), "text/plain", 12, std::nullopt);
  auto decodedPlain = URLResponseFromArchivedValue(roundTrip(archivableURLResponse(plain)));
  ASSERT_TRUE(decodedPlain);
  // A plain response must not come back as an HTTP response. The round trip keeps the concrete
  // class.
  EXPECT_FALSE(std::dynamic_pointer_cast<const HTTPURLResponse>(decodedPlain));
  EXPECT_EQ(decodedPlain->MIMEType(), "text/plain");
  EXPECT_EQ(decodedPlain->expectedContentLength(), 12);
  EXPECT_EQ(decodedPlain->textEncodingName(), std::nullopt);
  // A null response becomes an absent Value, not an archived object.
  EXPECT_TRUE(archivableURLResponse(nullptr).isAbsent());

  auto error = makeURLError(NSURLErrorCancelled, "http://example.com/x",
                            Error::make("inner", 3, "the inner reason"));
  // An error is archived directly as a Value, with no archivable wrapper. Its underlying error
  // must come back too, still carrying code 3.
  auto decodedError = roundTrip(Value(error)).asObjectOf<Error>();
  ASSERT_TRUE(decodedError);
  EXPECT_TRUE(decodedError->isEqual(*error));
  ASSERT_TRUE(decodedError->underlyingError());
  EXPECT_EQ(decodedError->underlyingError()->code(), 3);
}

TEST(URLLoadingArchiveTest, ValuesOfOtherKindsAreNoRequests) {
  // A string, a dictionary that merely has a "URL" key, and an absent Value all decode to nothing.
  // The converters check the kind of entry, not just its contents.
  EXPECT_FALSE(URLRequestFromArchivedValue(Value("GET http://example.com/")));
  EXPECT_FALSE(URLResponseFromArchivedValue(Value(Dictionary::make({{"URL", "http://example.com/"}}))));
  EXPECT_FALSE(URLRequestFromArchivedValue(Value()));
}

}  // namespace
}  // namespace talvenor::platform
