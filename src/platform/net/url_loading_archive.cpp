/*
 * Wraps URL requests and responses in archivable objects and registers, once, encoder and decoder
 * functions for them and for errors under their platform class names. Encoding writes each field
 * under a fixed key; decoding reads the same keys back and returns nullptr when a required key is
 * missing or of the wrong type, so a malformed archive yields no object rather than a partial one.
 * The public helpers turn a request or response into a Value for encodeObject and recover it from
 * what decodeObjectForKey returns.
 */
#include "platform/net/url_loading_archive.h"

#include <mutex>

#include "platform/foundation/collections.h"

namespace talvenor::platform {

namespace {

// Objects that carry a request or a response through an archive.
class ArchivedURLRequest final : public Object {
 public:
  explicit ArchivedURLRequest(URLRequest request) : request(std::move(request)) {}
  // The archive registry looks encoders and decoders up by this name, which matches the
  // registration below.
  std::string className() const override { return "NSURLRequest"; }
  URLRequest request;
};

class ArchivedURLResponse final : public Object {
 public:
  explicit ArchivedURLResponse(URLResponseRef response) : response(std::move(response)) {}
  // Chosen by dynamic type, so an HTTP response is written with the HTTP key set and read back by
  // the decoder that passes http as true.
  std::string className() const override {
    return dynamic_cast<const HTTPURLResponse*>(response.get()) ? "NSHTTPURLResponse" : "NSURLResponse";
  }
  URLResponseRef response;
};

// nullopt when the key is absent or holds anything but a string.
std::optional<std::string> textFor(KeyedUnarchiver& coder, std::string_view key) {
  Value value = coder.decodeObjectForKey(key);
  if (const auto* text = value.asString()) return *text;
  return std::nullopt;
}

void encodeRequest(const Object& object, KeyedArchiver& coder) {
  const auto& request = dynamic_cast<const ArchivedURLRequest&>(object).request;
  // A request without a URL writes no "URL" key; decodeRequest accepts that and rebuilds a request
  // with no URL.
  if (request.url()) coder.encodeObject(Value(request.url()->absoluteString()), "URL");
  coder.encodeObject(Value(request.HTTPMethod()), "HTTPMethod");
  auto fields = Dictionary::make();
  for (const auto& [name, value] : request.allHTTPHeaderFields()) fields->setObject(Value(value), name);
  coder.encodeObject(Value(fields), "allHTTPHeaderFields");
  if (request.HTTPBody()) coder.encodeObject(Value(*request.HTTPBody()), "HTTPBody");
  coder.encodeDouble(request.timeoutInterval(), "timeoutInterval");
  // Enums are stored as their integer values and cast back on decode.
  coder.encodeInteger(static_cast<long long>(request.cachePolicy()), "cachePolicy");
  coder.encodeBool(request.HTTPShouldHandleCookies(), "HTTPShouldHandleCookies");
  coder.encodeBool(request.HTTPShouldUsePipelining(), "HTTPShouldUsePipelining");
  coder.encodeBool(request.allowsCellularAccess(), "allowsCellularAccess");
  coder.encodeInteger(static_cast<long long>(request.networkServiceType()), "networkServiceType");
}

ObjectRef decodeRequest(KeyedUnarchiver& coder) {
  std::optional<URL> url;
  if (auto text = textFor(coder, "URL")) {
    url = URL::URLWithString(*text);
    // A URL that is present but does not parse rejects the whole request, unlike an absent one.
    if (!url) return nullptr;
  }
  auto method = textFor(coder, "HTTPMethod");
  auto fields = coder.decodeObjectForKey("allHTTPHeaderFields").asDictionary();
  // Method and header dictionary are required; the body and the scalar keys below are read without
  // a presence check.
  if (!method || !fields) return nullptr;
  URLRequest request(std::move(url));
  request.setHTTPMethod(*method);
  // The flag is checked only after the walk, so one non-string header value anywhere rejects the
  // request.
  bool fieldsAreText = true;
  fields->forEach([&](const std::string& name, const Value& value) {
    fieldsAreText = fieldsAreText && value.isString();
    request.setValue(value.stringValue(), name);
  });
  if (!fieldsAreText) return nullptr;
  Value body = coder.decodeObjectForKey("HTTPBody");
  // A body of any other type is ignored rather than rejecting the request.
  if (const auto* bytes = body.asData()) request.setHTTPBody(*bytes);
  request.setTimeoutInterval(coder.decodeDoubleForKey("timeoutInterval"));
  request.setCachePolicy(static_cast<URLRequestCachePolicy>(coder.decodeIntegerForKey("cachePolicy")));
  request.setHTTPShouldHandleCookies(coder.decodeBoolForKey("HTTPShouldHandleCookies"));
  request.setHTTPShouldUsePipelining(coder.decodeBoolForKey("HTTPShouldUsePipelining"));
  request.setAllowsCellularAccess(coder.decodeBoolForKey("allowsCellularAccess"));
  request.setNetworkServiceType(
      static_cast<URLRequestNetworkServiceType>(coder.decodeIntegerForKey("networkServiceType")));
  return std::make_shared<ArchivedURLRequest>(std::move(request));
}

void encodeResponse(const Object& object, KeyedArchiver& coder) {
  const auto& response = dynamic_cast<const ArchivedURLResponse&>(object).response;
  coder.encodeObject(Value(response->url().absoluteString()), "URL");
  // HTTP responses store only status, version and header fields and return early; the MIME type,
  // length and encoding keys are written just for plain responses.
  if (const auto* http = dynamic_cast<const HTTPURLResponse*>(response.get())) {
    coder.encodeInteger(http->statusCode(), "statusCode");
    coder.encodeObject(Value(http->HTTPVersion()), "HTTPVersion");
    coder.encodeObject(Value(http->allHeaderFields()), "allHeaderFields");
    return;
  }
  coder.encodeObject(response->MIMEType() ? Value(*response->MIMEType()) : Value(), "MIMEType");
  coder.encodeInteger(response->expectedContentLength(), "expectedContentLength");
  coder.encodeObject(response->textEncodingName() ? Value(*response->textEncodingName()) : Value(),
                     "textEncodingName");
}

ObjectRef decodeResponse(KeyedUnarchiver& coder, bool http) {
  auto text = textFor(coder, "URL");
  // The URL is required for both kinds of response.
  auto url = text ? URL::URLWithString(*text) : std::nullopt;
  if (!url) return nullptr;
  if (http) {
    auto version = textFor(coder, "HTTPVersion");
    auto fields = coder.decodeObjectForKey("allHeaderFields").asDictionary();
    // For HTTP the version and header dictionary are required; the status code is read without a
    // presence check.
    if (!version || !fields) return nullptr;
    return std::make_shared<ArchivedURLResponse>(std::make_shared<HTTPURLResponse>(
        *url, static_cast<int>(coder.decodeIntegerForKey("statusCode")), *version, fields));
  }
  // MIME type and text encoding are written as an empty Value when absent, so textFor gives
  // nullopt for them.
  return std::make_shared<ArchivedURLResponse>(std::make_shared<URLResponse>(
      *url, textFor(coder, "MIMEType"), coder.decodeIntegerForKey("expectedContentLength"),
      textFor(coder, "textEncodingName")));
}

void encodeError(const Object& object, KeyedArchiver& coder) {
  // Errors are archived as themselves, with no wrapper class.
  const auto& error = dynamic_cast<const Error&>(object);
  coder.encodeObject(Value(error.domain()), "NSDomain");
  coder.encodeInteger(error.code(), "NSCode");
  coder.encodeObject(Value(error.userInfo()), "NSUserInfo");
}

ObjectRef decodeError(KeyedUnarchiver& coder) {
  auto domain = textFor(coder, "NSDomain");
  if (!domain) return nullptr;
  return std::make_shared<Error>(*domain, static_cast<long>(coder.decodeIntegerForKey("NSCode")),
                                 coder.decodeObjectForKey("NSUserInfo").asDictionary());
}

}  // namespace

void registerURLLoadingArchiveClasses() {
  static std::once_flag once;
  // call_once makes repeated and concurrent calls register the classes a single time.
  std::call_once(once, [] {
    auto& registry = ArchiveClassRegistry::shared();
    // Each entry lists the class's ancestors, encoder and decoder; both response classes share
    // encodeResponse and differ only in the flag their decoder passes.
    registry.registerClass("NSURLRequest", {{"NSObject"}, encodeRequest, decodeRequest});
    registry.registerClass("NSURLResponse", {{"NSObject"}, encodeResponse,
                                             [](KeyedUnarchiver& coder) { return decodeResponse(coder, false); }});
    registry.registerClass("NSHTTPURLResponse", {{"NSURLResponse", "NSObject"}, encodeResponse,
                                                 [](KeyedUnarchiver& coder) { return decodeResponse(coder, true); }});
    registry.registerClass("NSError", {{"NSObject"}, encodeError, decodeError});
  });
}

// Must name the same four classes that registerURLLoadingArchiveClasses registers.
std::set<std::string, std::less<>> URLLoadingArchiveClassNames() {
  return {"NSURLRequest", "NSURLResponse", "NSHTTPURLResponse", "NSError"};
}

Value archivableURLRequest(const URLRequest& request) { return Value(std::make_shared<ArchivedURLRequest>(request)); }

Value archivableURLResponse(const URLResponseRef& response) {
  // A null response becomes an empty Value, which URLResponseFromArchivedValue maps back to
  // nullptr.
  return response ? Value(std::make_shared<ArchivedURLResponse>(response)) : Value();
}

std::optional<URLRequest> URLRequestFromArchivedValue(const Value& value) {
  // Null for a value of any other class, so such a value yields nullopt.
  auto archived = value.asObjectOf<ArchivedURLRequest>();
  if (!archived) return std::nullopt;
  return archived->request;
}

URLResponseRef URLResponseFromArchivedValue(const Value& value) {
  auto archived = value.asObjectOf<ArchivedURLResponse>();
  return archived ? archived->response : nullptr;
}

}  // namespace talvenor::platform
