// Multipart form bodies: the exact wire layout, declared lengths against
// delivered bytes for data, file and stream parts, reading through small
// buffers, copies, throttling, failing and short parts, escaped names, the
// file URL checks and writing a body into a file.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "httpclient/HcHTTPRequestSerializer.h"
#include "httpclient/HcStreamingMultipartFormData.h"
#include "httpclient/independent_multipart_parser.h"
#include "httpclient/multipart_support.h"
#include "httpclient/response_test_support.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/thread.h"
#include "platform/net/network_errors.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using platform::Data;
using platform::Dictionary;
using platform::URL;
using platform::URLRequest;
using platform::Value;
using testing::bytes;
using testing::readAll;

// A .test host: requests made here are only built and read, never sent.
constexpr const char* kUploadURL = "http://example.test/upload";

// Each test gets its own sandbox, and pathInSandbox places files under its temporary folder.
class MultipartFormTest : public testing::SandboxTest {
 protected:
  std::string pathInSandbox(const std::string& name) const { return sandbox().temporary() + "/" + name; }

  // Builds a POST multipart request to kUploadURL. The parts made from the parameters come first,
  // then whatever the optional block appends, in order.
  URLRequest multipart(const Value& parameters, const HcHTTPRequestSerializer::ConstructingBodyBlock& block = nullptr) {
    return serializer_->multipartFormRequestWithMethod("POST", kUploadURL, parameters, block);
  }

  // gtest makes a new fixture for each test, so every test starts with a fresh serializer.
  std::shared_ptr<HcHTTPRequestSerializer> serializer_ = HcHTTPRequestSerializer::serializer();
};

// The boundary from the Content-Type header. It is empty when the header is missing or is not
// multipart/form-data with the boundary right after the prefix.
std::string boundaryOf(const URLRequest& request) {
  const std::string type = request.valueForHTTPHeaderField("Content-Type").value_or("");
  const std::string prefix = "multipart/form-data; boundary=";
  return type.starts_with(prefix) ? type.substr(prefix.size()) : "";
}

TEST_F(MultipartFormTest, OneParameterGivesTheExactOnePartBody) {
  URLRequest request = multipart(Dictionary::make({{"a", Value(1)}}));
  const std::string boundary = boundaryOf(request);
  // A 9-character prefix and 16 uppercase hex digits make a 25-character boundary.
  EXPECT_TRUE(std::regex_match(boundary, std::regex("FormPart\\+[0-9A-F]{16}"))) << boundary;

  auto body = testing::multipartBodyOf(request);
  ASSERT_TRUE(body);
  const std::string expected = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--" +
                               boundary + "--\r\n";
  EXPECT_EQ(readAll(*body), expected);
  // 107 = 29 for the opening delimiter line (2 + 25 + 2), 44 for the header line and blank line, 1
  // for the body, and 33 for the closing delimiter (4 + 25 + 4).
  EXPECT_EQ(expected.size(), 107u);
  EXPECT_EQ(request.valueForHTTPHeaderField("Content-Length"), "107");
  // The header, the stream's own length and the bytes actually read must all agree.
  EXPECT_EQ(request.HTTPBodyStream()->length(), 107u);
  EXPECT_EQ(request.url()->absoluteString(), kUploadURL);  // parameters never in the URL
  EXPECT_EQ(request.HTTPMethod(), "POST");
}

TEST_F(MultipartFormTest, EachFormHasItsOwnBoundary) {
  const Value parameters = Dictionary::make({{"a", Value(1)}});
  // The same parameters twice still give two boundaries, so the boundary does not come from the
  // content.
  EXPECT_NE(boundaryOf(multipart(parameters)), boundaryOf(multipart(parameters)));
}

TEST_F(MultipartFormTest, ParameterValuesBecomeFieldParts) {
  struct Case {
    const char* what;
    Value parameters;
    std::string field;
    std::string body;
  };
  // A null value gives an empty part, and data goes in raw. Numbers and text go in as their text,
  // and a nested dictionary flattens to a bracketed name such as user[name].
  const std::vector<Case> cases{
      {"null", Dictionary::make({{"n", Value(platform::Null{})}}), "n", ""},
      {"data", Dictionary::make({{"d", Value(Data{0x00, 0xFF, 0x41})}}), "d", std::string("\x00\xFF" "A", 3)},
      {"number", Dictionary::make({{"x", Value(2.5)}}), "x", "2.5"},
      {"text", Dictionary::make({{"k", Value("中文")}}), "k", "中文"},
      {"nested", Dictionary::make({{"user", Value(Dictionary::make({{"name", Value("li")}}))}}), "user[name]", "li"},
  };
  for (const auto& c : cases) {
    URLRequest request = multipart(c.parameters);
    auto body = testing::multipartBodyOf(request);
    ASSERT_TRUE(body) << c.what;
    const std::string text = readAll(*body);
    // Anchored from the header line through the next delimiter, so the part body must match
    // exactly, with nothing added before or after.
    const std::string part = "Content-Disposition: form-data; name=\"" + c.field + "\"\r\n\r\n" + c.body + "\r\n--";
    EXPECT_NE(text.find(part), std::string::npos) << c.what << ": " << text;
    // Content-Length must count the bytes the body really delivers, multibyte text and raw data
    // included.
    EXPECT_EQ(std::to_string(text.size()), request.valueForHTTPHeaderField("Content-Length")) << c.what;
  }
}

TEST_F(MultipartFormTest, AFormWithoutPartsLeavesTheRequestUntouched) {
  // No parameters and a block that appends nothing leave no parts, so neither body, stream, type
  // nor length is set.
  URLRequest request = multipart(Value(), [](HcMultipartFormData&) {});
  EXPECT_FALSE(request.HTTPBodyStream());
  EXPECT_FALSE(request.HTTPBody());
  EXPECT_FALSE(request.valueForHTTPHeaderField("Content-Type"));
  EXPECT_FALSE(request.valueForHTTPHeaderField("Content-Length"));
}

TEST_F(MultipartFormTest, DeliveredBytesEqualTheDeclaredLengthThroughAnyBuffer) {
  const std::string filePath = pathInSandbox("notes.txt");
  testing::writeFile(filePath, std::string(3000, 'f'));
  const std::string streamed(777, 's');
  // A fresh form each time: a stream part is read once.
  auto build = [&] {
    return multipart(Dictionary::make({{"a", Value("1")}}), [&](HcMultipartFormData& form) {
      form.appendPartWithFileData(bytes("data bytes"), "data", "d.bin", "application/octet-stream");
      // An ASSERT inside the block returns from the block only; a missing file part then shows up
      // as a wrong body below.
      ASSERT_TRUE(form.appendPartWithFileURL(URL::fileURLWithPath(filePath), "file", nullptr));
      form.appendPartWithInputStream(platform::InputStream::inputStreamWithData(bytes(streamed)), "stream", "s.bin",
                                     static_cast<std::int64_t>(streamed.size()), "application/x-test");
    });
  };
  // Buffers smaller than a boundary or a header block continue the text in
  // the next read.
  for (std::size_t bufferSize : {1u, 3u, 7u, 64u, 1000u, 65536u}) {
    URLRequest request = build();
    const auto declared = std::stoull(request.valueForHTTPHeaderField("Content-Length").value_or("0"));
    // Starts true so that each pass must have readAll clear it.
    bool failed = true;
    const std::string delivered = readAll(*testing::multipartBodyOf(request), bufferSize, &failed);
    EXPECT_FALSE(failed) << bufferSize;
    EXPECT_EQ(delivered.size(), declared) << bufferSize;
    const std::string boundary = boundaryOf(request);
    // The parameter part comes first, then the block's parts in the order they were appended. The
    // file part takes its filename from the path and text/plain from the .txt extension.
    const std::string expected =
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1" +
        "\r\n--" + boundary +
        "\r\nContent-Disposition: form-data; name=\"data\"; filename=\"d.bin\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\ndata bytes" +
        "\r\n--" + boundary +
        "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"notes.txt\"\r\n"
        "Content-Type: text/plain\r\n\r\n" + std::string(3000, 'f') +
        "\r\n--" + boundary +
        "\r\nContent-Disposition: form-data; name=\"stream\"; filename=\"s.bin\"\r\n"
        "Content-Type: application/x-test\r\n\r\n" + streamed + "\r\n--" + boundary + "--\r\n";
    EXPECT_TRUE(delivered == expected) << bufferSize;
  }
}

TEST_F(MultipartFormTest, AStreamLongerThanDeclaredSendsOnlyTheDeclaredBytes) {
  URLRequest request = multipart(Value(), [](HcMultipartFormData& form) {
    // Declares 4 of the stream's 10 bytes.
    form.appendPartWithInputStream(platform::InputStream::inputStreamWithData(bytes("0123456789")), "s", "s.bin", 4,
                                   "application/x-test");
  });
  bool failed = true;
  const std::string delivered = readAll(*testing::multipartBodyOf(request), 4096, &failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(std::to_string(delivered.size()), request.valueForHTTPHeaderField("Content-Length"));
  // Only 0123 follows the header block, and the delimiter comes straight after it.
  EXPECT_NE(delivered.find("\r\n\r\n0123\r\n--"), std::string::npos) << delivered;
}

TEST_F(MultipartFormTest, AClosedOrUnopenedStreamReadsNothing) {
  URLRequest request = multipart(Dictionary::make({{"a", Value(1)}}));
  auto body = testing::multipartBodyOf(request);
  std::uint8_t buffer[64];
  // Reading before open gives 0 bytes.
  EXPECT_EQ(body->read(buffer, sizeof buffer), 0);  // not opened yet
  body->open();
  EXPECT_TRUE(body->hasBytesAvailable());
  EXPECT_GT(body->read(buffer, 10), 0);
  body->close();
  // After close nothing is available and reads give 0 again.
  EXPECT_FALSE(body->hasBytesAvailable());
  EXPECT_EQ(body->read(buffer, sizeof buffer), 0);
}

TEST_F(MultipartFormTest, ACopyOfAHalfReadBodyStartsAgainFromTheFirstByte) {
  const std::string filePath = pathInSandbox("half.bin");
  testing::writeFile(filePath, std::string(500, 'h'));
  URLRequest request = multipart(Dictionary::make({{"a", Value(1)}}), [&](HcMultipartFormData& form) {
    ASSERT_TRUE(form.appendPartWithFileURL(URL::fileURLWithPath(filePath), "file", nullptr));
  });
  // Read through a copy, so the request's own body stream is still unread for the steps below.
  const std::string whole = readAll(*testing::multipartBodyOf(request)->copy());

  auto original = testing::multipartBodyOf(request);
  original->open();
  std::uint8_t buffer[200];
  // 200 bytes leave the original partway through its parts before it is copied.
  ASSERT_EQ(original->read(buffer, sizeof buffer), 200);
  auto copy = original->copy();
  // The copy starts again from the first byte, not where the original stopped.
  EXPECT_EQ(readAll(*copy), whole);
  EXPECT_EQ(copy->numberOfBytesInPacket(), HcMultipartBodyStream::kDefaultNumberOfBytesInPacket);
}

TEST_F(MultipartFormTest, ACopiedStreamPartSharesItsStreamAndNeverPassesForWhole) {
  // The one input stream handed to the part; whichever body reads it first uses it up.
  auto shared = platform::InputStream::inputStreamWithData(bytes("once"));
  URLRequest request = multipart(Value(), [&](HcMultipartFormData& form) {
    form.appendPartWithInputStream(shared, "s", "s.bin", 4, "application/x-test");
  });
  auto original = testing::multipartBodyOf(request);
  auto copy = original->copy();
  // Equal variant indices: the copied part holds the same kind of body as the original's.
  EXPECT_EQ(copy->HTTPBodyParts().front()->body().index(), original->HTTPBodyParts().front()->body().index());
  bool failed = false;
  EXPECT_NE(readAll(*original, 4096, &failed).find("once"), std::string::npos);
  EXPECT_FALSE(failed);
  // The shared stream is used up: the copy reports the short body instead
  // of ending it early as if it were complete.
  readAll(*copy, 4096, &failed);
  // The copy finds the shared stream empty, short of its 4 declared bytes, so its read fails
  // instead of ending.
  EXPECT_TRUE(failed);
  ASSERT_TRUE(copy->streamError());
  EXPECT_EQ(copy->streamError()->code(), platform::NSURLErrorRequestBodyStreamExhausted);
}

TEST_F(MultipartFormTest, APacketSizeEndsAReadAfterThePartThatReachesItAndEachPartReadWaits) {
  // Seconds that each part read waits.
  constexpr double kDelay = 0.02;
  URLRequest request = multipart(Value(), [](HcMultipartFormData& form) {
    // Four 60-byte fields, each becoming a part longer than 100 bytes once its delimiter and
    // header are counted.
    for (int i = 0; i < 4; ++i) form.appendPartWithFormData(Data(60, 'p'), "field" + std::to_string(i));
    form.throttleBandwidthWithPacketSize(100, kDelay);
  });
  auto body = testing::multipartBodyOf(request);
  EXPECT_EQ(body->numberOfBytesInPacket(), 100u);
  // A part's contentLength counts more than its 60 body bytes, as the assertion below requires.
  const auto firstPart = body->HTTPBodyParts()[0]->contentLength();
  ASSERT_GT(firstPart, 100u);  // one part read already passes the packet size

  body->open();
  std::vector<std::uint8_t> buffer(1000);
  const auto started = std::chrono::steady_clock::now();
  // The 1000-byte buffer could take more, but the read stops after the part that brings it to 100
  // bytes, here the first part.
  const long first = body->read(buffer.data(), buffer.size());
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(first, static_cast<long>(firstPart));
  // Each part read waits kDelay, so even this single-part read takes at least 0.02 seconds; a slow
  // machine only makes it longer.
  EXPECT_GE(waited, kDelay);

  // Without a packet size the same read takes every part.
  auto unthrottled = testing::multipartBodyOf(request)->copy();
  unthrottled->open();
  // The whole body fits the 1000-byte buffer, so one read returns all of contentLength.
  EXPECT_EQ(unthrottled->read(buffer.data(), buffer.size()), static_cast<long>(unthrottled->contentLength()));
}

TEST_F(MultipartFormTest, FileURLsThatAreNoFilesOrReachNothingAreRefused) {
  struct Case {
    const char* what;
    URL url;
    const char* reason;
  };
  // Both are refused with the same domain and code and told apart only by their failure reason.
  const std::vector<Case> cases{
      {"web URL", URL::URLWithString("http://example.test/a.png").value(), "Expected URL to be a file URL"},
      {"missing file", URL::fileURLWithPath(pathInSandbox("missing.png")), "File URL not reachable."},
  };
  for (const auto& c : cases) {
    HcStreamingMultipartFormData form(URLRequest(URL::URLWithString(kUploadURL)), 4);
    platform::ErrorRef error;
    EXPECT_FALSE(form.appendPartWithFileURL(c.url, "file", &error)) << c.what;
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->domain(), HcURLRequestSerializationErrorDomain) << c.what;
    EXPECT_EQ(error->code(), platform::NSURLErrorBadURL) << c.what;
    EXPECT_EQ(error->localizedFailureReason(), c.reason) << c.what;
    // A refused URL adds no part to the form.
    EXPECT_TRUE(form.bodyStream()->isEmpty()) << c.what;
    // Refusal does not depend on an error pointer being given.
    EXPECT_FALSE(form.appendPartWithFileURL(c.url, "file", nullptr)) << c.what;  // no error out: still refused
  }
}

TEST_F(MultipartFormTest, AFilePartIsNamedAndTypedByItsURL) {
  struct Case {
    const char* file;
    const char* type;
  };
  // Extensions match without regard to case, so photo.PNG gives image/png. An unknown or missing
  // extension gives application/octet-stream, and the filename keeps its case.
  for (const Case& c : {Case{"photo.PNG", "image/png"}, Case{"paper.qzx", "application/octet-stream"},
                        Case{"noextension", "application/octet-stream"}}) {
    const std::string path = pathInSandbox(c.file);
    testing::writeFile(path, "x");
    HcStreamingMultipartFormData form(URLRequest(URL::URLWithString(kUploadURL)), 4);
    ASSERT_TRUE(form.appendPartWithFileURL(URL::fileURLWithPath(path), "upload", nullptr)) << c.file;
    const auto headers = form.bodyStream()->HTTPBodyParts().front()->headers();
    EXPECT_EQ(headers->stringForKey("Content-Disposition"),
              std::string("form-data; name=\"upload\"; filename=\"") + c.file + "\"");
    EXPECT_EQ(headers->stringForKey("Content-Type"), c.type) << c.file;
  }
}

TEST_F(MultipartFormTest, NamesCannotAddHeaderLines) {
  URLRequest request = multipart(Dictionary::make({{"plain_name-1", Value("v")}}), [](HcMultipartFormData& form) {
    // Quote, CR and LF in a name go out as %22, %0D and %0A, so the injected text stays inside the
    // quoted parameter.
    form.appendPartWithFormData(bytes("x"), "evil\"\r\nX-Injected: 1");
    form.appendPartWithFileData(bytes("y"), "f", "a\".txt\r\n\r\nboom", "text/plain");
    // Length 9 keeps the NUL and the two high bytes; this part is checked only through the total
    // length.
    form.appendPartWithFormData(bytes("z"), std::string("nul\0and\xFF\xFE", 9));
  });
  const std::string text = readAll(*testing::multipartBodyOf(request));
  EXPECT_NE(text.find("name=\"plain_name-1\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("name=\"evil%22%0D%0AX-Injected: 1\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("filename=\"a%22.txt%0D%0A%0D%0Aboom\"\r\n"), std::string::npos);
  // No CR LF comes before the injected text, so it never starts a header line of its own.
  EXPECT_EQ(text.find("\r\nX-Injected"), std::string::npos);
  EXPECT_EQ(std::to_string(text.size()), request.valueForHTTPHeaderField("Content-Length"));
}

// Names are escaped so that servers reading quoted text either way (ending
// at the next quote, or with backslashes escaping) find the same parts with
// the same names; a name ending in a backslash would otherwise swallow the
// quote that closes it for one of them.
TEST_F(MultipartFormTest, EveryReaderFindsTheSamePartsAndNames) {
  // Names mixing backslashes, quotes, CR LF, a tab and a literal %25. The reader undoes only %22,
  // %5C, %0D and %0A, so for the names to compare equal a backslash must go out as %5C and the %
  // of %25 must go out unescaped.
  const std::string names[] = {"back\\", "a\\\"b", "\\\\", "quote\"", "cr\r\nlf", "tab\tand %25", "plain"};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    URLRequest request = multipart(Value(), [&](HcMultipartFormData& form) {
      form.appendPartWithFileData(bytes("file body"), name, name + ".txt", "text/plain");
      form.appendPartWithFormData(bytes("field value"), name);
      form.appendPartWithFormData(bytes("tail"), "after");
    });
    const std::string body = readAll(*testing::multipartBodyOf(request));
    // Each body is read both ways; a name that the two readers split differently fails under one
    // of them.
    for (auto quoting : {testing::QuotedText::EndsAtNextQuote, testing::QuotedText::BackslashEscapes}) {
      SCOPED_TRACE(quoting == testing::QuotedText::BackslashEscapes ? "backslash escapes" : "ends at next quote");
      const auto parts = testing::readMultipart(body, boundaryOf(request), quoting);
      ASSERT_TRUE(parts);
      // Exactly three parts: a misread quote would fail the read or change the count.
      ASSERT_EQ(parts->size(), 3u);
      const auto& file = (*parts)[0];
      ASSERT_EQ(file.parameters.size(), 2u);
      EXPECT_EQ(testing::unescapedPartName(file.parameters.at("name")), name);
      EXPECT_EQ(testing::unescapedPartName(file.parameters.at("filename")), name + ".txt");
      EXPECT_EQ(file.headers.at("content-type"), "text/plain");
      EXPECT_EQ(file.body, "file body");
      const auto& field = (*parts)[1];
      ASSERT_EQ(field.parameters.size(), 1u);
      EXPECT_EQ(testing::unescapedPartName(field.parameters.at("name")), name);
      EXPECT_EQ(field.body, "field value");
      // The tail part shows that the parts before it ended where they should.
      EXPECT_EQ((*parts)[2].parameters, (std::map<std::string, std::string>{{"name", "after"}}));
      EXPECT_EQ((*parts)[2].body, "tail");
    }
  }
}

// A part that cannot deliver what it declares fails the read instead of
// ending the body early, so a connection never sends it as complete.
TEST_F(MultipartFormTest, APartThatFailsOrEndsShortFailsTheRead) {
  // Files whose contents change after their parts are appended, so their declared lengths no
  // longer hold when the body is read.
  const std::string shrinking = pathInSandbox("shrinking.bin");
  const std::string vanishing = pathInSandbox("vanishing.bin");
  testing::writeFile(shrinking, std::string(1000, 'a'));
  testing::writeFile(vanishing, std::string(10, 'v'));
  // Code 5 is what the stream case expects back from the read.
  auto diskError = platform::Error::make("test.disk", 5, "The disk went away.");

  struct Case {
    const char* what;
    std::function<void(HcMultipartFormData&)> fill;
    // Runs after the request is built and before its body is read.
    std::function<void()> afterBuilding;
    long code;
  };
  const std::vector<Case> cases{
      {"stream failing midway",
       [&](HcMultipartFormData& form) {
         // Delivers abc and then fails with diskError, short of the 100 declared bytes.
         form.appendPartWithInputStream(std::make_shared<testing::FailingInputStream>("abc", diskError), "s", "s.bin",
                                        100, "application/x-test");
       },
       [] {}, 5},
      {"file shrunk after appending",
       [&](HcMultipartFormData& form) { form.appendPartWithFileURL(URL::fileURLWithPath(shrinking), "f", nullptr); },
       [&] { testing::writeFile(shrinking, std::string(500, 'a')); }, platform::NSURLErrorRequestBodyStreamExhausted},
      {"file removed after appending",
       [&](HcMultipartFormData& form) { form.appendPartWithFileURL(URL::fileURLWithPath(vanishing), "f", nullptr); },
       [&] { std::remove(vanishing.c_str()); }, ENOENT},
      {"huge declared length",
       [&](HcMultipartFormData& form) {
         form.appendPartWithInputStream(platform::InputStream::inputStreamWithData(bytes("tiny")), "s", "s.bin",
                                        std::int64_t{1} << 50, "application/x-test");
       },
       [] {}, platform::NSURLErrorRequestBodyStreamExhausted},
  };
  for (const auto& c : cases) {
    URLRequest request = multipart(Dictionary::make({{"a", Value(1)}}), c.fill);
    c.afterBuilding();
    auto body = testing::multipartBodyOf(request);
    ASSERT_TRUE(body) << c.what;
    bool failed = false;
    // A 64-byte buffer takes the body in many reads, so each failure is met partway through.
    readAll(*body, 64, &failed);
    EXPECT_TRUE(failed) << c.what;
    ASSERT_TRUE(body->streamError()) << c.what;
    // The part's own error code is passed on when it has one; a part that merely runs short gives
    // the exhausted code.
    EXPECT_EQ(body->streamError()->code(), c.code) << c.what;
  }
}

TEST_F(MultipartFormTest, ABodyWrittenToAFileEqualsTheStreamedOne) {
  const std::string filePath = pathInSandbox("photo.png");
  testing::writeFile(filePath, std::string(5000, 'i'));
  URLRequest request = multipart(Dictionary::make({{"a", Value(1)}}), [&](HcMultipartFormData& form) {
    ASSERT_TRUE(form.appendPartWithFileURL(URL::fileURLWithPath(filePath), "photo", nullptr));
  });
  // Read through a copy, so the request's stream is left for the writer below.
  const std::string streamed = readAll(*testing::multipartBodyOf(request)->copy());

  const std::string target = pathInSandbox("body.out");
  bool done = false;
  // Starts as a non-null error, so a success must overwrite it with none.
  platform::ErrorRef error = platform::Error::make("unset", 0);
  bool onMain = false;
  // Writes the body into target and returns a request with no body stream but the same
  // Content-Type; the block runs when writing ends.
  URLRequest upload = serializer_->requestWithMultipartFormRequest(request, URL::fileURLWithPath(target),
                                                                   [&](const platform::ErrorRef& e) {
                                                                     error = e;
                                                                     onMain = platform::Thread::isMainThread();
                                                                     done = true;
                                                                   });
  EXPECT_FALSE(upload.HTTPBodyStream());
  EXPECT_EQ(upload.valueForHTTPHeaderField("Content-Type"), request.valueForHTTPHeaderField("Content-Type"));
  // Spins until the block has run.
  ASSERT_TRUE(testing::runUntil([&] { return done; }));
  EXPECT_FALSE(error);
  // The completion block is called on the main thread.
  EXPECT_TRUE(onMain);
  // The written file matches the streamed body byte for byte.
  EXPECT_EQ(testing::readFile(target), streamed);
}

TEST_F(MultipartFormTest, WritingABodyReportsTheFirstFailure) {
  // Its only part delivers abc and fails with code 5, short of its 100 declared bytes.
  URLRequest request = multipart(Dictionary::make({{"a", Value(1)}}), [](HcMultipartFormData& form) {
    form.appendPartWithInputStream(
        std::make_shared<testing::FailingInputStream>("abc", platform::Error::make("test.disk", 5)), "s", "s.bin", 100,
        "application/x-test");
  });
  struct Case {
    const char* what;
    URLRequest request;
    std::string target;
  };
  const std::vector<Case> cases{
      {"failing part", request, pathInSandbox("out.bin")},
      {"folder missing", multipart(Dictionary::make({{"a", Value(1)}})), pathInSandbox("no/such/folder/out.bin")},
  };
  for (const auto& c : cases) {
    bool done = false;
    platform::ErrorRef error;
    serializer_->requestWithMultipartFormRequest(c.request, URL::fileURLWithPath(c.target),
                                                 [&](const platform::ErrorRef& e) {
                                                   error = e;
                                                   done = true;
                                                 });
    ASSERT_TRUE(testing::runUntil([&] { return done; })) << c.what;
    // Only that some error is reported is checked, not which one.
    EXPECT_TRUE(error) << c.what;
  }
}

TEST_F(MultipartFormTest, ARequestWithoutBodyStreamIsNotWritten) {
  // A plain inline body and no stream, so there is nothing to write.
  URLRequest plain(URL::URLWithString(kUploadURL));
  plain.setHTTPBody(bytes("inline"));
  bool called = false;
  URLRequest same = serializer_->requestWithMultipartFormRequest(
      plain, URL::fileURLWithPath(pathInSandbox("never.bin")), [&](const platform::ErrorRef&) { called = true; });
  // The request comes back with its body as it was.
  EXPECT_EQ(same.HTTPBody(), plain.HTTPBody());
  testing::runFor(0);
  EXPECT_FALSE(called);
  // No file is created at the target either.
  EXPECT_FALSE(platform::FileManager::defaultManager().fileExistsAtPath(pathInSandbox("never.bin")));
}

}  // namespace
}  // namespace talvenor
