// WireFormDataRequest against the embedded test server: the URL-encoded and
// multipart bodies byte for byte as the server received them, the order and
// replacement of values, escaping, the character set, file and data parts,
// and a missing file.
#include "net/WireFormDataRequest.h"

#include <gtest/gtest.h>

#include <fstream>

#include "net/WireHTTPRequestErrors.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/string_path.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using platform::URL;
using test::RecordedRequest;
using test::TestHttpServer;
using test::TestResponse;

// Every multipart expectation assumes the request uses exactly this boundary whenever the content
// does not contain it. The test on content that holds the boundary checks that a different one is
// chosen in that case.
constexpr const char* kBoundary = "0xWiReFoRmBoUnDaRy";

// Each test gets its own server. `SandboxTest` supplies `sandbox().temporary()`, where `writeFile`
// puts its files.
class WireFormDataRequestTest : public testing::SandboxTest {
 protected:
  // The route's method is `*`, so the plain GET of an empty form and the explicit PUT land on the
  // same handler as the POSTs.
  WireFormDataRequestTest() { server.route("*", "/form", TestResponse::text("ok")); }

  // Every request is aimed at the fixture's own server, so `lastRequest()` in `send` can only be
  // one of this test's requests.
  WireFormDataRequestRef newRequest() { return WireFormDataRequest::requestWithURL(URL::URLWithString(server.url("/form"))); }

  // Sends the request and returns what the server saw.
  RecordedRequest send(const WireFormDataRequestRef& request) {
    // The count is taken before starting, so the check two lines down proves exactly one request
    // went out for this call.
    const std::size_t before = server.requestCount();
    // `startSynchronous` returns only after the request has ended, so the server has already
    // recorded it.
    request->startSynchronous();
    // gtest evaluates the streamed message only when the expectation fails, so `error()` is
    // dereferenced only when it is set.
    EXPECT_FALSE(request->error()) << request->error()->localizedDescription();
    // Exactly one more request means no retry or duplicate arrived, so the next line returns this
    // call's request and no other.
    EXPECT_EQ(server.requestCount(), before + 1);
    return server.lastRequest();
  }

  std::string writeFile(const std::string& name, const std::string& contents) {
    // The file goes into the sandbox's temporary directory, so it stays apart from other tests.
    const std::string path = platform::stringByAppendingPathComponent(sandbox().temporary(), name);
    // Binary mode keeps bytes such as `\x00` and `\n` unchanged. The temporary stream is flushed
    // and closed at the end of this statement, so the file is complete before any request reads
    // it.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }

  TestHttpServer server;
};

// ---- URL-encoded bodies ----

struct URLEncodedCase {
  const char* name;
  // `fill` adds or sets values on a fresh request, and `body` is the exact byte string the server
  // must receive.
  std::function<void(WireFormDataRequest&)> fill;
  std::string body;
};

TEST_F(WireFormDataRequestTest, URLEncodedBodiesAreByteExact) {
  // The arguments are (value, key). In the escaping case the space becomes `%20`, `&` becomes
  // `%26`, and the two UTF-8 bytes of é become `%C3%A9`. The characters `-._` pass through
  // unchanged, while `~`, `+`, `=` and `/` are escaped as `%7E%2B%3D%2F`.
  const std::vector<URLEncodedCase> cases = {
      {"values in the order added", [](auto& r) { r.addPostValue("2", "b"); r.addPostValue("1", "a"); }, "b=2&a=1"},
      {"set moves the key to the end",
       [](auto& r) {
         // Trace: after the two adds the list is `b=2, a=1`. `setPostValue` then removes `b=2` and
         // appends `b=3`, which gives `a=1&b=3`.
         r.addPostValue("2", "b");
         r.addPostValue("1", "a");
         r.setPostValue("3", "b");
       },
       "a=1&b=3"},
      {"add keeps duplicates", [](auto& r) { r.addPostValue("1", "k"); r.addPostValue("2", "k"); }, "k=1&k=2"},
      {"set removes every duplicate",
       [](auto& r) {
         // The `set` call drops both `k` entries and keeps `other` where it was, leaving
         // `other=x&k=3`.
         r.addPostValue("1", "k");
         r.addPostValue("x", "other");
         r.addPostValue("2", "k");
         r.setPostValue("3", "k");
       },
       "other=x&k=3"},
      {"numbers become decimal text", [](auto& r) { r.addPostValue(42, "n"); r.addPostValue(-7, "m"); }, "n=42&m=-7"},
      {"escaping", [](auto& r) { r.addPostValue("a b&\xC3\xA9-._~+=/", "k y"); },
       "k%20y=a%20b%26%C3%A9-._%7E%2B%3D%2F"},
      {"empty value", [](auto& r) { r.addPostValue("", "e"); }, "e="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh request for each case keeps one case's values out of the next.
    auto request = newRequest();
    c.fill(*request);
    const auto seen = send(request);
    // Adding any value turns the default GET into POST.
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, c.body);
    EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    // The length is the byte count of the expected body: for `"b=2&a=1"` it is 7.
    EXPECT_EQ(seen.header("Content-Length"), std::to_string(c.body.size()));
  }
}

TEST_F(WireFormDataRequestTest, TheStringEncodingSetsTheCharsetAndTheEscapedBytes) {
  auto request = newRequest();
  // The encoding is passed as the `uint32_t` value of the platform enum.
  request->setStringEncoding(static_cast<std::uint32_t>(platform::Encoding::GB18030));
  request->addPostValue("\xE4\xB8\xAD", "w");  // U+4E2D, two bytes in GB18030
  auto latin = newRequest();
  latin->setStringEncoding(static_cast<std::uint32_t>(platform::Encoding::ISOLatin1));
  // The é is given as its UTF-8 bytes and is expected on the wire as the single Latin-1 byte
  // `%E9`.
  latin->addPostValue("\xC3\xA9", "a");
  latin->addPostValue("\xE4\xB8\xAD", "lost");  // not in Latin-1: escapes to nothing

  const auto seen = send(request);
  // The charset parameter follows the chosen encoding, written in lower case.
  EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded; charset=gb18030");
  EXPECT_EQ(seen.body, "w=%D6%D0");

  const auto seenLatin = send(latin);
  EXPECT_EQ(seenLatin.header("Content-Type"), "application/x-www-form-urlencoded; charset=iso-8859-1");
  // A value that cannot be encoded leaves its key with an empty value (`lost=`) and does not
  // remove the key.
  EXPECT_EQ(seenLatin.body, "a=%E9&lost=");
}

TEST_F(WireFormDataRequestTest, AFormWithoutValuesLeavesTheBodyToThePlainRequest) {
  // With no values added, no body is built, so the method stays GET and neither content header is
  // sent.
  auto request = newRequest();
  const auto seen = send(request);
  EXPECT_EQ(seen.method, "GET");
  EXPECT_FALSE(seen.hasHeader("Content-Type"));
  EXPECT_FALSE(seen.hasHeader("Content-Length"));
  EXPECT_EQ(seen.body, "");
}

TEST_F(WireFormDataRequestTest, AnExplicitMethodOtherThanGetIsKept) {
  auto request = newRequest();
  // Only the default GET is switched to POST. A method set by hand stays as it is.
  request->setRequestMethod("PUT");
  request->setPostValue("1", "a");
  const auto seen = send(request);
  EXPECT_EQ(seen.method, "PUT");
  EXPECT_EQ(seen.body, "a=1");
}

TEST_F(WireFormDataRequestTest, TheBodyIsBuiltOnceAndValuesAddedLaterAreIgnored) {
  auto request = newRequest();
  request->addPostValue("1", "a");
  // Building by hand here means `send` does not rebuild, so `b=2`, added afterwards, never reaches
  // the wire.
  request->buildPostBody();
  request->addPostValue("2", "b");
  EXPECT_EQ(send(request).body, "a=1");
  EXPECT_EQ(request->postData()->size(), 2u);  // building does not empty the list
}

// ---- Multipart bodies ----

std::string part(const std::string& disposition, const std::string& content) {
  // A value part is its disposition header, a blank line, then the content with no trailing CRLF.
  // `multipart` supplies the CRLF that comes before each delimiter.
  return "Content-Disposition: form-data; " + disposition + "\r\n\r\n" + content;
}
std::string filePart(const std::string& name, const std::string& fileName, const std::string& type,
                     const std::string& content) {
  // A file part carries `filename` and its own `Content-Type` line before the blank line.
  return "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName + "\"\r\nContent-Type: " +
         type + "\r\n\r\n" + content;
}
// For parts P1 and P2 this yields `--B\r\nP1\r\n--B\r\nP2\r\n--B--\r\n`. The boundary is a
// parameter so the boundary-collision test can rebuild its expectation around the boundary the
// request chose.
std::string multipart(const std::vector<std::string>& parts, const std::string& boundary = kBoundary) {
  std::string body = "--" + boundary + "\r\n";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    body += parts[i];
    if (i + 1 < parts.size()) body += "\r\n--" + boundary + "\r\n";
  }
  return body + "\r\n--" + boundary + "--\r\n";
}

TEST_F(WireFormDataRequestTest, MultipartBodiesAreByteExact) {
  const std::string textPath = writeFile("notes.txt", "line one\nline two");
  // The length 4 is given so the embedded `\x00` is kept and not taken as the end of the string.
  const std::string binaryPath = writeFile("shot.jpg", std::string("\xFF\xD8\x00\x01", 4));
  struct Case {
    const char* name;
    std::function<void(WireFormDataRequest&)> fill;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"values only, postFormat 0",
       [](auto& r) {
         r.setPostFormat(WireFormDataRequest::kMultipartFormDataPostFormat);
         r.addPostValue("1", "a");
         r.addPostValue("two words", "b");
       },
       multipart({part("name=\"a\"", "1"), part("name=\"b\"", "two words")})},
      {"a value and data",
       [](auto& r) {
         r.addPostValue("1", "a");
         // Without a file name or type, data goes out as `file` with `application/octet-stream`.
         r.addData(platform::Data{'x', 'y'}, "blob");
       },
       multipart({part("name=\"a\"", "1"), filePart("blob", "file", "application/octet-stream", "xy")})},
      {"data with its own name and type",
       [](auto& r) {
         // The second `setData` under the same key replaces the first, so only `new.jpg` with
         // content `2` remains.
         r.setData(platform::Data{'1'}, "old.jpg", "image/jpeg", "pic");
         r.setData(platform::Data{'2'}, "new.jpg", "image/jpeg", "pic");
       },
       multipart({filePart("pic", "new.jpg", "image/jpeg", "2")})},
      {"files from disk after the values, in order",
       [&](auto& r) {
         // Given only a path and a key, the part is expected to take `notes.txt` and `text/plain`.
         // Although this file is added before the value, the value part comes first on the wire
         // and the files follow in the order they were added.
         r.addFile(textPath, "notes");
         r.addPostValue("\xC3\xA9t\xC3\xA9", "season");
         // An explicit file name and type override those taken from the path.
         r.addFile(binaryPath, "renamed.jpg", "image/x-test", "shot");
       },
       multipart({part("name=\"season\"", "\xC3\xA9t\xC3\xA9"),
                  filePart("notes", "notes.txt", "text/plain", "line one\nline two"),
                  filePart("shot", "renamed.jpg", "image/x-test", std::string("\xFF\xD8\x00\x01", 4))})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = newRequest();
    c.fill(*request);
    const auto seen = send(request);
    EXPECT_EQ(seen.method, "POST");
    // Multipart bodies also announce `charset=utf-8`, followed by the boundary.
    EXPECT_EQ(seen.header("Content-Type"), std::string("multipart/form-data; charset=utf-8; boundary=") + kBoundary);
    EXPECT_EQ(seen.header("Content-Length"), std::to_string(c.body.size()));
    EXPECT_EQ(seen.body, c.body);
    EXPECT_EQ(request->postFormat(), WireFormDataRequest::kMultipartFormDataPostFormat);
  }
}

TEST_F(WireFormDataRequestTest, AFilePartStreamsTheBodyFromATemporaryFile) {
  auto request = newRequest();
  request->addPostValue("1", "a");
  // The body is built from 600,000 bytes of data, and the request is never told to stream.
  request->addData(platform::Data(600000, 'z'), "big");
  const auto seen = send(request);
  // The request switched itself to streaming its body from a file while building it.
  EXPECT_TRUE(request->shouldStreamPostDataFromDisk());
  // The temporary body file is gone once the request has ended.
  EXPECT_TRUE(request->postBodyFilePath().empty());
  EXPECT_EQ(seen.body, multipart({part("name=\"a\"", "1"),
                                  filePart("big", "file", "application/octet-stream", std::string(600000, 'z'))}));
}

TEST_F(WireFormDataRequestTest, QuotesAndLineBreaksInNamesAreEscaped) {
  auto request = newRequest();
  // The quote, CR and LF in the key are expected as `%22`, `%0D` and `%0A`, so the name cannot end
  // its quoted string or begin a header line of its own. The colon and the space are left as they
  // are.
  request->addPostValue("1", "a\"\r\nContent-Type: evil");
  // The data's file name and key are escaped the same way. The type is given plainly and appears
  // unchanged.
  request->addData(platform::Data{'x'}, "f\".jpg\r\nX: y", "image/jpeg", "k\"");
  const auto seen = send(request);
  EXPECT_EQ(seen.body, multipart({part("name=\"a%22%0D%0AContent-Type: evil\"", "1"),
                                  filePart("k%22", "f%22.jpg%0D%0AX: y", "image/jpeg", "x")}));
}

TEST_F(WireFormDataRequestTest, ContentHoldingTheBoundaryGetsAnotherBoundary) {
  // The content reproduces a full delimiter line with `kBoundary` followed by the headers of an
  // extra part.
  const std::string hostile = std::string("\r\n--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"admin\"\r\n\r\n1";
  for (bool asFile : {false, true}) {
    SCOPED_TRACE(asFile ? "in a file" : "in a value");
    auto request = newRequest();
    if (asFile) {
      request->addFile(writeFile("hostile.txt", hostile), "upload");
    } else {
      request->addPostValue(hostile, "comment");
      // The format is set after the value here, which shows that the order of these two calls does
      // not matter.
      request->setPostFormat(WireFormDataRequest::kMultipartFormDataPostFormat);
    }
    const auto seen = send(request);
    const std::string contentType = seen.header("Content-Type").value_or("");
    const std::string prefix = "multipart/form-data; charset=utf-8; boundary=";
    // `rfind(prefix, 0) == 0` checks that the header starts with the prefix.
    ASSERT_EQ(contentType.rfind(prefix, 0), 0u);
    const std::string boundary = contentType.substr(prefix.size());
    EXPECT_NE(boundary, kBoundary);
    // The chosen boundary must appear nowhere in the content, not merely differ from the default.
    EXPECT_EQ(hostile.find(boundary), std::string::npos);
    // The expectation is rebuilt with the boundary the request picked, so the body must still
    // match byte for byte.
    const std::string expected =
        asFile ? multipart({filePart("upload", "hostile.txt", "text/plain", hostile)}, boundary)
               : multipart({part("name=\"comment\"", hostile)}, boundary);
    EXPECT_EQ(seen.body, expected);
  }
}

TEST_F(WireFormDataRequestTest, AMissingFileFailsTheRequestWithCodeSix) {
  // The second path is an existing directory, which must fail the same way as a path that does not
  // exist.
  for (const std::string& path : {std::string("/nonexistent/file.jpg"), sandbox().temporary()}) {
    SCOPED_TRACE(path);
    auto request = newRequest();
    bool failed = false;
    request->setFailedBlock([&] { failed = true; });
    // The test never starts the request: adding the file alone leads to the failed block, and the
    // loop waits for it.
    request->addFile(path, "f");
    ASSERT_TRUE(testing::runUntil([&] { return failed; }));
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->domain(), WireHTTPRequestErrorDomain);
    EXPECT_EQ(request->error()->code(), WireInternalErrorWhileBuildingRequestType);
    // The message ends with the path exactly as it was given.
    EXPECT_EQ(request->error()->localizedDescription(), "No file exists at " + path);
    EXPECT_EQ(request->fileData()->size(), 1u);  // the entry is kept all the same
  }
}

TEST_F(WireFormDataRequestTest, ACopyHasItsOwnListsAndTheSameSettings) {
  auto request = newRequest();
  request->addPostValue("1", "a");
  request->setStringEncoding(static_cast<std::uint32_t>(platform::Encoding::ISOLatin1));
  request->setRequestMethod("PUT");
  // `copyWithZone` returns the base request type. The cast checks that the copy is still a
  // form-data request.
  auto copy = std::dynamic_pointer_cast<WireFormDataRequest>(request->copyWithZone());
  ASSERT_TRUE(copy);
  copy->addPostValue("2", "b");
  // The copy's value list is its own: adding to the copy leaves the original with one entry.
  EXPECT_EQ(request->postData()->size(), 1u);
  EXPECT_EQ(copy->postData()->size(), 2u);
  EXPECT_EQ(copy->stringEncoding(), request->stringEncoding());
  EXPECT_EQ(copy->requestMethod(), "PUT");
  // The copy sends both the value copied from the original and its own. ASCII text is the same in
  // Latin-1, so the body reads as `a=1&b=2`.
  EXPECT_EQ(send(copy).body, "a=1&b=2");
}

}  // namespace
}  // namespace talvenor
