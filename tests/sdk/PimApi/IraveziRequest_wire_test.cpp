// What the SDK's request puts on the wire, as the peer stand-in received
// it: GET URLs, the form body, the multipart body, the headers and the
// sign-in cookie.
#include <gtest/gtest.h>

#include "peers_fixture.h"
#include "platform/ui/image.h"

namespace talvenor::testing {
namespace {

using platform::Data;
using platform::Dictionary;
using platform::DictionaryRef;
using platform::Value;

// The bytes as a std::string, so binary JPEG data can be spliced into the expected multipart body.
std::string text(const Data& data) { return std::string(data.begin(), data.end()); }

// A small picture of solid colour.
std::shared_ptr<platform::Image> picture() {
  // 4 × 4 pixels at 4 bytes each makes 64 bytes, all 0x80.
  std::vector<std::uint8_t> rgba(4 * 4 * 4, 0x80);
  return platform::Image::imageWithPixels(4, 4, std::move(rgba));
}

class IraveziRequestWireTest : public PeersTest {};

TEST_F(IraveziRequestWireTest, GetUrlsAsTheServerReceivedThem) {
  struct Case {
    const char* name;
    const char* path;
    DictionaryRef params;
    const char* url;     // what the request asks for, after the origin
    const char* target;  // what the server received, when it differs
  };
  // Spaces in values become %20, not +. Reserved characters in values become %XX and 中 becomes its
  // three UTF-8 bytes %E4%B8%AD, while the key k[1] keeps its brackets. Parameters appear in the
  // order given, and only text and numbers are sent.
  const Case cases[] = {
      {"base without a query gets ?", "/user/get_user_info", Dictionary::make({{"name", "a b"}}),
       "/user/get_user_info?name=a%20b", nullptr},
      {"base with a query gets &", "/user/get_user_info?format=json", Dictionary::make({{"name", "a b"}}),
       "/user/get_user_info?format=json&name=a%20b", nullptr},
      // The transport sends an empty query as no query at all.
      {"no parameters end in ?", "/user/get_user_info", Dictionary::make(), "/user/get_user_info?",
       "/user/get_user_info"},
      {"no parameters after a query end in &", "/user/get_user_info?format=json", Dictionary::make(),
       "/user/get_user_info?format=json&", nullptr},
      {"reserved characters and UTF-8 are escaped, keys are not", "/user/get_user_info",
       Dictionary::make({{"q", "a&b=c/d?e@f'g+h"}, {"k[1]", "中"}}),
       "/user/get_user_info?q=a%26b%3Dc%2Fd%3Fe%40f%27g%2Bh&k[1]=%E4%B8%AD", nullptr},
      {"pictures and data are left out", "/user/get_user_info",
       Dictionary::make({{"pic", Value(picture())}, {"k", "v"}, {"blob", Data{1, 2}}}), "/user/get_user_info?k=v",
       nullptr},
      {"numbers are sent as their text", "/user/get_user_info", Dictionary::make({{"n", 42}}),
       "/user/get_user_info?n=42", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_->requests().clear();
    delegate_ = std::make_shared<RecordingRequestDelegate>();
    // serializeURL is checked on its own, then the same parameters go through a real GET, so the
    // built URL and what reached the server are compared case by case.
    EXPECT_EQ(IraveziRequest::serializeURL(url(c.path), c.params), url(c.url));
    auto request = makeRequest(c.params, "GET", c.path);
    ASSERT_TRUE(runToEnd(*request));
    const auto received = server_->requests().all();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "GET");
    // With no separate target in the table, the server must have received exactly the built URL.
    EXPECT_EQ(received[0].target, c.target ? c.target : c.url);
  }
}

TEST_F(IraveziRequestWireTest, HeadersOfEveryRequest) {
  auto request = makeRequest(Dictionary::make({{"a", "1"}}), "GET", "/user/get_user_info");
  // setObject takes the value first, then the header name; a number value is left out, since only
  // text headers go on the wire.
  request->httpHeaders()->setObject("yes", "X-Extra");
  request->httpHeaders()->setObject(7, "X-Not-Text");
  ASSERT_TRUE(runToEnd(*request));
  const auto received = receivedAt("/user/get_user_info");
  EXPECT_EQ(received.header("User-Agent"), "IraveziConnect");
  EXPECT_EQ(received.header("X-Extra"), "yes");
  EXPECT_FALSE(received.hasHeader("X-Not-Text"));
  // Neither skey nor uin is among the parameters, so no Cookie header is sent.
  EXPECT_FALSE(received.hasHeader("Cookie"));
}

TEST_F(IraveziRequestWireTest, SignInCookieFromUinAndSkey) {
  struct Case {
    const char* name;
    DictionaryRef params;
    const char* cookie;  // nullptr: none
  };
  // The cookie is "_uin=<uin>;_oskey=<skey>", with no space after the semicolon. It is sent only
  // when skey is non-empty text and uin is text.
  const Case cases[] = {
      {"both present", Dictionary::make({{"skey", "@k3y"}, {"uin", "o12345"}, {"a", "1"}}), "_uin=o12345;_oskey=@k3y"},
      {"empty skey", Dictionary::make({{"skey", ""}, {"uin", "o12345"}}), nullptr},
      {"no uin", Dictionary::make({{"skey", "@k3y"}}), nullptr},
      {"uin not text", Dictionary::make({{"skey", "@k3y"}, {"uin", 12345}}), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_->requests().clear();
    delegate_ = std::make_shared<RecordingRequestDelegate>();
    // POST, so the parameters also reach the server as body fields, which field() reads back.
    auto request = makeRequest(c.params, "POST", "/user/get_user_info");
    ASSERT_TRUE(runToEnd(*request));
    const auto received = receivedAt("/user/get_user_info");
    if (c.cookie) {
      EXPECT_EQ(received.header("Cookie"), c.cookie);
      // The values travel as parameters too.
      EXPECT_EQ(received.field("skey"), c.params->stringForKey("skey"));
    } else {
      EXPECT_FALSE(received.hasHeader("Cookie"));
    }
  }
}

TEST_F(IraveziRequestWireTest, FormBodyWithoutMultipartHeaders) {
  auto request = makeRequest(Dictionary::make({{"openid", "o 1"}, {"appid", "7"}, {"q", "x&y=z"}}), "POST",
                             "/user/get_user_info?format=json");
  ASSERT_TRUE(runToEnd(*request));
  const auto received = receivedAt("/user/get_user_info");
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.target, "/user/get_user_info?format=json");
  // The body keeps the parameter order and escapes values as the GET query does: space as %20, &
  // as %26, = as %3D. The path's own query stays on the target.
  EXPECT_EQ(received.body, "openid=o%201&appid=7&q=x%26y%3Dz");
  // With no picture or data parameter the body is a plain form, not multipart.
  EXPECT_EQ(received.header("Content-Type").find("multipart"), std::string::npos);
  EXPECT_EQ(received.field("q"), "x&y=z");
}

TEST_F(IraveziRequestWireTest, MultipartBodyIsByteForByteTheSdkForm) {
  const auto image = picture();
  // The JPEG at quality 0.4 that the request is expected to embed for the picture.
  const Data jpeg = *platform::ImageJPEGRepresentation(*image, 0.4);
  auto params = Dictionary::make({{"title", "Hello"},
                                  {"filename", "me.jpg"},
                                  {"picture", Value(image)},
                                  {"note", "a b"},
                                  {"blob", Data{'\x01', '\x02', '\x03'}}});
  auto request = makeRequest(params, "POST", "/user/set_user_face");
  ASSERT_TRUE(runToEnd(*request));
  const auto received = receivedAt("/user/set_user_face");

  // The boundary is a fixed string, so the whole body can be compared byte for byte.
  const std::string boundary = "od2ER5ioefd682HE14eh2n82n9M7rEu2nH85XQY1";
  // Text parts come first in their given order (title, then note), followed by the picture and the
  // data. Both binary parts take "me.jpg" from the filename parameter and are typed image/jpeg.
  // The body ends with the closing boundary and CRLF.
  const std::string expected =
      "--" + boundary + "\r\n" +
      "Content-Disposition: form-data; name=\"title\"\r\n\r\nHello" +
      "\r\n--" + boundary + "\r\n" +
      "Content-Disposition: form-data; name=\"note\"\r\n\r\na b" +
      "\r\n--" + boundary + "\r\n" +
      "Content-Disposition: form-data; name=\"picture\"; filename=\"me.jpg\"\r\n" +
      "Content-Type: image/jpeg\r\n\r\n" + text(jpeg) +
      "\r\n--" + boundary + "\r\n" +
      "Content-Disposition: form-data; name=\"blob\"; filename=\"me.jpg\"\r\n" +
      "Content-Type: image/jpeg\r\n\r\n\x01\x02\x03" +
      "\r\n--" + boundary + "--\r\n";
  EXPECT_EQ(received.header("Content-Type"), "multipart/form-data; boundary=" + boundary);
  EXPECT_EQ(received.body, expected);
  EXPECT_EQ(received.field("title"), "Hello");
  // filename only names the file parts and is never sent as a field of its own.
  EXPECT_FALSE(received.field("filename"));
}

TEST_F(IraveziRequestWireTest, MultipartFileNameDefaultsToPicture) {
  auto request = makeRequest(Dictionary::make({{"filename", ""}, {"pic", Data{'x'}}}), "POST", "/user/set_user_face");
  ASSERT_TRUE(runToEnd(*request));
  // An empty filename falls back to "picture" as the data part's file name.
  EXPECT_NE(receivedAt("/user/set_user_face").body.find("name=\"pic\"; filename=\"picture\"\r\n"), std::string::npos);
}

// A quote, CR or LF in a field or file name would close the quoted name and
// add part headers of the sender's choosing; they are escaped instead.
TEST_F(IraveziRequestWireTest, MultipartNamesCannotAddPartHeaders) {
  auto request = makeRequest(Dictionary::make({{"a\"b\r\nX-Injected: 1", "v"},
                                               {"filename", "x\".jpg\r\nContent-Type: text/html"},
                                               {"pic", Data{'x'}}}),
                             "POST", "/user/set_user_face");
  ASSERT_TRUE(runToEnd(*request));
  const std::string body = receivedAt("/user/set_user_face").body;
  // Quote, CR and LF become %22, %0D and %0A inside the quoted names; everything else, such as ":
  // 1", stays as it is.
  EXPECT_NE(body.find("name=\"a%22b%0D%0AX-Injected: 1\"\r\n\r\nv"), std::string::npos);
  EXPECT_NE(body.find("filename=\"x%22.jpg%0D%0AContent-Type: text/html\"\r\nContent-Type: image/jpeg\r\n"),
            std::string::npos);
  // No line in the body begins with X-Injected, so the name could not add a part header.
  EXPECT_EQ(body.find("\r\nX-Injected"), std::string::npos);
}

}  // namespace
}  // namespace talvenor::testing
