// The stream layer's TLS and proxy settings against the test server.
#include <gtest/gtest.h>

#include "platform/net/http_read_stream.h"
#include "platform/net/network_errors.h"
#include "stream_reader.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"

namespace talvenor::platform {
namespace {

using test::StreamReader;
using test::TestHttpServer;
using test::TestResponse;
using testing::runUntil;

// Both certificates are self-signed, so default validation has no anchor for the server's. Only
// naming its own certificate as an anchor, or turning chain validation off, lets the exchange
// through; an unrelated anchor still fails.
TEST(HTTPReadStreamTLSTest, ASelfSignedServerIsRefusedUnlessItsAnchorIsGiven) {
  auto certificate = test::TestCertificate::makeSelfSigned();
  auto stranger = test::TestCertificate::makeSelfSigned();
  TestHttpServer::Options options;
  options.tlsCertificate = certificate;
  TestHttpServer server(options);
  server.route("GET", "/secure", TestResponse::text("secret"));

  struct Case {
    const char* name;
    TLSSettings tls;
    bool succeeds;
  };
  TLSSettings byDefault;
  TLSSettings withAnchor;
  withAnchor.anchorCertificates = {certificate->certificateDER()};
  TLSSettings withOtherAnchor;
  withOtherAnchor.anchorCertificates = {stranger->certificateDER()};
  TLSSettings unchecked;
  unchecked.validatesCertificateChain = false;
  const Case cases[] = {
      {"default validation", byDefault, false},
      {"its anchor given", withAnchor, true},
      {"another anchor given", withOtherAnchor, false},
      {"validation switched off", unchecked, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StreamReader reader(HTTPReadStream::createForHTTPRequest(HTTPMessage::createRequest("GET", server.url("/secure"))));
    reader.stream->setTLSSettings(c.tls);
    reader.stream->open();
    ASSERT_TRUE(runUntil([&] { return reader.done(); }));
    if (c.succeeds) {
      EXPECT_EQ(reader.body, "secret");
    } else {
      ASSERT_TRUE(reader.stream->error());
      // A refusal must come as an OSStatus-domain error; the test accepts any code in the closed
      // range from -9818 to -9800 rather than one fixed value.
      EXPECT_EQ(reader.stream->error()->domain(), NSOSStatusErrorDomain);
      EXPECT_GE(reader.stream->error()->code(), -9818);
      EXPECT_LE(reader.stream->error()->code(), -9800);
    }
  }
}

// The origin uses the reserved .invalid domain, so the answer can only come through the proxy.
// Through an HTTP proxy, the request line carries the absolute URL while Host still names the
// origin.
TEST(HTTPReadStreamTLSTest, SendsThroughTheProxyItIsGiven) {
  TestHttpServer proxy;
  proxy.route("GET", "http://origin.invalid/page", TestResponse::text("via proxy"));
  StreamReader reader(
      HTTPReadStream::createForHTTPRequest(HTTPMessage::createRequest("GET", "http://origin.invalid/page")));
  reader.stream->setProxy({ProxySettings::Type::HTTP, "127.0.0.1", proxy.port()});
  reader.stream->open();
  ASSERT_TRUE(runUntil([&] { return reader.done(); }));
  EXPECT_EQ(reader.body, "via proxy");
  EXPECT_EQ(proxy.lastRequest().target, "http://origin.invalid/page");
  EXPECT_EQ(proxy.lastRequest().header("Host"), "origin.invalid");
}

}  // namespace
}  // namespace talvenor::platform
