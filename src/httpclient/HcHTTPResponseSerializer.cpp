/*
 * Implements the base response serializer. validateResponse checks an HTTP reply's MIME type and
 * status code against two optional sets and chains the resulting errors through validationError.
 * passesValidationGate lets decoding subclasses tell a status-only failure from a type failure by
 * walking that chain. The two sets are the only state that is archived and copied; an unset set
 * accepts anything, while an empty set accepts nothing.
 */
#include "httpclient/HcHTTPResponseSerializer.h"

#include <algorithm>

#include "httpclient/HcLocalizedString.h"
#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/format.h"
#include "platform/net/network_errors.h"
#include "platform/net/url_loading_archive.h"

namespace talvenor {

namespace {

using platform::ErrorRef;
using platform::Value;

// Shared by encodeWithCoder and initWithCoder, so a key left out on encode reads back as an unset
// set.
constexpr std::string_view kStatusCodesKey = "acceptableStatusCodes";
constexpr std::string_view kContentTypesKey = "acceptableContentTypes";

// The user info holds the description, the failing URL as an absolute string and the response in
// archivable form. It also holds `underlying`, but only when one is given, which lets a status
// error carry the type error beneath it.
ErrorRef validationError(long code, std::string description, const platform::HTTPURLResponse& response,
                         const platform::URLResponseRef& responseRef, const ErrorRef& underlying) {
  auto userInfo = platform::Dictionary::make();
  userInfo->setObject(Value(std::move(description)), platform::NSLocalizedDescriptionKey);
  userInfo->setObject(Value(response.url().absoluteString()), platform::NSURLErrorFailingURLErrorKey);
  userInfo->setObject(platform::archivableURLResponse(responseRef), HcNetworkingOperationFailingURLResponseErrorKey);
  if (underlying) userInfo->setObject(Value(underlying), platform::NSUnderlyingErrorKey);
  return std::make_shared<platform::Error>(std::string(HcURLResponseSerializationErrorDomain), code, userInfo->copy());
}

// Reads an array stored under `key` into `set` (unset when the key is
// absent); false when it is no array or an element does not convert.
template <typename Set, typename Convert>
bool decodeArrayAsSet(platform::KeyedUnarchiver& coder, std::string_view key, std::optional<Set>& set,
                      Convert convert) {
  // Clearing first means an absent key yields an unset set (anything accepted) rather than the
  // value held before decoding.
  set.reset();
  if (!coder.containsValueForKey(key)) return true;
  auto elements = coder.decodeObjectForKey(key).asArray();
  if (!elements) return false;
  // Elements go into a set, so duplicates collapse: an archived [200, 200, 404] decodes to {200,
  // 404}. The target is assigned only after every element converts, so a bad element leaves it
  // unset.
  Set decoded;
  for (const auto& element : *elements) {
    auto converted = convert(element);
    if (!converted) return false;
    decoded.insert(std::move(*converted));
  }
  set = std::move(decoded);
  return true;
}

}  // namespace

ErrorRef HcErrorWithUnderlyingError(const ErrorRef& error, const ErrorRef& underlying) {
  // A missing error yields `underlying` itself, which may be null. An error that already has an
  // underlying error is returned unchanged, never overwritten.
  if (!error) return underlying;
  if (!underlying || error->underlyingError()) return error;
  auto userInfo = error->userInfo()->mutableCopy();
  userInfo->setObject(Value(underlying), platform::NSUnderlyingErrorKey);
  return std::make_shared<platform::Error>(error->domain(), error->code(), userInfo->copy());
}

bool HcErrorOrUnderlyingErrorHasCodeInDomain(const ErrorRef& error, long code, std::string_view domain) {
  // Follows underlyingError until the chain ends, so for a status error built over a type error
  // both codes are found.
  for (auto current = error; current; current = current->underlyingError()) {
    if (current->code() == code && current->domain() == domain) return true;
  }
  return false;
}

std::shared_ptr<HcHTTPResponseSerializer> HcHTTPResponseSerializer::serializer() {
  return std::make_shared<HcHTTPResponseSerializer>();
}

// statusCodesInRange(200, 100) yields 200 through 299.
HcHTTPResponseSerializer::HcHTTPResponseSerializer() : acceptableStatusCodes_(statusCodesInRange(200, 100)) {
  registerArchiveClasses();
}

HcHTTPResponseSerializer::StatusCodes HcHTTPResponseSerializer::statusCodesInRange(long location, long length) {
  StatusCodes codes;
  // The range is half-open, [location, location + length); a length of zero or less gives an empty
  // set, which accepts no status.
  for (long code = location; code < location + length; ++code) codes.insert(code);
  return codes;
}

bool HcHTTPResponseSerializer::validateResponse(const platform::URLResponseRef& response,
                                                const std::optional<platform::Data>& /*data*/, ErrorRef* error) const {
  const auto* http = dynamic_cast<const platform::HTTPURLResponse*>(response.get());
  // A null or non-HTTP response passes and leaves *error untouched.
  if (!http) return true;
  bool valid = true;
  ErrorRef made;
  // A reply with no MIME type is compared as the empty string.
  const std::string mimeType = http->MIMEType().value_or("");
  if (acceptableContentTypes_ && !acceptableContentTypes_->contains(mimeType)) {
    // Refused whatever the body's length: an empty body of the wrong type
    // must not pass as a successful reply with no object.
    valid = false;
    made = validationError(platform::NSURLErrorCannotDecodeContentData,
                           platform::format(HcNetworkingLocalizedString("Request failed: unacceptable content-type: %@"),
                                            http->MIMEType() ? Value(*http->MIMEType()) : Value()),
                           *http, response, nullptr);
  }
  if (acceptableStatusCodes_ && !acceptableStatusCodes_->contains(http->statusCode())) {
    valid = false;
    // `made` is still null when the type passed; otherwise the type error becomes the status
    // error's underlying error.
    made = validationError(
        platform::NSURLErrorBadServerResponse,
        platform::format(HcNetworkingLocalizedString("Request failed: %@ (%ld)"),
                         Value(platform::HTTPURLResponse::localizedStringForStatusCode(http->statusCode())),
                         Value(static_cast<long>(http->statusCode()))),
        *http, response, made);
  }
  // *error is written only on failure.
  if (!valid && error) *error = made;
  return valid;
}

bool HcHTTPResponseSerializer::passesValidationGate(const platform::URLResponseRef& response,
                                                    const std::optional<platform::Data>& data, ErrorRef* error) const {
  if (validateResponse(response, data, error)) return true;
  // Decoding goes ahead only when an error came back and no error in its chain is the type error.
  // A status error built over a type error therefore still blocks decoding.
  return error && !HcErrorOrUnderlyingErrorHasCodeInDomain(*error, platform::NSURLErrorCannotDecodeContentData,
                                                           HcURLResponseSerializationErrorDomain);
}

Value HcHTTPResponseSerializer::responseObjectForResponse(const platform::URLResponseRef& response,
                                                          const std::optional<platform::Data>& data,
                                                          ErrorRef* error) const {
  // The validation result is ignored: the data is answered as is, or null when there is none.
  validateResponse(response, data, error);
  return data ? Value(*data) : Value();
}

void HcHTTPResponseSerializer::encodeWithCoder(platform::KeyedArchiver& coder) const {
  // An empty set writes an empty array and decodes back as an empty set, which stays distinct from
  // unset.
  if (acceptableStatusCodes_) {
    auto codes = platform::Array::make();
    for (long code : *acceptableStatusCodes_) codes->addObject(Value(code));
    coder.encodeObject(Value(codes->copy()), kStatusCodesKey);
  }
  if (acceptableContentTypes_) {
    auto types = platform::Array::make();
    for (const auto& type : *acceptableContentTypes_) types->addObject(Value(type));
    coder.encodeObject(Value(types->copy()), kContentTypesKey);
  }
}

bool HcHTTPResponseSerializer::initWithCoder(platform::KeyedUnarchiver& coder) {
  // The && short-circuits: when the status codes fail to decode, the content types are not read
  // and keep their previous value.
  const bool intact = decodeArrayAsSet(coder, kStatusCodesKey, acceptableStatusCodes_,
                                       [](const Value& code) {
                                         return code.isNumber() ? std::optional(code.integerValue()) : std::nullopt;
                                       }) &&
                      decodeArrayAsSet(coder, kContentTypesKey, acceptableContentTypes_, [](const Value& type) {
                        return type.isString() ? std::optional(*type.asString()) : std::nullopt;
                      });
  if (!intact) {
    coder.failWithError(
        platform::cocoaError(platform::NSCoderReadCorruptError, "The response serializer's archive is damaged."));
    return false;
  }
  // Even with both sets intact, an error the coder already holds makes the decode fail.
  return !coder.error();
}

std::shared_ptr<HcHTTPResponseSerializer> HcHTTPResponseSerializer::copy() const {
  // serializer() builds a base-class serializer with default settings. Only the two sets carry
  // over, so the string encoding returns to its default.
  auto fresh = serializer();
  fresh->acceptableStatusCodes_ = acceptableStatusCodes_;
  fresh->acceptableContentTypes_ = acceptableContentTypes_;
  return fresh;
}

}  // namespace talvenor
