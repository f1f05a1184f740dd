#include "platform/ui/web_page_fetch.h"

#include "platform/foundation/text.h"
#include "platform/foundation/utf8.h"
#include "platform/net/network_errors.h"
#include "platform/ui/web_page_source.h"

namespace talvenor::platform {

namespace {

// A redirect the delegate refused ends the load as the engine ends it.
ErrorRef frameLoadInterrupted() {
  return Error::make(std::string(kWebKitErrorDomain), kWebKitErrorFrameLoadInterrupted, "Frame load interrupted");
}

}  // namespace

std::shared_ptr<WebPageFetch> WebPageFetch::start(const URLRequest& request, AllowRedirect allowRedirect,
                                                  Done done) {
  if (!request.url()) return nullptr;
  auto fetch = std::make_shared<WebPageFetch>(std::move(allowRedirect), std::move(done), *request.url());
  fetch->loading_.emplace();
  fetch->connection_ = URLConnection::create(request, fetch, true);
  return fetch->connection_ ? fetch : nullptr;
}

void WebPageFetch::cancel() {
  if (connection_) connection_->cancel();
  connection_ = nullptr;
  loading_.reset();
  done_ = nullptr;
}

std::optional<URLRequest> WebPageFetch::connectionWillSendRequest(URLConnection& connection,
                                                                  const URLRequest& request,
                                                                  const URLResponseRef& redirectResponse) {
  if (!redirectResponse) return request;  // the first request, not a redirect
  // The check may end this fetch (a delegate that stops the load) and so
  // let go of the last hold on it; it lives until the call returns.
  const auto keepAlive = shared_from_this();
  if (allowRedirect_ && !allowRedirect_(request)) {
    connection.cancel();
    finish(std::nullopt, frameLoadInterrupted());
    return std::nullopt;
  }
  if (request.url()) url_ = *request.url();
  return request;
}

void WebPageFetch::connectionDidReceiveResponse(URLConnection& connection, const URLResponseRef& response) {
  body_.clear();
  if (response) url_ = response->url();
  // The connection follows redirects to web addresses only; one to another
  // scheme (a sign-in page's "auth://..." or an application's link) is a
  // navigation of the frame, asked of the delegate as the others are. The
  // page never loads it.
  auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
  if (!http || http->statusCode() < 300 || http->statusCode() > 399) return;
  const auto location = http->valueForHTTPHeaderField("Location");
  const auto target = location ? URL::URLWithString(*location, url_) : std::nullopt;
  if (!target) return;
  const std::string scheme = target->absoluteURL().scheme().value_or("");
  if (caseInsensitiveCompare(scheme, "http") == 0 || caseInsensitiveCompare(scheme, "https") == 0) return;
  const auto keepAlive = shared_from_this();
  connection.cancel();
  if (allowRedirect_ && !allowRedirect_(URLRequest(target->absoluteURL()))) {
    finish(std::nullopt, frameLoadInterrupted());
    return;
  }
  finish(std::nullopt, makeURLError(NSURLErrorUnsupportedURL, target->absoluteString()));
}

void WebPageFetch::connectionDidReceiveData(URLConnection& connection, const Data& data) {
  if (body_.size() + data.size() > kMaximumPageBytes) {
    connection.cancel();
    finish(std::nullopt, makeURLError(NSURLErrorDataLengthExceedsMaximum, url_.absoluteString()));
    return;
  }
  body_.append(data.begin(), data.end());
}

void WebPageFetch::connectionDidFinishLoading(URLConnection&) { finish(utf8::sanitized(body_), nullptr); }

void WebPageFetch::connectionDidFailWithError(URLConnection&, const ErrorRef& error) {
  finish(std::nullopt, error);
}

void WebPageFetch::finish(std::optional<std::string> text, const ErrorRef& error) {
  connection_ = nullptr;
  loading_.reset();
  Done done = std::move(done_);
  done_ = nullptr;
  if (done) done(std::move(text), url_, error);
}

}  // namespace talvenor::platform
