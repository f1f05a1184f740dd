// A URL session: makes data, upload and download tasks for requests and
// reports their events to its delegate, one at a time, on its delegate
// queue (an operation queue running one operation at a time unless the
// caller gives another). Tasks made with a completion handler report their
// outcome to it instead of the delegate's data and completion methods.
//
// Loading happens on the session's own loader thread, over URL
// connections, so redirects, decoding, cookies and challenges behave as
// URL loading does. A session keeps its delegate until it is invalidated.
//
// Thread safety: every public member may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/operation.h"
#include "platform/net/url_session_configuration.h"
#include "platform/net/url_session_delegate.h"
#include "platform/net/url_session_task.h"

namespace talvenor::platform {

class SessionTaskLoader;

class URLSession final : public Object {
 public:
  using DataCompletion = std::function<void(const Data& data, const URLResponseRef& response, const ErrorRef& error)>;
  using DownloadCompletion =
      std::function<void(const std::optional<URL>& location, const URLResponseRef& response, const ErrorRef& error)>;
  using TasksCompletion = std::function<void(std::vector<URLSessionTaskRef> dataTasks,
                                             std::vector<URLSessionTaskRef> uploadTasks,
                                             std::vector<URLSessionTaskRef> downloadTasks)>;

  static std::shared_ptr<URLSession> sessionWithConfiguration(
      URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate = nullptr,
      std::shared_ptr<OperationQueue> delegateQueue = nullptr);
  // One session without a delegate, made on first use.
  static std::shared_ptr<URLSession> sharedSession();
  ~URLSession();
  URLSession(const URLSession&) = delete;
  URLSession& operator=(const URLSession&) = delete;

  std::string className() const override { return "NSURLSession"; }
  const URLSessionConfiguration& configuration() const { return configuration_; }
  std::shared_ptr<URLSessionDelegate> delegate() const;
  const std::shared_ptr<OperationQueue>& delegateQueue() const { return delegateQueue_; }

  // Tasks start suspended; nullptr once the session is invalidated (or for
  // an upload whose file does not exist).
  std::shared_ptr<URLSessionDataTask> dataTaskWithRequest(const URLRequest& request, DataCompletion completion = {});
  std::shared_ptr<URLSessionDataTask> dataTaskWithURL(const URL& url, DataCompletion completion = {});
  std::shared_ptr<URLSessionUploadTask> uploadTaskWithRequestFromFile(const URLRequest& request,
                                                                      const std::string& path,
                                                                      DataCompletion completion = {});
  std::shared_ptr<URLSessionUploadTask> uploadTaskWithRequestFromData(const URLRequest& request, Data body,
                                                                      DataCompletion completion = {});
  // The body comes from the request's body stream.
  std::shared_ptr<URLSessionUploadTask> uploadTaskWithStreamedRequest(const URLRequest& request);
  std::shared_ptr<URLSessionDownloadTask> downloadTaskWithRequest(const URLRequest& request,
                                                                  DownloadCompletion completion = {});
  // Continues a cancelled download from its resume data: asks for the
  // rest ("Range: bytes=N-", "If-Range" with the entity tag) and appends
  // it to the partial file, reporting the offset it resumed at (0 when the
  // server sends the whole body again). Resume data that cannot be read,
  // or whose partial file is gone, gives a task that fails with
  // NSURLErrorCannotOpenFile once resumed.
  std::shared_ptr<URLSessionDownloadTask> downloadTaskWithResumeData(const Data& resumeData,
                                                                     DownloadCompletion completion = {});

  // The tasks not yet completed, on the delegate queue.
  void getTasksWithCompletionHandler(TasksCompletion completion);
  // No new tasks; running ones finish, then the delegate hears that the
  // session became invalid.
  void finishTasksAndInvalidate();
  // The same, cancelling the running tasks.
  void invalidateAndCancel();

  struct Private;

 private:
  friend class URLSessionTask;
  friend class URLSessionDownloadTask;
  friend class SessionTaskLoader;
  URLSession(URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate,
             std::shared_ptr<OperationQueue> delegateQueue);
  std::shared_ptr<URLSession> self() { return std::static_pointer_cast<URLSession>(shared_from_this()); }
  template <typename Task>
  std::shared_ptr<Task> makeTask(URLSessionTask::Kind kind, URLRequest request);

  URLSessionConfiguration configuration_;
  std::shared_ptr<OperationQueue> delegateQueue_;
  std::shared_ptr<Private> d_;
};

using URLSessionRef = std::shared_ptr<URLSession>;

}  // namespace talvenor::platform
