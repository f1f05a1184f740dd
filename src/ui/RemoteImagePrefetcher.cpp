/*
 * Runs a list of URL texts through the prefetcher's own manager. prefetchURLs ends any earlier run
 * with cancelPrefetching, then starts as many entries as the downloader runs at once; each final
 * report, handled in entryReported, starts the next unstarted entry until every entry has
 * reported. run_ numbers each run, and every load's closure carries it, so reports from an ended
 * run are dropped. requestedCount_ counts entries started, finishedCount_ final reports,
 * skippedCount_ final reports without an image.
 */
#include "ui/RemoteImagePrefetcher.h"

#include <mutex>

#include "platform/foundation/clock.h"

namespace talvenor {

namespace {
// Applied to the downloader in the constructor.
constexpr int kPrefetchDownloadsAtOnce = 3;
}  // namespace

RemoteImagePrefetcher::RemoteImagePrefetcher() : manager_(RemoteImageManager::create()) {
  setMaxConcurrentDownloads(kPrefetchDownloadsAtOnce);
}

std::shared_ptr<RemoteImagePrefetcher> RemoteImagePrefetcher::create() {
  return std::shared_ptr<RemoteImagePrefetcher>(new RemoteImagePrefetcher());
}

std::shared_ptr<RemoteImagePrefetcher> RemoteImagePrefetcher::sharedImagePrefetcher() {
  static std::once_flag once;
  static std::shared_ptr<RemoteImagePrefetcher> shared;
  std::call_once(once, [] { shared = create(); });
  return shared;
}

int RemoteImagePrefetcher::maxConcurrentDownloads() const { return manager_->imageDownloader()->maxConcurrentDownloads(); }

void RemoteImagePrefetcher::setMaxConcurrentDownloads(int count) {
  manager_->imageDownloader()->setMaxConcurrentDownloads(count);
}

void RemoteImagePrefetcher::prefetchURLs(std::vector<std::string> urls) { prefetchURLs(std::move(urls), {}, {}); }

void RemoteImagePrefetcher::prefetchURLs(const std::vector<platform::URL>& urls, ProgressBlock progress,
                                         CompletionBlock completed) {
  std::vector<std::string> texts;
  // Turned back into text; the manager parses each entry again.
  for (const auto& url : urls) texts.push_back(url.absoluteString());
  prefetchURLs(std::move(texts), std::move(progress), std::move(completed));
}

void RemoteImagePrefetcher::prefetchURLs(std::vector<std::string> urls, ProgressBlock progress,
                                         CompletionBlock completed) {
  // Ends the earlier run before its list and counters are replaced.
  cancelPrefetching();
  startedTime_ = platform::Clock::now();
  prefetchURLs_ = std::move(urls);
  progressBlock_ = std::move(progress);
  completionBlock_ = std::move(completed);
  const int atOnce = maxConcurrentDownloads();
  // A load that fails at once starts the next entry itself, so the next
  // entry to start is always the one after the last requested.
  for (int started = 0; started < atOnce && requestedCount_ < total(); ++started) {
    startPrefetchingAtIndex(requestedCount_);
  }
}

void RemoteImagePrefetcher::startPrefetchingAtIndex(std::size_t index) {
  if (index >= prefetchURLs_.size()) return;
  ++requestedCount_;
  std::weak_ptr<RemoteImagePrefetcher> weak = weak_from_this();
  const std::uint64_t run = run_;
  // The returned operation is not kept; loads are cancelled only through manager_->cancelAll.
  manager_->downloadWithURL(prefetchURLs_[index], options_, nullptr,
                            [weak, run, index](std::shared_ptr<platform::Image> image, platform::ErrorRef,
                                               RemoteImageCacheType, bool finished) {
                              // A destroyed prefetcher ignores the report.
                              if (auto self = weak.lock()) self->entryReported(run, index, image != nullptr, finished);
                            });
}

void RemoteImagePrefetcher::entryReported(std::uint64_t run, std::size_t index, bool hasImage, bool finished) {
  // Partial reports and reports of an ended run change nothing.
  if (run != run_ || !finished || index >= prefetchURLs_.size()) return;
  ++finishedCount_;
  if (progressBlock_) progressBlock_(finishedCount_, total());
  if (!hasImage) ++skippedCount_;
  if (auto listener = delegate()) {
    listener->imagePrefetcherDidPrefetchURL(*this, prefetchURLs_[index], finishedCount_, total());
  }
  if (run != run_) return;  // the delegate started another run
  if (requestedCount_ < total()) {
    startPrefetchingAtIndex(requestedCount_);
  } else if (finishedCount_ == total()) {
    reportStatus();
    // The block is moved out and cleared so that it runs only once.
    if (auto completed = std::move(completionBlock_)) {
      completionBlock_ = nullptr;
      completed(finishedCount_, skippedCount_);
    }
  }
}

void RemoteImagePrefetcher::reportStatus() {
  if (auto listener = delegate()) {
    // Example: five entries, one skipped, gives totalCount 4 and skippedCount 1.
    listener->imagePrefetcherDidFinishWithTotalCount(*this, total() - skippedCount_, skippedCount_);
  }
}

void RemoteImagePrefetcher::cancelPrefetching() {
  // Bumped before cancelAll, so the reports the cancelled loads still give carry an old run number
  // and are ignored.
  ++run_;
  prefetchURLs_.clear();
  requestedCount_ = 0;
  skippedCount_ = 0;
  finishedCount_ = 0;
  manager_->cancelAll();
}

}  // namespace talvenor
