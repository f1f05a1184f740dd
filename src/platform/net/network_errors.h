// The error domains and codes the network layer reports, in the platform's
// numbering (so callers compare them with the documented values), and the
// mapping from libcurl's results and the system's errno to them.
//
// Read streams report the stream layer's classes: POSIX errors in Darwin's
// numbering (broken pipe 32, not connected 57, reset 54, refused 61, timed
// out 60), the network layer's "connection lost" (-1005) and "host not
// found" (1), and TLS failures as OS status codes between -9800 and -9818.
// URL loading reports NSURLErrorDomain codes.
//
// Thread safety: pure functions.
#pragma once

#include <string_view>

#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/error.h"

namespace talvenor::platform {

inline constexpr std::string_view kCFErrorDomainCFNetwork = "kCFErrorDomainCFNetwork";
inline constexpr std::string_view NSOSStatusErrorDomain = "NSOSStatusErrorDomain";
inline constexpr std::string_view NSURLErrorDomain = "NSURLErrorDomain";

// POSIX codes as the platform numbers them.
enum class PlatformPOSIXError : long {
  BrokenPipe = 32,
  NetworkUnreachable = 51,
  ConnectionReset = 54,
  NotConnected = 57,
  TimedOut = 60,
  ConnectionRefused = 61,
  HostUnreachable = 65,
};

// Network-layer codes (kCFErrorDomainCFNetwork).
inline constexpr long kCFHostErrorHostNotFound = 1;
inline constexpr long kCFURLErrorNetworkConnectionLost = -1005;
inline constexpr long kCFURLErrorUnknown = -998;
inline constexpr long kCFErrorHTTPParseFailure = 303;

// TLS codes (NSOSStatusErrorDomain).
inline constexpr long errSSLProtocol = -9800;
inline constexpr long errSSLXCertChainInvalid = -9807;
inline constexpr long errSSLBadCert = -9808;
inline constexpr long errSSLClosedAbort = -9806;

// NSURLErrorDomain codes.
enum NSURLErrorCode : long {
  NSURLErrorUnknown = -1,
  NSURLErrorCancelled = -999,
  NSURLErrorBadURL = -1000,
  NSURLErrorTimedOut = -1001,
  NSURLErrorUnsupportedURL = -1002,
  NSURLErrorCannotFindHost = -1003,
  NSURLErrorCannotConnectToHost = -1004,
  NSURLErrorNetworkConnectionLost = -1005,
  NSURLErrorHTTPTooManyRedirects = -1007,
  NSURLErrorResourceUnavailable = -1008,
  NSURLErrorNotConnectedToInternet = -1009,
  NSURLErrorBadServerResponse = -1011,
  NSURLErrorUserCancelledAuthentication = -1012,
  NSURLErrorUserAuthenticationRequired = -1013,
  NSURLErrorZeroByteResource = -1014,
  NSURLErrorCannotDecodeContentData = -1016,
  NSURLErrorRequestBodyStreamExhausted = -1021,
  NSURLErrorDataLengthExceedsMaximum = -1103,
  NSURLErrorSecureConnectionFailed = -1200,
  NSURLErrorServerCertificateUntrusted = -1202,
  NSURLErrorClientCertificateRejected = -1205,
  NSURLErrorCannotCreateFile = -3000,
  NSURLErrorCannotOpenFile = -3001,
  NSURLErrorCannotMoveFile = -3005,
};

// What a finished libcurl transfer reports, as the stream layer's error.
// curlCode is a CURLcode; osErrno the transfer's CURLINFO_OS_ERRNO;
// reusedConnection whether the transfer ran on a kept connection and
// gotResponseBytes whether any byte of the response had arrived.
ErrorRef streamErrorForTransfer(int curlCode, long osErrno, bool reusedConnection, bool gotResponseBytes,
                                std::string_view detail);

// The URL loading system's error for a stream-layer error.
ErrorRef urlErrorForStreamError(const ErrorRef& streamError, const std::string& failingURL);

// An NSURLErrorDomain error with the platform's description and, when
// given, the failing URL and the underlying error in the user info.
ErrorRef makeURLError(long code, const std::string& failingURL = {}, const ErrorRef& underlying = nullptr);

// Whether a stream error is one of the "dropped connection" class a caller
// may retry once on a new connection (POSIX 32 or 57, or -1005).
bool isDroppedConnectionError(const Error& error);

}  // namespace talvenor::platform
