/*
 * Builds every error the request engine reports, all in the WireHTTPRequestErrorDomain domain.
 * Most come from wireError with a code and fixed message; the rest are made by wireExceptionError,
 * which builds its errors directly with info dictionaries. wireConnectionFailure picks its wording
 * from the stream error, and the five shared errors are built once on first use.
 */
#include "net/WireHTTPRequestErrors.h"

#include "platform/foundation/format.h"
#include "platform/net/network_errors.h"

namespace talvenor {

using platform::Dictionary;
using platform::Error;
using platform::ErrorRef;

ErrorRef wireError(WireNetworkErrorType code, std::string_view message, ErrorRef underlying) {
  return Error::make(std::string(WireHTTPRequestErrorDomain), code, std::string(message), std::move(underlying));
}

ErrorRef wireConnectionFailure(const ErrorRef& streamError) {
  std::string message(wire_messages::kConnectionFailure);
  // Worked case: an NSOSStatus error with code -9813 gets the SSL message, with kConnectionFailure
  // filled in for %@. Code -9799, or any other domain, keeps the plain message.
  if (streamError && streamError->domain() == platform::NSOSStatusErrorDomain && streamError->code() >= -9818 &&
      streamError->code() <= -9800) {
    message = platform::format(wire_messages::kSSLProblemFormat, std::string(wire_messages::kConnectionFailure));
  }
  return wireError(WireConnectionFailureErrorType, message, streamError);
}

ErrorRef wireFileError(std::string message, ErrorRef underlying) {
  return wireError(WireFileManagementError, message, std::move(underlying));
}

ErrorRef wireExceptionError(std::string_view name, std::string_view reason) {
  auto details = Dictionary::make();
  details->setObject(std::string(name), "name");
  details->setObject(std::string(reason), "reason");
  // The inner error keeps name and reason under plain "name" and "reason" keys. The outer one puts
  // them under the standard localized keys and links the inner one as its underlying error.
  auto underlying = std::make_shared<Error>(std::string(WireHTTPRequestErrorDomain), WireUnhandledExceptionError,
                                            details);
  auto info = Dictionary::make();
  info->setObject(std::string(name), platform::NSLocalizedDescriptionKey);
  info->setObject(std::string(reason), platform::NSLocalizedFailureReasonErrorKey);
  info->setObject(platform::Value(underlying), platform::NSUnderlyingErrorKey);
  return std::make_shared<Error>(std::string(WireHTTPRequestErrorDomain), WireUnhandledExceptionError, info);
}

// A function-local static is initialized once, even when first calls race. Every caller then gets
// the same immutable error object.
const ErrorRef& WireRequestTimedOutError() {
  static const ErrorRef error = wireError(WireRequestTimedOutErrorType, wire_messages::kTimedOut);
  return error;
}

const ErrorRef& WireAuthenticationError() {
  static const ErrorRef error = wireError(WireAuthenticationErrorType, wire_messages::kAuthenticationNeeded);
  return error;
}

const ErrorRef& WireRequestCancelledError() {
  static const ErrorRef error = wireError(WireRequestCancelledErrorType, wire_messages::kCancelled);
  return error;
}

const ErrorRef& WireUnableToCreateRequestError() {
  static const ErrorRef error = wireError(WireUnableToCreateRequestErrorType, wire_messages::kUnableToCreateRequest);
  return error;
}

const ErrorRef& WireTooMuchRedirectionError() {
  static const ErrorRef error = wireError(WireTooMuchRedirectionErrorType, wire_messages::kTooManyRedirects);
  return error;
}

}  // namespace talvenor
