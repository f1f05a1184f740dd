// A task of a URL session: one load of a request, as data in memory (data
// and upload tasks) or into a file (download tasks). A task starts
// suspended; resume() starts or continues it, suspend() holds its data
// back, cancel() ends it with NSURLErrorCancelled.
//
// Observers hear every change of `state` (the old and the new value) once,
// in the order the changes were made: on the thread that made the change,
// or, while another thread is telling them of an earlier change, on that
// thread right after it.
//
// Thread safety: every public member may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "platform/net/url_request.h"
#include "platform/net/url_response.h"

namespace talvenor::platform {

class URLSession;
class SessionTaskLoader;

// The platform's "size not known" value for the byte counts.
inline constexpr long long NSURLSessionTransferSizeUnknown = -1;

enum class URLSessionTaskState { Running = 0, Suspended = 1, Canceling = 2, Completed = 3 };

class URLSessionTask : public Object {
 public:
  enum class Kind { Data, Upload, Download };
  using StateObserver = std::function<void(URLSessionTask& task, URLSessionTaskState oldState,
                                           URLSessionTaskState newState)>;

  virtual ~URLSessionTask();
  URLSessionTask(const URLSessionTask&) = delete;
  URLSessionTask& operator=(const URLSessionTask&) = delete;

  Kind kind() const { return kind_; }
  std::string className() const override;
  unsigned long taskIdentifier() const { return identifier_; }
  const URLRequest& originalRequest() const { return originalRequest_; }
  URLRequest currentRequest() const;
  URLResponseRef response() const;
  ErrorRef error() const;
  URLSessionTaskState state() const;
  long long countOfBytesReceived() const;
  long long countOfBytesSent() const;
  long long countOfBytesExpectedToSend() const;
  long long countOfBytesExpectedToReceive() const;

  void resume();
  void suspend();
  void cancel();

  // Returns a token for removeStateObserver.
  std::uint64_t addStateObserver(StateObserver observer);
  void removeStateObserver(std::uint64_t token);

  // For tests of a control call racing the task's completion: runs on the
  // calling thread inside resume(), suspend(), cancel() and
  // cancelByProducingResumeData(), just before the step in which the call
  // looks at the state and changes it.
  // REQUIRES: no control call runs on another thread while it is set.
  void setBeforeStateChangeForTesting(std::function<void()> hook) { beforeStateChangeForTesting_ = std::move(hook); }
  // For tests of control calls racing each other: runs on the calling
  // thread inside those calls once the call has changed the state and
  // before the observers hear of it. It may run on several threads at once.
  // REQUIRES: no control call runs while it is set or unset.
  void setBeforeObserversHearForTesting(std::function<void()> hook) {
    beforeObserversHearForTesting_ = std::move(hook);
  }

  struct Private;

 protected:
  URLSessionTask(Kind kind, unsigned long identifier, URLRequest request, std::weak_ptr<URLSession> session);

 private:
  friend class URLSession;
  friend class SessionTaskLoader;
  friend class URLSessionDownloadTask;
  Kind kind_;
  unsigned long identifier_;
  URLRequest originalRequest_;
  std::unique_ptr<Private> d_;
  // Tells the observers of a control call's change (and of any made before
  // it that are still untold).
  void tellObserversOfControl();

  std::function<void()> beforeStateChangeForTesting_;    // none outside tests
  std::function<void()> beforeObserversHearForTesting_;  // none outside tests
};

class URLSessionDataTask : public URLSessionTask {
 protected:
  using URLSessionTask::URLSessionTask;
  friend class URLSession;
};

class URLSessionUploadTask final : public URLSessionDataTask {
  using URLSessionDataTask::URLSessionDataTask;
  friend class URLSession;
};

class URLSessionDownloadTask final : public URLSessionTask {
 public:
  // Cancels the download and hands the handler, on the session's delegate
  // queue, the data to continue it later with
  // URLSession::downloadTaskWithResumeData (the partial file is kept for
  // it), or nullopt when nothing was received yet.
  void cancelByProducingResumeData(std::function<void(std::optional<Data> resumeData)> completionHandler);

 private:
  using URLSessionTask::URLSessionTask;
  friend class URLSession;
  friend class SessionTaskLoader;
};

using URLSessionTaskRef = std::shared_ptr<URLSessionTask>;

}  // namespace talvenor::platform
