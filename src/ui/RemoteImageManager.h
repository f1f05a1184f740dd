// The image manager: the entry point for loading a remote image. It looks
// the image up in the image cache (memory, then disk), downloads it when
// missing, stores the result back, remembers URLs that failed, and reports
// every result on the main thread. A memory hit is reported before
// downloadWithURL returns when the call is made on the main thread.
//
// Thread safety: every member may be called from any thread (loads are
// started on the main thread in this application). Completed blocks run on
// the main thread; progress blocks run on the download thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"
#include "platform/ui/image.h"
#include "ui/RemoteImageCache.h"
#include "ui/RemoteImageCombinedOperation.h"
#include "ui/RemoteImageDownloader.h"
#include "ui/RemoteImageFailedURLs.h"

namespace talvenor {

namespace RemoteImageOptions {
inline constexpr unsigned RetryFailed = 1;        // try a URL that failed before
inline constexpr unsigned LowPriority = 2;
inline constexpr unsigned CacheMemoryOnly = 4;    // do not write the result to disk
inline constexpr unsigned ProgressiveDownload = 8;
inline constexpr unsigned RefreshCached = 16;     // download even when the cache has the image
inline constexpr unsigned ContinueInBackground = 32;
inline constexpr unsigned HandleCookies = 64;
inline constexpr unsigned AllowInvalidSSLCertificates = 128;
}  // namespace RemoteImageOptions

// The error for a missing URL or one that failed before: NSURLErrorDomain
// -1100, without description.
inline constexpr long kRemoteImageFailedURLErrorCode = -1100;

// A result: partial images come with finished false.
using RemoteImageCompletedWithFinishedBlock = std::function<void(
    std::shared_ptr<platform::Image> image, platform::ErrorRef error, RemoteImageCacheType cacheType, bool finished)>;
using RemoteImageCacheKeyFilter = std::function<std::string(const platform::URL& url)>;

class RemoteImageManager;

// Every method is optional: the default answers nullopt, "not answered".
class RemoteImageManagerDelegate {
 public:
  virtual ~RemoteImageManagerDelegate() = default;
  // Whether to download an image the cache lacks.
  virtual std::optional<bool> imageManagerShouldDownloadImageForURL(RemoteImageManager&, const platform::URL&) {
    return std::nullopt;
  }
  // The image to report and store in place of a downloaded one. Runs on a
  // global queue.
  virtual std::optional<std::shared_ptr<platform::Image>> imageManagerTransformDownloadedImage(
      RemoteImageManager&, const std::shared_ptr<platform::Image>&, const platform::URL&) {
    return std::nullopt;
  }
};

class RemoteImageManager final : public std::enable_shared_from_this<RemoteImageManager> {
 public:
  // The process-wide manager, made on first use.
  static std::shared_ptr<RemoteImageManager> sharedManager();
  // A manager over the shared image cache with a downloader of its own.
  static std::shared_ptr<RemoteImageManager> create();
  // A manager over the given cache and downloader.
  static std::shared_ptr<RemoteImageManager> create(std::shared_ptr<RemoteImageCache> cache,
                                                    std::shared_ptr<RemoteImageDownloader> downloader);
  RemoteImageManager(const RemoteImageManager&) = delete;
  RemoteImageManager& operator=(const RemoteImageManager&) = delete;

  // Loads the image of the URL. REQUIRES: completed is set. Never returns
  // nullptr. Without a URL, or for a URL that failed before (unless
  // RetryFailed is given), completed gets the -1100 error at once.
  std::shared_ptr<RemoteImageCombinedOperation> downloadWithURL(const std::optional<platform::URL>& url,
                                                                unsigned options,
                                                                RemoteImageDownloaderProgressBlock progress,
                                                                RemoteImageCompletedWithFinishedBlock completed);
  // The same with the URL's text (text that is no URL counts as no URL).
  std::shared_ptr<RemoteImageCombinedOperation> downloadWithURL(const std::string& urlText, unsigned options,
                                                                RemoteImageDownloaderProgressBlock progress,
                                                                RemoteImageCompletedWithFinishedBlock completed);

  // The cache key filter's answer, else the URL's absolute text.
  std::string cacheKeyForURL(const platform::URL& url) const;
  // Whether the key's file is in the cache folder. REQUIRES: not on the
  // main thread (it waits for the cache's I/O queue).
  bool diskImageExistsForURL(const platform::URL& url);
  // Cancels every load in progress.
  void cancelAll();
  bool isRunning() const;

  std::shared_ptr<RemoteImageManagerDelegate> delegate() const;
  void setDelegate(std::weak_ptr<RemoteImageManagerDelegate> delegate);
  void setCacheKeyFilter(RemoteImageCacheKeyFilter filter);
  const std::shared_ptr<RemoteImageCache>& imageCache() const { return imageCache_; }
  const std::shared_ptr<RemoteImageDownloader>& imageDownloader() const { return imageDownloader_; }
  std::vector<platform::URL> failedURLs() const { return failedURLs_.all(); }
  std::vector<std::shared_ptr<RemoteImageCombinedOperation>> runningOperations() const;

 private:
  RemoteImageManager(std::shared_ptr<RemoteImageCache> cache, std::shared_ptr<RemoteImageDownloader> downloader);

  struct Load;
  // The cache has answered; download or report.
  void cacheAnswered(const std::shared_ptr<Load>& load, std::shared_ptr<platform::Image> cached,
                     RemoteImageCacheType cacheType);
  // The download has reported.
  void downloadReported(const std::shared_ptr<Load>& load, const std::shared_ptr<platform::Image>& cached,
                        std::shared_ptr<platform::Image> downloaded, std::shared_ptr<const platform::Data> data,
                        platform::ErrorRef error, bool finished);
  void removeRunning(const RemoteImageCombinedOperation* operation);
  // A copy of the key filter, called outside the lock.
  RemoteImageCacheKeyFilter keyFilter() const;

  mutable std::mutex mutex_;  // guards the delegate and the key filter
  std::weak_ptr<RemoteImageManagerDelegate> delegate_;
  RemoteImageCacheKeyFilter cacheKeyFilter_;
  const std::shared_ptr<RemoteImageCache> imageCache_;
  const std::shared_ptr<RemoteImageDownloader> imageDownloader_;
  RemoteImageFailedURLs failedURLs_;
  mutable std::mutex runningMutex_;
  std::vector<std::shared_ptr<RemoteImageCombinedOperation>> runningOperations_;
};

}  // namespace talvenor
