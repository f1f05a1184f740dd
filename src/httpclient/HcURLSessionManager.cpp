/*
 * Wraps one URL session so that each task it creates gets its own task delegate, kept in a
 * registry keyed by task identifier, which the session callbacks look up to pass on progress,
 * data, downloads and completion. Tasks are made synchronously on a shared creation queue and then
 * registered; registering also attaches a state observer that posts resume and suspend notices on
 * the main queue. The manager must be owned by a shared_ptr before initWithSessionConfiguration
 * runs, which managerWithSessionConfiguration ensures. Settings and user blocks live under
 * settingsMutex_ and the registry under lock_; blocks are copied out under the lock and called
 * after it is released.
 */
#include "httpclient/HcURLSessionManager.h"

#include <cstdint>
#include <cstdlib>
#include <future>

#include "httpclient/HcJSONResponseSerializer.h"
#include "httpclient/HcMultipartBodyStream.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"

namespace talvenor {

namespace {

using platform::Value;

// Extra tries after the first failed creation of an upload from a file, so a call that keeps
// failing is tried 1 + 3 = 4 times in all.
constexpr int kUploadFromFileRetries = 3;

// Returns a copy taken under the mutex, so a caller can invoke a copied block or use a copied
// pointer after the lock is gone, and a setter running at the same time cannot tear it.
template <typename T>
T readLocked(std::mutex& mutex, const T& field) {
  std::lock_guard guard(mutex);
  return field;
}

// Assigns under the same mutex readLocked takes, so a reader sees either the old value or the new
// one.
template <typename T>
void writeLocked(std::mutex& mutex, T& field, T value) {
  std::lock_guard guard(mutex);
  field = std::move(value);
}

// Only the running and suspended states are announced; every other state returns without posting
// anything.
void postTaskStateNotification(platform::URLSessionTask& task, platform::URLSessionTaskState state) {
  std::string_view name;
  if (state == platform::URLSessionTaskState::Running) {
    name = HcNetworkingTaskDidResumeNotification;
  } else if (state == platform::URLSessionTaskState::Suspended) {
    name = HcNetworkingTaskDidSuspendNotification;
  } else {
    return;
  }
  // The task is held strongly inside the queued work, so it stays alive until the notice has been
  // posted on the main queue.
  std::shared_ptr<platform::Object> object = task.shared_from_this();
  platform::DispatchQueue::main()->async([name, object] {
    platform::NotificationCenter::defaultCenter()->postNotificationName(name, Value(object));
  });
}

}  // namespace

// ---- Shared queues ----

const std::shared_ptr<platform::DispatchQueue>& HcURLSessionManager::taskCreationQueue() {
  // Made once on first use (C++ makes this initialisation thread-safe) and shared by every manager
  // in the process.
  static const auto queue = platform::DispatchQueue::create("com.corvelane.networking.session.manager.creation");
  return queue;
}

const std::shared_ptr<platform::DispatchQueue>& HcURLSessionManager::processingQueue() {
  // Concurrent, so work placed on it may run in parallel; like the creation queue it is shared
  // process-wide.
  static const auto queue = platform::DispatchQueue::create("com.corvelane.networking.session.manager.processing",
                                                            platform::DispatchQueue::Kind::Concurrent);
  return queue;
}

// A single process-wide group, created on first use.
const std::shared_ptr<platform::DispatchGroup>& HcURLSessionManager::sharedCompletionGroup() {
  static const auto group = platform::DispatchGroup::create();
  return group;
}

// ---- Creation ----

std::shared_ptr<HcURLSessionManager> HcURLSessionManager::managerWithSessionConfiguration(
    std::optional<platform::URLSessionConfiguration> configuration) {
  // Built with new and owned by a shared_ptr before initialisation, because
  // initWithSessionConfiguration reaches shared_from_this through selfManager, which would throw
  // bad_weak_ptr on an object no shared_ptr owns.
  std::shared_ptr<HcURLSessionManager> manager(new HcURLSessionManager());
  manager->initWithSessionConfiguration(std::move(configuration));
  return manager;
}

HcURLSessionManager::HcURLSessionManager() { registerArchiveClasses(); }

HcURLSessionManager::~HcURLSessionManager() = default;

std::shared_ptr<HcURLSessionManager> HcURLSessionManager::selfManager() {
  return std::static_pointer_cast<HcURLSessionManager>(shared_from_this());
}

void HcURLSessionManager::initWithSessionConfiguration(
    std::optional<platform::URLSessionConfiguration> configuration) {
  // An absent configuration falls back to the default configuration; configuration_ is also what
  // copy() reuses.
  configuration_ = configuration.value_or(platform::URLSessionConfiguration::defaultSessionConfiguration());
  operationQueue_ = platform::OperationQueue::create();
  // One operation at a time, so the session's delegate callbacks on this queue run one after
  // another.
  operationQueue_->setMaxConcurrentOperationCount(1);
  session_ = URLSession::sessionWithConfiguration(configuration_, selfManager(), operationQueue_);
  {
    // The default settings: a JSON response serializer, the default security policy and the shared
    // reachability manager.
    std::lock_guard guard(settingsMutex_);
    responseSerializer_ = HcJSONResponseSerializer::serializer();
    securityPolicy_ = HcSecurityPolicy::defaultPolicy();
    reachabilityManager_ = HcNetworkReachabilityManager::sharedManager();
  }
  // Starts from an empty registry, detaching any state observers still registered.
  removeAllDelegates();
  // The tasks a re-created background session already has.
  std::weak_ptr<HcURLSessionManager> weakSelf = selfManager();
  // A re-created background session may already hold tasks; each one gets a delegate with no
  // completion handler and no progress out-parameter. The manager is captured weakly so the
  // pending listing does not keep it alive.
  session_->getTasksWithCompletionHandler([weakSelf](std::vector<platform::URLSessionTaskRef> dataTasks,
                                                     std::vector<platform::URLSessionTaskRef> uploadTasks,
                                                     std::vector<platform::URLSessionTaskRef> downloadTasks) {
    auto self = weakSelf.lock();
    if (!self) return;
    for (const auto& task : dataTasks) {
      // The casts rely on the session sorting its tasks into the matching data, upload and
      // download lists.
      self->addDelegateForDataTask(std::static_pointer_cast<URLSessionDataTask>(task), nullptr);
    }
    for (const auto& task : uploadTasks) {
      self->addDelegateForUploadTask(std::static_pointer_cast<URLSessionUploadTask>(task), nullptr, nullptr);
    }
    for (const auto& task : downloadTasks) {
      self->addDelegateForDownloadTask(std::static_pointer_cast<URLSessionDownloadTask>(task), nullptr, nullptr,
                                       nullptr);
    }
  });
}

// ---- Settings ----

std::shared_ptr<HcHTTPResponseSerializer> HcURLSessionManager::responseSerializer() const {
  // Each accessor below copies or replaces one field under settingsMutex_; the delegate callbacks
  // read the same fields through readLocked.
  return readLocked(settingsMutex_, responseSerializer_);
}
void HcURLSessionManager::setResponseSerializer(std::shared_ptr<HcHTTPResponseSerializer> serializer) {
  writeLocked(settingsMutex_, responseSerializer_, std::move(serializer));
}
std::shared_ptr<HcSecurityPolicy> HcURLSessionManager::securityPolicy() const {
  return readLocked(settingsMutex_, securityPolicy_);
}
void HcURLSessionManager::setSecurityPolicy(std::shared_ptr<HcSecurityPolicy> policy) {
  writeLocked(settingsMutex_, securityPolicy_, std::move(policy));
}
std::shared_ptr<HcNetworkReachabilityManager> HcURLSessionManager::reachabilityManager() const {
  return readLocked(settingsMutex_, reachabilityManager_);
}
void HcURLSessionManager::setReachabilityManager(std::shared_ptr<HcNetworkReachabilityManager> manager) {
  writeLocked(settingsMutex_, reachabilityManager_, std::move(manager));
}
std::shared_ptr<platform::DispatchQueue> HcURLSessionManager::completionQueue() const {
  return readLocked(settingsMutex_, completionQueue_);
}
void HcURLSessionManager::setCompletionQueue(std::shared_ptr<platform::DispatchQueue> queue) {
  writeLocked(settingsMutex_, completionQueue_, std::move(queue));
}
std::shared_ptr<platform::DispatchGroup> HcURLSessionManager::completionGroup() const {
  return readLocked(settingsMutex_, completionGroup_);
}
void HcURLSessionManager::setCompletionGroup(std::shared_ptr<platform::DispatchGroup> group) {
  writeLocked(settingsMutex_, completionGroup_, std::move(group));
}
bool HcURLSessionManager::attemptsToRecreateUploadTasksForBackgroundSessions() const {
  return readLocked(settingsMutex_, attemptsToRecreateUploadTasks_);
}
void HcURLSessionManager::setAttemptsToRecreateUploadTasksForBackgroundSessions(bool attempts) {
  writeLocked(settingsMutex_, attemptsToRecreateUploadTasks_, attempts);
}

// Each block setter replaces the stored block; a new block applies from the next callback that
// reads it.
void HcURLSessionManager::setSessionDidBecomeInvalidBlock(SessionDidBecomeInvalidBlock block) {
  writeLocked(settingsMutex_, sessionDidBecomeInvalid_, std::move(block));
}
void HcURLSessionManager::setSessionDidReceiveAuthenticationChallengeBlock(SessionDidReceiveChallengeBlock block) {
  writeLocked(settingsMutex_, sessionDidReceiveChallenge_, std::move(block));
}
void HcURLSessionManager::setTaskWillPerformHTTPRedirectionBlock(TaskWillPerformHTTPRedirectionBlock block) {
  writeLocked(settingsMutex_, taskWillPerformHTTPRedirection_, std::move(block));
}
void HcURLSessionManager::setTaskDidReceiveAuthenticationChallengeBlock(TaskDidReceiveChallengeBlock block) {
  writeLocked(settingsMutex_, taskDidReceiveChallenge_, std::move(block));
}
void HcURLSessionManager::setTaskNeedNewBodyStreamBlock(TaskNeedNewBodyStreamBlock block) {
  writeLocked(settingsMutex_, taskNeedNewBodyStream_, std::move(block));
}
void HcURLSessionManager::setTaskDidSendBodyDataBlock(TaskDidSendBodyDataBlock block) {
  writeLocked(settingsMutex_, taskDidSendBodyData_, std::move(block));
}
void HcURLSessionManager::setTaskDidCompleteBlock(TaskDidCompleteBlock block) {
  writeLocked(settingsMutex_, taskDidComplete_, std::move(block));
}
void HcURLSessionManager::setDataTaskDidReceiveResponseBlock(DataTaskDidReceiveResponseBlock block) {
  writeLocked(settingsMutex_, dataTaskDidReceiveResponse_, std::move(block));
}
void HcURLSessionManager::setDataTaskDidBecomeDownloadTaskBlock(DataTaskDidBecomeDownloadTaskBlock block) {
  writeLocked(settingsMutex_, dataTaskDidBecomeDownloadTask_, std::move(block));
}
void HcURLSessionManager::setDataTaskDidReceiveDataBlock(DataTaskDidReceiveDataBlock block) {
  writeLocked(settingsMutex_, dataTaskDidReceiveData_, std::move(block));
}
void HcURLSessionManager::setDataTaskWillCacheResponseBlock(DataTaskWillCacheResponseBlock block) {
  writeLocked(settingsMutex_, dataTaskWillCacheResponse_, std::move(block));
}
void HcURLSessionManager::setDidFinishEventsForBackgroundURLSessionBlock(
    DidFinishEventsForBackgroundURLSessionBlock block) {
  writeLocked(settingsMutex_, didFinishEventsForBackgroundURLSession_, std::move(block));
}
void HcURLSessionManager::setDownloadTaskDidFinishDownloadingBlock(DownloadTaskDidFinishDownloadingBlock block) {
  writeLocked(settingsMutex_, downloadTaskDidFinishDownloading_, std::move(block));
}
void HcURLSessionManager::setDownloadTaskDidWriteDataBlock(DownloadTaskDidWriteDataBlock block) {
  writeLocked(settingsMutex_, downloadTaskDidWriteData_, std::move(block));
}
void HcURLSessionManager::setDownloadTaskDidResumeBlock(DownloadTaskDidResumeBlock block) {
  writeLocked(settingsMutex_, downloadTaskDidResume_, std::move(block));
}

// ---- Tasks ----

std::shared_ptr<platform::URLSessionDataTask> HcURLSessionManager::dataTaskWithRequest(
    const platform::URLRequest& request, CompletionHandler completionHandler) {
  std::shared_ptr<URLSessionDataTask> task;
  // sync returns only after the lambda has run, so capturing by reference works here. A null task
  // gets no delegate and is returned as null.
  taskCreationQueue()->sync([&] { task = session_->dataTaskWithRequest(request); });
  if (task) addDelegateForDataTask(task, std::move(completionHandler));
  return task;
}

std::shared_ptr<platform::URLSessionUploadTask> HcURLSessionManager::makeUploadTaskFromFile(
    const platform::URLRequest& request, const platform::URL& fileURL) {
  // The session is given the file's path, not the URL itself.
  return session_->uploadTaskWithRequestFromFile(request, fileURL.path());
}

std::shared_ptr<platform::URLSessionUploadTask> HcURLSessionManager::uploadTaskWithRequestFromFile(
    const platform::URLRequest& request, const platform::URL& fileURL, platform::ProgressRef* progress,
    CompletionHandler completionHandler) {
  std::shared_ptr<URLSessionUploadTask> task;
  taskCreationQueue()->sync([&] { task = makeUploadTaskFromFile(request, fileURL); });
  // Background sessions may refuse an upload from a file now and then.
  if (!task && attemptsToRecreateUploadTasksForBackgroundSessions() && configuration_.identifier) {
    for (int attempt = 0; attempt < kUploadFromFileRetries && !task; ++attempt) {
      taskCreationQueue()->sync([&] { task = makeUploadTaskFromFile(request, fileURL); });
    }
  }
  // Only a task that was created gets a delegate; the caller's progress pointer is left untouched
  // otherwise.
  if (task) addDelegateForUploadTask(task, progress, std::move(completionHandler));
  return task;
}

std::shared_ptr<platform::URLSessionUploadTask> HcURLSessionManager::uploadTaskWithRequestFromData(
    const platform::URLRequest& request, const platform::Data& bodyData, platform::ProgressRef* progress,
    CompletionHandler completionHandler) {
  std::shared_ptr<URLSessionUploadTask> task;
  taskCreationQueue()->sync([&] { task = session_->uploadTaskWithRequestFromData(request, bodyData); });
  if (task) addDelegateForUploadTask(task, progress, std::move(completionHandler));
  return task;
}

std::shared_ptr<platform::URLSessionUploadTask> HcURLSessionManager::uploadTaskWithStreamedRequest(
    const platform::URLRequest& request, platform::ProgressRef* progress, CompletionHandler completionHandler) {
  std::shared_ptr<URLSessionUploadTask> task;
  taskCreationQueue()->sync([&] { task = session_->uploadTaskWithStreamedRequest(request); });
  if (task) addDelegateForUploadTask(task, progress, std::move(completionHandler));
  return task;
}

std::shared_ptr<platform::URLSessionDownloadTask> HcURLSessionManager::downloadTaskWithRequest(
    const platform::URLRequest& request, platform::ProgressRef* progress, DestinationBlock destination,
    CompletionHandler completionHandler) {
  std::shared_ptr<URLSessionDownloadTask> task;
  taskCreationQueue()->sync([&] { task = session_->downloadTaskWithRequest(request); });
  if (task) addDelegateForDownloadTask(task, progress, std::move(destination), std::move(completionHandler));
  return task;
}

std::shared_ptr<platform::URLSessionDownloadTask> HcURLSessionManager::downloadTaskWithResumeData(
    const platform::Data& resumeData, platform::ProgressRef* progress, DestinationBlock destination,
    CompletionHandler completionHandler) {
  std::shared_ptr<URLSessionDownloadTask> task;
  taskCreationQueue()->sync([&] { task = session_->downloadTaskWithResumeData(resumeData); });
  if (task) addDelegateForDownloadTask(task, progress, std::move(destination), std::move(completionHandler));
  return task;
}

// ---- Task registry ----

std::shared_ptr<HcURLSessionManagerTaskDelegate> HcURLSessionManager::delegateForTask(
    const URLSessionTask& task) const {
  std::lock_guard guard(lock_);
  // Lookup is by task identifier; a task with no entry yields null, which every callback below
  // treats as nothing to forward.
  auto found = mutableTaskDelegatesKeyedByTaskIdentifier_.find(task.taskIdentifier());
  return found == mutableTaskDelegatesKeyedByTaskIdentifier_.end() ? nullptr : found->second.delegate;
}

void HcURLSessionManager::setDelegateForTask(std::shared_ptr<HcURLSessionManagerTaskDelegate> delegate,
                                             const std::shared_ptr<URLSessionTask>& task) {
  // A null delegate or task is ignored without any error.
  if (!delegate || !task) return;
  // The observer is attached outside lock_ and its id is kept with the registration so removal can
  // detach it; it posts only when the state really changed.
  const std::uint64_t observer = task->addStateObserver(
      [](URLSessionTask& changed, platform::URLSessionTaskState oldState, platform::URLSessionTaskState newState) {
        if (oldState != newState) postTaskStateNotification(changed, newState);
      });
  std::lock_guard guard(lock_);
  // An existing entry for the same identifier is replaced; the task is kept weakly (it is locked
  // again on removal), so the registry alone does not keep it alive.
  mutableTaskDelegatesKeyedByTaskIdentifier_[task->taskIdentifier()] = Registration{std::move(delegate), task, observer};
}

void HcURLSessionManager::removeDelegateForTask(const URLSessionTask& task) {
  // The entry is moved out under the lock, and its observer is detached only after the lock is
  // released.
  Registration removed;
  {
    std::lock_guard guard(lock_);
    auto found = mutableTaskDelegatesKeyedByTaskIdentifier_.find(task.taskIdentifier());
    if (found == mutableTaskDelegatesKeyedByTaskIdentifier_.end()) return;
    removed = std::move(found->second);
    mutableTaskDelegatesKeyedByTaskIdentifier_.erase(found);
  }
  // A task that no longer exists has no observer left to detach.
  if (auto registered = removed.task.lock()) registered->removeStateObserver(removed.stateObserver);
}

void HcURLSessionManager::removeAllDelegates() {
  std::map<unsigned long, Registration> removed;
  {
    std::lock_guard guard(lock_);
    // Swapping empties the registry in one step under the lock; the observers are then detached
    // without holding it.
    removed.swap(mutableTaskDelegatesKeyedByTaskIdentifier_);
  }
  for (const auto& [identifier, registration] : removed) {
    if (auto task = registration.task.lock()) task->removeStateObserver(registration.stateObserver);
  }
}

void HcURLSessionManager::addDelegateForDataTask(const std::shared_ptr<URLSessionDataTask>& task,
                                                 CompletionHandler completionHandler) {
  auto delegate = std::make_shared<HcURLSessionManagerTaskDelegate>(selfManager());
  delegate->setCompletionHandler(std::move(completionHandler));
  setDelegateForTask(delegate, task);
}

void HcURLSessionManager::addDelegateForUploadTask(const std::shared_ptr<URLSessionUploadTask>& task,
                                                   platform::ProgressRef* progress,
                                                   CompletionHandler completionHandler) {
  auto delegate = std::make_shared<HcURLSessionManagerTaskDelegate>(selfManager());
  delegate->setCompletionHandler(std::move(completionHandler));

  // Expected upload size: the session's count, or when that is unknown the request's
  // Content-Length header; a header of "1024" gives 1024, a non-numeric one gives 0 through
  // strtoll, and with no header the total stays the unknown marker.
  long long total = task->countOfBytesExpectedToSend();
  if (total == platform::NSURLSessionTransferSizeUnknown) {
    if (auto length = task->originalRequest().valueForHTTPHeaderField("Content-Length")) {
      total = std::strtoll(length->c_str(), nullptr, 10);
    }
  }
  auto uploadProgress = platform::Progress::progressWithTotalUnitCount(total);
  uploadProgress->setCancellable(true);
  uploadProgress->setPausable(true);
  std::weak_ptr<URLSessionUploadTask> weakTask = task;
  // Cancelling or pausing the progress cancels or suspends the task; the task is held weakly, so
  // once it is gone both handlers do nothing.
  uploadProgress->setCancellationHandler([weakTask] {
    if (auto running = weakTask.lock()) running->cancel();
  });
  uploadProgress->setPausingHandler([weakTask] {
    if (auto running = weakTask.lock()) running->suspend();
  });
  delegate->setProgress(uploadProgress);
  // The caller receives the same progress object the delegate updates; a null pointer means the
  // caller does not want it.
  if (progress) *progress = uploadProgress;
  setDelegateForTask(delegate, task);
}

void HcURLSessionManager::addDelegateForDownloadTask(const std::shared_ptr<URLSessionDownloadTask>& task,
                                                     platform::ProgressRef* progress, DestinationBlock destination,
                                                     CompletionHandler completionHandler) {
  auto delegate = std::make_shared<HcURLSessionManagerTaskDelegate>(selfManager());
  delegate->setCompletionHandler(std::move(completionHandler));
  // The destination block is folded into the delegate's finish handler; with no block the file's
  // temporary location is returned as its destination.
  delegate->setDownloadTaskDidFinishDownloading(
      [destination = std::move(destination)](URLSession&, URLSessionDownloadTask& finished,
                                             const platform::URL& location) -> std::optional<platform::URL> {
        if (destination) return destination(location, finished.response());
        return location;
      });
  // Downloads report the delegate's own progress object, whereas uploads get one built above.
  if (progress) *progress = delegate->progress();
  setDelegateForTask(delegate, task);
}

// Upload and download both read the delegate's single progress object, so downloadProgressForTask
// returns the same object; null when the task has no delegate.
platform::ProgressRef HcURLSessionManager::uploadProgressForTask(const URLSessionTask& task) const {
  auto delegate = delegateForTask(task);
  return delegate ? delegate->progress() : nullptr;
}

platform::ProgressRef HcURLSessionManager::downloadProgressForTask(const URLSessionTask& task) const {
  return uploadProgressForTask(task);
}

std::vector<std::shared_ptr<platform::URLSessionTask>> HcURLSessionManager::tasksForKeyPath(
    std::string_view keyPath) const {
  using Tasks = std::vector<platform::URLSessionTaskRef>;
  // The session lists its tasks asynchronously; the shared promise turns that into a call that
  // blocks the calling thread until the listing arrives.
  auto answer = std::make_shared<std::promise<Tasks>>();
  auto future = answer->get_future();
  const std::string key(keyPath);
  session_->getTasksWithCompletionHandler([answer, key](Tasks dataTasks, Tasks uploadTasks, Tasks downloadTasks) {
    Tasks tasks;
    if (key == "dataTasks") {
      tasks = std::move(dataTasks);
    } else if (key == "uploadTasks") {
      tasks = std::move(uploadTasks);
    } else if (key == "downloadTasks") {
      tasks = std::move(downloadTasks);
    } else if (key == "tasks") {
      tasks = std::move(dataTasks);
      tasks.insert(tasks.end(), uploadTasks.begin(), uploadTasks.end());
      tasks.insert(tasks.end(), downloadTasks.begin(), downloadTasks.end());
    }
    answer->set_value(std::move(tasks));
  });
  return future.get();
}

std::vector<std::shared_ptr<platform::URLSessionTask>> HcURLSessionManager::tasks() const {
  return tasksForKeyPath("tasks");
}
std::vector<std::shared_ptr<platform::URLSessionTask>> HcURLSessionManager::dataTasks() const {
  return tasksForKeyPath("dataTasks");
}
std::vector<std::shared_ptr<platform::URLSessionTask>> HcURLSessionManager::uploadTasks() const {
  return tasksForKeyPath("uploadTasks");
}
std::vector<std::shared_ptr<platform::URLSessionTask>> HcURLSessionManager::downloadTasks() const {
  return tasksForKeyPath("downloadTasks");
}

void HcURLSessionManager::invalidateSessionCancelingTasks(bool cancelPendingTasks) {
  // invalidateAndCancel cancels outstanding tasks now; finishTasksAndInvalidate lets them run to
  // completion before the session is invalidated.
  if (cancelPendingTasks) {
    session_->invalidateAndCancel();
  } else {
    session_->finishTasksAndInvalidate();
  }
}

// ---- Session delegate ----

bool HcURLSessionManager::respondsToMethod(platform::URLSessionDelegateMethod method) const {
  // Four optional delegate methods count as handled only while their block is set; any other
  // method falls through to true.
  std::lock_guard guard(settingsMutex_);
  switch (method) {
    case platform::URLSessionDelegateMethod::TaskWillPerformHTTPRedirection:
      return static_cast<bool>(taskWillPerformHTTPRedirection_);
    case platform::URLSessionDelegateMethod::DataTaskDidReceiveResponse:
      return static_cast<bool>(dataTaskDidReceiveResponse_);
    case platform::URLSessionDelegateMethod::DataTaskWillCacheResponse:
      return static_cast<bool>(dataTaskWillCacheResponse_);
    case platform::URLSessionDelegateMethod::DidFinishEventsForBackgroundURLSession:
      return static_cast<bool>(didFinishEventsForBackgroundURLSession_);
  }
  return true;
}

void HcURLSessionManager::URLSessionDidBecomeInvalidWithError(URLSession& session, const platform::ErrorRef& error) {
  // The user block runs first; the registry is cleared later, once the session has listed its
  // tasks, and the invalidation notice is posted at once on the calling thread.
  if (auto block = readLocked(settingsMutex_, sessionDidBecomeInvalid_)) block(session, error);
  std::weak_ptr<HcURLSessionManager> weakSelf = selfManager();
  session.getTasksWithCompletionHandler(
      [weakSelf](std::vector<platform::URLSessionTaskRef>, std::vector<platform::URLSessionTaskRef>,
                 std::vector<platform::URLSessionTaskRef>) {
        if (auto self = weakSelf.lock()) self->removeAllDelegates();
      });
  platform::NotificationCenter::defaultCenter()->postNotificationName(HcURLSessionDidInvalidateNotification,
                                                                      Value(session.shared_from_this()));
}

std::pair<HcURLSessionManager::Disposition, platform::URLCredentialRef> HcURLSessionManager::defaultChallengeAnswer(
    const platform::URLAuthenticationChallenge& challenge, bool alwaysUseCredential) const {
  const auto& space = challenge.protectionSpace();
  // Only server-trust challenges are answered here; any other kind of challenge gets the
  // platform's default handling.
  if (space.authenticationMethod() != platform::NSURLAuthenticationMethodServerTrust) {
    return {Disposition::PerformDefaultHandling, nullptr};
  }
  const auto& trust = space.serverTrust();
  // A missing trust, or one the security policy rejects for this host, cancels the challenge.
  if (!trust || !securityPolicy()->evaluateServerTrust(*trust, space.host())) {
    return {Disposition::CancelAuthenticationChallenge, nullptr};
  }
  auto credential = platform::URLCredential::credentialForTrust(trust);
  // alwaysUseCredential separates the two callers: the session handler (false) falls back to
  // default handling when no credential could be made, while the task handler (true) answers
  // UseCredential even with a null credential.
  if (!credential && !alwaysUseCredential) return {Disposition::PerformDefaultHandling, nullptr};
  return {Disposition::UseCredential, credential};
}

void HcURLSessionManager::URLSessionDidReceiveChallenge(URLSession& session,
                                                        const platform::URLAuthenticationChallenge& challenge,
                                                        ChallengeCompletion completion) {
  if (auto block = readLocked(settingsMutex_, sessionDidReceiveChallenge_)) {
    platform::URLCredentialRef credential;
    // The block fills the credential out-parameter and its disposition is passed on unchanged; the
    // default answer is then not consulted at all.
    const Disposition disposition = block(session, challenge, &credential);
    completion(disposition, credential);
    return;
  }
  auto [disposition, credential] = defaultChallengeAnswer(challenge, false);
  completion(disposition, credential);
}

void HcURLSessionManager::URLSessionTaskDidReceiveChallenge(URLSession& session, URLSessionTask& task,
                                                            const platform::URLAuthenticationChallenge& challenge,
                                                            ChallengeCompletion completion) {
  if (auto block = readLocked(settingsMutex_, taskDidReceiveChallenge_)) {
    platform::URLCredentialRef credential;
    const Disposition disposition = block(session, task, challenge, &credential);
    completion(disposition, credential);
    return;
  }
  auto [disposition, credential] = defaultChallengeAnswer(challenge, true);
  completion(disposition, credential);
}

void HcURLSessionManager::URLSessionDidFinishEventsForBackgroundURLSession(URLSession& session) {
  auto block = readLocked(settingsMutex_, didFinishEventsForBackgroundURLSession_);
  if (!block) return;
  std::shared_ptr<platform::Object> held = session.shared_from_this();
  // The block runs later on the main queue, with the session held strongly until it has run.
  platform::DispatchQueue::main()->async([block, held] { block(static_cast<URLSession&>(*held)); });
}

void HcURLSessionManager::URLSessionTaskWillPerformHTTPRedirection(
    URLSession& session, URLSessionTask& task, const platform::URLResponseRef& response,
    const platform::URLRequest& newRequest, std::function<void(std::optional<platform::URLRequest>)> completion) {
  if (auto block = readLocked(settingsMutex_, taskWillPerformHTTPRedirection_)) {
    // The block's request (nullopt refuses the redirect) goes straight to completion; with no
    // block the redirect is followed unchanged.
    completion(block(session, task, response, newRequest));
    return;
  }
  completion(newRequest);
}

std::shared_ptr<platform::InputStream> HcURLSessionManager::URLSessionTaskNeedNewBodyStream(URLSession& session,
                                                                                            URLSessionTask& task) {
  // With no block, a new body can only be made when the original body came from a multipart
  // stream, which is copied; any other body yields null.
  if (auto block = readLocked(settingsMutex_, taskNeedNewBodyStream_)) return block(session, task);
  const auto& body = task.originalRequest().HTTPBodyStream();
  auto multipart = body ? std::dynamic_pointer_cast<HcMultipartBodyStream>(body->sourceStream()) : nullptr;
  return multipart ? multipart->copy() : nullptr;
}

void HcURLSessionManager::URLSessionTaskDidSendBodyData(URLSession& session, URLSessionTask& task, long long bytesSent,
                                                        long long totalBytesSent, long long totalBytesExpectedToSend) {
  long long total = totalBytesExpectedToSend;
  // Same rule as for a new upload task: an unknown total falls back to the request's
  // Content-Length.
  if (total == platform::NSURLSessionTransferSizeUnknown) {
    if (auto length = task.originalRequest().valueForHTTPHeaderField("Content-Length")) {
      total = std::strtoll(length->c_str(), nullptr, 10);
    }
  }
  // The delegate gets the running total and the corrected expected total before the user block
  // runs.
  if (auto delegate = delegateForTask(task)) delegate->didSendBodyData(totalBytesSent, total);
  if (auto block = readLocked(settingsMutex_, taskDidSendBodyData_)) block(session, task, bytesSent, totalBytesSent, total);
}

void HcURLSessionManager::URLSessionTaskDidCompleteWithError(URLSession& session, URLSessionTask& task,
                                                             const platform::ErrorRef& error) {
  if (auto delegate = delegateForTask(task)) {
    // The delegate completes before it is removed, and both happen before the user block, so a
    // later delegateForTask for this task finds nothing.
    delegate->didCompleteWithError(task, error);
    removeDelegateForTask(task);
  }
  if (auto block = readLocked(settingsMutex_, taskDidComplete_)) block(session, task, error);
}

void HcURLSessionManager::URLSessionDataTaskDidReceiveResponse(
    URLSession& session, URLSessionDataTask& task, const platform::URLResponseRef& response,
    std::function<void(platform::URLSessionResponseDisposition)> completion) {
  auto disposition = platform::URLSessionResponseDisposition::Allow;
  // With no block every response is allowed.
  if (auto block = readLocked(settingsMutex_, dataTaskDidReceiveResponse_)) disposition = block(session, task, response);
  completion(disposition);
}

void HcURLSessionManager::URLSessionDataTaskDidBecomeDownloadTask(URLSession& session, URLSessionDataTask& dataTask,
                                                                  URLSessionDownloadTask& downloadTask) {
  if (auto delegate = delegateForTask(dataTask)) {
    // The delegate moves from the data task to the new download task, keeping its completion
    // handler and progress; the data task's observer is detached and a new one is attached to the
    // download task.
    removeDelegateForTask(dataTask);
    setDelegateForTask(delegate, std::static_pointer_cast<URLSessionTask>(downloadTask.shared_from_this()));
  }
  if (auto block = readLocked(settingsMutex_, dataTaskDidBecomeDownloadTask_)) block(session, dataTask, downloadTask);
}

void HcURLSessionManager::URLSessionDataTaskDidReceiveData(URLSession& session, URLSessionDataTask& task,
                                                           const platform::Data& data) {
  if (auto delegate = delegateForTask(task)) delegate->didReceiveData(data);
  if (auto block = readLocked(settingsMutex_, dataTaskDidReceiveData_)) block(session, task, data);
}

void HcURLSessionManager::URLSessionDataTaskWillCacheResponse(
    URLSession& session, URLSessionDataTask& task, const platform::CachedURLResponseRef& proposed,
    std::function<void(platform::CachedURLResponseRef)> completion) {
  if (auto block = readLocked(settingsMutex_, dataTaskWillCacheResponse_)) {
    completion(block(session, task, proposed));
    return;
  }
  completion(proposed);
}

void HcURLSessionManager::URLSessionDownloadTaskDidFinishDownloadingToURL(URLSession& session,
                                                                          URLSessionDownloadTask& task,
                                                                          const platform::URL& location) {
  // A block that returns a destination takes over: the file is moved there and the task's own
  // delegate is not told. When the block returns nothing, or there is no block, the delegate
  // handles the file.
  if (auto block = readLocked(settingsMutex_, downloadTaskDidFinishDownloading_)) {
    if (auto destination = block(session, task, location)) {
      HcURLSessionManagerTaskDelegate::moveDownloadedFile(task, location, *destination);
      return;
    }
  }
  if (auto delegate = delegateForTask(task)) delegate->didFinishDownloadingToURL(session, task, location);
}

void HcURLSessionManager::URLSessionDownloadTaskDidWriteData(URLSession& session, URLSessionDownloadTask& task,
                                                             long long bytesWritten, long long totalBytesWritten,
                                                             long long totalBytesExpectedToWrite) {
  // The delegate gets the running and expected totals; only the user block also receives this
  // call's byte count.
  if (auto delegate = delegateForTask(task)) delegate->didWriteData(totalBytesWritten, totalBytesExpectedToWrite);
  if (auto block = readLocked(settingsMutex_, downloadTaskDidWriteData_)) {
    block(session, task, bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
  }
}

void HcURLSessionManager::URLSessionDownloadTaskDidResumeAtOffset(URLSession& session, URLSessionDownloadTask& task,
                                                                  long long fileOffset, long long expectedTotalBytes) {
  // The delegate learns the resume offset and expected total before the user block runs.
  if (auto delegate = delegateForTask(task)) delegate->didResumeAtOffset(fileOffset, expectedTotalBytes);
  if (auto block = readLocked(settingsMutex_, downloadTaskDidResume_)) block(session, task, fileOffset, expectedTotalBytes);
}

// ---- Description and copying ----

std::string HcURLSessionManager::description() const {
  // The object's address is passed as an integer for the %p slot.
  return platform::format("<%@: %p, session: %@, operationQueue: %@>", className(),
                          static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)), Value(session_),
                          Value(operationQueue_));
}

std::shared_ptr<HcURLSessionManager> HcURLSessionManager::copy() const {
  // The copy is a new manager built from the same session configuration only; serializer, policy,
  // blocks and tasks start again from the defaults of initWithSessionConfiguration.
  return managerWithSessionConfiguration(configuration_);
}

}  // namespace talvenor
