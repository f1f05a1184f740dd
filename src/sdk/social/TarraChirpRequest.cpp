/*
 * Builds, sends and finishes one Chirp API call. buildURLRequest turns the URL, method and
 * parameters into a request: a query plus a multipart POST body, or a form body for the token
 * exchange. connect starts the connection, or queues a failure for a later loop turn. The
 * connection callbacks gather the bytes, and handleResponseData or failedWithError reaches the
 * delegate before finish() releases everything and tells the owning client. responseData_,
 * connection_ and inFlight_ are always cleared together.
 */
#include "sdk/social/TarraChirpRequest.h"

#include "codec/json/json_codec_deserializing.h"
#include "platform/foundation/format.h"
#include "platform/foundation/thread.h"
#include "platform/ui/image.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/social/TarraChirp.h"
#include "sdk/social/TribUtility.h"
#include "sdk/social/UnbuildableRequestError.h"

namespace talvenor {

namespace {

// An image or byte-data value: a file part, never a query value.
bool isRawData(const platform::Value& value) {
  return value.isData() || value.asObjectOf<platform::Image>() != nullptr;
}

std::string boundaryLine() { return std::string("--") + TarraChirpRequest::kBoundary + "\r\n"; }

}  // namespace

std::string TarraChirpRequest::apiBase() {
  // The host is read on every call, so each request uses whatever host PeerHosts::current() gives
  // at that moment.
  return "https://" + PeerHosts::hostAndPort(PeerHosts::current().chirpApiHost()) + "/2/";
}

std::string TarraChirpRequest::oauthBase() { return apiBase() + "oauth2/"; }

TarraChirpRequest::TarraChirpRequest(std::string url, std::string httpMethod, platform::DictionaryRef params,
                                     std::weak_ptr<TarraChirpRequestDelegate> delegate)
    : url_(std::move(url)),
      httpMethod_(std::move(httpMethod)),
      params_(params ? std::move(params) : platform::Dictionary::make()),
      delegate_(std::move(delegate)) {}

TarraChirpRequest::~TarraChirpRequest() {
  if (connection_) connection_->cancel();
}

std::shared_ptr<TarraChirpRequest> TarraChirpRequest::requestWithURL(std::string url, std::string httpMethod,
                                                                     platform::DictionaryRef params,
                                                                     std::weak_ptr<TarraChirpRequestDelegate> delegate) {
  return std::shared_ptr<TarraChirpRequest>(
      new TarraChirpRequest(std::move(url), std::move(httpMethod), std::move(params), std::move(delegate)));
}

std::shared_ptr<TarraChirpRequest> TarraChirpRequest::requestWithAccessToken(
    const std::string& accessToken, std::string url, std::string httpMethod, const platform::DictionaryRef& params,
    std::weak_ptr<TarraChirpRequestDelegate> delegate) {
  // The token goes into a copy, so the caller's dictionary never gains "access_token"; a null
  // dictionary gives one that holds only the token.
  auto withToken = params ? params->mutableCopy() : platform::Dictionary::make();
  withToken->setObject(accessToken, "access_token");
  return requestWithURL(std::move(url), std::move(httpMethod), std::move(withToken), std::move(delegate));
}

std::string TarraChirpRequest::serializeURL(const std::string& url, const platform::DictionaryRef& params,
                                            const std::string&) {
  return TribUtility::serializeURL(url, params);
}

std::optional<std::string> TarraChirpRequest::getParamValueFromUrl(std::string_view url, std::string name) {
  return TribUtility::getParamValueFromUrl(url, std::move(name));
}

void TarraChirpRequest::appendUTF8Body(platform::Data& body, std::string_view text) {
  body.insert(body.end(), text.begin(), text.end());
}

platform::Data TarraChirpRequest::postBodyHasRawData(bool* hasRawData) const {
  platform::Data body;
  // The body opens with a boundary line and each text part is followed by one, so the first file
  // part starts right after the last of them.
  appendUTF8Body(body, boundaryLine());
  std::vector<std::pair<std::string, platform::Value>> fileParts;
  params_->forEach([&](const std::string& key, const platform::Value& value) {
    if (isRawData(value)) {
      fileParts.emplace_back(key, value);
      return;
    }
    appendUTF8Body(body, platform::format("Content-Disposition: form-data; name=\"%@\"\r\n\r\n%@\r\n", key, value));
    appendUTF8Body(body, boundaryLine());
  });
  if (hasRawData) *hasRawData = !fileParts.empty();
  if (fileParts.empty()) return body;
  for (std::size_t i = 0; i < fileParts.size(); ++i) {
    const auto& [key, value] = fileParts[i];
    // File bytes do not end in CRLF, so each later part is preceded by CRLF and the boundary. With
    // two files the order is: boundary line, part one, CRLF boundary, part two, closing delimiter.
    if (i > 0) appendUTF8Body(body, std::string("\r\n--") + kBoundary + "\r\n");
    appendUTF8Body(body, platform::format("Content-Disposition: form-data; name=\"%@\"; filename=\"file\"\r\n", key));
    if (const auto image = value.asObjectOf<platform::Image>()) {
      appendUTF8Body(body, "Content-Type: image/png\r\nContent-Transfer-Encoding: binary\r\n\r\n");
      const auto png = platform::ImagePNGRepresentation(*image);
      // If the image gives no PNG bytes, the part keeps its headers with an empty body.
      if (png) body.insert(body.end(), png->begin(), png->end());
    } else {
      appendUTF8Body(body, "Content-Type: content/unknown\r\nContent-Transfer-Encoding: binary\r\n\r\n");
      body.insert(body.end(), value.asData()->begin(), value.asData()->end());
    }
  }
  // The closing delimiter is written only when there is a file part; a text-only body ends at its
  // last plain boundary line.
  appendUTF8Body(body, std::string("\r\n--") + kBoundary + "--\r\n");
  return body;
}

platform::URLRequest TarraChirpRequest::buildURLRequest() const {
  // Form mode keeps the bare URL; every other request carries the text parameters in its query,
  // POST included.
  const std::string address = sendsParamsAsForm_ ? url_ : serializeURL(url_, params_, httpMethod_);
  platform::URLRequest request(platform::URL::URLWithString(address),
                               platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData, kTimeoutSeconds);
  request.setHTTPMethod(httpMethod_);
  if (sendsParamsAsForm_) {
    // serializeURL("", ...) yields "?" followed by the pairs, and substr(1) drops the "?". For
    // example, a=1 and b=2 give "?a=1&b=2", which is sent as "a=1&b=2".
    const std::string form = serializeURL("", params_, httpMethod_).substr(1);
    request.setHTTPBody(platform::Data(form.begin(), form.end()));
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
  } else if (httpMethod_ == "POST") {
    bool hasRawData = false;
    request.setHTTPBody(postBodyHasRawData(&hasRawData));
    if (hasRawData) request.setValue(std::string("multipart/form-data; boundary=") + kBoundary, "Content-Type");
  }
  return request;
}

void TarraChirpRequest::connect() {
  const platform::URLRequest request = buildURLRequest();
  // A null URL means the address did not parse, so no connection is attempted.
  if (request.url()) connection_ = platform::URLConnection::create(request, shared_from_this(), true);
  if (connection_) {
    // The background-work scope lives exactly as long as the connection; finish and disconnect
    // reset both of them.
    inFlight_.emplace();
    return;
  }
  // A request that cannot be sent still ends, as a failure, on a later turn
  // of the loop: the caller gets the request back first, as it would with
  // one that fails on the network.
  const auto error = unbuildableRequestError();
  // The flag lets disconnect() call off the queued failure. The task delivers only if the flag is
  // still set when it runs, and it clears the flag so it delivers once.
  unsendable_ = true;
  platform::performOnMainThread(
      [self = shared_from_this(), error] {
        if (!std::exchange(self->unsendable_, false)) return;  // disconnected meanwhile
        self->failedWithError(error);
        self->finish();
      },
      false);
}

void TarraChirpRequest::disconnect() {
  unsendable_ = false;
  responseData_.clear();
  if (connection_) connection_->cancel();
  connection_.reset();
  inFlight_.reset();
}

platform::Value TarraChirpRequest::parseJSONData(const platform::Data& data, platform::ErrorRef* error) const {
  platform::ErrorRef parseError;
  platform::Value result = objectFromJSONData(data, JCParseStrict, &parseError);
  if (parseError) {
    auto userInfo = platform::Dictionary::make();
    userInfo->setObject(platform::Value(std::static_pointer_cast<platform::Object>(parseError)), "error");
    userInfo->setObject("Data parse error", platform::NSLocalizedDescriptionKey);
    if (error) *error = errorWithCode(kErrorCodeParse, userInfo);
    return {};
  }
  return result;
}

platform::ErrorRef TarraChirpRequest::errorWithCode(long code, platform::DictionaryRef userInfo) {
  return std::make_shared<platform::Error>(kErrorDomain, code, std::move(userInfo));
}

void TarraChirpRequest::failedWithError(const platform::ErrorRef& error) {
  if (const auto target = delegate()) target->requestDidFailWithError(this, error);
}

void TarraChirpRequest::handleResponseData(const platform::Data& data) {
  const auto target = delegate();
  if (target) target->requestDidReceiveRawData(*this, data);
  platform::ErrorRef error;
  const platform::Value result = parseJSONData(data, &error);
  if (error) {
    failedWithError(error);
    return;
  }
  // The delegate is looked up again because the raw-data callback may have released it.
  if (const auto later = delegate()) {
    later->requestDidFinishLoadingWithResult(*this, result.isAbsent() ? platform::Value(data) : result);
  }
}

void TarraChirpRequest::connectionDidReceiveResponse(platform::URLConnection&,
                                                     const platform::URLResponseRef& response) {
  // Each response starts the byte buffer afresh, so only the body that follows the last response
  // is parsed.
  responseData_.clear();
  if (const auto target = delegate()) target->requestDidReceiveResponse(*this, response);
}

void TarraChirpRequest::connectionDidReceiveData(platform::URLConnection&, const platform::Data& data) {
  responseData_.insert(responseData_.end(), data.begin(), data.end());
}

void TarraChirpRequest::connectionDidFinishLoading(platform::URLConnection&) {
  // self keeps the request alive through finish(), where the connection is reset and the client
  // drops its hold.
  const auto self = shared_from_this();
  const platform::Data data = std::move(responseData_);
  handleResponseData(data);
  finish();
}

void TarraChirpRequest::connectionDidFailWithError(platform::URLConnection&, const platform::ErrorRef& error) {
  const auto self = shared_from_this();
  failedWithError(error);
  finish();
}

void TarraChirpRequest::finish() {
  responseData_.clear();
  if (connection_) connection_->cancel();
  connection_.reset();
  inFlight_.reset();
  // The owner is told only after the connection and buffer are released, so the request is idle
  // when the client learns of it.
  if (const auto owner = tarrachirp()) owner->requestDidFinish(*this);
}

}  // namespace talvenor
