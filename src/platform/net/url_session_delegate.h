// The delegate of a URL session: session, task, data-task and
// download-task events, delivered one at a time on the session's delegate
// queue. Every method is optional; each default is what the platform does
// when a delegate leaves the method out (follow the redirect, allow the
// response, cache what is proposed, handle challenges by default).
// Methods with a completion handler must call it exactly once, now or
// later, from any thread.
//
// Thread safety: called on the delegate queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"
#include "platform/net/url_authentication_challenge.h"
#include "platform/net/url_request.h"
#include "platform/net/url_response.h"
#include "platform/net/url_session_task.h"

namespace talvenor::platform {

enum class URLSessionAuthChallengeDisposition {
  UseCredential = 0,
  PerformDefaultHandling = 1,
  CancelAuthenticationChallenge = 2,
  RejectProtectionSpace = 3,
};

enum class URLSessionResponseDisposition { Cancel = 0, Allow = 1, BecomeDownload = 2 };

// The optional methods a delegate may decline (respondsToSelector:).
enum class URLSessionDelegateMethod {
  TaskWillPerformHTTPRedirection,
  DataTaskDidReceiveResponse,
  DataTaskWillCacheResponse,
  DidFinishEventsForBackgroundURLSession,
};

class URLSessionDelegate {
 public:
  using ChallengeCompletion = std::function<void(URLSessionAuthChallengeDisposition, URLCredentialRef)>;

  virtual ~URLSessionDelegate() = default;

  // Whether the delegate implements the method. The session does not call
  // a method the delegate declines and acts as when the method is left
  // out: it follows the redirect, allows the response, caches what is
  // proposed. Every method is claimed by default.
  virtual bool respondsToMethod(URLSessionDelegateMethod method) const {
    (void)method;
    return true;
  }

  // ---- Session ----
  virtual void URLSessionDidBecomeInvalidWithError(URLSession&, const ErrorRef&) {}
  // Challenges of the connection (server trust).
  virtual void URLSessionDidReceiveChallenge(URLSession&, const URLAuthenticationChallenge&,
                                             ChallengeCompletion completion) {
    completion(URLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
  }
  virtual void URLSessionDidFinishEventsForBackgroundURLSession(URLSession&) {}

  // ---- Tasks ----
  virtual void URLSessionTaskWillPerformHTTPRedirection(URLSession&, URLSessionTask&, const URLResponseRef&,
                                                        const URLRequest& newRequest,
                                                        std::function<void(std::optional<URLRequest>)> completion) {
    completion(newRequest);
  }
  // Challenges of a request (server and proxy realms).
  virtual void URLSessionTaskDidReceiveChallenge(URLSession&, URLSessionTask&, const URLAuthenticationChallenge&,
                                                 ChallengeCompletion completion) {
    completion(URLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
  }
  virtual void URLSessionTaskDidSendBodyData(URLSession&, URLSessionTask&, long long bytesSent,
                                             long long totalBytesSent, long long totalBytesExpectedToSend) {
    (void)bytesSent, (void)totalBytesSent, (void)totalBytesExpectedToSend;
  }
  virtual void URLSessionTaskDidCompleteWithError(URLSession&, URLSessionTask&, const ErrorRef&) {}

  // ---- Data tasks ----
  virtual void URLSessionDataTaskDidReceiveResponse(URLSession&, URLSessionDataTask&, const URLResponseRef&,
                                                    std::function<void(URLSessionResponseDisposition)> completion) {
    completion(URLSessionResponseDisposition::Allow);
  }
  // After a response answered with BecomeDownload: the rest of the load
  // continues as `downloadTask`, which reports like any download task; the
  // data task reports nothing more.
  virtual void URLSessionDataTaskDidBecomeDownloadTask(URLSession&, URLSessionDataTask&, URLSessionDownloadTask&) {}
  virtual void URLSessionDataTaskDidReceiveData(URLSession&, URLSessionDataTask&, const Data&) {}
  virtual void URLSessionDataTaskWillCacheResponse(URLSession&, URLSessionDataTask&,
                                                   const CachedURLResponseRef& proposed,
                                                   std::function<void(CachedURLResponseRef)> completion) {
    completion(proposed);
  }

  // ---- Download tasks ----
  // The file is removed once this returns: move or copy it here.
  virtual void URLSessionDownloadTaskDidFinishDownloadingToURL(URLSession&, URLSessionDownloadTask&,
                                                               const URL& location) {
    (void)location;
  }
  virtual void URLSessionDownloadTaskDidWriteData(URLSession&, URLSessionDownloadTask&, long long bytesWritten,
                                                  long long totalBytesWritten, long long totalBytesExpectedToWrite) {
    (void)bytesWritten, (void)totalBytesWritten, (void)totalBytesExpectedToWrite;
  }
  virtual void URLSessionDownloadTaskDidResumeAtOffset(URLSession&, URLSessionDownloadTask&, long long fileOffset,
                                                       long long expectedTotalBytes) {
    (void)fileOffset, (void)expectedTotalBytes;
  }
};

}  // namespace talvenor::platform
