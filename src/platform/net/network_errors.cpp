/*
 * Translates transfer failures into errors at two levels. streamErrorForTransfer maps a libcurl
 * result code and errno into stream errors in the POSIX, CFNetwork and OSStatus domains.
 * urlErrorForStreamError then maps those stream errors to NSURLErrorDomain codes through
 * makeURLError, which adds a description, the underlying error and the failing URL without its
 * user info. isDroppedConnectionError says which stream errors count as a dropped connection.
 */
#include "platform/net/network_errors.h"

#include <curl/curl.h>

#include <cerrno>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/net/url_parts.h"

namespace talvenor::platform {
namespace {

ErrorRef posix(PlatformPOSIXError code, std::string_view detail) {
  return Error::make(std::string(NSPOSIXErrorDomain), static_cast<long>(code), std::string(detail));
}
ErrorRef network(long code, std::string_view detail) {
  return Error::make(std::string(kCFErrorDomainCFNetwork), code, std::string(detail));
}
ErrorRef tls(long code, std::string_view detail) {
  return Error::make(std::string(NSOSStatusErrorDomain), code, std::string(detail));
}

// A failed connect, by what the system said.
ErrorRef connectError(long osErrno, std::string_view detail) {
  // Any errno other than the three listed, ECONNREFUSED included, becomes ConnectionRefused.
  switch (osErrno) {
    case ETIMEDOUT: return posix(PlatformPOSIXError::TimedOut, detail);
    case ENETUNREACH: return posix(PlatformPOSIXError::NetworkUnreachable, detail);
    case EHOSTUNREACH: return posix(PlatformPOSIXError::HostUnreachable, detail);
    default: return posix(PlatformPOSIXError::ConnectionRefused, detail);
  }
}

// Codes not listed get "unknown error"; the two authentication codes share one text.
const char* urlErrorDescription(long code) {
  switch (code) {
    case NSURLErrorCancelled: return "cancelled";
    case NSURLErrorBadURL: return "bad URL";
    case NSURLErrorTimedOut: return "The request timed out.";
    case NSURLErrorUnsupportedURL: return "unsupported URL";
    case NSURLErrorCannotFindHost: return "A server with the specified hostname could not be found.";
    case NSURLErrorCannotConnectToHost: return "Could not connect to the server.";
    case NSURLErrorNetworkConnectionLost: return "The network connection was lost.";
    case NSURLErrorHTTPTooManyRedirects: return "too many HTTP redirects";
    case NSURLErrorResourceUnavailable: return "resource unavailable";
    case NSURLErrorDataLengthExceedsMaximum: return "resource exceeds maximum size";
    case NSURLErrorNotConnectedToInternet: return "The Internet connection appears to be offline.";
    case NSURLErrorBadServerResponse: return "The server returned an invalid response.";
    case NSURLErrorUserCancelledAuthentication: return "The operation couldn't be completed.";
    case NSURLErrorUserAuthenticationRequired: return "The operation couldn't be completed.";
    case NSURLErrorCannotDecodeContentData: return "cannot decode raw data";
    case NSURLErrorRequestBodyStreamExhausted: return "request body stream exhausted";
    case NSURLErrorSecureConnectionFailed: return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case NSURLErrorServerCertificateUntrusted: return "The certificate for this server is invalid.";
    case NSURLErrorCannotOpenFile: return "cannot open file";
    default: return "unknown error";
  }
}

}  // namespace

ErrorRef streamErrorForTransfer(int curlCode, long osErrno, bool reusedConnection, bool gotResponseBytes,
                                std::string_view detail) {
  auto code = static_cast<CURLcode>(curlCode);
  // A kept connection the server had already closed fails before any byte
  // of the answer: that is the "lost connection" a caller retries.
  bool droppedKeptConnection = reusedConnection && !gotResponseBytes &&
                               (code == CURLE_GOT_NOTHING || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR);
  // Example: a reused connection failing with CURLE_RECV_ERROR and ECONNRESET before any answer
  // byte gives connection lost, while the same failure on a fresh connection gives
  // ConnectionReset.
  if (droppedKeptConnection) return network(kCFURLErrorNetworkConnectionLost, detail);
  switch (code) {
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return network(kCFURLErrorNetworkConnectionLost, detail);
    case CURLE_SEND_ERROR:
      // A send failure other than a reset becomes BrokenPipe, which isDroppedConnectionError
      // counts as dropped.
      return osErrno == ECONNRESET ? posix(PlatformPOSIXError::ConnectionReset, detail)
                                   : posix(PlatformPOSIXError::BrokenPipe, detail);
    case CURLE_RECV_ERROR:
      return osErrno == ECONNRESET ? posix(PlatformPOSIXError::ConnectionReset, detail)
                                   : network(kCFURLErrorNetworkConnectionLost, detail);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      // A failed proxy lookup reports the same host-not-found code as a failed host lookup.
      return network(kCFHostErrorHostNotFound, detail);
    case CURLE_COULDNT_CONNECT:
      return connectError(osErrno, detail);
    case CURLE_OPERATION_TIMEDOUT:
      return posix(PlatformPOSIXError::TimedOut, detail);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return tls(errSSLXCertChainInvalid, detail);
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CLIENTCERT:
      return tls(errSSLBadCert, detail);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      // Every other TLS failure is reported as a generic protocol error, which
      // urlErrorForStreamError turns into NSURLErrorSecureConnectionFailed.
      return tls(errSSLProtocol, detail);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
      return network(kCFErrorHTTPParseFailure, detail);
    default:
      // Not a dropped connection: nothing a caller should retry.
      return network(kCFURLErrorUnknown, detail);
  }
}

ErrorRef makeURLError(long code, const std::string& failingURL, const ErrorRef& underlying) {
  auto userInfo = Dictionary::make();
  // A null underlying error leaves that key out.
  if (underlying) userInfo->setObject(underlying, NSUnderlyingErrorKey);
  userInfo->setObject(std::string(urlErrorDescription(code)), NSLocalizedDescriptionKey);
  if (!failingURL.empty()) {
    // A user name and password written in the URL are secrets: errors are
    // shown, logged and passed around, so they never carry them.
    const std::string shown = urlWithoutUserInfo(failingURL);
    // The cleaned URL is stored under two keys; an empty URL sets neither.
    userInfo->setObject(shown, NSURLErrorFailingURLErrorKey);
    userInfo->setObject(shown, "NSErrorFailingURLStringKey");
  }
  // The user info is passed as a dictionary here, instead of the plain detail text that
  // Error::make takes above.
  return std::make_shared<Error>(std::string(NSURLErrorDomain), code, userInfo);
}

ErrorRef urlErrorForStreamError(const ErrorRef& streamError, const std::string& failingURL) {
  long code = NSURLErrorUnknown;
  // A null stream error still yields an error, NSURLErrorUnknown with the URL.
  if (!streamError) return makeURLError(code, failingURL);
  const std::string& domain = streamError->domain();
  long streamCode = streamError->code();
  // An error already in the URL domain is returned unchanged, without the failing URL being added.
  if (domain == NSURLErrorDomain) return streamError;
  if (domain == NSOSStatusErrorDomain) {
    // Example: errSSLXCertChainInvalid from a failed peer verification becomes
    // NSURLErrorServerCertificateUntrusted, and errSSLProtocol falls through to
    // NSURLErrorSecureConnectionFailed.
    code = streamCode == errSSLXCertChainInvalid ? NSURLErrorServerCertificateUntrusted
           : streamCode == errSSLBadCert         ? NSURLErrorClientCertificateRejected
                                                 : NSURLErrorSecureConnectionFailed;
  } else if (domain == kCFErrorDomainCFNetwork) {
    code = streamCode == kCFHostErrorHostNotFound            ? NSURLErrorCannotFindHost
           : streamCode == kCFErrorHTTPParseFailure         ? NSURLErrorBadServerResponse
           : streamCode == kCFURLErrorNetworkConnectionLost ? NSURLErrorNetworkConnectionLost
                                                            : NSURLErrorUnknown;
  } else if (domain == NSPOSIXErrorDomain) {
    switch (static_cast<PlatformPOSIXError>(streamCode)) {
      case PlatformPOSIXError::TimedOut: code = NSURLErrorTimedOut; break;
      case PlatformPOSIXError::ConnectionRefused:
      case PlatformPOSIXError::HostUnreachable: code = NSURLErrorCannotConnectToHost; break;
      case PlatformPOSIXError::NetworkUnreachable: code = NSURLErrorNotConnectedToInternet; break;
      // Every other POSIX code, including ConnectionReset and BrokenPipe, becomes
      // NSURLErrorNetworkConnectionLost.
      default: code = NSURLErrorNetworkConnectionLost; break;
    }
  }
  // Any other domain keeps NSURLErrorUnknown, with the stream error attached as underlying.
  return makeURLError(code, failingURL, streamError);
}

bool isDroppedConnectionError(const Error& error) {
  if (error.domain() == NSPOSIXErrorDomain) {
    // Only BrokenPipe and NotConnected count in the POSIX domain, so a ConnectionReset error gives
    // false.
    return error.code() == static_cast<long>(PlatformPOSIXError::BrokenPipe) ||
           error.code() == static_cast<long>(PlatformPOSIXError::NotConnected);
  }
  return error.domain() == kCFErrorDomainCFNetwork && error.code() == kCFURLErrorNetworkConnectionLost;
}

}  // namespace talvenor::platform
