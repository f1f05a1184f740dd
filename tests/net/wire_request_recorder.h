// Test receivers for WireHTTPRequest reports: a delegate, a queue receiver
// and progress receivers that write every report into one shared log, and
// note whether each arrived on the main thread. Also the step that lets
// the network thread catch up with a moved virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/WireHTTPRequest.h"
#include "platform/foundation/thread.h"

namespace talvenor::test {

// The reports received, in order, as "who:what" entries.
struct ReportLog {
  std::vector<std::string> entries;
  bool allOnMainThread = true;

  void add(const std::string& entry) {
    if (!platform::Thread::isMainThread()) allOnMainThread = false;
    entries.push_back(entry);
  }
  std::size_t count(const std::string& entry) const {
    std::size_t n = 0;
    for (const auto& e : entries) n += (e == entry);
    return n;
  }
  bool contains(const std::string& entry) const { return count(entry) > 0; }
  // The position of the first entry, or entries.size().
  std::size_t indexOf(const std::string& entry) const {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] == entry) return i;
    }
    return entries.size();
  }
};

class RecordingDelegate : public WireHTTPRequestDelegate {
 public:
  explicit RecordingDelegate(std::shared_ptr<ReportLog> log, bool wantsData = false)
      : log_(std::move(log)), wantsData_(wantsData) {}
  bool respondsToSelector(WireSelector selector) const override {
    if (selector == WireSelector::requestDidReceiveData) return wantsData_;
    return answersByDefault(selector);
  }
  void requestStarted(WireHTTPRequest&) override { log_->add("delegate:started"); }
  void requestDidReceiveResponseHeaders(WireHTTPRequest&, const platform::DictionaryRef&) override {
    log_->add("delegate:headers");
  }
  void requestFinished(WireHTTPRequest&) override { log_->add("delegate:finished"); }
  void requestFailed(WireHTTPRequest&) override { log_->add("delegate:failed"); }
  void requestDidReceiveData(WireHTTPRequest&, const platform::Data& data) override {
    log_->add("delegate:data");
    received.insert(received.end(), data.begin(), data.end());
  }
  platform::Data received;

 private:
  std::shared_ptr<ReportLog> log_;
  bool wantsData_;
};

class RecordingQueue final : public WireRequestQueueReceiver {
 public:
  explicit RecordingQueue(std::shared_ptr<ReportLog> log) : log_(std::move(log)) {}
  void requestStarted(WireHTTPRequest&) override { log_->add("queue:started"); }
  void requestDidReceiveResponseHeaders(WireHTTPRequest&, const platform::DictionaryRef&) override {
    log_->add("queue:headers");
  }
  void requestFinished(WireHTTPRequest&) override { log_->add("queue:finished"); }
  void requestFailed(WireHTTPRequest&) override { log_->add("queue:failed"); }
  void requestDidReceiveBytes(WireHTTPRequest&, std::int64_t bytes) override {
    log_->add("queue:receivedBytes");
    receivedBytes += bytes;
  }
  void requestIncrementDownloadSizeBy(WireHTTPRequest&, std::int64_t bytes) override {
    log_->add("queue:downloadSize");
    downloadSize += bytes;
  }
  std::int64_t receivedBytes = 0;
  std::int64_t downloadSize = 0;

 private:
  std::shared_ptr<ReportLog> log_;
};

class RecordingProgress final : public WireProgressDelegate {
 public:
  explicit RecordingProgress(std::shared_ptr<ReportLog> log, std::string name = "progress")
      : log_(std::move(log)), name_(std::move(name)) {}
  void setProgress(float progress) override {
    log_->add(name_ + ":setProgress");
    lastProgress = progress;
  }
  void requestDidReceiveBytes(WireHTTPRequest&, std::int64_t bytes) override {
    log_->add(name_ + ":receivedBytes");
    receivedBytes += bytes;
  }
  void requestDidSendBytes(WireHTTPRequest&, std::int64_t bytes) override {
    log_->add(name_ + ":sentBytes");
    sentBytes += bytes;
  }
  void requestIncrementDownloadSizeBy(WireHTTPRequest&, std::int64_t bytes) override {
    log_->add(name_ + ":downloadSize");
    downloadSize += bytes;
  }
  void requestIncrementUploadSizeBy(WireHTTPRequest&, std::int64_t bytes) override {
    log_->add(name_ + ":uploadSize");
    uploadSize += bytes;
  }
  float lastProgress = -1;
  std::int64_t receivedBytes = 0, sentBytes = 0, downloadSize = 0, uploadSize = 0;

 private:
  std::shared_ptr<ReportLog> log_;
  std::string name_;
};

// Sets the request's blocks to write into the log.
inline void recordBlocks(WireHTTPRequest& request, const std::shared_ptr<ReportLog>& log) {
  request.setStartedBlock([log] { log->add("block:started"); });
  request.setHeadersReceivedBlock([log](const platform::DictionaryRef&) { log->add("block:headers"); });
  request.setCompletionBlock([log] { log->add("block:finished"); });
  request.setFailedBlock([log] { log->add("block:failed"); });
}

// Lets the network thread serve everything due now: two round trips
// through its loop, so timers made due by a moved clock have fired (a
// pass serves queued calls before timers) and what they queued for the
// main thread is queued.
inline void letNetworkThreadCatchUp() {
  auto thread = WireHTTPRequest::threadForRequest(nullptr);
  platform::performOnThread(thread, [] {}, true);
  platform::performOnThread(thread, [] {}, true);
}

}  // namespace talvenor::test
