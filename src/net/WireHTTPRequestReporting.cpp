// WireHTTPRequest: reporting to the delegate, then the owning queue, then
// the blocks, on the main thread; and the counting of upload and download
// progress.
//
// "On the main thread" means performed there; the raising thread waits
// only when it is the main thread itself, so there the report is
// immediate. Receivers are looked up again when the main thread runs the
// report, so receivers cleared meanwhile (clearDelegatesAndCancel) hear
// nothing.
#include <mutex>

#include "net/WireEngineState.h"
#include "net/WireHTTPRequest.h"
#include "platform/foundation/thread.h"

namespace talvenor {

using platform::DictionaryRef;

namespace {

void onMainThread(std::function<void()> fn) {
  platform::performOnMainThread(std::move(fn), platform::Thread::isMainThread());
}

// Calls the delegate method a selector field names.
struct ReportArguments {
  // Only the response-headers report uses headers and only the received-data report uses data; a
  // null data pointer makes that report do nothing.
  DictionaryRef headers;
  const platform::Data* data = nullptr;
};

// A delegate may choose which selector each event calls (didStartSelector and the like), so any of
// these cases can be reached from any report.
void performDelegateSelector(WireHTTPRequestDelegate& receiver, WireSelector selector, WireHTTPRequest& request,
                             const ReportArguments& args) {
  switch (selector) {
    case WireSelector::requestStarted:
      receiver.requestStarted(request);
      break;
    case WireSelector::requestDidReceiveResponseHeaders:
      receiver.requestDidReceiveResponseHeaders(request, args.headers);
      break;
    case WireSelector::requestFinished:
      receiver.requestFinished(request);
      break;
    case WireSelector::requestFailed:
      receiver.requestFailed(request);
      break;
    case WireSelector::requestRedirected:
      receiver.requestRedirected(request);
      break;
    case WireSelector::requestDidReceiveData:
      if (args.data) receiver.requestDidReceiveData(request, *args.data);
      break;
    case WireSelector::authenticationNeededForRequest:
      receiver.authenticationNeededForRequest(request);
      break;
    case WireSelector::proxyAuthenticationNeededForRequest:
      receiver.proxyAuthenticationNeededForRequest(request);
      break;
    default:
      // Selectors that need arguments a plain report does not carry.
      break;
  }
}

// The delegate side of the queue (it answers both protocols).
WireHTTPRequestDelegate* asRequestDelegate(const std::shared_ptr<WireRequestQueueReceiver>& queue) {
  // Relies on the queue receiver also being a WireHTTPRequestDelegate; a null queue gives a null
  // pointer, which callers check.
  return queue.get();
}

}  // namespace

// ---- Reports ----

void WireHTTPRequest::requestStarted() {
  // Capturing the shared pointer keeps the request alive until the queued report has run.
  auto me = self();
  onMainThread([me] {
    // Checked when the main thread runs the report, so a failure or companion status set before
    // then silences the start report.
    if (me->error() || me->mainRequest()) return;
    const ReportArguments none;
    if (auto delegate = me->delegate(); delegate && delegate->respondsToSelector(me->didStartSelector())) {
      performDelegateSelector(*delegate, me->didStartSelector(), *me, none);
    }
    // Order is delegate, then queue, then block, as in every report here.
    if (auto* queue = asRequestDelegate(me->queue()); queue && queue->respondsToSelector(WireSelector::requestStarted)) {
      queue->requestStarted(*me);
    }
    if (auto block = me->blockOf(&Blocks::started)) block();
  });
}

void WireHTTPRequest::requestReceivedResponseHeaders(DictionaryRef headers) {
  // Decided when the headers are read, not when the report runs: a failure
  // in between (a connection dropped in the body) must not hide the headers
  // of a body whose bytes are still reported.
  if (error() || mainRequest()) return;
  auto me = self();
  onMainThread([me, headers] {
    // Holding the queue for the whole report keeps the raw pointer from asRequestDelegate valid
    // while it is used.
    const auto queueHolder = me->queue();
    ReportArguments args;
    args.headers = headers;
    if (auto delegate = me->delegate();
        delegate && delegate->respondsToSelector(me->didReceiveResponseHeadersSelector())) {
      performDelegateSelector(*delegate, me->didReceiveResponseHeadersSelector(), *me, args);
    }
    if (auto* queue = asRequestDelegate(queueHolder);
        queue && queue->respondsToSelector(WireSelector::requestDidReceiveResponseHeaders)) {
      queue->requestDidReceiveResponseHeaders(*me, headers);
    }
    if (auto block = me->blockOf(&Blocks::headersReceived)) block(headers);
  });
}

void WireHTTPRequest::requestFinished() {
  // Checked here when raised and again in reportFinished when it runs, so an error arriving in
  // between still stops the report.
  if (error() || mainRequest()) return;
  // A PAC file request reports on the thread that finished it; its completion block then restarts
  // the request waiting on the file.
  if (isPACFileRequest_) {
    reportFinished();
    return;
  }
  auto me = self();
  onMainThread([me] { me->reportFinished(); });
}

void WireHTTPRequest::reportFinished() {
  if (error() || mainRequest()) return;
  const ReportArguments none;
  if (auto delegate = this->delegate(); delegate && delegate->respondsToSelector(didFinishSelector())) {
    performDelegateSelector(*delegate, didFinishSelector(), *this, none);
  }
  if (auto* queue = asRequestDelegate(this->queue()); queue && queue->respondsToSelector(WireSelector::requestFinished)) {
    queue->requestFinished(*this);
  }
  if (auto block = blockOf(&Blocks::completion)) block();
}

// Has no error or companion guard and runs on the calling thread; the caller picks both.
void WireHTTPRequest::reportFailure() {
  const ReportArguments none;
  if (auto delegate = this->delegate(); delegate && delegate->respondsToSelector(didFailSelector())) {
    performDelegateSelector(*delegate, didFailSelector(), *this, none);
  }
  if (auto* queue = asRequestDelegate(this->queue()); queue && queue->respondsToSelector(WireSelector::requestFailed)) {
    queue->requestFailed(*this);
  }
  if (auto block = blockOf(&Blocks::failure)) block();
}

// True when either a data block or the chosen delegate method exists.
bool WireHTTPRequest::wantsReceivedData() const {
  if (blockOf(&Blocks::dataReceived)) return true;
  auto delegate = this->delegate();
  return delegate && delegate->respondsToSelector(didReceiveDataSelector());
}

void WireHTTPRequest::passOnReceivedData(platform::Data data) {
  auto me = self();
  // Moving the bytes into a shared pointer lets the queued lambda be copied cheaply and keeps the
  // bytes alive until the report runs. The queue is not told of received data.
  auto shared = std::make_shared<platform::Data>(std::move(data));
  onMainThread([me, shared] {
    ReportArguments args;
    args.data = shared.get();
    if (auto delegate = me->delegate(); delegate && delegate->respondsToSelector(me->didReceiveDataSelector())) {
      performDelegateSelector(*delegate, me->didReceiveDataSelector(), *me, args);
    }
    if (auto block = me->blockOf(&Blocks::dataReceived)) block(*shared);
  });
}

void WireHTTPRequest::releaseBlocksOnMainThread() {
  // Swapping under the lock empties blocks_ at once, so blockOf finds nothing afterwards, while
  // the old blocks are destroyed on the main thread without the caller waiting.
  auto released = std::make_shared<Blocks>();
  {
    std::lock_guard lock(blocksMutex_);
    std::swap(*released, blocks_);
  }
  // The blocks may hold objects that must go on the main thread.
  platform::performOnMainThread([released]() mutable { released.reset(); }, false);
}

// ---- Progress ----

void WireHTTPRequest::sendProgressToQueueAndDelegate(WireSelector selector, std::int64_t amount, bool upload) {
  // The queue first, then the progress delegate of that direction. Each
  // target is looked up when the report is raised and again on the main
  // thread.
  auto me = self();
  // Captured by value, so each queued lambda carries its own copy of the target-independent part
  // of the report.
  auto deliver = [me, selector, amount](WireProgressDelegate& target) {
    switch (selector) {
      case WireSelector::requestDidReceiveBytes:
        target.requestDidReceiveBytes(*me, amount);
        break;
      case WireSelector::requestDidSendBytes:
        target.requestDidSendBytes(*me, amount);
        break;
      case WireSelector::requestIncrementDownloadSizeBy:
        target.requestIncrementDownloadSizeBy(*me, amount);
        break;
      case WireSelector::requestIncrementUploadSizeBy:
        target.requestIncrementUploadSizeBy(*me, amount);
        break;
      default:
        break;
    }
  };
  if (auto queue = this->queue(); queue && static_cast<WireProgressDelegate&>(*queue).respondsToSelector(selector)) {
    onMainThread([me, selector, deliver] {
      auto queue = me->queue();
      if (queue && static_cast<WireProgressDelegate&>(*queue).respondsToSelector(selector)) deliver(*queue);
    });
  }
  auto progressDelegate = upload ? uploadProgressDelegate() : downloadProgressDelegate();
  if (progressDelegate && progressDelegate->respondsToSelector(selector)) {
    onMainThread([me, selector, upload, deliver] {
      auto target = upload ? me->uploadProgressDelegate() : me->downloadProgressDelegate();
      if (target && target->respondsToSelector(selector)) deliver(*target);
    });
  }
}

void WireHTTPRequest::updateProgressIndicator(bool upload, double progress, double total) {
  // The receiver is read first: cancelledLock comes before the
  // progress-indicator lock.
  auto indicator = upload ? uploadProgressDelegate() : downloadProgressDelegate();
  // The lock covers only the check and the queuing, not the call to setProgress itself.
  std::lock_guard lock(WireEngineState::shared().progressLock);
  if (!indicator || !indicator->respondsToSelector(WireSelector::setProgress)) return;
  // An empty body with no length counts as done.
  const float fraction = total > 0 ? static_cast<float>(progress / total) : 1.0f;
  auto me = self();
  onMainThread([me, upload, fraction] {
    auto target = upload ? me->uploadProgressDelegate() : me->downloadProgressDelegate();
    if (target && target->respondsToSelector(WireSelector::setProgress)) target->setProgress(fraction);
  });
}

void WireHTTPRequest::updateProgressIndicators() {
  if (mainRequest()) return;
  // Without accurate progress, the only update happens once, after completion, and counts as one
  // unit.
  if (!showAccurateProgress() && !(complete_ && !updatedProgress_)) return;
  updateUploadProgress();
  updateDownloadProgress();
}

void WireHTTPRequest::updateUploadProgress() {
  if (cancelled_ || totalBytesSent_ == 0) return;
  // For example, with a 100000-byte body and a first count of 32768, the upload size is reduced by
  // 32768, and the indicator then shows (sent - 32768) / 67232.
  if (uploadBufferSize_ == 0 && totalBytesSent_ != postLength_) {
    // The first count seen is what the platform's send buffer took at once.
    uploadBufferSize_ = totalBytesSent_.load();
    incrementUploadSizeBy(-static_cast<std::int64_t>(uploadBufferSize_));
  }
  std::int64_t amount;
  if (showAccurateProgress()) {
    // While nothing has been recorded as sent before, partial counts are held back; only a
    // complete send is reported.
    if (totalBytesSent_ != postLength_ && lastBytesSent_ == 0) return;
    amount = static_cast<std::int64_t>(totalBytesSent_ - lastBytesSent_);
  } else {
    amount = 1;
    updatedProgress_ = true;
  }
  if (amount == 0) return;
  sendProgressToQueueAndDelegate(WireSelector::requestDidSendBytes, amount, true);
  updateProgressIndicator(true, static_cast<double>(totalBytesSent_ - uploadBufferSize_),
                          static_cast<double>(postLength_ - uploadBufferSize_));
  if (blockOf(&Blocks::bytesSent)) {
    auto me = self();
    const std::uint64_t total = postLength_;
    onMainThread([me, amount, total] {
      if (auto block = me->blockOf(&Blocks::bytesSent)) block(amount, total);
    });
  }
}

void WireHTTPRequest::updateDownloadProgress() {
  // Skips when there are no headers yet, a redirect is pending, or the length is unknown before
  // completion.
  if (!responseHeaders() || needsRedirect_ || (contentLength_ == 0 && !complete_)) return;
  // partialDownloadSize_ counts bytes from an earlier part of a resumed download. With 1000 of
  // them, 500 read and a content length of 4000, this is 1500 out of a total of 5000.
  const std::uint64_t soFar = totalBytesRead_ + partialDownloadSize_;
  std::int64_t amount;
  if (showAccurateProgress() && contentLength_ != 0) {
    amount = static_cast<std::int64_t>(soFar - lastBytesRead_);
    if (amount == 0) return;
  } else {
    amount = 1;
    updatedProgress_ = true;
  }
  sendProgressToQueueAndDelegate(WireSelector::requestDidReceiveBytes, amount, false);
  const std::uint64_t total = contentLength_ + partialDownloadSize_;
  updateProgressIndicator(false, static_cast<double>(soFar), static_cast<double>(total));
  if (blockOf(&Blocks::bytesReceived)) {
    auto me = self();
    onMainThread([me, amount, total] {
      if (auto block = me->blockOf(&Blocks::bytesReceived)) block(amount, total);
    });
  }
  // Stored so that the next call reports only the bytes read since this one.
  lastBytesRead_ = soFar;
}

void WireHTTPRequest::incrementDownloadSizeBy(std::int64_t amount) {
  sendProgressToQueueAndDelegate(WireSelector::requestIncrementDownloadSizeBy, amount, false);
  if (blockOf(&Blocks::downloadSizeIncremented)) {
    auto me = self();
    onMainThread([me, amount] {
      if (auto block = me->blockOf(&Blocks::downloadSizeIncremented)) block(amount);
    });
  }
}

void WireHTTPRequest::incrementUploadSizeBy(std::int64_t amount) {
  sendProgressToQueueAndDelegate(WireSelector::requestIncrementUploadSizeBy, amount, true);
  if (blockOf(&Blocks::uploadSizeIncremented)) {
    auto me = self();
    onMainThread([me, amount] {
      if (auto block = me->blockOf(&Blocks::uploadSizeIncremented)) block(amount);
    });
  }
}

void WireHTTPRequest::removeUploadProgressSoFar() {
  // Negates everything sent so far, so the receivers' totals for this request go back to zero, and
  // the indicator goes back to 0.
  const auto amount = -static_cast<std::int64_t>(totalBytesSent_.load());
  sendProgressToQueueAndDelegate(WireSelector::requestDidSendBytes, amount, true);
  updateProgressIndicator(true, 0, static_cast<double>(postLength_));
  if (blockOf(&Blocks::bytesSent)) {
    auto me = self();
    const std::uint64_t total = postLength_;
    onMainThread([me, amount, total] {
      if (auto block = me->blockOf(&Blocks::bytesSent)) block(amount, total);
    });
  }
}

void WireHTTPRequest::resetProgressIndicatorsForNewAttempt() {
  if (shouldResetUploadProgress()) {
    // Adds back the full body length, or one unit without accurate progress, matching how
    // updateUploadProgress counts.
    incrementUploadSizeBy(showAccurateProgress() ? static_cast<std::int64_t>(postLength_.load()) : 1);
    updateProgressIndicator(true, 0, 1);
  }
  // With a partial download present, the download indicator keeps its progress rather than going
  // back to zero.
  if (shouldResetDownloadProgress() && partialDownloadSize_ == 0) updateProgressIndicator(false, 0, 1);
}

}  // namespace talvenor
