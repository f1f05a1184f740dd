// Reading form fields out of what a client sent: query strings, URL-encoded
// bodies and multipart bodies (including the poster's own boundary).
#include "routing/recorded_request.h"

#include <gtest/gtest.h>

namespace talvenor::serving {
namespace {

using Pairs = RecordedRequest::Pairs;

TEST(RecordedRequestTest, UrlEncodedFieldsAreDecodedInOrder) {
  // Pairs keep their order; "+" and %20 both decode to a space, and a key without "=" gets an
  // empty value.
  EXPECT_EQ(parseUrlEncodedFields("order=1&KeyWord=%E4%BC%9A+x%20y&ids=3%2C9&flag"),
            (Pairs{{"order", "1"}, {"KeyWord", "会 x y"}, {"ids", "3,9"}, {"flag", ""}}));
  EXPECT_EQ(parseUrlEncodedFields(""), Pairs{});
  // An incomplete escape such as "%4" is kept literally rather than failing the parse.
  EXPECT_EQ(parseUrlEncodedFields("a=%4"), (Pairs{{"a", "%4"}}));
}

TEST(RecordedRequestTest, MultipartFieldsOfThePostersBody) {
  const std::string body =
      "----vendipo888888\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
      "----vendipo888888\r\nContent-Disposition: form-data; name=\"text\"\r\n\r\nline one\r\nline two\r\n"
      "----vendipo888888--";
  // The boundary is kept as written, leading "--" included; each delimiter in the body adds two
  // more dashes, hence "----vendipo888888".
  const std::string boundary = multipartBoundary("multipart/form-data; boundary=--vendipo888888");
  EXPECT_EQ(boundary, "--vendipo888888");
  // A value keeps its inner CRLF; only the CRLF before the next delimiter is dropped.
  EXPECT_EQ(parseMultipartFields(body, boundary), (Pairs{{"a", "1"}, {"text", "line one\r\nline two"}}));
  // A body holding only the closing delimiter yields no fields.
  EXPECT_EQ(parseMultipartFields("----vendipo888888--", boundary), Pairs{});
}

TEST(RecordedRequestTest, BoundaryParameterForms) {
  EXPECT_EQ(multipartBoundary("multipart/form-data; charset=utf-8; boundary=0xWiReFoRmBoUnDaRy"),
            "0xWiReFoRmBoUnDaRy");
  // A quoted boundary loses its quotes and ends at the closing quote, ignoring later parameters;
  // no boundary parameter gives an empty string.
  EXPECT_EQ(multipartBoundary("multipart/form-data; boundary=\"q b\"; x=1"), "q b");
  EXPECT_EQ(multipartBoundary("multipart/form-data"), "");
}

TEST(RecordedRequestTest, HeadersAreFoundWhateverTheirCase) {
  RecordedRequest request;
  request.headers = {{"Content-Type", "text/plain"}, {"range", "bytes=1-"}};
  request.fields = {{"a", "1"}, {"a", "2"}};
  // Header lookup ignores case; a missing header gives an empty string, not an empty optional.
  EXPECT_EQ(request.header("content-type"), "text/plain");
  EXPECT_EQ(request.header("Range"), "bytes=1-");
  EXPECT_TRUE(request.hasHeader("RANGE"));
  EXPECT_EQ(request.header("Cookie"), "");
  // With duplicate fields, field gives the first; an absent field gives nullopt.
  EXPECT_EQ(request.field("a"), "1");
  EXPECT_EQ(request.field("b"), std::nullopt);
}

}  // namespace
}  // namespace talvenor::serving
