/*
 * Builds, signs and sends one Tribu API request and delivers its outcome to the delegate on the
 * main queue. startAsynchronous reads the token on the calling thread and hands it to runOnWorker
 * on a global-queue worker. The worker builds the URL request, opens a connection and spins its
 * run loop until deliver or a cancel sets shouldExit_. deliver takes the delegate under the mutex,
 * so at most one message goes out, and clearDelegateAndCancel stops the connection on the worker's
 * own loop.
 */
#include "sdk/social/TribHttpRequest.h"

#include <cinttypes>

#include "platform/foundation/clock.h"
#include "platform/foundation/date.h"
#include "platform/foundation/dispatch.h"
#include "platform/net/network_errors.h"
#include "platform/security/random.h"
#include "platform/ui/device.h"
#include "sdk/PimApi/PeerHosts.h"
#include "sdk/social/OAuth2SignatureMethod.h"
#include "sdk/social/UnbuildableRequestError.h"

namespace talvenor {

namespace {

std::string apiHost() { return PeerHosts::hostAndPort(PeerHosts::current().tribuApiHost()); }

// Replaces only the first match; text without it comes back unchanged.
std::string replaceFirst(std::string text, std::string_view from, std::string_view to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Our own boundary text with a random part.
std::string newBoundary() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string boundary = "talvenor-tribu-boundary-";
  for (auto byte : platform::randomBytes(16)) {
    // Each random byte becomes two lowercase hex digits, so 16 bytes add 32 characters.
    boundary += kHex[byte >> 4];
    boundary += kHex[byte & 15];
  }
  return boundary;
}

void append(platform::Data& body, std::string_view text) { body.insert(body.end(), text.begin(), text.end()); }

}  // namespace

TribHttpRequest::TribHttpRequest(std::optional<platform::URL> url, TribQuery param)
    : url_(std::move(url)), param_(std::move(param)) {
  const auto& device = platform::Device::currentDevice();
  ua_ = "(" + device.model() + " " + device.systemName() + " " + device.systemVersion() + ")";
}

TribHttpRequest::~TribHttpRequest() = default;

std::shared_ptr<TribHttpRequest> TribHttpRequest::initWithURL(std::optional<platform::URL> url, TribQuery param) {
  return std::shared_ptr<TribHttpRequest>(new TribHttpRequest(std::move(url), std::move(param)));
}

std::shared_ptr<TribHttpRequest> TribHttpRequest::initWithPath(const std::string& path, TribQuery param) {
  return initWithURL(platform::URL::URLWithString("http://" + apiHost() + path), std::move(param));
}

void TribHttpRequest::setDelegate(std::shared_ptr<TribHttpRequestDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::optional<TribAccessToken> TribHttpRequest::accessToken() { return TribTokenStore::load(); }

void TribHttpRequest::addAuthorization(platform::URLRequest& request) { addAuthorization(request, accessToken()); }

void TribHttpRequest::addAuthorization(platform::URLRequest& request, const std::optional<TribAccessToken>& token) {
  if (!token || !token->accessToken) return;
  auto headers = request.allHTTPHeaderFields();
  // Any earlier Authorization header is removed first, so only one is sent.
  std::erase_if(headers, [](const auto& field) { return field.first == "Authorization"; });
  if (!token->isMac()) {
    headers.emplace_back("Authorization", "Bearer " + *token->accessToken);
  } else {
    const std::string host = apiHost();
    // Whole seconds are used, and this one reading goes into both the signed text and the header's
    // ts field, so the two agree.
    const long timestamp = static_cast<long>(platform::Clock::now());
    const std::string nonce = OAuth2SignatureMethod::getRandomStringForLength(8);
    const std::string& absolute = request.url() ? request.url()->absoluteString() : std::string();
    const size_t hostAt = absolute.find(host);
    const std::string uri = hostAt == std::string::npos ? std::string() : absolute.substr(hostAt + host.size());
    const std::string normalized = OAuth2SignatureMethod::normalizeRequest(
        std::to_string(timestamp), nonce, "", request.HTTPMethod(), uri, host, "80");
    const std::string mac = OAuth2SignatureMethod::sign(normalized, token->macKey.value_or(""));
    headers.emplace_back("Authorization", "MAC id=\"" + *token->accessToken + "\",ts=\"" +
                                              std::to_string(timestamp) + "\",nonce=\"" + nonce + "\",mac=\"" +
                                              mac + "\"");
  }
  request.setAllHTTPHeaderFields(std::move(headers));
}

void TribHttpRequest::buildMultipartFormDataPostBody(platform::URLRequest& request) const {
  if (!data_) return;
  const std::string boundary = newBoundary();
  platform::Data body;
  append(body, "--" + boundary + "\r\n");
  append(body, "Content-Disposition: form-data; name=\"" + data_->name + "\"; filename=\"" + data_->filename +
                   "\"\r\n");
  append(body, "Content-Type: " + data_->contenttype + "\r\n\r\n");
  body.insert(body.end(), data_->data.begin(), data_->data.end());
  append(body, "\r\n--" + boundary + "--\r\n");
  request.setValue("multipart/form-data; charset=utf-8; boundary=" + boundary, "Content-Type");
  request.setValue(std::to_string(body.size()), "Content-Length");
  request.setHTTPBody(std::move(body));
}

std::optional<platform::URLRequest> TribHttpRequest::buildURLRequest() const { return buildURLRequest(accessToken()); }

std::optional<platform::URLRequest> TribHttpRequest::buildURLRequest(
    const std::optional<TribAccessToken>& token) const {
  if (!url_) return std::nullopt;
  std::string text = url_->absoluteString();
  // Only a missing token or a bearer token moves the URL to https; a MAC token keeps http, whose
  // port the signature covers.
  if (!token || !token->isMac()) text = replaceFirst(text, "http://", "https://");
  if (!param_.empty()) text = TribUtility::serializeURL(text, param_);
  auto url = platform::URL::URLWithString(text);
  if (!url) return std::nullopt;
  platform::URLRequest request(*url, platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData,
                               timeoutInterval_);
  request.setHTTPMethod(httpMethod_);
  request.setValue(ua_, "User-Agent");
  addAuthorization(request, token);
  // The multipart body is added only for POST with a file part; the parameters stay in the query
  // either way.
  if (httpMethod_ == "POST" && data_) buildMultipartFormDataPostBody(request);
  return request;
}

void TribHttpRequest::startAsynchronous() {
  platform::DispatchQueue::global()->async(
      [self = shared_from_this(), token = accessToken()] { self->runOnWorker(token); });
}

void TribHttpRequest::runOnWorker(const std::optional<TribAccessToken>& token) {
  const auto request = buildURLRequest(token);
  if (!request) {
    // A call whose address cannot be made still ends, as a failure.
    deliver(std::nullopt, unbuildableRequestError());
    return;
  }
  const auto loop = platform::RunLoop::current();
  {
    std::lock_guard lock(mutex_);
    // This check sits under the same lock that publishes workerLoop_. A cancel that comes before
    // it finds no loop to wake, so the worker must see cancelled_ and quit; a cancel that comes
    // after it finds the loop.
    if (cancelled_) return;
    workerLoop_ = loop;
  }
  shouldExit_ = false;
  connection_ = platform::URLConnection::create(*request, shared_from_this());
  if (!connection_) {
    // deliver sets shouldExit_, so the run loop below is skipped when no connection could be made.
    deliver(std::nullopt, platform::makeURLError(platform::NSURLErrorUnsupportedURL));
  }
  while (!shouldExit_) {
    // A false return ends the wait even while shouldExit_ is still false.
    if (!loop->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::distantFuture())) break;
  }
  // Cancelling after the loop covers exits that did not come from a connection callback.
  if (connection_) connection_->cancel();
  connection_.reset();
  std::lock_guard lock(mutex_);
  workerLoop_.reset();
}

void TribHttpRequest::clearDelegateAndCancel() {
  std::shared_ptr<platform::RunLoop> loop;
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    delegate_.reset();
    loop = workerLoop_;
  }
  if (!loop) return;
  // The connection belongs to the worker's loop: stop it there.
  loop->perform([self = shared_from_this()] {
    self->shouldExit_ = true;
    if (self->connection_) self->connection_->cancel();
  });
  // The wake-up lets the blocked run call return, so the queued block runs and the while loop sees
  // shouldExit_.
  loop->wakeUp();
}

std::shared_ptr<TribHttpRequestDelegate> TribHttpRequest::takeDelegate() {
  std::lock_guard lock(mutex_);
  // Exchanging with nullptr hands the delegate out once, so a second delivery, or one after a
  // cancel, sends nothing.
  return std::exchange(delegate_, nullptr);
}

void TribHttpRequest::deliver(std::optional<platform::Data> body, platform::ErrorRef error) {
  platform::DispatchQueue::main()->async([self = shared_from_this(), body = std::move(body), error] {
    const auto delegate = self->takeDelegate();
    if (!delegate) return;
    if (body) {
      delegate->requestResponseWithData(*self, *body);
    } else {
      delegate->requestFailWithError(*self, error);
    }
  });
  // Set after queueing so the worker leaves its loop; the queued block holds its own reference to
  // the request.
  shouldExit_ = true;
}

void TribHttpRequest::connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponseRef&) {
  // Each new response starts the body afresh, so only the bytes after the last response are
  // delivered.
  responseData_.clear();
}

void TribHttpRequest::connectionDidReceiveData(platform::URLConnection&, const platform::Data& data) {
  responseData_.insert(responseData_.end(), data.begin(), data.end());
}

void TribHttpRequest::connectionDidFinishLoading(platform::URLConnection&) {
  deliver(std::exchange(responseData_, {}), nullptr);
}

void TribHttpRequest::connectionDidFailWithError(platform::URLConnection&, const platform::ErrorRef& error) {
  deliver(std::nullopt, error);
}

}  // namespace talvenor
