// The image downloader: fetches image URLs over HTTP, at most one download
// per URL at a time. Every caller who asks for a URL already downloading is
// added to that URL's callbacks and told the same progress and result; the
// first caller gets the operation, later ones nullptr. Downloads run as
// RemoteImageDownloaderOperations on a queue two wide, first in first out
// or last in first out. The downloader does not touch the image cache.
//
// Requests are GETs with "Accept: image/webp,image/*;q=0.8" (plus any header
// set here), a time-out of downloadTimeout seconds (0 means 15), cookies
// only with the HandleCookies option and the URL cache only with
// UseURLCache.
//
// Thread safety: every member may be called from any thread. The callback
// table is changed only by barrier blocks on a concurrent queue of its own.
// Results arrive on the download threads (partial images on the main
// thread); see RemoteImageDownloaderOperation.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/operation.h"
#include "platform/foundation/url.h"
#include "ui/RemoteImageDownloaderOperation.h"
#include "ui/RemoteImageDownloaderOptions.h"

namespace talvenor {

enum class RemoteImageDownloaderExecutionOrder { FIFO = 0, LIFO = 1 };

class RemoteImageDownloader final : public std::enable_shared_from_this<RemoteImageDownloader> {
 public:
  using HeaderFields = std::vector<std::pair<std::string, std::string>>;
  // Given the URL and a copy of the header fields, answers the fields to send.
  using HeadersFilter = std::function<HeaderFields(const platform::URL& url, const HeaderFields& headers)>;

  // One caller's blocks for a URL (either may be empty).
  struct Callbacks {
    RemoteImageDownloaderProgressBlock progress;
    RemoteImageDownloaderCompletedBlock completed;
  };

  static constexpr double kDefaultDownloadTimeout = 15.0;  // seconds

  static std::shared_ptr<RemoteImageDownloader> sharedDownloader();
  static std::shared_ptr<RemoteImageDownloader> create();
  // Cancels every download still queued or running.
  ~RemoteImageDownloader();
  RemoteImageDownloader(const RemoteImageDownloader&) = delete;
  RemoteImageDownloader& operator=(const RemoteImageDownloader&) = delete;

  // Starts a download of the URL, or joins the one under way (then answers
  // nullptr). Without a URL, completed (when given) gets (nullptr, nullptr,
  // nullptr, false) at once.
  std::shared_ptr<RemoteImageDownloaderOperation> downloadImageWithURL(const std::optional<platform::URL>& url,
                                                                       unsigned options,
                                                                       RemoteImageDownloaderProgressBlock progress,
                                                                       RemoteImageDownloaderCompletedBlock completed);

  // A header field for every later request; nullopt removes it.
  void setValue(std::optional<std::string> value, const std::string& field);
  std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;
  HeaderFields HTTPHeaders() const;

  void setHeadersFilter(HeadersFilter filter);
  RemoteImageDownloaderExecutionOrder executionOrder() const;
  void setExecutionOrder(RemoteImageDownloaderExecutionOrder order);
  // Seconds of silence before a download fails; 0 gives 15.
  double downloadTimeout() const;
  void setDownloadTimeout(double seconds);
  int maxConcurrentDownloads() const;
  void setMaxConcurrentDownloads(int count);
  // Downloads queued or running.
  std::size_t currentDownloadCount() const;

  // A copy of the callbacks waiting for the URL.
  std::vector<Callbacks> callbacksForURL(const platform::URL& url) const;

 private:
  RemoteImageDownloader();
  // Appends the caller's blocks to the URL's list; createCallback runs,
  // still inside the barrier, when the list was new.
  void addProgressCallback(RemoteImageDownloaderProgressBlock progress, RemoteImageDownloaderCompletedBlock completed,
                           const platform::URL& url, const std::function<void()>& createCallback);
  void removeCallbacksForURL(const platform::URL& url);
  // Removes the URL's list and answers what it held, in one barrier block,
  // so that a caller arriving meanwhile starts a new download rather than
  // join a list nobody will call.
  std::vector<Callbacks> takeCallbacksForURL(const platform::URL& url);
  std::shared_ptr<RemoteImageDownloaderOperation> makeOperation(const platform::URL& url, unsigned options);

  mutable std::mutex mutex_;  // guards the settings below
  RemoteImageDownloaderExecutionOrder executionOrder_ = RemoteImageDownloaderExecutionOrder::FIFO;
  HeadersFilter headersFilter_;
  HeaderFields HTTPHeaders_;
  double downloadTimeout_ = kDefaultDownloadTimeout;
  std::weak_ptr<RemoteImageDownloaderOperation> lastAddedOperation_;

  std::shared_ptr<platform::OperationQueue> downloadQueue_;
  std::shared_ptr<platform::DispatchQueue> barrierQueue_;
  std::map<std::string, std::vector<Callbacks>> URLCallbacks_;  // by absolute URL; only on barrierQueue_
};

}  // namespace talvenor
