/*
 * Runs one HTTP call from build to report. The factories fill a shared RORequest. connect() builds
 * the URLRequest (User-Agent, body from generatePostBody) and hands the request to a URLConnection
 * as its delegate. The connection callbacks collect the reply bytes into responseData_. When
 * loading ends, handleResponseData and parseJsonResponse set responseObject_ from the call
 * description, then either report a result or route an error through failWithError. finish() drops
 * the buffer, the connection and the in-flight scope. The delegate and debug delegate are held
 * weakly and locked at each report, so one that has gone away is not told.
 */
#include "sdk/tribuold/RORequest.h"

#include "codec/json/rd_json.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/format.h"
#include "platform/foundation/percent_escape.h"
#include "platform/foundation/run_loop.h"
#include "platform/net/network_errors.h"
#include "platform/ui/device.h"
#include "platform/ui/image.h"
#include "sdk/tribuold/ROError.h"
#include "sdk/tribuold/ROUtility.h"

namespace talvenor {

using platform::Data;
using platform::DictionaryRef;
using platform::Value;

namespace {

// Escaped in query values on top of the default set, so a value holding "&" or "=" cannot split or
// end its pair.
constexpr std::string_view kReservedCharacters = "!*'();:@&=+$,/?%#[]";
// The field whose presence switches the body to multipart and whose value, when it is an image,
// becomes the file part.
constexpr const char* kUploadKey = "upload";

// Data and image values are the ones serializeURL leaves out of a query string.
bool isBinary(const Value& value) { return value.isData() || value.asObjectOf<platform::Image>() != nullptr; }

// A field value as text: a string as it is, anything else by its
// description (a number as its digits).
std::string textOf(const Value& value) {
  if (const std::string* text = value.asString()) return *text;
  return value.description();
}

// Appends the text's bytes as they are, with no terminator or encoding step.
void append(Data& body, std::string_view text) { body.insert(body.end(), text.begin(), text.end()); }

}  // namespace

std::shared_ptr<RORequest> RORequest::make(RORequestParamRef param, DictionaryRef params, std::string httpMethod,
                                           std::weak_ptr<RORequestDelegate> delegate, std::string requestURL) {
  // Built with make_shared because connect and the connection callbacks call shared_from_this,
  // which needs the request to be owned by a shared_ptr.
  auto request = std::make_shared<RORequest>();
  request->delegate_ = std::move(delegate);
  request->url_ = std::move(requestURL);
  request->httpMethod_ = std::move(httpMethod);
  request->requestParamObject_ = std::move(param);
  // A null field dictionary becomes an empty one, so generatePostBody and isKindOfUIImage can use
  // params_ without a null check.
  request->params_ = params ? std::move(params) : platform::Dictionary::make();
  return request;
}

std::shared_ptr<RORequest> RORequest::getRequestWithParam(const RORequestParamRef& param, std::string httpMethod,
                                                          std::weak_ptr<RORequestDelegate> delegate,
                                                          std::string requestURL) {
  // A null param gives a request with no description and, through make, an empty field dictionary;
  // responseObject_ and the debug reports then stay off.
  return make(param, param ? param->requestParamToDictionary() : nullptr, std::move(httpMethod), std::move(delegate),
              std::move(requestURL));
}

std::shared_ptr<RORequest> RORequest::getRequestWithParams(const DictionaryRef& params, std::string httpMethod,
                                                           std::weak_ptr<RORequestDelegate> delegate,
                                                           std::string requestURL) {
  // The plain RORequestParam adds no fields of its own but gives the reply a base responseObject_,
  // and debug reports see its method, unset here and so reported as "".
  return make(std::make_shared<RORequestParam>(), params, std::move(httpMethod), std::move(delegate),
              std::move(requestURL));
}

std::string RORequest::escapedQueryValue(const Value& value) {
  // A value "a&b" comes out as "a%26b", so it stays one value in the query.
  return platform::addingPercentEscapes(textOf(value), {}, kReservedCharacters);
}

std::string RORequest::serializeURL(const std::string& baseURL, const DictionaryRef& params,
                                    const std::string& httpMethod) {
  (void)httpMethod;  // pictures and data are left out whatever the method
  const auto parsed = platform::URL::URLWithString(baseURL);
  const char* separator = parsed && parsed->query() ? "&" : "?";
  std::string pairs;
  if (params) {
    params->forEach([&pairs](const std::string& key, const Value& value) {
      // A skipped value leaves no empty pair or stray "&", since "&" is only written before a pair
      // that follows another.
      if (isBinary(value)) return;
      if (!pairs.empty()) pairs += '&';
      pairs += key + "=" + escapedQueryValue(value);
    });
  }
  return baseURL + separator + pairs;
}

Value RORequest::getRequestSessionKeyWithParams(const std::string& url) {
  // None of makeURLRequest's settings apply here: the request carries only the URL.
  const platform::URLRequest request(platform::URL::URLWithString(url));
  platform::ErrorRef error;
  // Blocks the calling thread until the reply or a failure; the response object is not asked for.
  const Data body = platform::URLConnection::sendSynchronousRequest(request, nullptr, &error);
  // A transport error or a body that is not UTF-8 gives an absent value; otherwise the result is
  // whatever RDJSON makes of the text.
  if (error) return {};
  const auto text = platform::stringWithData(body, platform::Encoding::UTF8);
  if (!text) return {};
  RDJSON json;
  return json.objectWithString(*text);
}

RORequest::~RORequest() {
  // Cleared before the cancel, so a callback reached during cancel finds no delegate to tell.
  delegate_.reset();
  if (connection_) connection_->cancel();
}

bool RORequest::delegateAnswers(RORequestDelegateMethod method) const {
  const auto delegate = delegate_.lock();
  // A delegate that has gone away answers nothing.
  return delegate && delegate->respondsToMethod(method);
}

std::optional<std::string> RORequest::paramMethod() const {
  // Absent only without a description; an unset method is reported as "", so callers may
  // dereference the result whenever requestParamObject_ is set.
  if (!requestParamObject_) return std::nullopt;
  return requestParamObject_->method().value_or("");
}

void RORequest::connect() {
  // Sent before the request is built, so it is heard even when the URL turns out unusable.
  if (auto delegate = delegate_.lock()) delegate->requestLoading(*this);
  const platform::URLRequest request = makeURLRequest();
  // The debug text is the field dictionary's description, not the bytes sent.
  if (auto debug = debugDelegate_.lock(); debug && requestParamObject_) {
    debug->requestToServer(params_->description(), *paramMethod());
  }
  auto self = shared_from_this();
  connection_ = platform::URLConnection::create(request, self);
  if (connection_) {
    // Opened only when a connection exists; finish() closes it after the last callback.
    inFlight_.emplace();
    return;
  }
  // A URL the platform cannot load fails on the next turn of the loop, as
  // the platform reports it.
  std::weak_ptr<RORequest> weak = self;
  // Copied so the error can carry the URL while the closure holds the request only weakly.
  const std::string failingURL = url_;
  // Deferred so the delegate hears the failure after connect() has returned; a request destroyed
  // meanwhile reports nothing.
  platform::RunLoop::current()->perform([weak, failingURL] {
    if (auto request = weak.lock()) {
      // No finish() is needed here, as no connection, buffer or scope was set.
      request->failWithError(platform::makeURLError(platform::NSURLErrorUnsupportedURL, failingURL));
    }
  });
}

platform::URLRequest RORequest::makeURLRequest() {
  platform::URLRequest request(platform::URL::URLWithString(url_),
                               platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData, kTimeoutInterval);
  request.setHTTPMethod(httpMethod_);
  const auto& device = platform::Device::currentDevice();
  // The SDK name followed by "(model; system name version)" of the current device.
  request.setValue(platform::format("%@ (%@; %@ %@)", kSDKName, device.model(), device.systemName(),
                                    device.systemVersion()),
                   "User-Agent");
  // Only the multipart body gets a Content-Type here; the form body is sent with none set by this
  // code.
  if (isKindOfUIImage()) {
    request.setValue(platform::format("multipart/form-data; boundary=%@", kBoundary), "Content-Type");
  }
  // The body is set whatever httpMethod_ is, GET included.
  request.setHTTPBody(generatePostBody());
  return request;
}

// The key alone decides multipart, even when its value is not an image.
bool RORequest::isKindOfUIImage() const { return params_ && params_->containsKey(kUploadKey); }

Data RORequest::generatePostBody() {
  Data body;
  if (!isKindOfUIImage()) {
    std::string pairs;
    // Pairs are joined by "&" with no leading or trailing separator; keys go in as they are and
    // only values pass through ROUtility::encodeString.
    params_->forEach([&pairs](const std::string& key, const Value& value) {
      if (!pairs.empty()) pairs += '&';
      pairs += key + "=" + ROUtility::encodeString(textOf(value));
    });
    append(body, pairs);
    return body;
  }
  const std::string boundary = kBoundary;
  // Layout: an opening boundary line, one text part per field each closed by a boundary line, the
  // file part, then the closing boundary with its trailing "--".
  append(body, "--" + boundary + "\r\n");
  params_->forEach([&](const std::string& key, const Value& value) {
    // The upload field is written once, as the file part after the loop.
    if (key == kUploadKey) return;
    append(body, "Content-Disposition: form-data; name = \"" + key + "\"\r\n\r\n");
    append(body, textOf(value));
    append(body, "\r\n--" + boundary + "\r\n");
  });
  append(body, "Content-Disposition: form-data; name=\"upload\";filename=no.jpg\r\n");
  append(body, "Content-Type:image/jpeg\r\n\r\n");
  // A non-image upload value, or an image with no PNG form, leaves the file part empty but still
  // present.
  if (const auto image = params_->objectForKey(kUploadKey).asObjectOf<platform::Image>()) {
    const Data png = platform::ImagePNGRepresentation(*image).value_or(Data{});
    body.insert(body.end(), png.begin(), png.end());
  }
  append(body, "\r\n--" + boundary + "--\r\n");
  return body;
}

// ---- Replies ----

void RORequest::connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponseRef& response) {
  // Reset on each response, so bytes that came with an earlier response are dropped.
  responseData_ = Data{};
  if (auto delegate = delegate_.lock()) delegate->requestDidReceiveResponse(*this, response);
}

void RORequest::connectionDidReceiveData(platform::URLConnection&, const Data& data) {
  // Data arriving before any response still gets a buffer.
  if (!responseData_) responseData_ = Data{};
  responseData_->insert(responseData_->end(), data.begin(), data.end());
}

platform::CachedURLResponseRef RORequest::connectionWillCacheResponse(platform::URLConnection&,
                                                                      const platform::CachedURLResponseRef&) {
  // Returning null keeps this reply out of the cache.
  return nullptr;
}

void RORequest::connectionDidFinishLoading(platform::URLConnection&) {
  // Keeps the request alive through the delegate calls, which may drop the last outside reference
  // before finish() runs.
  auto keep = shared_from_this();
  // A load that delivered no data is handled as an empty body.
  handleResponseData(responseData_.value_or(Data{}));
  finish();
}

void RORequest::connectionDidFailWithError(platform::URLConnection&, const platform::ErrorRef& error) {
  auto keep = shared_from_this();
  // The delegate hears the failure before the debug delegate does.
  failWithError(error);
  if (auto debug = debugDelegate_.lock(); debug && requestParamObject_) {
    debug->otherErrors(error ? error->description() : "", *paramMethod());
  }
  finish();
}

void RORequest::finish() {
  // Leaves the request with no connection or buffer; responseObject_ is kept for the delegate to
  // read.
  responseData_.reset();
  connection_.reset();
  inFlight_.reset();
}

void RORequest::handleResponseData(const Data& data) {
  // The raw bytes are reported before any parsing, whatever follows.
  if (auto delegate = delegate_.lock()) delegate->requestDidLoadRawResponse(*this, data);
  // Parsing, and with it responseObject_ and the debug report, is skipped when the delegate
  // answers neither DidLoad nor DidFailWithError. A delegate answering only DidFailWithROError
  // therefore never hears of a failed reply. The default respondsToMethod answers all three.
  if (!delegateAnswers(RORequestDelegateMethod::DidLoad) && !delegateAnswers(RORequestDelegateMethod::DidFailWithError)) {
    return;
  }
  platform::ErrorRef error;
  const Value result = parseJsonResponse(data, &error);
  if (auto debug = debugDelegate_.lock(); debug && requestParamObject_) {
    debug->responseFormServer(result.description(), *paramMethod());
  }
  if (error) {
    failWithError(error);
    return;
  }
  // An absent result with no error, a reply that is not UTF-8 or not JSON, is passed on as the raw
  // data.
  if (auto delegate = delegate_.lock()) delegate->requestDidLoad(*this, result ? result : Value(data));
}

Value RORequest::parseJsonResponse(const Data& data, platform::ErrorRef* error) {
  const std::optional<std::string> text = platform::stringWithData(data, platform::Encoding::UTF8);
  if (!text) return {};
  // A bare "true" becomes {result: "true"}; a bare "false" fails with kReplyErrorCode and
  // kFalseReplyMessage. Both return before responseObject_ is set.
  if (*text == "true") return Value(platform::Dictionary::make({{"result", "true"}}));
  if (*text == "false") {
    *error = formError(kReplyErrorCode, platform::Dictionary::make({{"error_msg", kFalseReplyMessage}}));
    return {};
  }
  RDJSON json;
  // responseObject_ is set before the error checks, so for an error reply failWithError can pass
  // on the description's own error instead of a wrapped platform one.
  const Value parsed = json.objectWithString(*text);
  if (requestParamObject_) {
    responseObject_ = requestParamObject_->requestResultToResponse(parsed);
    if (responseObject_) responseObject_->setParam(requestParamObject_);
  }
  // An array reply is never read as an error.
  if (parsed.isArray()) return parsed;
  const DictionaryRef reply = parsed.asDictionary();
  // Anything neither array nor dictionary gives an absent result and no error.
  if (!reply) return {};
  // Checked in order: "error" gives code kReplyErrorCode; "error_code" gives its value as the
  // code, e.g. {error_code: 202} gives code 202; "error_msg" or "error_reason" alone gives
  // kReplyErrorCode. In each case the whole reply is the user info and the result is absent.
  if (reply->containsKey("error")) {
    *error = formError(kReplyErrorCode, reply);
  } else if (reply->containsKey("error_code")) {
    *error = formError(reply->objectForKey("error_code").intValue(), reply);
  } else if (reply->containsKey("error_msg") || reply->containsKey("error_reason")) {
    *error = formError(kReplyErrorCode, reply);
  } else {
    return parsed;
  }
  return {};
}

platform::ErrorRef RORequest::formError(long code, const DictionaryRef& userInfo) {
  // Every error made here carries kErrorDomain.
  return std::make_shared<platform::Error>(kErrorDomain, code, userInfo);
}

void RORequest::failWithError(const platform::ErrorRef& error) {
  const auto delegate = delegate_.lock();
  // Without a live delegate a failure is dropped.
  if (!delegate) return;
  if (delegate->respondsToMethod(RORequestDelegateMethod::DidFailWithROError)) {
    // Prefers the error the description built from the reply; otherwise the platform error is
    // wrapped with ROError::errorWithNSError.
    const bool replyError = responseObject_ && responseObject_->error();
    delegate->requestDidFailWithROError(*this, replyError ? responseObject_->error() : ROError::errorWithNSError(error));
  } else if (delegate->respondsToMethod(RORequestDelegateMethod::DidFailWithError)) {
    delegate->requestDidFailWithError(*this, error);
  }
}

}  // namespace talvenor
