// WireNetworkQueue: adding requests, counting them down as they end, and
// adding up their progress.
#include "net/WireNetworkQueue.h"

#include "platform/foundation/dispatch.h"
#include "platform/foundation/error.h"

namespace talvenor {

namespace {

// At most 4 requests of a queue run at once; the rest wait.
constexpr int kMaxConcurrentRequests = 4;
// HEAD requests run before every other request of the queue.
constexpr int kHEADRequestPriority = 10;

}  // namespace

// A new queue starts suspended, so nothing added runs until it is unsuspended. addOperation adds a
// HEAD companion only while the queue is still suspended.
WireNetworkQueue::WireNetworkQueue() {
  setMaxConcurrentOperationCount(kMaxConcurrentRequests);
  setSuspended(true);
}

// Queues are created owned by a shared_ptr because self() relies on shared_from_this.
std::shared_ptr<WireNetworkQueue> WireNetworkQueue::queue() {
  return std::shared_ptr<WireNetworkQueue>(new WireNetworkQueue());
}

WireNetworkQueue::~WireNetworkQueue() {
  // No request may call back into a queue that is going away.
  for (const auto& operation : operations()) {
    // Operations that are not WireHTTPRequest fail the cast and are skipped.
    if (auto request = std::dynamic_pointer_cast<WireHTTPRequest>(operation)) request->setQueue(nullptr);
  }
}

std::shared_ptr<WireNetworkQueue> WireNetworkQueue::self() {
  return std::static_pointer_cast<WireNetworkQueue>(shared_from_this());
}

// Cancels everything, which also zeroes the progress counters. It then drops the delegates and the
// start, headers, fail, finish and queue-finished selectors, and suspends the queue again so that
// later additions wait.
void WireNetworkQueue::reset() {
  cancelAllOperations();
  {
    std::lock_guard lock(mutex_);
    delegate_.reset();
    uploadProgressDelegate_.reset();
    downloadProgressDelegate_.reset();
    requestDidStartSelector_ = nullptr;
    requestDidReceiveResponseHeadersSelector_ = nullptr;
    requestDidFailSelector_ = nullptr;
    requestDidFinishSelector_ = nullptr;
    queueDidFinishSelector_ = nullptr;
  }
  setSuspended(true);
}

void WireNetworkQueue::cancelAllOperations() {
  // The progress totals restart from 0 before the cancel. requestsCount_ is left alone, because
  // each cancelled request still reports its end and counts down.
  bytesUploadedSoFar_ = 0;
  totalBytesToUpload_ = 0;
  bytesDownloadedSoFar_ = 0;
  totalBytesToDownload_ = 0;
  platform::OperationQueue::cancelAllOperations();
}

void WireNetworkQueue::addOperation(const std::shared_ptr<platform::Operation>& operation) {
  auto request = std::dynamic_pointer_cast<WireHTTPRequest>(operation);
  // Only a WireHTTPRequest may join; anything else throws before any counter changes.
  if (!request) {
    throw platform::Exception("AttemptToAddInvalidRequest",
                              "Attempted to add an object that was not an WireHTTPRequest to an WireNetworkQueue");
  }
  // Only requests added here are counted. HEAD companions come in through addHEADOperation
  // uncounted, so queue-finished waits for the real requests alone.
  ++requestsCount_;

  if (showAccurateProgress()) {
    // Building the body can turn the request into a POST.
    request->buildPostBody();
    // A GET in a suspended queue gets a HEAD companion that it depends on. The companion's
    // Content-Length then sizes the download total before the body arrives.
    if (request->requestMethod() == "GET" && isSuspended()) {
      auto head = request->HEADRequest();
      addHEADOperation(head);
      request->addDependency(head);
      // The download receiver is zeroed here and the flag is cleared, so the request does not zero
      // it again.
      if (request->shouldResetDownloadProgress()) {
        resetProgressDelegate(downloadProgressDelegate());
        request->setShouldResetDownloadProgress(false);
      }
    }
    request->buildPostBody();
    // With accurate progress, the upload total grows by each body's byte length. For example,
    // bodies of 100, 0 and 400 bytes give 500.
    totalBytesToUpload_ += request->postLength();
  } else {
    // Progress counts requests: each one is one unit each way.
    ++totalBytesToDownload_;
    ++totalBytesToUpload_;
  }
  // Upload progress is reset in both modes, once per request.
  if (request->shouldResetUploadProgress()) {
    resetProgressDelegate(uploadProgressDelegate());
    request->setShouldResetUploadProgress(false);
  }
  // The request always takes the queue's progress mode, whatever it had before.
  request->setShowAccurateProgress(showAccurateProgress());
  request->setQueue(self());
  platform::OperationQueue::addOperation(request);
}

void WireNetworkQueue::addHEADOperation(const std::shared_ptr<platform::Operation>& operation) {
  auto request = std::dynamic_pointer_cast<WireHTTPRequest>(operation);
  // A non-request is ignored silently here, whereas addOperation throws.
  if (!request) return;
  request->setRequestMethod("HEAD");
  // Priority 10 puts the HEAD ahead of waiting requests; the dependency added in addOperation is
  // what makes its GET wait for it.
  request->setQueuePriority(kHEADRequestPriority);
  request->setShowAccurateProgress(true);
  request->setQueue(self());
  platform::OperationQueue::addOperation(request);
}

// Copies only configuration under the lock: delegates, selectors, flags and a copy of userInfo.
// The new queue has no operations, zero counters, and starts suspended.
std::shared_ptr<WireNetworkQueue> WireNetworkQueue::copyWithZone() const {
  auto copy = queue();
  std::lock_guard lock(mutex_);
  copy->delegate_ = delegate_;
  copy->uploadProgressDelegate_ = uploadProgressDelegate_;
  copy->downloadProgressDelegate_ = downloadProgressDelegate_;
  copy->requestDidStartSelector_ = requestDidStartSelector_;
  copy->requestDidReceiveResponseHeadersSelector_ = requestDidReceiveResponseHeadersSelector_;
  copy->requestWillRedirectSelector_ = requestWillRedirectSelector_;
  copy->requestDidFinishSelector_ = requestDidFinishSelector_;
  copy->requestDidFailSelector_ = requestDidFailSelector_;
  copy->queueDidFinishSelector_ = queueDidFinishSelector_;
  copy->shouldCancelAllRequestsOnFailure_ = shouldCancelAllRequestsOnFailure_.load();
  copy->showAccurateProgress_ = showAccurateProgress_.load();
  if (userInfo_) copy->userInfo_ = userInfo_->copy();
  return copy;
}

// ---- Accessors ----

std::shared_ptr<WireNetworkQueueDelegate> WireNetworkQueue::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

void WireNetworkQueue::setDelegate(const std::shared_ptr<WireNetworkQueueDelegate>& delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
}

std::shared_ptr<WireProgressDelegate> WireNetworkQueue::uploadProgressDelegate() const {
  std::lock_guard lock(mutex_);
  return uploadProgressDelegate_.lock();
}

void WireNetworkQueue::setUploadProgressDelegate(const std::shared_ptr<WireProgressDelegate>& receiver) {
  // The receiver is held weakly, and its progress is set to 0 asynchronously on the main queue.
  store(uploadProgressDelegate_, std::weak_ptr<WireProgressDelegate>(receiver));
  resetProgressDelegate(receiver);
}

std::shared_ptr<WireProgressDelegate> WireNetworkQueue::downloadProgressDelegate() const {
  std::lock_guard lock(mutex_);
  return downloadProgressDelegate_.lock();
}

void WireNetworkQueue::setDownloadProgressDelegate(const std::shared_ptr<WireProgressDelegate>& receiver) {
  store(downloadProgressDelegate_, std::weak_ptr<WireProgressDelegate>(receiver));
  resetProgressDelegate(receiver);
}

platform::DictionaryRef WireNetworkQueue::userInfo() const { return load(userInfo_); }

void WireNetworkQueue::setUserInfo(platform::DictionaryRef info) { store(userInfo_, std::move(info)); }

// ---- Progress ----

void WireNetworkQueue::resetProgressDelegate(const std::shared_ptr<WireProgressDelegate>& receiver) {
  // Receivers without setProgress are skipped. The async block holds the receiver until the reset
  // runs on the main queue.
  if (!receiver || !receiver->respondsToSelector(WireSelector::setProgress)) return;
  platform::DispatchQueue::main()->async([receiver] { receiver->setProgress(0); });
}

void WireNetworkQueue::showProgress(const std::shared_ptr<WireProgressDelegate>& receiver, std::uint64_t done,
                                    std::uint64_t total) {
  if (!receiver || !receiver->respondsToSelector(WireSelector::setProgress)) return;
  // Nothing to wait for counts as done.
  const float fraction = total > 0 ? static_cast<float>(static_cast<double>(done) / static_cast<double>(total)) : 1.0f;
  receiver->setProgress(fraction);
}

void WireNetworkQueue::requestDidReceiveBytes(WireHTTPRequest&, std::int64_t bytes) {
  bytesDownloadedSoFar_ += static_cast<std::uint64_t>(bytes);
  // setProgress is called on the reporting thread itself, unlike the reset, which goes to the main
  // queue.
  showProgress(downloadProgressDelegate(), bytesDownloadedSoFar_, totalBytesToDownload_);
}

void WireNetworkQueue::requestDidSendBytes(WireHTTPRequest&, std::int64_t bytes) {
  bytesUploadedSoFar_ += static_cast<std::uint64_t>(bytes);
  showProgress(uploadProgressDelegate(), bytesUploadedSoFar_, totalBytesToUpload_);
}

void WireNetworkQueue::requestIncrementDownloadSizeBy(WireHTTPRequest&, std::int64_t bytes) {
  // A negative count lowers the total: the cast wraps modulo 2^64, so adding it subtracts.
  totalBytesToDownload_ += static_cast<std::uint64_t>(bytes);
}

void WireNetworkQueue::requestIncrementUploadSizeBy(WireHTTPRequest&, std::int64_t bytes) {
  totalBytesToUpload_ += static_cast<std::uint64_t>(bytes);
}

// ---- Request reports ----

bool WireNetworkQueue::respondsToSelector(WireSelector selector) const {
  // A queue answers authentication and redirects only when its delegate
  // can; otherwise the request falls back to its own handling.
  switch (selector) {
    case WireSelector::authenticationNeededForRequest:
    case WireSelector::proxyAuthenticationNeededForRequest: {
      auto target = delegate();
      return target && target->respondsToSelector(selector);
    }
    case WireSelector::requestWillRedirectToURL:
      // A redirect report needs both a selector and a live delegate; the delegate's own support
      // for it is not checked here.
      return requestWillRedirectSelector() != nullptr && delegate() != nullptr;
    default:
      return WireRequestQueueReceiver::respondsToSelector(selector);
  }
}

void WireNetworkQueue::requestStarted(WireHTTPRequest& request) {
  auto target = delegate();
  // The selector is a member-function pointer called on the delegate; nothing happens when either
  // is unset or the delegate is gone.
  if (auto method = requestDidStartSelector(); method && target) ((*target).*method)(request);
}

void WireNetworkQueue::requestDidReceiveResponseHeaders(WireHTTPRequest& request,
                                                        const platform::DictionaryRef& headers) {
  auto target = delegate();
  if (auto method = requestDidReceiveResponseHeadersSelector(); method && target) ((*target).*method)(request, headers);
}

void WireNetworkQueue::requestWillRedirectToURL(WireHTTPRequest& request, const platform::URL& newURL) {
  auto target = delegate();
  if (auto method = requestWillRedirectSelector(); method && target) ((*target).*method)(request, newURL);
}

void WireNetworkQueue::requestFinished(WireHTTPRequest& request) {
  // The count drops before the reports, so queue-finished fires on the report that reaches 0. For
  // example, with 2 requests the second end triggers it.
  --requestsCount_;
  auto target = delegate();
  if (auto method = requestDidFinishSelector(); method && target) ((*target).*method)(request);
  if (requestsCount_ == 0) {
    if (auto method = queueDidFinishSelector(); method && target) ((*target).*method)(*this);
  }
}

void WireNetworkQueue::requestFailed(WireHTTPRequest& request) {
  --requestsCount_;
  auto target = delegate();
  if (auto method = requestDidFailSelector(); method && target) ((*target).*method)(request);
  if (requestsCount_ == 0) {
    if (auto method = queueDidFinishSelector(); method && target) ((*target).*method)(*this);
  }
  // Each cancelled request then fails in turn, which brings the count to
  // 0 and ends in one queue-finished report.
  if (shouldCancelAllRequestsOnFailure() && requestsCount_ > 0) cancelAllOperations();
}

void WireNetworkQueue::authenticationNeededForRequest(WireHTTPRequest& request) {
  auto target = delegate();
  // The call is forwarded only when the delegate implements it; otherwise respondsToSelector has
  // already told the request to handle it itself.
  if (target && target->respondsToSelector(WireSelector::authenticationNeededForRequest)) {
    target->authenticationNeededForRequest(request);
  }
}

void WireNetworkQueue::proxyAuthenticationNeededForRequest(WireHTTPRequest& request) {
  auto target = delegate();
  if (target && target->respondsToSelector(WireSelector::proxyAuthenticationNeededForRequest)) {
    target->proxyAuthenticationNeededForRequest(request);
  }
}

}  // namespace talvenor
