/*
 * Builds URL requests in two steps. requestWithMethod makes a request from a method and URL text
 * and copies over only the properties the caller has set, which setObserved records in
 * changedKeyPaths_. requestBySerializingRequest then adds each default header the request lacks
 * and encodes the parameters as a query string: appended to the URL for methods in methodsInURI_,
 * otherwise sent as a form body. serializeAsDocument is the shared path for subclasses that write
 * the parameters as a document body instead. Only the headers and the query style are archived,
 * while copy also carries the query block.
 */
#include "httpclient/HcHTTPRequestSerializer.h"

#include "codec/json/base64.h"
#include "httpclient/HcDefaultHeaderValues.h"
#include "httpclient/HcQueryStringPair.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/format.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/text.h"

namespace talvenor {

namespace {

using platform::URLRequest;
using platform::Value;

constexpr std::string_view kAuthorization = "Authorization";
constexpr std::string_view kContentType = "Content-Type";
constexpr std::string_view kHeadersKey = "mutableHTTPRequestHeaders";
constexpr std::string_view kStyleKey = "queryStringSerializationStyle";

// The text in a platform encoding; empty when the encoding cannot hold it.
platform::Data bytesInEncoding(std::string_view text, std::uint32_t stringEncoding) {
  auto encoding = platform::encodingFromNumber(stringEncoding);
  if (!encoding) return {};
  return platform::dataUsingEncoding(text, *encoding).value_or(platform::Data{});
}

}  // namespace

std::shared_ptr<HcHTTPRequestSerializer> HcHTTPRequestSerializer::serializer() {
  return std::make_shared<HcHTTPRequestSerializer>();
}

// Registering here lets any process that has made a serializer decode archives. Accept-Language
// comes from the preferred languages, and the URI methods are stored upper case to match
// encodesParametersInURI.
HcHTTPRequestSerializer::HcHTTPRequestSerializer() : headers_(platform::Dictionary::make()) {
  registerArchiveClasses();
  headers_->setObject(Value(HcAcceptLanguageHeaderValue(platform::Locale::preferredLanguages())), "Accept-Language");
  headers_->setObject(Value(HcUserAgentHeaderValue()), "User-Agent");
  methodsInURI_ = {"GET", "HEAD", "DELETE"};
}

// applyChangedProperties walks this list, so its order is the order in which properties reach a
// request.
const std::vector<std::string>& HcHTTPRequestSerializer::observedRequestKeyPaths() {
  static const std::vector<std::string> keyPaths{"allowsCellularAccess",    "cachePolicy",
                                                 "HTTPShouldHandleCookies", "HTTPShouldUsePipelining",
                                                 "networkServiceType",      "timeoutInterval"};
  return keyPaths;
}

void HcHTTPRequestSerializer::setAllowsCellularAccess(bool allows) {
  setObserved(allowsCellularAccess_, allows, "allowsCellularAccess");
}

void HcHTTPRequestSerializer::setCachePolicy(unsigned policy) { setObserved(cachePolicy_, policy, "cachePolicy"); }

void HcHTTPRequestSerializer::setHTTPShouldHandleCookies(bool handle) {
  setObserved(HTTPShouldHandleCookies_, handle, "HTTPShouldHandleCookies");
}

void HcHTTPRequestSerializer::setHTTPShouldUsePipelining(bool pipelining) {
  setObserved(HTTPShouldUsePipelining_, pipelining, "HTTPShouldUsePipelining");
}

void HcHTTPRequestSerializer::setNetworkServiceType(unsigned type) {
  setObserved(networkServiceType_, type, "networkServiceType");
}

void HcHTTPRequestSerializer::setTimeoutInterval(double seconds) {
  setObserved(timeoutInterval_, seconds, "timeoutInterval");
}

// Removing a default only stops it being added, and a request that sets the field itself keeps its
// own value either way.
void HcHTTPRequestSerializer::setValue(std::optional<std::string> value, std::string_view field) {
  if (value) {
    headers_->setObject(Value(std::move(*value)), field);
  } else {
    headers_->removeObjectForKey(field);
  }
}

void HcHTTPRequestSerializer::setAuthorizationHeaderFieldWithUsername(std::string_view username,
                                                                      std::string_view password) {
  // Joins the two with a colon, so "ann" and "pw" give "ann:pw" before Base64. If encoding fails,
  // the header is just "Basic ".
  const std::string credentials = platform::format("%@:%@", username, password);
  setValue("Basic " + base64EncodedString(credentials).value_or(""), kAuthorization);
}

void HcHTTPRequestSerializer::setAuthorizationHeaderFieldWithToken(std::string_view token) {
  // For token abc the value is: Token token="abc".
  setValue(platform::format("Token token=\"%@\"", token), kAuthorization);
}

void HcHTTPRequestSerializer::clearAuthorizationHeader() { setValue(std::nullopt, kAuthorization); }

void HcHTTPRequestSerializer::setQueryStringSerializationWithStyle(unsigned style) {
  queryStyle_ = style;
  // Dropping the block lets the new style take effect, since a stored block always wins over the
  // style.
  queryBlock_ = nullptr;
}

void HcHTTPRequestSerializer::setQueryStringSerializationWithBlock(QueryStringSerialization block) {
  queryBlock_ = std::move(block);
}

std::optional<URLRequest> HcHTTPRequestSerializer::requestWithMethod(std::string_view method,
                                                                     std::string_view URLString,
                                                                     const Value& parameters,
                                                                     platform::ErrorRef* error) const {
  // A text that does not parse still gives a request, one without URL; the URI step later skips it
  // and drops the parameters.
  URLRequest request(platform::URL::URLWithString(URLString));
  request.setHTTPMethod(std::string(method));
  // Properties go on before serializing, because requestBySerializingRequest works from a copy of
  // this request.
  applyChangedProperties(request);
  return requestBySerializingRequest(request, parameters, error);
}

void HcHTTPRequestSerializer::applyChangedProperties(URLRequest& request) const {
  // Walking the fixed list rather than changedKeyPaths_ keeps a fixed order and ignores any other
  // names.
  for (const auto& keyPath : observedRequestKeyPaths()) {
    if (!changedKeyPaths_.contains(keyPath)) continue;
    if (keyPath == "allowsCellularAccess") {
      request.setAllowsCellularAccess(allowsCellularAccess_);
    } else if (keyPath == "cachePolicy") {
      request.setCachePolicy(static_cast<platform::URLRequestCachePolicy>(cachePolicy_));
    } else if (keyPath == "HTTPShouldHandleCookies") {
      request.setHTTPShouldHandleCookies(HTTPShouldHandleCookies_);
    } else if (keyPath == "HTTPShouldUsePipelining") {
      request.setHTTPShouldUsePipelining(HTTPShouldUsePipelining_);
    } else if (keyPath == "networkServiceType") {
      request.setNetworkServiceType(static_cast<platform::URLRequestNetworkServiceType>(networkServiceType_));
    } else if (keyPath == "timeoutInterval") {
      request.setTimeoutInterval(timeoutInterval_);
    }
  }
}

void HcHTTPRequestSerializer::addDefaultHeaders(URLRequest& request) const {
  headers_->forEach([&request](const std::string& field, const Value& value) {
    // Only fields the request lacks are filled in, so a request with its own User-Agent keeps it.
    if (!request.valueForHTTPHeaderField(field)) request.setValue(value.stringValue(), field);
  });
}

bool HcHTTPRequestSerializer::encodesParametersInURI(const URLRequest& request) const {
  // The method is upper-cased before lookup, so "get" matches "GET"; the set must therefore hold
  // upper-case names.
  return methodsInURI_.contains(platform::uppercaseString(request.HTTPMethod()));
}

std::optional<URLRequest> HcHTTPRequestSerializer::requestBySerializingRequest(const URLRequest& request,
                                                                               const Value& parameters,
                                                                               platform::ErrorRef* error) const {
  URLRequest serialized = request;
  addDefaultHeaders(serialized);
  // Without parameters only the default headers are added: no query and no Content-Type.
  if (parameters.isAbsent()) return serialized;

  std::optional<std::string> query;
  if (queryBlock_) {
    // The block receives the caller's request, without the default headers. Its nullopt aborts the
    // whole request, with *error left to the block.
    query = queryBlock_(request, parameters, error);
    if (!query) return std::nullopt;
  } else if (queryStyle_ == HcHTTPRequestQueryStringDefaultStyle) {
    query = queryStringFromParameters(parameters, stringEncoding_);
  }
  // Any other style has no encoding: the parameters are not sent.
  if (!query) return serialized;

  if (encodesParametersInURI(request)) {
    // With no URL there is nothing to append to, so the parameters are silently dropped.
    if (const auto& url = serialized.url()) {
      // An existing query gets another pair, so a?x=1 plus y=2 becomes a?x=1&y=2, while a URL
      // without a query becomes a?y=2.
      const char* separator = url->query() ? "&" : "?";
      serialized.setURL(platform::URL::URLWithString(url->absoluteString() + separator + *query));
    }
  } else {
    // A Content-Type the caller set is kept; the form type only fills a gap.
    if (!serialized.valueForHTTPHeaderField(std::string(kContentType))) {
      serialized.setValue("application/x-www-form-urlencoded", std::string(kContentType));
    }
    serialized.setHTTPBody(bytesInEncoding(*query, stringEncoding_));
  }
  return serialized;
}

std::optional<URLRequest> HcHTTPRequestSerializer::serializeAsDocument(const URLRequest& request,
                                                                       const Value& parameters,
                                                                       platform::ErrorRef* error,
                                                                       std::string_view contentType,
                                                                       const DocumentWriter& write) const {
  // The qualified call bypasses virtual dispatch, so a subclass's override calling this never
  // loops back into itself.
  if (encodesParametersInURI(request)) return HcHTTPRequestSerializer::requestBySerializingRequest(request, parameters, error);

  URLRequest serialized = request;
  addDefaultHeaders(serialized);
  if (parameters.isAbsent()) return serialized;
  if (!serialized.valueForHTTPHeaderField(std::string(kContentType))) {
    serialized.setValue(std::string(contentType), std::string(kContentType));
  }
  // A write failure still returns the request, with its body cleared, so callers must check *error
  // rather than the result.
  platform::ErrorRef writeError;
  auto body = write(parameters, &writeError);
  if (!body) {
    platform::fail(error, writeError);
    serialized.setHTTPBody(std::nullopt);
    return serialized;
  }
  serialized.setHTTPBody(std::move(*body));
  return serialized;
}

// Only headers and style are archived: properties, string encoding, URI methods and the query
// block return to their defaults on decode.
void HcHTTPRequestSerializer::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeObject(Value(headers_), kHeadersKey);
  coder.encodeInteger(queryStyle_, kStyleKey);
}

// A header dictionary holding any non-string value, or a missing style key, fails the whole decode
// before any member changes.
bool HcHTTPRequestSerializer::initWithCoder(platform::KeyedUnarchiver& coder) {
  auto headers = coder.decodeObjectForKey(kHeadersKey).asDictionary();
  bool allText = headers != nullptr;
  if (headers) {
    headers->forEach([&allText](const std::string&, const Value& value) { allText = allText && value.isString(); });
  }
  if (!allText || !coder.containsValueForKey(kStyleKey)) {
    coder.failWithError(platform::cocoaError(platform::NSCoderReadCorruptError,
                                             "The request serializer's headers or query style are missing or "
                                             "of the wrong kind."));
    return false;
  }
  // A mutable copy so that later setValue calls can edit it without touching the decoded
  // dictionary.
  headers_ = headers->mutableCopy();
  // Any style other than the default one means parameters are not sent.
  queryStyle_ = static_cast<unsigned>(coder.decodeIntegerForKey(kStyleKey));
  return true;
}

std::shared_ptr<HcHTTPRequestSerializer> HcHTTPRequestSerializer::copy() const {
  // Headers are copied deeply, so edits to the copy do not reach this serializer. Properties,
  // string encoding, URI methods and the set-property marks start at their defaults.
  auto fresh = std::make_shared<HcHTTPRequestSerializer>();
  copyStateInto(*fresh);
  return fresh;
}

// Protected so that subclass copy overrides can carry the same state.
void HcHTTPRequestSerializer::copyStateInto(HcHTTPRequestSerializer& fresh) const {
  fresh.headers_ = headers_->mutableCopy();
  fresh.queryStyle_ = queryStyle_;
  fresh.queryBlock_ = queryBlock_;
}

}  // namespace talvenor
