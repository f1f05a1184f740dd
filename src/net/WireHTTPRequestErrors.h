// The request engine's failures: one domain, "WireHTTPRequestErrorDomain",
// with a code per kind of failure and fixed messages carried as the
// localized description. Form requests (code 6) and the gzip codecs
// (code 11) use the same domain.
//
// Thread safety: pure functions; the prebuilt errors are immutable and may
// be shared by every thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/error.h"

namespace talvenor {

inline constexpr std::string_view WireHTTPRequestErrorDomain = "WireHTTPRequestErrorDomain";

enum WireNetworkErrorType : long {
  WireConnectionFailureErrorType = 1,
  WireRequestTimedOutErrorType = 2,
  WireAuthenticationErrorType = 3,
  WireRequestCancelledErrorType = 4,
  WireUnableToCreateRequestErrorType = 5,
  WireInternalErrorWhileBuildingRequestType = 6,
  WireInternalErrorWhileApplyingCredentialsType = 7,
  WireFileManagementError = 8,
  WireTooMuchRedirectionErrorType = 9,
  WireUnhandledExceptionError = 10,
  WireCompressionError = 11,
};

// The messages of the error table.
namespace wire_messages {
inline constexpr std::string_view kConnectionFailure = "A connection failure occurred";
inline constexpr std::string_view kSSLProblemFormat =
    "%@: SSL problem (possibly a bad/expired/self-signed certificate)";
inline constexpr std::string_view kTimedOut = "The request timed out";
inline constexpr std::string_view kAuthenticationNeeded = "Authentication needed";
inline constexpr std::string_view kCancelled = "The request was cancelled";
inline constexpr std::string_view kUnableToCreateRequest = "Unable to create request (bad url?)";
inline constexpr std::string_view kUnableToCreateReadStream = "Unable to create read stream";
inline constexpr std::string_view kUnableToStartConnection = "Unable to start HTTP connection";
inline constexpr std::string_view kNoProxyInformation =
    "Unable to obtain information on proxy servers needed for request";
inline constexpr std::string_view kNoAuthenticationObject =
    "Failed to get authentication object from response headers";
inline constexpr std::string_view kFailedToApplyCredentials = "Failed to apply credentials to request";
inline constexpr std::string_view kFailedToApplyProxyCredentials = "Failed to apply proxy credentials to request";
inline constexpr std::string_view kFileAttributesFormat = "Failed to get attributes for file at path '%@'";
inline constexpr std::string_view kFileMoveFormat = "Failed to move file from '%@' to '%@'";
inline constexpr std::string_view kFileDeleteFormat = "Failed to delete file at path '%@'";
inline constexpr std::string_view kTooManyRedirects = "The request failed because it redirected too many times";
}  // namespace wire_messages

// An error of the engine's domain with the message as its description and,
// when given, the underlying error.
platform::ErrorRef wireError(WireNetworkErrorType code, std::string_view message,
                             platform::ErrorRef underlying = nullptr);

// The connection failure for a stream error: the plain message, or the TLS
// variant when the stream error is an OS status from -9818 to -9800.
platform::ErrorRef wireConnectionFailure(const platform::ErrorRef& streamError);

// A file-system failure (code 8) with the file system's error underneath.
platform::ErrorRef wireFileError(std::string message, platform::ErrorRef underlying);

// An unexpected exception caught while a request was prepared (code 10):
// its name as the description, its reason as the failure reason, and an
// underlying error of code 10 carrying both.
platform::ErrorRef wireExceptionError(std::string_view name, std::string_view reason);

// The five errors made once and shared: codes 2, 3, 4, 5 and 9.
const platform::ErrorRef& WireRequestTimedOutError();
const platform::ErrorRef& WireAuthenticationError();
const platform::ErrorRef& WireRequestCancelledError();
const platform::ErrorRef& WireUnableToCreateRequestError();
const platform::ErrorRef& WireTooMuchRedirectionError();

}  // namespace talvenor
