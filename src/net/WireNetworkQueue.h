// WireNetworkQueue: an operation queue for WireHTTPRequest objects that
// starts suspended and runs only after go(), counts the requests it still
// owes an answer for, adds up the upload and download progress of all its
// requests for one progress receiver each, forwards the requests' reports
// to one delegate through settable methods, reports when its last request
// has ended, and can cancel the rest when one request fails. With accurate
// progress, each GET request added before go() is preceded by a HEAD
// request that learns its size.
//
// Thread safety: requests report to the queue on the main thread, so the
// counters and the delegate calls are used from there; the counters and
// settings still read and write as a whole from any thread. The queue does
// not retain its delegate or progress receivers; each request retains its
// queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "net/WireHTTPRequest.h"
#include "net/WireHTTPRequestDelegate.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/operation.h"

namespace talvenor {

class WireNetworkQueue;

// What a queue's delegate can be sent: the request reports, and the end of
// the queue's work.
class WireNetworkQueueDelegate : public WireHTTPRequestDelegate {
 public:
  virtual void queueFinished(WireNetworkQueue& queue) { (void)queue; }
};

class WireNetworkQueue final : public platform::OperationQueue, public WireRequestQueueReceiver {
 public:
  // The delegate methods a queue sends; a null pointer sends nothing.
  using RequestSelector = void (WireNetworkQueueDelegate::*)(WireHTTPRequest&);
  using HeadersSelector = void (WireNetworkQueueDelegate::*)(WireHTTPRequest&, const platform::DictionaryRef&);
  using RedirectSelector = void (WireNetworkQueueDelegate::*)(WireHTTPRequest&, const platform::URL&);
  using QueueSelector = void (WireNetworkQueueDelegate::*)(WireNetworkQueue&);

  // Suspended, at most 4 requests at once, cancel-on-failure on.
  static std::shared_ptr<WireNetworkQueue> queue();
  ~WireNetworkQueue() override;
  std::string className() const override { return "WireNetworkQueue"; }

  // Starts the queue.
  void go() { setSuspended(false); }
  // Cancels every request, clears the delegate, the progress receivers
  // and every method but the redirect one, and suspends the queue.
  void reset();
  // Zeroes the byte counters, then cancels every request.
  void cancelAllOperations();
  // Adds a request. Throws Exception "AttemptToAddInvalidRequest" for an
  // operation that is not a WireHTTPRequest.
  void addOperation(const std::shared_ptr<platform::Operation>& operation) override;
  // Adds a request as a HEAD request ahead of the others; not counted and
  // adding nothing to the totals. Anything but a request is ignored.
  void addHEADOperation(const std::shared_ptr<platform::Operation>& operation);
  // A new, suspended queue with the same delegate, methods, progress
  // receivers, settings and a copy of userInfo; no requests.
  std::shared_ptr<WireNetworkQueue> copyWithZone() const;

  // ---- Delegate and methods ----
  std::shared_ptr<WireNetworkQueueDelegate> delegate() const;
  void setDelegate(const std::shared_ptr<WireNetworkQueueDelegate>& delegate);
  RequestSelector requestDidStartSelector() const { return load(requestDidStartSelector_); }
  void setRequestDidStartSelector(RequestSelector s) { store(requestDidStartSelector_, s); }
  HeadersSelector requestDidReceiveResponseHeadersSelector() const { return load(requestDidReceiveResponseHeadersSelector_); }
  void setRequestDidReceiveResponseHeadersSelector(HeadersSelector s) { store(requestDidReceiveResponseHeadersSelector_, s); }
  RedirectSelector requestWillRedirectSelector() const { return load(requestWillRedirectSelector_); }
  void setRequestWillRedirectSelector(RedirectSelector s) { store(requestWillRedirectSelector_, s); }
  RequestSelector requestDidFinishSelector() const { return load(requestDidFinishSelector_); }
  void setRequestDidFinishSelector(RequestSelector s) { store(requestDidFinishSelector_, s); }
  RequestSelector requestDidFailSelector() const { return load(requestDidFailSelector_); }
  void setRequestDidFailSelector(RequestSelector s) { store(requestDidFailSelector_, s); }
  QueueSelector queueDidFinishSelector() const { return load(queueDidFinishSelector_); }
  void setQueueDidFinishSelector(QueueSelector s) { store(queueDidFinishSelector_, s); }

  // ---- Progress ----
  std::shared_ptr<WireProgressDelegate> uploadProgressDelegate() const;
  // Stores the receiver and shows it 0.
  void setUploadProgressDelegate(const std::shared_ptr<WireProgressDelegate>& receiver);
  std::shared_ptr<WireProgressDelegate> downloadProgressDelegate() const;
  void setDownloadProgressDelegate(const std::shared_ptr<WireProgressDelegate>& receiver);
  // Shows the receiver 0, on the main thread.
  void resetProgressDelegate(const std::shared_ptr<WireProgressDelegate>& receiver);
  std::uint64_t bytesUploadedSoFar() const { return bytesUploadedSoFar_; }
  std::uint64_t totalBytesToUpload() const { return totalBytesToUpload_; }
  std::uint64_t bytesDownloadedSoFar() const { return bytesDownloadedSoFar_; }
  std::uint64_t totalBytesToDownload() const { return totalBytesToDownload_; }

  // ---- Settings and state ----
  bool shouldCancelAllRequestsOnFailure() const { return shouldCancelAllRequestsOnFailure_; }
  void setShouldCancelAllRequestsOnFailure(bool on) { shouldCancelAllRequestsOnFailure_ = on; }
  // Measure progress in bytes (with HEAD requests first) rather than by
  // counting requests.
  bool showAccurateProgress() const { return showAccurateProgress_; }
  void setShowAccurateProgress(bool on) { showAccurateProgress_ = on; }
  // Requests added and not yet finished or failed.
  int requestsCount() const { return requestsCount_; }
  platform::DictionaryRef userInfo() const;
  void setUserInfo(platform::DictionaryRef info);

  // ---- Reports from the queue's requests (main thread) ----
  bool respondsToSelector(WireSelector selector) const override;
  void requestStarted(WireHTTPRequest& request) override;
  void requestDidReceiveResponseHeaders(WireHTTPRequest& request, const platform::DictionaryRef& headers) override;
  void requestWillRedirectToURL(WireHTTPRequest& request, const platform::URL& newURL) override;
  void requestFinished(WireHTTPRequest& request) override;
  void requestFailed(WireHTTPRequest& request) override;
  void requestDidReceiveBytes(WireHTTPRequest& request, std::int64_t bytes) override;
  void requestDidSendBytes(WireHTTPRequest& request, std::int64_t bytes) override;
  void requestIncrementDownloadSizeBy(WireHTTPRequest& request, std::int64_t bytes) override;
  void requestIncrementUploadSizeBy(WireHTTPRequest& request, std::int64_t bytes) override;
  void authenticationNeededForRequest(WireHTTPRequest& request) override;
  void proxyAuthenticationNeededForRequest(WireHTTPRequest& request) override;

 private:
  WireNetworkQueue();
  std::shared_ptr<WireNetworkQueue> self();
  // Shows the receiver `done` of `total`.
  static void showProgress(const std::shared_ptr<WireProgressDelegate>& receiver, std::uint64_t done,
                           std::uint64_t total);

  template <typename T>
  T load(const T& field) const {
    std::lock_guard lock(mutex_);
    return field;
  }
  template <typename T>
  void store(T& field, T value) {
    std::lock_guard lock(mutex_);
    field = value;
  }

  mutable std::mutex mutex_;  // guards the weak references, userInfo and the methods
  std::weak_ptr<WireNetworkQueueDelegate> delegate_;
  std::weak_ptr<WireProgressDelegate> uploadProgressDelegate_;
  std::weak_ptr<WireProgressDelegate> downloadProgressDelegate_;
  platform::DictionaryRef userInfo_;

  RequestSelector requestDidStartSelector_ = nullptr;
  HeadersSelector requestDidReceiveResponseHeadersSelector_ = nullptr;
  RedirectSelector requestWillRedirectSelector_ = nullptr;
  RequestSelector requestDidFinishSelector_ = nullptr;
  RequestSelector requestDidFailSelector_ = nullptr;
  QueueSelector queueDidFinishSelector_ = nullptr;

  std::atomic<std::uint64_t> bytesUploadedSoFar_{0};
  std::atomic<std::uint64_t> totalBytesToUpload_{0};
  std::atomic<std::uint64_t> bytesDownloadedSoFar_{0};
  std::atomic<std::uint64_t> totalBytesToDownload_{0};
  std::atomic<bool> shouldCancelAllRequestsOnFailure_{true};
  std::atomic<int> requestsCount_{0};
  std::atomic<bool> showAccurateProgress_{false};
};

using WireNetworkQueueRef = std::shared_ptr<WireNetworkQueue>;

}  // namespace talvenor
