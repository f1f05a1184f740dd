/*
 * Loads remote images for callers: each downloadWithURL call gets a combined operation that sits
 * in the running list until its final answer or its cancellation. A load first tries the memory
 * cache, answered inline. Otherwise an asynchronous disk query answers into cacheAnswered, which
 * either reports the cached image or starts a download. The download's reports reach
 * downloadReported, which reports them, records failed URLs, may hand the image to the delegate's
 * transform on a high-priority global queue, and stores finished images in the cache. mutex_
 * guards the delegate and key filter; runningMutex_ guards the running list.
 */
#include "ui/RemoteImageManager.h"

#include <algorithm>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/thread.h"
#include "platform/net/network_errors.h"

namespace talvenor {

using platform::ErrorRef;
using platform::Image;
using platform::URL;

namespace {

// Results reach callers on the main thread; a caller already there is
// answered directly, any other thread waits until the main thread has run it.
// The report is passed by reference (the call waits for it), so wrapping it
// never allocates.
template <typename Report>
void onMainThread(Report&& report) {
  platform::performOnMainThread(std::ref(report), true);
}

// Maps manager option bits to downloader bits; RetryFailed and CacheMemoryOnly have no downloader
// bit and are used by the manager itself. Example: LowPriority|ProgressiveDownload|RefreshCached
// (2|8|16) with foundInCache true gives LowPriority, UseURLCache and IgnoreCachedResponse, without
// ProgressiveDownload.
unsigned downloaderOptionsFor(unsigned options, bool foundInCache) {
  namespace In = RemoteImageOptions;
  namespace Out = RemoteImageDownloaderOptions;
  unsigned out = 0;
  if (options & In::LowPriority) out |= Out::LowPriority;
  if (options & In::ProgressiveDownload) out |= Out::ProgressiveDownload;
  if (options & In::RefreshCached) out |= Out::UseURLCache;
  if (options & In::ContinueInBackground) out |= Out::ContinueInBackground;
  if (options & In::HandleCookies) out |= Out::HandleCookies;
  if (options & In::AllowInvalidSSLCertificates) out |= Out::AllowInvalidSSLCertificates;
  if (foundInCache && (options & In::RefreshCached)) {
    // The cached image has been shown; a reply from the URL cache would
    // only repeat it.
    out &= ~Out::ProgressiveDownload;
    out |= Out::IgnoreCachedResponse;
  }
  return out;
}

}  // namespace

// What the asynchronous steps need after downloadWithURL returns, shared by the cache and download
// closures so the caller's blocks and the key outlive the call.
struct RemoteImageManager::Load {
  std::shared_ptr<RemoteImageCombinedOperation> operation;
  URL url;
  std::string key;
  unsigned options;
  RemoteImageDownloaderProgressBlock progress;
  RemoteImageCompletedWithFinishedBlock completed;
};

// The once guard runs create on the first call only; later calls return the same manager.
std::shared_ptr<RemoteImageManager> RemoteImageManager::sharedManager() {
  static platform::DispatchOnce once;
  static std::shared_ptr<RemoteImageManager> shared;
  once([] { shared = create(); });
  return shared;
}

std::shared_ptr<RemoteImageManager> RemoteImageManager::create() {
  return create(RemoteImageCache::sharedImageCache(), RemoteImageDownloader::create());
}

std::shared_ptr<RemoteImageManager> RemoteImageManager::create(std::shared_ptr<RemoteImageCache> cache,
                                                               std::shared_ptr<RemoteImageDownloader> downloader) {
  // The constructor is private, so the factories own every manager through a shared_ptr, which
  // shared_from_this in the load path requires.
  return std::shared_ptr<RemoteImageManager>(new RemoteImageManager(std::move(cache), std::move(downloader)));
}

RemoteImageManager::RemoteImageManager(std::shared_ptr<RemoteImageCache> cache,
                                       std::shared_ptr<RemoteImageDownloader> downloader)
    : imageCache_(std::move(cache)), imageDownloader_(std::move(downloader)) {}

std::shared_ptr<RemoteImageCombinedOperation> RemoteImageManager::downloadWithURL(
    const std::string& urlText, unsigned options, RemoteImageDownloaderProgressBlock progress,
    RemoteImageCompletedWithFinishedBlock completed) {
  return downloadWithURL(URL::URLWithString(urlText), options, std::move(progress), std::move(completed));
}

std::shared_ptr<RemoteImageCombinedOperation> RemoteImageManager::downloadWithURL(
    const std::optional<URL>& url, unsigned options, RemoteImageDownloaderProgressBlock progress,
    RemoteImageCompletedWithFinishedBlock completed) {
  // Made before any check so even an immediate failure returns a non-null handle.
  auto operation = std::make_shared<RemoteImageCombinedOperation>();
  bool failedBefore = url && failedURLs_.contains(*url);
  // Example: a URL recorded as failed, requested without RetryFailed (bit 1), is refused here;
  // with RetryFailed it proceeds to the cache.
  if (!url || (failedBefore && !(options & RemoteImageOptions::RetryFailed))) {
    auto error = platform::Error::make(std::string(platform::NSURLErrorDomain), kRemoteImageFailedURLErrorCode);
    onMainThread([&] { completed(nullptr, error, RemoteImageCacheType::None, true); });
    // Answered at once, this operation never enters the running list.
    operation->markAnswered();
    return operation;
  }
  {
    std::lock_guard lock(runningMutex_);
    // Registered before the cache lookup so cancelAll can reach the load from here on.
    runningOperations_.push_back(operation);
  }
  // Without a key filter the key is the URL's own text: no copy is made for
  // a memory hit.
  std::string filteredKey;
  const RemoteImageCacheKeyFilter filter = keyFilter();
  if (filter) filteredKey = filter(*url);
  const std::string& key = filter ? filteredKey : url->absoluteString();
  // A cancelled lookup never answers, so the load leaves the running list
  // when it is cancelled rather than wait for an answer that will not come.
  std::weak_ptr<RemoteImageManager> weakSelf = weak_from_this();
  // Used only for pointer comparison in removeRunning, never dereferenced; the weak manager
  // reference keeps the operation from keeping the manager alive.
  const RemoteImageCombinedOperation* registered = operation.get();
  operation->setCancelBlock([weakSelf, registered] {
    if (auto manager = weakSelf.lock()) manager->removeRunning(registered);
  });
  // RefreshCached skips the memory shortcut: the disk query path reports the cached image and then
  // downloads.
  if (!(options & RemoteImageOptions::RefreshCached)) {
    if (auto cached = imageCache_->imageFromMemoryCacheForKey(key)) {
      // A memory hit is answered here as the cache's answer would be (the
      // delegate asked, the load running while its caller hears of it),
      // without the record and closures a lookup that may wait needs:
      // lists of rows ask for many cached covers at once.
      if (operation->isCancelled()) {  // by cancelAll on another thread
        // Cancelled before an answer was given, so none is given.
        removeRunning(operation.get());
        return operation;
      }
      // The delegate's answer is ignored here; it is asked as cacheAnswered would ask it.
      if (auto delegate = this->delegate()) (void)delegate->imageManagerShouldDownloadImageForURL(*this, *url);
      onMainThread([&] { completed(cached, nullptr, RemoteImageCacheType::Memory, true); });
      operation->markAnswered();
      removeRunning(operation.get());
      return operation;
    }
  }
  auto load =
      std::make_shared<Load>(Load{operation, *url, key, options, std::move(progress), std::move(completed)});
  // The strong reference in the query closure keeps the manager alive until the cache answers.
  auto self = shared_from_this();
  operation->setCacheOperation(imageCache_->queryDiskCacheForKey(
      load->key, [self, load](std::shared_ptr<Image> image, RemoteImageCacheType cacheType) {
        self->cacheAnswered(load, std::move(image), cacheType);
      }));
  return operation;
}

void RemoteImageManager::cacheAnswered(const std::shared_ptr<Load>& load, std::shared_ptr<Image> cached,
                                       RemoteImageCacheType cacheType) {
  RemoteImageCombinedOperation& operation = *load->operation;
  // A cancelled load leaves the running list without any report.
  if (operation.isCancelled()) {
    removeRunning(&operation);
    return;
  }
  bool refresh = (load->options & RemoteImageOptions::RefreshCached) != 0;
  auto delegate = this->delegate();
  // A delegate answering nullopt counts as yes. Example: a delegate answering false with no cached
  // image leads to the last branch, which reports no image and no error.
  bool mayDownload = !delegate || delegate->imageManagerShouldDownloadImageForURL(*this, load->url).value_or(true);
  // Cases: no image and download allowed, download; image, RefreshCached and allowed, report the
  // image then download; image otherwise, report it; no image and not allowed, report nothing
  // found.
  if ((!cached || refresh) && mayDownload) {
    // The cached image is reported with finished true before the download starts, so the caller
    // may hear a second completion from the download.
    if (cached) onMainThread([&] { load->completed(cached, nullptr, cacheType, true); });
    auto self = shared_from_this();
    auto download = imageDownloader_->downloadImageWithURL(
        load->url, downloaderOptionsFor(load->options, cached != nullptr), load->progress,
        [self, load, cached](std::shared_ptr<Image> image, std::shared_ptr<const platform::Data> data, ErrorRef error,
                             bool finished) { self->downloadReported(load, cached, image, data, error, finished); });
    // A caller who joined a download already under way gets no operation:
    // cancelling it then cancels nothing in the downloader.
    std::weak_ptr<RemoteImageManager> weakSelf = self;
    const RemoteImageCombinedOperation* registered = &operation;
    // Replaces the lookup's cancel block: cancelling now also cancels the download, when there is
    // one.
    operation.setCancelBlock([download, weakSelf, registered] {
      if (download) download->cancel();
      if (auto manager = weakSelf.lock()) manager->removeRunning(registered);
    });
  } else if (cached) {
    onMainThread([&] { load->completed(cached, nullptr, cacheType, true); });
    removeRunning(&operation);
  } else {
    onMainThread([&] { load->completed(nullptr, nullptr, RemoteImageCacheType::None, true); });
    removeRunning(&operation);
  }
}

void RemoteImageManager::downloadReported(const std::shared_ptr<Load>& load, const std::shared_ptr<Image>& cached,
                                          std::shared_ptr<Image> downloaded,
                                          std::shared_ptr<const platform::Data> data, ErrorRef error, bool finished) {
  RemoteImageCombinedOperation& operation = *load->operation;
  // Every download report carries cacheType None and the download's own finished flag.
  auto report = [&load, finished](std::shared_ptr<Image> image, ErrorRef failure) {
    onMainThread([&] { load->completed(image, failure, RemoteImageCacheType::None, finished); });
  };
  if (operation.isCancelled()) {
    // A cancelled load still hears a report, with no image and no error.
    report(nullptr, nullptr);
  } else if (error) {
    report(nullptr, error);
    // Recorded after reporting; a later call for this URL without RetryFailed is then refused at
    // once.
    failedURLs_.recordFailure(load->url, *error);
  } else {
    bool toDisk = !(load->options & RemoteImageOptions::CacheMemoryOnly);
    std::optional<platform::Data> bytes = data ? std::optional<platform::Data>(*data) : std::nullopt;
    auto delegate = this->delegate();
    // The URL cache repeated the refresh and the cached image was already reported, so nothing is
    // reported or stored.
    if ((load->options & RemoteImageOptions::RefreshCached) && cached && !downloaded) {
      // The URL cache answered the refresh; the cached image was reported.
    } else if (downloaded && downloaded->images().empty() && delegate) {
      auto self = shared_from_this();
      platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)->async(
          [self, delegate, load, downloaded, bytes, toDisk, finished] {
            auto transformed = delegate->imageManagerTransformDownloadedImage(*self, downloaded, load->url);
            // nullopt keeps the downloaded image; a transform answering nullptr makes the report
            // carry no image and skips the store.
            std::shared_ptr<Image> image = transformed.value_or(downloaded);
            onMainThread([&] { load->completed(image, nullptr, RemoteImageCacheType::None, finished); });
            if (image && finished) {
              // The second argument is true only when the transform returned a different image.
              self->imageCache_->storeImage(image, image != downloaded, bytes, load->key, toDisk);
            }
          });
    } else {
      report(downloaded, nullptr);
      // Partial images (finished false) are reported but never stored.
      if (downloaded && finished) imageCache_->storeImage(downloaded, false, bytes, load->key, toDisk);
    }
  }
  // Only the final report ends the load; on the transform path this happens before the queued
  // transform has run.
  if (finished) removeRunning(&operation);
}

void RemoteImageManager::removeRunning(const RemoteImageCombinedOperation* operation) {
  std::lock_guard lock(runningMutex_);
  // Matches by pointer identity, so an operation already gone, for example after cancelAll swapped
  // the list out, is a no-op.
  std::erase_if(runningOperations_, [operation](const auto& running) { return running.get() == operation; });
}

RemoteImageCacheKeyFilter RemoteImageManager::keyFilter() const {
  std::lock_guard lock(mutex_);
  return cacheKeyFilter_;
}

std::string RemoteImageManager::cacheKeyForURL(const URL& url) const {
  const RemoteImageCacheKeyFilter filter = keyFilter();
  // Same rule as the key used in downloadWithURL, so both name the same cache entry.
  return filter ? filter(url) : url.absoluteString();
}

bool RemoteImageManager::diskImageExistsForURL(const URL& url) {
  return imageCache_->diskImageExistsWithKey(cacheKeyForURL(url));
}

void RemoteImageManager::cancelAll() {
  std::vector<std::shared_ptr<RemoteImageCombinedOperation>> running;
  {
    std::lock_guard lock(runningMutex_);
    // Swapping empties the list under the lock, and cancelling happens outside it: cancel blocks
    // call removeRunning, which takes runningMutex_ again.
    running.swap(runningOperations_);
  }
  for (const auto& operation : running) operation->cancel();
}

bool RemoteImageManager::isRunning() const {
  std::lock_guard lock(runningMutex_);
  return !runningOperations_.empty();
}

std::shared_ptr<RemoteImageManagerDelegate> RemoteImageManager::delegate() const {
  std::lock_guard lock(mutex_);
  // Null once the delegate has been destroyed.
  return delegate_.lock();
}

void RemoteImageManager::setDelegate(std::weak_ptr<RemoteImageManagerDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

void RemoteImageManager::setCacheKeyFilter(RemoteImageCacheKeyFilter filter) {
  std::lock_guard lock(mutex_);
  cacheKeyFilter_ = std::move(filter);
}

std::vector<std::shared_ptr<RemoteImageCombinedOperation>> RemoteImageManager::runningOperations() const {
  std::lock_guard lock(runningMutex_);
  // A copy, so the caller may iterate while loads start and finish.
  return runningOperations_;
}

}  // namespace talvenor
