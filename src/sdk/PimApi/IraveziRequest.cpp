/*
 * Builds one HTTP request for the Pim SDK and turns its reply into delegate calls.
 * getRequestWithParams sets the URL, method and delegate and copies the parameters. connect asks
 * makeURLRequest for a platform URL request: a query for GET, or a form or multipart body for
 * POST, plus the cookie and extra headers. start then opens the connection with this object as its
 * delegate. The connection callbacks collect the body in responseText_, capped by maxReplyBytes,
 * and handleResponseData hands the raw bytes and the parsed JSON or an error to the delegate.
 * start sets connection_ and inFlight_ and finish clears them, while cancel drops only inFlight_.
 */
#include "sdk/PimApi/IraveziRequest.h"

#include "Tools/share/MultipartName.h"
#include "codec/json/rd_json.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/percent_escape.h"
#include "platform/foundation/run_loop.h"
#include "platform/net/network_errors.h"
#include "platform/ui/image.h"
#include "sdk/PimApi/JsPackageFetch.h"

namespace talvenor {

namespace {

using platform::Data;
using platform::DictionaryRef;
using platform::Value;

// Characters escaped in parameter values besides the ones a URL never holds.
constexpr std::string_view kReservedCharacters = "!*'();:@&=+$,/?%#[]";
// The quality pictures are sent at.
constexpr double kPictureQuality = 0.4;
constexpr const char* kFileNameKey = "filename";
constexpr const char* kDefaultFileName = "picture";
constexpr const char* kFalseReplyMessage = "This operation can not be completed";

// Data and images are the values that need a multipart body: encodedPairs skips them and
// makeURLRequest uses them to choose multipart.
bool isBinary(const Value& value) { return value.isData() || value.asObjectOf<platform::Image>() != nullptr; }

// A value sent as text: a string as it stands, anything else by its
// description (a number as its digits), so a caller's stray kind never
// stops a request.
std::string textOf(const Value& value) {
  if (const std::string* text = value.asString()) return *text;
  return value.description();
}

// "key=escaped value" pairs of the non-binary parameters joined by "&".
std::string encodedPairs(const DictionaryRef& params) {
  std::string pairs;
  if (!params) return pairs;
  params->forEach([&pairs](const std::string& key, const Value& value) {
    if (isBinary(value)) return;
    // The '&' goes before every pair but the first, so a skipped binary value leaves no empty
    // pair. For example, {a:"1", b:<data>, c:"x&y"} gives "a=1&c=x%26y" in the dictionary's
    // iteration order.
    if (!pairs.empty()) pairs += '&';
    // Keys go in as they stand and only values are escaped, with kReservedCharacters, so an '&',
    // '=' or '?' inside a value cannot split the pair or the query.
    pairs += key + "=" + platform::addingPercentEscapes(textOf(value), {}, kReservedCharacters);
  });
  return pairs;
}

// A part's field or file name between quotes: a quote, CR or LF in it would
// end the header or add headers of its own, so those are percent-escaped.
std::string quotedPartName(const std::string& name) { return "\"" + multipartQuotedName(name) + "\""; }

// The bytes of a binary parameter: data as it is, a picture as JPEG.
Data binaryBytes(const Value& value) {
  if (const Data* data = value.asData()) return *data;
  // isBinary lets only data or an image through, so a value that is not data is an image here.
  auto image = value.asObjectOf<platform::Image>();
  // If JPEG encoding fails, the bytes are empty, so the file part is still written, with no
  // content.
  return platform::ImageJPEGRepresentation(*image, kPictureQuality).value_or(Data{});
}

// UTF-8, or GB 18030 when the bytes are not UTF-8.
std::optional<std::string> replyText(const Data& data) {
  // When UTF-8 decoding yields nothing, GB 18030 is tried. If both fail, parseJsonResponse returns
  // an absent value with no error.
  if (auto text = platform::stringWithData(data, platform::Encoding::UTF8)) return text;
  return platform::stringWithData(data, platform::Encoding::GB18030);
}

}  // namespace

std::shared_ptr<IraveziRequest> IraveziRequest::getRequestWithParams(const DictionaryRef& params,
                                                                     std::string httpMethod,
                                                                     std::weak_ptr<IraveziRequestDelegate> delegate,
                                                                     std::string requestURL) {
  auto request = std::make_shared<IraveziRequest>();
  request->delegate_ = std::move(delegate);
  request->url_ = std::move(requestURL);
  request->httpMethod_ = std::move(httpMethod);
  // Entries are added to the request's own dictionary made by params(), so keys the caller adds or
  // removes afterwards do not change the request. A null params leaves it empty.
  if (params) request->params()->addEntriesFromDictionary(*params);
  return request;
}

std::string IraveziRequest::serializeURL(const std::string& baseUrl, const DictionaryRef& params) {
  // Forwards with "GET"; the method argument changes nothing in the result.
  return serializeURL(baseUrl, params, "GET");
}

std::string IraveziRequest::serializeURL(const std::string& baseUrl, const DictionaryRef& params,
                                         const std::string& httpMethod) {
  (void)httpMethod;  // binary values are left out whatever the method
  const auto parsed = platform::URL::URLWithString(baseUrl);
  const char* separator = parsed && parsed->query() ? "&" : "?";
  return baseUrl + separator + encodedPairs(params);
}

IraveziRequest::~IraveziRequest() {
  // The delegate is forgotten first, so liveDelegate() yields nullptr for any callback that still
  // arrives while the connection is cancelled.
  delegate_.reset();
  if (connection_) connection_->cancel();
}

const DictionaryRef& IraveziRequest::params() {
  // Made lazily, so params_ stays null until first asked for. makeURLRequest and
  // generateOtherPostBody read params_ directly and cope with null.
  if (!params_) params_ = platform::Dictionary::make();
  return params_;
}

const DictionaryRef& IraveziRequest::httpHeaders() {
  if (!httpHeaders_) httpHeaders_ = platform::Dictionary::make();
  return httpHeaders_;
}

void IraveziRequest::connect() {
  // The delegate hears requestLoading before the request is built, so before any connection
  // callback.
  if (auto delegate = liveDelegate()) delegate->requestLoading(*this);
  start(makeURLRequest());
}

void IraveziRequest::connectWithRequest(const platform::URLRequest& request) {
  if (auto delegate = liveDelegate()) delegate->requestLoading(*this);
  start(request);
}

platform::URLRequest IraveziRequest::makeURLRequest() {
  // Only GET puts the parameters in the URL. POST carries them in the body, and any other method
  // sends no parameters at all.
  const std::string address = httpMethod_ == "GET" ? serializeURL(url_, params_, httpMethod_) : url_;
  platform::URLRequest request(platform::URL::URLWithString(address),
                               platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData, kTimeoutInterval);
  request.setValue(kUserAgent, "User-Agent");
  request.setHTTPMethod(httpMethod_);

  // The sign-in cookie is sent only when "skey" and "uin" are both non-empty strings. For example,
  // uin "123" and skey "abc" give "_uin=123;_oskey=abc", while a number for either sends no
  // cookie.
  const Value skey = params_ ? params_->objectForKey("skey") : Value();
  const Value uin = params_ ? params_->objectForKey("uin") : Value();
  const std::string* skeyText = skey.asString();
  const std::string* uinText = uin.asString();
  if (skeyText && uinText && !skeyText->empty() && !uinText->empty()) {
    request.setValue("_uin=" + *uinText + ";_oskey=" + *skeyText, "Cookie");
  }
  // Extra headers are applied after the user agent and cookie, so an entry with the same name is
  // set last. Values that are not strings are skipped.
  if (httpHeaders_) {
    httpHeaders_->forEach([&request](const std::string& name, const Value& value) {
      if (const std::string* text = value.asString()) request.setValue(*text, name);
    });
  }
  // POST becomes multipart when any parameter is data or an image, with the same kBoundary that
  // generatePostBody writes. Otherwise the body is the form encoding and no Content-Type is set
  // here.
  if (httpMethod_ == "POST") {
    bool multipart = false;
    if (params_) params_->forEach([&multipart](const std::string&, const Value& value) { multipart |= isBinary(value); });
    if (multipart) {
      request.setValue(std::string("multipart/form-data; boundary=") + kBoundary, "Content-Type");
      request.setHTTPBody(generatePostBody());
    } else {
      request.setHTTPBody(generateOtherPostBody());
    }
  }
  return request;
}

void IraveziRequest::start(const platform::URLRequest& request) {
  // The connection gets this object's shared pointer as its delegate. The request must therefore
  // already be owned by a shared_ptr, as getRequestWithParams makes it; otherwise shared_from_this
  // throws std::bad_weak_ptr.
  auto self = shared_from_this();
  connection_ = platform::URLConnection::create(request, self);
  if (connection_) {
    // inFlight_ holds a BackgroundWork scope until finish or cancel resets it.
    inFlight_.emplace();
    return;
  }
  // The failing URL is the request's own when it has one, else url_.
  const std::string failingURL = request.url() ? request.url()->absoluteString() : url_;
  std::weak_ptr<IraveziRequest> weak = self;
  // The failure is posted to the run loop rather than reported at once, so the delegate hears it
  // after connect() returns. The weak pointer lets a request released in the meantime drop it
  // silently.
  platform::RunLoop::current()->perform([weak, failingURL] {
    if (auto request = weak.lock()) {
      request->failWithError(platform::makeURLError(platform::NSURLErrorUnsupportedURL, failingURL));
    }
  });
}

void IraveziRequest::cancel() {
  // With no connection nothing is running, and the delegate is kept.
  if (!connection_) return;
  connection_->cancel();
  inFlight_.reset();
  // Forgetting the delegate silences any callback the connection still delivers. connection_ stays
  // set, so loading() remains true.
  delegate_.reset();
}

Data IraveziRequest::generatePostBody() {
  // Layout for {name:"a", pic:<image>} with boundary B: "--B\r\n", the text part header and "a",
  // then "\r\n--B\r\n" and the file part with its JPEG bytes, then "\r\n--B--\r\n". Each part
  // after the first is preceded by the CRLF and boundary that close the one before.
  const std::string boundary = kBoundary;
  Data body;
  utfAppendBody(body, "--" + boundary + "\r\n");
  bool firstPart = true;
  auto beginPart = [&] {
    if (!firstPart) utfAppendBody(body, "\r\n--" + boundary + "\r\n");
    firstPart = false;
  };
  // Binary values are held back and written after all the text parts. A string "filename"
  // parameter is not sent as a field; it names every file part instead.
  std::vector<std::pair<std::string, Value>> files;
  std::string fileName;
  params()->forEach([&](const std::string& key, const Value& value) {
    if (isBinary(value)) {
      files.emplace_back(key, value);
    } else if (key == kFileNameKey && value.isString()) {
      fileName = *value.asString();
    } else {
      beginPart();
      utfAppendBody(body, "Content-Disposition: form-data; name=" + quotedPartName(key) + "\r\n\r\n");
      utfAppendBody(body, textOf(value));
    }
  });
  // With no usable "filename", every file part is named "picture". A "filename" that is not a
  // string was sent above as an ordinary text field.
  if (fileName.empty()) fileName = kDefaultFileName;
  for (const auto& [key, value] : files) {
    beginPart();
    utfAppendBody(body, "Content-Disposition: form-data; name=" + quotedPartName(key) +
                            "; filename=" + quotedPartName(fileName) + "\r\n");
    // Every file part claims image/jpeg, data values included.
    utfAppendBody(body, "Content-Type: image/jpeg\r\n\r\n");
    const Data bytes = binaryBytes(value);
    body.insert(body.end(), bytes.begin(), bytes.end());
  }
  utfAppendBody(body, "\r\n--" + boundary + "--\r\n");
  return body;
}

Data IraveziRequest::generateOtherPostBody() {
  Data body;
  // Uses the same encoding as the GET query, so the body holds only the parameters that are not
  // binary.
  utfAppendBody(body, encodedPairs(params_));
  return body;
}

// The string's bytes are appended unchanged, with no conversion.
void IraveziRequest::utfAppendBody(Data& body, std::string_view text) { body.insert(body.end(), text.begin(), text.end()); }

// ---- Replies ----

void IraveziRequest::connectionDidSendBodyData(platform::URLConnection&, long long bytesWritten,
                                               long long totalBytesWritten, long long totalBytesExpectedToWrite) {
  if (auto delegate = liveDelegate()) {
    delegate->requestDidSendBodyData(*this, bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
  }
}

void IraveziRequest::connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponseRef& response) {
  // Each response head restarts the buffer, so only the bytes after the last head are kept.
  responseText_ = Data{};
  if (auto delegate = liveDelegate()) delegate->requestDidReceiveResponse(*this, response);
  // An announced length over the cap fails at once, before any body arrives. An unknown length (-1
  // or no response) is checked chunk by chunk in connectionDidReceiveData.
  const long long announced = response ? response->expectedContentLength() : -1;
  if (connection_ && announced > 0 && static_cast<std::uint64_t>(announced) > maxReplyBytes()) failTooLarge();
}

void IraveziRequest::connectionDidReceiveData(platform::URLConnection&, const Data& data) {
  // A chunk that arrives with no head before it still gets a buffer.
  if (!responseText_) responseText_ = Data{};
  // The check runs before appending, so the buffer never exceeds maxReplyBytes(). With a 100-byte
  // cap and 90 bytes held, a 20-byte chunk fails and a 10-byte chunk is kept.
  if (responseText_->size() + data.size() > maxReplyBytes()) {
    failTooLarge();
    return;
  }
  responseText_->insert(responseText_->end(), data.begin(), data.end());
}

// Shares its bound with JsPackageFetch, so changing the script package limit changes this one too.
std::uint64_t IraveziRequest::maxReplyBytes() { return JsPackageFetch::maxBytes(); }

void IraveziRequest::failTooLarge() {
  // keep holds this object alive through the delegate call and finish, in case the delegate
  // releases its last reference to the request.
  auto keep = shared_from_this();
  const platform::URLConnectionRef connection = connection_;
  if (connection) connection->cancel();
  // The failing URL comes from the connection's original request when it has one, else url_.
  const std::string failingURL =
      connection && connection->originalRequest().url() ? connection->originalRequest().url()->absoluteString() : url_;
  failWithError(platform::makeURLError(platform::NSURLErrorDataLengthExceedsMaximum, failingURL));
  finish();
}

platform::CachedURLResponseRef IraveziRequest::connectionWillCacheResponse(platform::URLConnection&,
                                                                           const platform::CachedURLResponseRef&) {
  // Returning nullptr keeps every reply out of the URL cache.
  return nullptr;
}

void IraveziRequest::connectionDidFinishLoading(platform::URLConnection&) {
  auto keep = shared_from_this();
  // A load that ended with no response head is handled as empty bytes.
  handleResponseData(responseText_.value_or(Data{}));
  // finish runs after the delegate has heard the result, so during requestDidLoad loading() is
  // still true and responseText() still holds the reply.
  finish();
}

void IraveziRequest::connectionDidFailWithError(platform::URLConnection&, const platform::ErrorRef& error) {
  auto keep = shared_from_this();
  failWithError(error);
  finish();
}

void IraveziRequest::finish() {
  responseText_.reset();
  // Clearing connection_ is what makes loading() false, and dropping inFlight_ ends the
  // work-in-flight scope.
  connection_.reset();
  inFlight_.reset();
}

void IraveziRequest::handleResponseData(const Data& data) {
  // The raw bytes go to the delegate before parsing, whether or not the reply turns out to be an
  // error.
  if (auto delegate = liveDelegate()) delegate->requestDidLoadRawResponse(*this, data);
  platform::ErrorRef error;
  const Value result = parseJsonResponse(data, &error);
  // A parse error goes to requestDidFailWithError instead of requestDidLoad. A reply that is not
  // JSON sets no error, so it reaches requestDidLoad with an absent result.
  if (error) {
    failWithError(error);
  } else if (auto delegate = liveDelegate()) {
    delegate->requestDidLoad(*this, result, data);
  }
}

Value IraveziRequest::parseJsonResponse(const Data& data, platform::ErrorRef* error) {
  const std::optional<std::string> text = replyText(data);
  // Bytes in neither encoding give an absent result and no error.
  if (!text) return {};
  // A bare "true" reply becomes the dictionary {"result": "true"}, whose value is a string.
  if (*text == "true") return Value(platform::Dictionary::make({{"result", "true"}}));
  if (*text == "false") {
    *error = formError(kReplyErrorCode, platform::Dictionary::make({{"error_msg", kFalseReplyMessage}}));
    return {};
  }
  IVOSDKRDJSON json;
  const Value parsed = json.objectWithString(*text);
  const DictionaryRef reply = parsed.asDictionary();
  // Scalars and text that does not parse give an absent result with no error. Arrays pass through
  // without the error checks.
  if (!reply) return parsed.isArray() ? parsed : Value();
  // The keys are checked in order. Any "error" gives code kReplyErrorCode (10000). Otherwise
  // "error_code" gives its own integer, so {"error_code": 100030} gives code 100030. Otherwise
  // "error_msg" or "error_reason" gives 10000. The whole reply is the error's user info in each
  // case.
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

platform::ErrorRef IraveziRequest::formError(long code, const DictionaryRef& userInfo) {
  // Every error made here has domain kErrorDomain; the user info is the reply or a message
  // dictionary.
  return std::make_shared<platform::Error>(kErrorDomain, code, userInfo);
}

void IraveziRequest::failWithError(const platform::ErrorRef& error) {
  // With the delegate gone or forgotten, the error is dropped.
  if (auto delegate = liveDelegate()) delegate->requestDidFailWithError(*this, error);
}

}  // namespace talvenor
