// RemoteImagePrefetcher: loads a list of image URLs into the image cache
// ahead of need, a few at a time, through an image manager of its own
// (over the shared cache, with a downloader of its own three wide). A run
// starts as many loads as downloads may run at once; each final report of
// a load starts the next entry not yet started. The run ends when every
// entry has given its final report (failures included): the delegate and
// the completion block hear of it once. Starting a run, or cancelling,
// ends the run before it: its loads are cancelled, its later reports
// ignored and the counters reset.
//
// Entries are URL texts; a text that forms no URL fails at once and counts
// as skipped.
//
// Thread safety: main thread only (the manager reports there).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/url.h"
#include "ui/RemoteImageManager.h"

namespace talvenor {

class RemoteImagePrefetcher;

// Both methods optional.
class RemoteImagePrefetcherDelegate {
 public:
  virtual ~RemoteImagePrefetcherDelegate() = default;
  // An entry has given its final report.
  virtual void imagePrefetcherDidPrefetchURL(RemoteImagePrefetcher& prefetcher, const std::string& url,
                                             unsigned finishedCount, unsigned totalCount) {
    (void)prefetcher, (void)url, (void)finishedCount, (void)totalCount;
  }
  // The run is over: the entries loaded and those skipped.
  virtual void imagePrefetcherDidFinishWithTotalCount(RemoteImagePrefetcher& prefetcher, unsigned totalCount,
                                                      unsigned skippedCount) {
    (void)prefetcher, (void)totalCount, (void)skippedCount;
  }
};

class RemoteImagePrefetcher final : public std::enable_shared_from_this<RemoteImagePrefetcher> {
 public:
  using ProgressBlock = std::function<void(unsigned finishedCount, unsigned totalCount)>;
  using CompletionBlock = std::function<void(unsigned finishedCount, unsigned skippedCount)>;

  // The process-wide prefetcher, made on first use.
  static std::shared_ptr<RemoteImagePrefetcher> sharedImagePrefetcher();
  // A prefetcher with its own manager, options LowPriority, three
  // downloads at a time.
  static std::shared_ptr<RemoteImagePrefetcher> create();
  RemoteImagePrefetcher(const RemoteImagePrefetcher&) = delete;
  RemoteImagePrefetcher& operator=(const RemoteImagePrefetcher&) = delete;

  void prefetchURLs(std::vector<std::string> urls);
  void prefetchURLs(std::vector<std::string> urls, ProgressBlock progress, CompletionBlock completed);
  void prefetchURLs(const std::vector<platform::URL>& urls, ProgressBlock progress, CompletionBlock completed);
  // Starts the load of entry `index`; nothing past the list.
  void startPrefetchingAtIndex(std::size_t index);
  // Tells the delegate the run is over.
  void reportStatus();
  // Ends the run: the list dropped, the counters 0, every load cancelled.
  void cancelPrefetching();

  unsigned options() const { return options_; }
  void setOptions(unsigned options) { options_ = options; }
  std::shared_ptr<RemoteImagePrefetcherDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<RemoteImagePrefetcherDelegate> delegate) { delegate_ = std::move(delegate); }
  int maxConcurrentDownloads() const;
  void setMaxConcurrentDownloads(int count);
  const std::shared_ptr<RemoteImageManager>& manager() const { return manager_; }
  const std::vector<std::string>& prefetchURLsList() const { return prefetchURLs_; }
  unsigned requestedCount() const { return requestedCount_; }
  unsigned skippedCount() const { return skippedCount_; }
  unsigned finishedCount() const { return finishedCount_; }
  double startedTime() const { return startedTime_; }

 private:
  RemoteImagePrefetcher();
  // An entry's report; `run` tells a report of an ended run.
  void entryReported(std::uint64_t run, std::size_t index, bool hasImage, bool finished);
  unsigned total() const { return static_cast<unsigned>(prefetchURLs_.size()); }

  unsigned options_ = RemoteImageOptions::LowPriority;
  std::weak_ptr<RemoteImagePrefetcherDelegate> delegate_;
  std::shared_ptr<RemoteImageManager> manager_;
  std::vector<std::string> prefetchURLs_;
  unsigned requestedCount_ = 0;
  unsigned skippedCount_ = 0;
  unsigned finishedCount_ = 0;
  CompletionBlock completionBlock_;
  ProgressBlock progressBlock_;
  double startedTime_ = 0;
  std::uint64_t run_ = 0;  // which run the loads belong to
};

}  // namespace talvenor
