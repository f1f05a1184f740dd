// What a request reports, and to whom: WireHTTPRequestDelegate (the
// request's delegate and its owning queue), WireProgressDelegate (upload
// and download progress receivers, and the owning queue) and
// WireRequestQueueReceiver (a queue, which hears both).
//
// Every method is optional. A receiver tells which ones it answers through
// respondsToSelector: by default it answers the reports whose presence
// changes nothing, and not the three whose presence changes what the
// request does (will-redirect makes the request wait for redirectToURL;
// did-receive-data makes it hand the body over instead of keeping it; the
// authentication reports make it wait for credentials). A receiver that
// implements one of those three overrides respondsToSelector too.
//
// Thread safety: reports reach receivers on the main thread.
#pragma once

#include <cstdint>

#include "platform/foundation/collections.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor {

class WireHTTPRequest;

// The methods of the two protocols, as the request's selector fields name
// them.
enum class WireSelector {
  // WireHTTPRequestDelegate
  requestStarted,
  requestDidReceiveResponseHeaders,
  requestWillRedirectToURL,
  requestFinished,
  requestFailed,
  requestRedirected,
  requestDidReceiveData,
  authenticationNeededForRequest,
  proxyAuthenticationNeededForRequest,
  // WireProgressDelegate
  setProgress,
  requestDidReceiveBytes,
  requestDidSendBytes,
  requestIncrementDownloadSizeBy,
  requestIncrementUploadSizeBy,
};

// Whether a receiver answers a method unless it says otherwise.
constexpr bool answersByDefault(WireSelector selector) {
  switch (selector) {
    case WireSelector::requestWillRedirectToURL:
    case WireSelector::requestDidReceiveData:
    case WireSelector::authenticationNeededForRequest:
    case WireSelector::proxyAuthenticationNeededForRequest:
      return false;
    default:
      return true;
  }
}

class WireHTTPRequestDelegate {
 public:
  virtual ~WireHTTPRequestDelegate() = default;

  virtual bool respondsToSelector(WireSelector selector) const { return answersByDefault(selector); }

  virtual void requestStarted(WireHTTPRequest& request) { (void)request; }
  virtual void requestDidReceiveResponseHeaders(WireHTTPRequest& request, const platform::DictionaryRef& headers) {
    (void)request;
    (void)headers;
  }
  // The receiver lets the redirect go on by calling request.redirectToURL.
  virtual void requestWillRedirectToURL(WireHTTPRequest& request, const platform::URL& newURL) {
    (void)request;
    (void)newURL;
  }
  virtual void requestFinished(WireHTTPRequest& request) { (void)request; }
  virtual void requestFailed(WireHTTPRequest& request) { (void)request; }
  virtual void requestRedirected(WireHTTPRequest& request) { (void)request; }
  virtual void requestDidReceiveData(WireHTTPRequest& request, const platform::Data& data) {
    (void)request;
    (void)data;
  }
  virtual void authenticationNeededForRequest(WireHTTPRequest& request) { (void)request; }
  virtual void proxyAuthenticationNeededForRequest(WireHTTPRequest& request) { (void)request; }
};

class WireProgressDelegate {
 public:
  virtual ~WireProgressDelegate() = default;

  virtual bool respondsToSelector(WireSelector selector) const { return answersByDefault(selector); }

  // A fraction from 0 to 1.
  virtual void setProgress(float progress) { (void)progress; }
  virtual void requestDidReceiveBytes(WireHTTPRequest& request, std::int64_t bytes) {
    (void)request;
    (void)bytes;
  }
  virtual void requestDidSendBytes(WireHTTPRequest& request, std::int64_t bytes) {
    (void)request;
    (void)bytes;
  }
  virtual void requestIncrementDownloadSizeBy(WireHTTPRequest& request, std::int64_t bytes) {
    (void)request;
    (void)bytes;
  }
  virtual void requestIncrementUploadSizeBy(WireHTTPRequest& request, std::int64_t bytes) {
    (void)request;
    (void)bytes;
  }
};

// The queue that owns a request hears both kinds of report.
class WireRequestQueueReceiver : public WireHTTPRequestDelegate, public WireProgressDelegate {
 public:
  bool respondsToSelector(WireSelector selector) const override { return answersByDefault(selector); }
};

}  // namespace talvenor
