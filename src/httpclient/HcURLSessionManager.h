// The session-based half of the HTTP client: it owns one platform URL
// session and is that session's delegate, makes data, upload and download
// tasks, keeps one HcURLSessionManagerTaskDelegate per task (its data,
// progress, download destination and completion handler), and hands each
// finished reply through the response serializer to the caller's handler.
// Every session and task event can also be watched or answered by a block
// set on the manager.
//
// Tasks are made one at a time on the serial queue
// "com.corvelane.networking.session.manager.creation" and returned
// suspended. The manager posts, with the task as object:
// "com.corvelane.networking.task.resume" and ".task.suspend" on the main
// queue when a registered task starts running or is suspended,
// ".task.complete" (see the task delegate) after the handler ran; and
// "com.corvelane.networking.session.invalidate" (the session) and
// "com.corvelane.networking.session.download.file-manager-error" (a
// download task whose file could not be moved) on the delegate queue.
//
// The session keeps the manager (its delegate) until it is invalidated:
// call invalidateSessionCancelingTasks to let a manager go.
//
// Thread safety: every public member may be called from any thread.
// Session events arrive one at a time on operationQueue(); the task
// registry is guarded by a lock; blocks and settings are meant to be set
// before tasks are made.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "httpclient/HcHTTPResponseSerializer.h"
#include "httpclient/HcNetworkReachabilityManager.h"
#include "httpclient/HcSecurityPolicy.h"
#include "httpclient/HcURLSessionManagerTaskDelegate.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/operation.h"
#include "platform/foundation/progress.h"
#include "platform/net/url_session.h"

namespace talvenor {

inline constexpr std::string_view HcNetworkingTaskDidResumeNotification = "com.corvelane.networking.task.resume";
inline constexpr std::string_view HcNetworkingTaskDidSuspendNotification = "com.corvelane.networking.task.suspend";
inline constexpr std::string_view HcNetworkingTaskDidCompleteNotification = "com.corvelane.networking.task.complete";
inline constexpr std::string_view HcURLSessionDidInvalidateNotification = "com.corvelane.networking.session.invalidate";
inline constexpr std::string_view HcURLSessionDownloadTaskDidFailToMoveFileNotification =
    "com.corvelane.networking.session.download.file-manager-error";
inline constexpr std::string_view HcNetworkingTaskDidCompleteResponseSerializerKey =
    "com.corvelane.networking.task.complete.responseserializer";
inline constexpr std::string_view HcNetworkingTaskDidCompleteAssetPathKey =
    "com.corvelane.networking.task.complete.assetpath";
inline constexpr std::string_view HcNetworkingTaskDidCompleteResponseDataKey =
    "com.corvelane.networking.complete.finish.responsedata";
inline constexpr std::string_view HcNetworkingTaskDidCompleteSerializedResponseKey =
    "com.corvelane.networking.task.complete.serializedresponse";
inline constexpr std::string_view HcNetworkingTaskDidCompleteErrorKey = "com.corvelane.networking.task.complete.error";

class HcURLSessionManager : public platform::Object, public platform::URLSessionDelegate, public platform::Archivable {
 public:
  using URLSession = platform::URLSession;
  using URLSessionTask = platform::URLSessionTask;
  using URLSessionDataTask = platform::URLSessionDataTask;
  using URLSessionUploadTask = platform::URLSessionUploadTask;
  using URLSessionDownloadTask = platform::URLSessionDownloadTask;
  using Disposition = platform::URLSessionAuthChallengeDisposition;
  using CompletionHandler = HcURLSessionManagerTaskDelegate::CompletionHandler;
  // Where a finished download goes: from its temporary file URL and the
  // task's response.
  using DestinationBlock =
      std::function<std::optional<platform::URL>(const platform::URL& targetPath, const platform::URLResponseRef&)>;

  // The override blocks.
  using SessionDidBecomeInvalidBlock = std::function<void(URLSession&, const platform::ErrorRef&)>;
  using SessionDidReceiveChallengeBlock = std::function<Disposition(
      URLSession&, const platform::URLAuthenticationChallenge&, platform::URLCredentialRef* credential)>;
  using TaskWillPerformHTTPRedirectionBlock = std::function<std::optional<platform::URLRequest>(
      URLSession&, URLSessionTask&, const platform::URLResponseRef&, const platform::URLRequest&)>;
  using TaskDidReceiveChallengeBlock = std::function<Disposition(
      URLSession&, URLSessionTask&, const platform::URLAuthenticationChallenge&, platform::URLCredentialRef*)>;
  using TaskNeedNewBodyStreamBlock =
      std::function<std::shared_ptr<platform::InputStream>(URLSession&, URLSessionTask&)>;
  using TaskDidSendBodyDataBlock =
      std::function<void(URLSession&, URLSessionTask&, long long bytesSent, long long totalSent, long long expected)>;
  using TaskDidCompleteBlock = std::function<void(URLSession&, URLSessionTask&, const platform::ErrorRef&)>;
  using DataTaskDidReceiveResponseBlock = std::function<platform::URLSessionResponseDisposition(
      URLSession&, URLSessionDataTask&, const platform::URLResponseRef&)>;
  using DataTaskDidBecomeDownloadTaskBlock = std::function<void(URLSession&, URLSessionDataTask&, URLSessionDownloadTask&)>;
  using DataTaskDidReceiveDataBlock = std::function<void(URLSession&, URLSessionDataTask&, const platform::Data&)>;
  using DataTaskWillCacheResponseBlock = std::function<platform::CachedURLResponseRef(
      URLSession&, URLSessionDataTask&, const platform::CachedURLResponseRef&)>;
  using DidFinishEventsForBackgroundURLSessionBlock = std::function<void(URLSession&)>;
  using DownloadTaskDidFinishDownloadingBlock =
      std::function<std::optional<platform::URL>(URLSession&, URLSessionDownloadTask&, const platform::URL& location)>;
  using DownloadTaskDidWriteDataBlock = std::function<void(URLSession&, URLSessionDownloadTask&, long long bytesWritten,
                                                          long long totalWritten, long long expected)>;
  using DownloadTaskDidResumeBlock =
      std::function<void(URLSession&, URLSessionDownloadTask&, long long fileOffset, long long expectedTotal)>;

  // A manager with its own session of the configuration (the default
  // configuration when none is given).
  static std::shared_ptr<HcURLSessionManager> managerWithSessionConfiguration(
      std::optional<platform::URLSessionConfiguration> configuration = std::nullopt);
  ~HcURLSessionManager() override;
  HcURLSessionManager(const HcURLSessionManager&) = delete;
  HcURLSessionManager& operator=(const HcURLSessionManager&) = delete;

  const std::shared_ptr<URLSession>& session() const { return session_; }
  // The delegate queue: one operation at a time.
  const std::shared_ptr<platform::OperationQueue>& operationQueue() const { return operationQueue_; }
  const platform::URLSessionConfiguration& sessionConfiguration() const { return configuration_; }
  std::shared_ptr<HcHTTPResponseSerializer> responseSerializer() const;
  virtual void setResponseSerializer(std::shared_ptr<HcHTTPResponseSerializer> serializer);
  std::shared_ptr<HcSecurityPolicy> securityPolicy() const;
  void setSecurityPolicy(std::shared_ptr<HcSecurityPolicy> policy);
  std::shared_ptr<HcNetworkReachabilityManager> reachabilityManager() const;
  void setReachabilityManager(std::shared_ptr<HcNetworkReachabilityManager> manager);
  // nullptr: the main queue / one group shared by every manager.
  std::shared_ptr<platform::DispatchQueue> completionQueue() const;
  void setCompletionQueue(std::shared_ptr<platform::DispatchQueue> queue);
  std::shared_ptr<platform::DispatchGroup> completionGroup() const;
  void setCompletionGroup(std::shared_ptr<platform::DispatchGroup> group);
  bool attemptsToRecreateUploadTasksForBackgroundSessions() const;
  void setAttemptsToRecreateUploadTasksForBackgroundSessions(bool attempts);

  // ---- Tasks (returned suspended; nullptr when the session makes none) ----
  std::shared_ptr<URLSessionDataTask> dataTaskWithRequest(const platform::URLRequest& request,
                                                          CompletionHandler completionHandler);
  std::shared_ptr<URLSessionUploadTask> uploadTaskWithRequestFromFile(const platform::URLRequest& request,
                                                                      const platform::URL& fileURL,
                                                                      platform::ProgressRef* progress,
                                                                      CompletionHandler completionHandler);
  std::shared_ptr<URLSessionUploadTask> uploadTaskWithRequestFromData(const platform::URLRequest& request,
                                                                      const platform::Data& bodyData,
                                                                      platform::ProgressRef* progress,
                                                                      CompletionHandler completionHandler);
  std::shared_ptr<URLSessionUploadTask> uploadTaskWithStreamedRequest(const platform::URLRequest& request,
                                                                      platform::ProgressRef* progress,
                                                                      CompletionHandler completionHandler);
  std::shared_ptr<URLSessionDownloadTask> downloadTaskWithRequest(const platform::URLRequest& request,
                                                                  platform::ProgressRef* progress,
                                                                  DestinationBlock destination,
                                                                  CompletionHandler completionHandler);
  // Continues a download cancelled with resume data.
  std::shared_ptr<URLSessionDownloadTask> downloadTaskWithResumeData(const platform::Data& resumeData,
                                                                     platform::ProgressRef* progress,
                                                                     DestinationBlock destination,
                                                                     CompletionHandler completionHandler);

  // ---- Task registry ----
  std::shared_ptr<HcURLSessionManagerTaskDelegate> delegateForTask(const URLSessionTask& task) const;
  // Observes the task's state and keeps the delegate under its identifier.
  void setDelegateForTask(std::shared_ptr<HcURLSessionManagerTaskDelegate> delegate,
                          const std::shared_ptr<URLSessionTask>& task);
  void removeDelegateForTask(const URLSessionTask& task);
  void removeAllDelegates();
  void addDelegateForDataTask(const std::shared_ptr<URLSessionDataTask>& task, CompletionHandler completionHandler);
  void addDelegateForUploadTask(const std::shared_ptr<URLSessionUploadTask>& task, platform::ProgressRef* progress,
                                CompletionHandler completionHandler);
  void addDelegateForDownloadTask(const std::shared_ptr<URLSessionDownloadTask>& task, platform::ProgressRef* progress,
                                  DestinationBlock destination, CompletionHandler completionHandler);
  // The task delegate's progress; nullptr for a task the manager does not hold.
  platform::ProgressRef uploadProgressForTask(const URLSessionTask& task) const;
  platform::ProgressRef downloadProgressForTask(const URLSessionTask& task) const;

  // The session's unfinished tasks; waits for the session's answer.
  std::vector<std::shared_ptr<URLSessionTask>> tasks() const;
  std::vector<std::shared_ptr<URLSessionTask>> dataTasks() const;
  std::vector<std::shared_ptr<URLSessionTask>> uploadTasks() const;
  std::vector<std::shared_ptr<URLSessionTask>> downloadTasks() const;

  // Ends the session: cancelling its running tasks, or letting them
  // finish first. The manager then hears that the session became invalid.
  void invalidateSessionCancelingTasks(bool cancelPendingTasks);

  // ---- Override blocks ----
  void setSessionDidBecomeInvalidBlock(SessionDidBecomeInvalidBlock block);
  void setSessionDidReceiveAuthenticationChallengeBlock(SessionDidReceiveChallengeBlock block);
  void setTaskWillPerformHTTPRedirectionBlock(TaskWillPerformHTTPRedirectionBlock block);
  void setTaskDidReceiveAuthenticationChallengeBlock(TaskDidReceiveChallengeBlock block);
  void setTaskNeedNewBodyStreamBlock(TaskNeedNewBodyStreamBlock block);
  void setTaskDidSendBodyDataBlock(TaskDidSendBodyDataBlock block);
  void setTaskDidCompleteBlock(TaskDidCompleteBlock block);
  void setDataTaskDidReceiveResponseBlock(DataTaskDidReceiveResponseBlock block);
  void setDataTaskDidBecomeDownloadTaskBlock(DataTaskDidBecomeDownloadTaskBlock block);
  void setDataTaskDidReceiveDataBlock(DataTaskDidReceiveDataBlock block);
  void setDataTaskWillCacheResponseBlock(DataTaskWillCacheResponseBlock block);
  void setDidFinishEventsForBackgroundURLSessionBlock(DidFinishEventsForBackgroundURLSessionBlock block);
  void setDownloadTaskDidFinishDownloadingBlock(DownloadTaskDidFinishDownloadingBlock block);
  void setDownloadTaskDidWriteDataBlock(DownloadTaskDidWriteDataBlock block);
  void setDownloadTaskDidResumeBlock(DownloadTaskDidResumeBlock block);

  // ---- Session delegate ----
  // Claims the redirect, response, caching and background-events methods
  // only while their blocks are set, so the session handles them itself
  // otherwise; every other method is claimed.
  bool respondsToMethod(platform::URLSessionDelegateMethod method) const override;
  void URLSessionDidBecomeInvalidWithError(URLSession& session, const platform::ErrorRef& error) override;
  void URLSessionDidReceiveChallenge(URLSession& session, const platform::URLAuthenticationChallenge& challenge,
                                     ChallengeCompletion completion) override;
  void URLSessionDidFinishEventsForBackgroundURLSession(URLSession& session) override;
  void URLSessionTaskWillPerformHTTPRedirection(
      URLSession& session, URLSessionTask& task, const platform::URLResponseRef& response,
      const platform::URLRequest& newRequest, std::function<void(std::optional<platform::URLRequest>)> completion) override;
  void URLSessionTaskDidReceiveChallenge(URLSession& session, URLSessionTask& task,
                                         const platform::URLAuthenticationChallenge& challenge,
                                         ChallengeCompletion completion) override;
  // A body stream for the task to send again: the block's, else a copy of
  // the original request's multipart body, else none.
  std::shared_ptr<platform::InputStream> URLSessionTaskNeedNewBodyStream(URLSession& session, URLSessionTask& task);
  void URLSessionTaskDidSendBodyData(URLSession& session, URLSessionTask& task, long long bytesSent,
                                     long long totalBytesSent, long long totalBytesExpectedToSend) override;
  void URLSessionTaskDidCompleteWithError(URLSession& session, URLSessionTask& task,
                                          const platform::ErrorRef& error) override;
  void URLSessionDataTaskDidReceiveResponse(
      URLSession& session, URLSessionDataTask& task, const platform::URLResponseRef& response,
      std::function<void(platform::URLSessionResponseDisposition)> completion) override;
  void URLSessionDataTaskDidBecomeDownloadTask(URLSession& session, URLSessionDataTask& dataTask,
                                               URLSessionDownloadTask& downloadTask) override;
  void URLSessionDataTaskDidReceiveData(URLSession& session, URLSessionDataTask& task,
                                        const platform::Data& data) override;
  void URLSessionDataTaskWillCacheResponse(URLSession& session, URLSessionDataTask& task,
                                           const platform::CachedURLResponseRef& proposed,
                                           std::function<void(platform::CachedURLResponseRef)> completion) override;
  void URLSessionDownloadTaskDidFinishDownloadingToURL(URLSession& session, URLSessionDownloadTask& task,
                                                       const platform::URL& location) override;
  void URLSessionDownloadTaskDidWriteData(URLSession& session, URLSessionDownloadTask& task, long long bytesWritten,
                                          long long totalBytesWritten, long long totalBytesExpectedToWrite) override;
  void URLSessionDownloadTaskDidResumeAtOffset(URLSession& session, URLSessionDownloadTask& task,
                                               long long fileOffset, long long expectedTotalBytes) override;

  std::string className() const override { return "HcURLSessionManager"; }
  // "<HcURLSessionManager: 0x…, session: …, operationQueue: …>"
  std::string description() const override;

  // A new manager of the same class from the session's configuration;
  // blocks, serializer, policy and queues are not carried over.
  virtual std::shared_ptr<HcURLSessionManager> copy() const;

  // Coding: the session configuration under "sessionConfiguration".
  static bool supportsSecureCoding() { return true; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;
  static void registerArchiveClasses();
  static std::set<std::string, std::less<>> archiveClassNames();

  // The process-wide queues and group the managers share.
  static const std::shared_ptr<platform::DispatchQueue>& taskCreationQueue();
  static const std::shared_ptr<platform::DispatchQueue>& processingQueue();
  static const std::shared_ptr<platform::DispatchGroup>& sharedCompletionGroup();

 protected:
  HcURLSessionManager();
  // The Part's initialiser, run once the object is owned by a shared
  // pointer (the session needs it as delegate).
  void initWithSessionConfiguration(std::optional<platform::URLSessionConfiguration> configuration);
  // How an upload from a file is made; a seam for sessions that refuse.
  virtual std::shared_ptr<URLSessionUploadTask> makeUploadTaskFromFile(const platform::URLRequest& request,
                                                                       const platform::URL& fileURL);
  std::shared_ptr<HcURLSessionManager> selfManager();

 private:
  struct Registration {
    std::shared_ptr<HcURLSessionManagerTaskDelegate> delegate;
    std::weak_ptr<URLSessionTask> task;
    std::uint64_t stateObserver = 0;
  };
  std::vector<std::shared_ptr<URLSessionTask>> tasksForKeyPath(std::string_view keyPath) const;
  // The disposition and credential for a challenge the blocks leave open.
  std::pair<Disposition, platform::URLCredentialRef> defaultChallengeAnswer(
      const platform::URLAuthenticationChallenge& challenge, bool alwaysUseCredential) const;

  platform::URLSessionConfiguration configuration_;
  std::shared_ptr<platform::OperationQueue> operationQueue_;
  std::shared_ptr<URLSession> session_;

  mutable std::mutex settingsMutex_;  // guards the settings and blocks below
  std::shared_ptr<HcHTTPResponseSerializer> responseSerializer_;
  std::shared_ptr<HcSecurityPolicy> securityPolicy_;
  std::shared_ptr<HcNetworkReachabilityManager> reachabilityManager_;
  std::shared_ptr<platform::DispatchQueue> completionQueue_;
  std::shared_ptr<platform::DispatchGroup> completionGroup_;
  bool attemptsToRecreateUploadTasks_ = false;
  SessionDidBecomeInvalidBlock sessionDidBecomeInvalid_;
  SessionDidReceiveChallengeBlock sessionDidReceiveChallenge_;
  TaskWillPerformHTTPRedirectionBlock taskWillPerformHTTPRedirection_;
  TaskDidReceiveChallengeBlock taskDidReceiveChallenge_;
  TaskNeedNewBodyStreamBlock taskNeedNewBodyStream_;
  TaskDidSendBodyDataBlock taskDidSendBodyData_;
  TaskDidCompleteBlock taskDidComplete_;
  DataTaskDidReceiveResponseBlock dataTaskDidReceiveResponse_;
  DataTaskDidBecomeDownloadTaskBlock dataTaskDidBecomeDownloadTask_;
  DataTaskDidReceiveDataBlock dataTaskDidReceiveData_;
  DataTaskWillCacheResponseBlock dataTaskWillCacheResponse_;
  DidFinishEventsForBackgroundURLSessionBlock didFinishEventsForBackgroundURLSession_;
  DownloadTaskDidFinishDownloadingBlock downloadTaskDidFinishDownloading_;
  DownloadTaskDidWriteDataBlock downloadTaskDidWriteData_;
  DownloadTaskDidResumeBlock downloadTaskDidResume_;

  // "com.corvelane.networking.session.manager.lock": the task registry.
  mutable std::mutex lock_;
  std::map<unsigned long, Registration> mutableTaskDelegatesKeyedByTaskIdentifier_;
};

}  // namespace talvenor
