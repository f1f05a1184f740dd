// What a session manager keeps for one task: the bytes received so far,
// the task's progress, where a finished download was moved, and the
// caller's completion handler, which it calls once the task completes with
// the reply run through the manager's response serializer.
//
// Completion: with a transport error the handler gets no object and the
// error; otherwise the reply is parsed on the concurrent queue
// "com.corvelane.networking.session.manager.processing" (a finished
// download's object is its file URL). The handler runs on the manager's
// completion queue (main by default) inside its completion group (one
// shared group by default); then "com.corvelane.networking.task.complete"
// is posted on the main queue with the task and what came of it.
//
// Thread safety: events arrive one at a time on the session's delegate
// queue; the progress object may be read from any thread. The delegate
// holds its manager weakly.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/progress.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "platform/net/url_session.h"

namespace talvenor {

class HcURLSessionManager;

class HcURLSessionManagerTaskDelegate final {
 public:
  using CompletionHandler = std::function<void(const platform::URLResponseRef& response,
                                               const platform::Value& responseObject, const platform::ErrorRef& error)>;
  // The destination of a finished download, or nullopt to leave it.
  using DownloadDestination = std::function<std::optional<platform::URL>(
      platform::URLSession& session, platform::URLSessionDownloadTask& task, const platform::URL& location)>;

  explicit HcURLSessionManagerTaskDelegate(std::weak_ptr<HcURLSessionManager> manager);

  // Total 0 until the task reports one.
  const platform::ProgressRef& progress() const { return progress_; }
  void setProgress(platform::ProgressRef progress) { progress_ = std::move(progress); }
  const std::optional<platform::URL>& downloadFileURL() const { return downloadFileURL_; }
  void setDownloadTaskDidFinishDownloading(DownloadDestination block) { downloadDestination_ = std::move(block); }
  void setCompletionHandler(CompletionHandler handler) { completionHandler_ = std::move(handler); }
  const platform::Data& data() const { return data_; }

  void didSendBodyData(long long totalBytesSent, long long totalBytesExpectedToSend);
  void didReceiveData(const platform::Data& data);
  void didWriteData(long long totalBytesWritten, long long totalBytesExpectedToWrite);
  void didResumeAtOffset(long long fileOffset, long long expectedTotalBytes);
  // Moves the temporary file where the destination block says, posting
  // the file-error notification when the move fails.
  void didFinishDownloadingToURL(platform::URLSession& session, platform::URLSessionDownloadTask& task,
                                 const platform::URL& location);
  void didCompleteWithError(platform::URLSessionTask& task, const platform::ErrorRef& error);

  // Moves a finished download's file; when that fails, posts
  // "com.corvelane.networking.session.download.file-manager-error" with
  // the task and the error's user info on the calling thread.
  static void moveDownloadedFile(platform::URLSessionDownloadTask& task, const platform::URL& location,
                                 const platform::URL& destination);

 private:
  std::weak_ptr<HcURLSessionManager> manager_;
  platform::Data data_;
  platform::ProgressRef progress_ = platform::Progress::progressWithTotalUnitCount(0);
  std::optional<platform::URL> downloadFileURL_;
  DownloadDestination downloadDestination_;
  CompletionHandler completionHandler_;
};

}  // namespace talvenor
