// How transfer failures become the stream layer's errors, and those the
// URL loading system's.
#include "platform/net/network_errors.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace talvenor::platform {
namespace {

// streamErrorForTransfer takes the transfer result, the OS error number, whether the connection
// was reused, whether answer bytes had arrived, and a detail text that is not checked here.
TEST(NetworkErrorsTest, MapsTransferFailures) {
  struct Case {
    const char* name;
    CURLcode code;
    long osErrno;
    bool reused;
    bool gotBytes;
    std::string_view domain;
    long expected;
    bool dropped;
  };
  // The same failure maps differently by context. CURLE_RECV_ERROR with ECONNRESET becomes
  // connection-lost and counts as dropped when a reused connection gave no bytes, but stays a
  // POSIX error and is not dropped once bytes came on a fresh one. A broken pipe stays in the
  // POSIX domain yet counts as dropped, so dropped is not judged by domain alone.
  const Case cases[] = {
      {"kept connection closed", CURLE_RECV_ERROR, ECONNRESET, true, false, kCFErrorDomainCFNetwork,
       kCFURLErrorNetworkConnectionLost, true},
      {"nothing came back", CURLE_GOT_NOTHING, 0, false, false, kCFErrorDomainCFNetwork,
       kCFURLErrorNetworkConnectionLost, true},
      {"body cut short", CURLE_PARTIAL_FILE, 0, false, true, kCFErrorDomainCFNetwork, kCFURLErrorNetworkConnectionLost,
       true},
      {"broken pipe", CURLE_SEND_ERROR, EPIPE, false, false, NSPOSIXErrorDomain, 32, true},
      {"reset mid-answer", CURLE_RECV_ERROR, ECONNRESET, false, true, NSPOSIXErrorDomain, 54, false},
      {"refused", CURLE_COULDNT_CONNECT, ECONNREFUSED, false, false, NSPOSIXErrorDomain, 61, false},
      {"connect timed out", CURLE_COULDNT_CONNECT, ETIMEDOUT, false, false, NSPOSIXErrorDomain, 60, false},
      {"timed out", CURLE_OPERATION_TIMEDOUT, 0, false, false, NSPOSIXErrorDomain, 60, false},
      {"host not found", CURLE_COULDNT_RESOLVE_HOST, 0, false, false, kCFErrorDomainCFNetwork, kCFHostErrorHostNotFound,
       false},
      {"untrusted chain", CURLE_PEER_FAILED_VERIFICATION, 0, false, false, NSOSStatusErrorDomain,
       errSSLXCertChainInvalid, false},
      {"handshake failed", CURLE_SSL_CONNECT_ERROR, 0, false, false, NSOSStatusErrorDomain, errSSLProtocol, false},
      {"anything else", CURLE_OUT_OF_MEMORY, 0, false, false, kCFErrorDomainCFNetwork, kCFURLErrorUnknown, false},
  };
  // The two CURLE_COULDNT_CONNECT cases differ only in osErrno, which alone picks refused or timed
  // out; the expected POSIX codes are written as numbers, so the test pins the value the error
  // carries.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto error = streamErrorForTransfer(c.code, c.osErrno, c.reused, c.gotBytes, "detail");
    EXPECT_EQ(error->domain(), c.domain);
    EXPECT_EQ(error->code(), c.expected);
    EXPECT_EQ(isDroppedConnectionError(*error), c.dropped);
  }
}

// Each stream error becomes an NSURLErrorDomain error whose code depends on both its domain and
// its code. The original is kept as the underlying error, and the URL string is stored under the
// failing-URL key.
TEST(NetworkErrorsTest, TurnsStreamErrorsIntoURLErrors) {
  struct Case {
    std::string domain;
    long code;
    long expected;
  };
  const Case cases[] = {
      {std::string(NSPOSIXErrorDomain), 61, NSURLErrorCannotConnectToHost},
      {std::string(NSPOSIXErrorDomain), 60, NSURLErrorTimedOut},
      {std::string(NSPOSIXErrorDomain), 32, NSURLErrorNetworkConnectionLost},
      {std::string(kCFErrorDomainCFNetwork), kCFHostErrorHostNotFound, NSURLErrorCannotFindHost},
      {std::string(kCFErrorDomainCFNetwork), kCFURLErrorNetworkConnectionLost, NSURLErrorNetworkConnectionLost},
      {std::string(kCFErrorDomainCFNetwork), kCFURLErrorUnknown, NSURLErrorUnknown},
      {std::string(NSOSStatusErrorDomain), errSSLXCertChainInvalid, NSURLErrorServerCertificateUntrusted},
      {std::string(NSOSStatusErrorDomain), errSSLProtocol, NSURLErrorSecureConnectionFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain + " " + std::to_string(c.code));
    auto underlying = Error::make(c.domain, c.code);
    auto error = urlErrorForStreamError(underlying, "http://a.b/");
    EXPECT_EQ(error->domain(), NSURLErrorDomain);
    EXPECT_EQ(error->code(), c.expected);
    EXPECT_EQ(error->underlyingError(), underlying);
    EXPECT_EQ(error->userInfo()->stringForKey(NSURLErrorFailingURLErrorKey), "http://a.b/");
  }
}

}  // namespace
}  // namespace talvenor::platform
