/*
 * Shares downloads among callers by URL: URLCallbacks_ maps each absolute URL to the blocks of
 * everyone waiting for it, and only the first caller's barrier block builds a
 * RemoteImageDownloaderOperation and queues it. The operation's own blocks look the URL up again
 * when it reports: progress goes to a copy of the list, and the final result to the list taken out
 * of the map. The request settings (headers, filter, time-out, order) sit under mutex_ and are
 * copied when an operation is made, so later changes affect only later downloads.
 */
#include "ui/RemoteImageDownloader.h"

#include <strings.h>

#include <algorithm>

namespace talvenor {

using platform::URL;

std::shared_ptr<RemoteImageDownloader> RemoteImageDownloader::sharedDownloader() {
  // DispatchOnce makes the shared instance exactly once, even when several threads ask for it at
  // the same moment.
  static platform::DispatchOnce once;
  static std::shared_ptr<RemoteImageDownloader> shared;
  once([] { shared = create(); });
  return shared;
}

std::shared_ptr<RemoteImageDownloader> RemoteImageDownloader::create() {
  return std::shared_ptr<RemoteImageDownloader>(new RemoteImageDownloader());
}

RemoteImageDownloader::RemoteImageDownloader()
    : HTTPHeaders_{{"Accept", "image/webp,image/*;q=0.8"}},
      downloadQueue_(platform::OperationQueue::create()),
      barrierQueue_(platform::DispatchQueue::create("com.quillbarn.RemoteImageDownloaderBarrierQueue",
                                                    platform::DispatchQueue::Kind::Concurrent)) {
  // Two downloads run at a time unless setMaxConcurrentDownloads changes it.
  downloadQueue_->setMaxConcurrentOperationCount(2);
}

RemoteImageDownloader::~RemoteImageDownloader() { downloadQueue_->cancelAllOperations(); }

std::shared_ptr<RemoteImageDownloaderOperation> RemoteImageDownloader::downloadImageWithURL(
    const std::optional<URL>& url, unsigned options, RemoteImageDownloaderProgressBlock progress,
    RemoteImageDownloaderCompletedBlock completed) {
  // No URL: the caller is answered at once with nothing and finished false, and no entry is added
  // to the callback table.
  if (!url) {
    if (completed) completed(nullptr, nullptr, nullptr, false);
    return nullptr;
  }
  std::shared_ptr<RemoteImageDownloaderOperation> operation;
  // The lambda runs only for the first caller of a URL. A second call for the same URL while the
  // first is pending only appends its blocks, so operation stays null and the caller gets nullptr.
  // The lambda runs inside the barrier block, so operation is set before this function returns.
  addProgressCallback(std::move(progress), std::move(completed), *url, [&] {
    operation = makeOperation(*url, options);
    std::shared_ptr<RemoteImageDownloaderOperation> previous;
    {
      std::lock_guard lock(mutex_);
      // Only LIFO remembers the last operation; under FIFO the queue's own order is kept and no
      // dependency is added.
      if (executionOrder_ == RemoteImageDownloaderExecutionOrder::LIFO) {
        previous = lastAddedOperation_.lock();
        lastAddedOperation_ = operation;
      }
    }
    downloadQueue_->addOperation(operation);
    // Of the downloads still waiting, the one added last goes first.
    if (previous) previous->addDependency(operation);
  });
  return operation;
}

std::shared_ptr<RemoteImageDownloaderOperation> RemoteImageDownloader::makeOperation(const URL& url, unsigned options) {
  HeaderFields headers;
  HeadersFilter filter;
  double timeout;
  {
    std::lock_guard lock(mutex_);
    headers = HTTPHeaders_;
    filter = headersFilter_;
    // A stored time-out of 0 means the default: setDownloadTimeout(0) gives a 15-second request.
    timeout = downloadTimeout_ == 0 ? kDefaultDownloadTimeout : downloadTimeout_;
  }
  // Without UseURLCache the request ignores locally cached data; connectionWillCacheResponse in
  // the operation then also declines to store the reply.
  auto policy = (options & RemoteImageDownloaderOptions::UseURLCache)
                    ? platform::URLRequestCachePolicy::UseProtocolCachePolicy
                    : platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData;
  platform::URLRequest request(url, policy, timeout);
  request.setHTTPShouldHandleCookies((options & RemoteImageDownloaderOptions::HandleCookies) != 0);
  request.setHTTPShouldUsePipelining(true);
  // The filter gets a copy of the headers taken under the lock and runs without it; its answer
  // replaces the header set for this request only.
  request.setAllHTTPHeaderFields(filter ? filter(url, headers) : headers);

  // The operation's blocks hold the downloader weakly; once the downloader is gone, progress,
  // results and cancellation are dropped silently.
  std::weak_ptr<RemoteImageDownloader> weak = weak_from_this();
  auto progress = [weak, url](long long received, long long expected) {
    auto self = weak.lock();
    if (!self) return;
    // Progress goes to a copy of the list, so callers added while the download runs also hear
    // later progress.
    for (const Callbacks& callbacks : self->callbacksForURL(url)) {
      if (callbacks.progress) callbacks.progress(received, expected);
    }
  };
  auto completed = [weak, url](std::shared_ptr<platform::Image> image, std::shared_ptr<const platform::Data> data,
                               platform::ErrorRef error, bool finished) {
    auto self = weak.lock();
    if (!self) return;
    // A finished result takes the list out of the map, so any later request for the URL starts a
    // new download. A partial image (finished false) goes to a copy and leaves the list in place.
    auto everyone = finished ? self->takeCallbacksForURL(url) : self->callbacksForURL(url);
    for (const Callbacks& callbacks : everyone) {
      if (callbacks.completed) callbacks.completed(image, data, error, finished);
    }
  };
  auto cancelled = [weak, url] {
    // On cancellation every caller's blocks for the URL are dropped without being called.
    if (auto self = weak.lock()) self->removeCallbacksForURL(url);
  };
  return RemoteImageDownloaderOperation::initWithRequest(std::move(request), options, std::move(progress),
                                                         std::move(completed), std::move(cancelled));
}

void RemoteImageDownloader::addProgressCallback(RemoteImageDownloaderProgressBlock progress,
                                                RemoteImageDownloaderCompletedBlock completed, const URL& url,
                                                const std::function<void()>& createCallback) {
  barrierQueue_->barrierSync([&] {
    // try_emplace tells whether this URL had no list yet; that flag alone decides whether a new
    // download is started.
    auto [entry, first] = URLCallbacks_.try_emplace(url.absoluteString());
    entry->second.push_back(Callbacks{std::move(progress), std::move(completed)});
    if (first) createCallback();
  });
}

std::vector<RemoteImageDownloader::Callbacks> RemoteImageDownloader::callbacksForURL(const URL& url) const {
  std::vector<Callbacks> copy;
  // A plain sync read may run alongside other reads; the copy lets the blocks run after the queue
  // block has ended.
  barrierQueue_->sync([&] {
    auto found = URLCallbacks_.find(url.absoluteString());
    if (found != URLCallbacks_.end()) copy = found->second;
  });
  return copy;
}

void RemoteImageDownloader::removeCallbacksForURL(const URL& url) {
  barrierQueue_->barrierSync([&] { URLCallbacks_.erase(url.absoluteString()); });
}

std::vector<RemoteImageDownloader::Callbacks> RemoteImageDownloader::takeCallbacksForURL(const URL& url) {
  std::vector<Callbacks> taken;
  barrierQueue_->barrierSync([&] {
    auto found = URLCallbacks_.find(url.absoluteString());
    if (found == URLCallbacks_.end()) return;
    taken = std::move(found->second);
    URLCallbacks_.erase(found);
  });
  return taken;
}

void RemoteImageDownloader::setValue(std::optional<std::string> value, const std::string& field) {
  std::lock_guard lock(mutex_);
  // Header names compare case-insensitively: setting "accept" replaces the value of the stored
  // "Accept" field and keeps the stored spelling of the name.
  auto sameName = [&](const auto& entry) { return strcasecmp(entry.first.c_str(), field.c_str()) == 0; };
  auto found = std::find_if(HTTPHeaders_.begin(), HTTPHeaders_.end(), sameName);
  // nullopt removes the field; a name that is not present is ignored.
  if (!value) {
    if (found != HTTPHeaders_.end()) HTTPHeaders_.erase(found);
  } else if (found != HTTPHeaders_.end()) {
    found->second = std::move(*value);
  } else {
    // A new field goes at the end, after the default Accept field.
    HTTPHeaders_.emplace_back(field, std::move(*value));
  }
}

std::optional<std::string> RemoteImageDownloader::valueForHTTPHeaderField(const std::string& field) const {
  std::lock_guard lock(mutex_);
  for (const auto& [name, value] : HTTPHeaders_) {
    if (strcasecmp(name.c_str(), field.c_str()) == 0) return value;
  }
  return std::nullopt;
}

RemoteImageDownloader::HeaderFields RemoteImageDownloader::HTTPHeaders() const {
  std::lock_guard lock(mutex_);
  return HTTPHeaders_;
}

void RemoteImageDownloader::setHeadersFilter(HeadersFilter filter) {
  std::lock_guard lock(mutex_);
  headersFilter_ = std::move(filter);
}

RemoteImageDownloaderExecutionOrder RemoteImageDownloader::executionOrder() const {
  std::lock_guard lock(mutex_);
  return executionOrder_;
}

void RemoteImageDownloader::setExecutionOrder(RemoteImageDownloaderExecutionOrder order) {
  std::lock_guard lock(mutex_);
  executionOrder_ = order;
}

double RemoteImageDownloader::downloadTimeout() const {
  std::lock_guard lock(mutex_);
  return downloadTimeout_;
}

void RemoteImageDownloader::setDownloadTimeout(double seconds) {
  std::lock_guard lock(mutex_);
  downloadTimeout_ = seconds;
}

// Concurrency and the count come straight from the operation queue, which needs no lock of its own
// here.
int RemoteImageDownloader::maxConcurrentDownloads() const { return downloadQueue_->maxConcurrentOperationCount(); }

void RemoteImageDownloader::setMaxConcurrentDownloads(int count) { downloadQueue_->setMaxConcurrentOperationCount(count); }

std::size_t RemoteImageDownloader::currentDownloadCount() const { return downloadQueue_->operationCount(); }

}  // namespace talvenor
