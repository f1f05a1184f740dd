/*
 * Runs one URL load as a queue operation. start moves the state to Executing and hops to one
 * shared run-loop thread, where the connection is created and scheduled. The connection's
 * callbacks then write bytes into an output stream, report progress on the main queue, and end in
 * finish or failWithError. Every state change goes through setState, which checks a transition
 * table and emits change notices around the write. lock_ guards the fields and is taken again by
 * methods already holding it (start calls setState), so it must allow re-entry. Pause drops the
 * connection and resume starts a new one, and isCurrentConnection makes the old one's callbacks
 * count for nothing.
 */
#include "httpclient/HcURLConnectionOperation.h"

#include <mutex>

#include "platform/foundation/charset.h"
#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/permanent_thread.h"
#include "platform/net/network_errors.h"
#include "platform/security/crypto_library.h"

namespace talvenor {

namespace {

using platform::Data;
using platform::DispatchQueue;
using platform::ErrorRef;
using platform::URLConnection;

// The group completion blocks run in unless the operation names its own.
const std::shared_ptr<platform::DispatchGroup>& sharedCompletionGroup() {
  // Created on first use and kept for the process's lifetime.
  static const auto group = platform::DispatchGroup::create();
  return group;
}

// Where completion blocks are dropped once they have run.
const std::shared_ptr<DispatchQueue>& completionClearingQueue() {
  // A concurrent queue, created once, on which the clearing tasks run without waiting on each
  // other.
  static const auto queue =
      DispatchQueue::create("com.corvelane.networking.operation.queue", DispatchQueue::Kind::Concurrent);
  return queue;
}

// The operation is captured strongly, so it lives until the notification is posted; name is a
// string_view captured by value, so the text it views must outlive the post.
void postOnMain(std::string_view name, std::shared_ptr<platform::Object> operation) {
  DispatchQueue::main()->async([name, operation] {
    platform::NotificationCenter::defaultCenter()->postNotificationName(name, platform::Value(operation));
  });
}

std::string failingURLOf(const platform::URLRequest& request) {
  // An empty string when the request has no URL.
  return request.url() ? request.url()->absoluteString() : std::string();
}

}  // namespace

std::shared_ptr<HcURLConnectionOperation> HcURLConnectionOperation::operationWithRequest(platform::URLRequest request) {
  // Operations must be owned by a shared_ptr, since self() and the completion and background
  // blocks rely on shared_from_this.
  return std::shared_ptr<HcURLConnectionOperation>(new HcURLConnectionOperation(std::move(request)));
}

// Starts with the default policy (no pinning, host name checked) and the common run-loop modes.
HcURLConnectionOperation::HcURLConnectionOperation(platform::URLRequest request)
    : request_(std::move(request)),
      securityPolicy_(HcSecurityPolicy::defaultPolicy()),
      runLoopModes_{platform::kRunLoopCommonModes} {
  registerArchiveClasses();
}

HcURLConnectionOperation::~HcURLConnectionOperation() {
  // An output stream still set is closed, and a background task still held is ended, so neither
  // outlasts the operation.
  if (outputStream_) outputStream_->close();
  if (backgroundTaskIdentifier_ != platform::kBackgroundTaskInvalid) {
    platform::Application::sharedApplication()->endBackgroundTask(backgroundTaskIdentifier_);
  }
}

std::shared_ptr<platform::Thread> HcURLConnectionOperation::networkRequestThread() {
  // Lives until the process ends, like the thread itself.
  // Its trust evaluations leave libcrypto state on it, freed as it ends.
  static const auto thread = new std::shared_ptr<platform::Thread>(
      platform::startPermanentRunLoopThread("HcNetworking", platform::releaseThreadCryptoState));
  // All operations run their connection work on this one thread.
  return *thread;
}

std::shared_ptr<HcURLConnectionOperation> HcURLConnectionOperation::self() {
  // shared_from_this throws std::bad_weak_ptr for an object not owned by a shared_ptr, which
  // operationWithRequest prevents.
  return std::static_pointer_cast<HcURLConnectionOperation>(shared_from_this());
}

// ---- State ----

bool HcURLConnectionOperation::stateTransitionIsValid(long from, long to, bool isCancelled) {
  // Ready may go to Paused or Executing, or straight to Finished only once cancelled; Executing to
  // Paused or Finished; Finished nowhere; Paused only back to Ready; a state outside the four may
  // go to any of them. For example, a cancelled Ready operation can be finished by
  // cancelConnection without ever executing.
  switch (from) {
    case Ready:
      return to == Paused || to == Executing || (to == Finished && isCancelled);
    case Executing:
      return to == Paused || to == Finished;
    case Finished:
      return false;
    case Paused:
      return to == Ready;
    default:
      return to == Paused || to == Ready || to == Executing || to == Finished;
  }
}

// Names the flag a state change touches; an unknown state maps to the generic "state" key.
std::string HcURLConnectionOperation::keyPathFromOperationState(long state) {
  switch (state) {
    case Paused: return "isPaused";
    case Ready: return "isReady";
    case Executing: return "isExecuting";
    case Finished: return "isFinished";
    default: return "state";
  }
}

void HcURLConnectionOperation::setState(long state) {
  std::lock_guard guard(lock_);
  const long old = state_;
  // An invalid transition is dropped silently, leaving state_ unchanged; finish compares before
  // and after to learn whether it took effect.
  if (!stateTransitionIsValid(old, state, isCancelled())) return;
  const std::string oldKey = keyPathFromOperationState(old);
  const std::string newKey = keyPathFromOperationState(state);
  // The will-notices go out before the write and the did-notices after it in reverse order, so
  // both flags' changes are nested around the one assignment.
  willChangeValueForKey(newKey);
  willChangeValueForKey(oldKey);
  state_ = state;
  didChangeValueForKey(oldKey);
  didChangeValueForKey(newKey);
}

// Ready only when the state is Ready and the base operation also reports ready.
bool HcURLConnectionOperation::isReady() const { return state_ == Ready && Operation::isReady(); }

// A strong reference keeps the operation alive until the work runs; the modes are copied when the
// work is queued, so a later setRunLoopModes does not affect work already queued.
void HcURLConnectionOperation::performOnNetworkThread(void (HcURLConnectionOperation::*work)()) {
  auto operation = self();
  const auto modes = runLoopModes();
  platform::performOnThread(networkRequestThread(), [operation, work] { ((*operation).*work)(); }, false,
                            std::vector<platform::RunLoopMode>(modes.begin(), modes.end()));
}

void HcURLConnectionOperation::start() {
  std::lock_guard guard(lock_);
  // A cancelled operation still has to reach Finished, so it goes through cancelConnection; an
  // operation neither cancelled nor ready is left alone.
  if (isCancelled()) {
    performOnNetworkThread(&HcURLConnectionOperation::cancelConnection);
  } else if (isReady()) {
    setState(Executing);
    performOnNetworkThread(&HcURLConnectionOperation::operationDidStart);
  }
}

void HcURLConnectionOperation::operationDidStart() {
  {
    std::lock_guard guard(lock_);
    // A cancel or pause that got in before this turn on the network thread means no connection is
    // made, yet the start notification below is still posted.
    if (!isCancelled() && !isPaused()) {
      auto delegate = std::static_pointer_cast<platform::URLConnectionDelegate>(self());
      auto connection = URLConnection::create(request_, delegate, false);
      if (!connection) {
        // A request the loading system cannot take (no URL, or not HTTP)
        // fails as a connection to it would.
        failWithError(platform::makeURLError(
            request_.url() ? platform::NSURLErrorUnsupportedURL : platform::NSURLErrorBadURL, failingURLOf(request_)));
      } else {
        connection_ = connection;
        auto loop = platform::RunLoop::current();
        // The connection is scheduled on the network thread's loop in every configured mode before
        // it is started.
        for (const auto& mode : runLoopModes_) connection->scheduleInRunLoop(loop, mode);
        connection->start();
      }
    }
  }
  postOnMain(HcNetworkingOperationDidStartNotification, self());
}

// finished is true only for the call that actually moves the state to Finished.
void HcURLConnectionOperation::finish() {
  bool finished = false;
  {
    std::lock_guard guard(lock_);
    const long before = state_;
    setState(Finished);
    finished = before != Finished && state_ == Finished;
  }
  // Announced once: a late failure report after a cancel finishes nothing.
  if (finished) postOnMain(HcNetworkingOperationDidFinishNotification, self());
}

void HcURLConnectionOperation::cancel() {
  std::lock_guard guard(lock_);
  // Repeated or late cancels are ignored; only an executing operation needs its connection torn
  // down, on the network thread where it runs.
  if (isFinished() || isCancelled()) return;
  Operation::cancel();
  if (isExecuting()) performOnNetworkThread(&HcURLConnectionOperation::cancelConnection);
}

void HcURLConnectionOperation::cancelConnection() {
  std::lock_guard guard(lock_);
  // The cancellation error carries the request's URL as its failing URL.
  auto error = platform::makeURLError(platform::NSURLErrorCancelled, failingURLOf(request_));
  if (isFinished()) return;
  // With a live connection the cancel is reported as that connection's failure, so the usual
  // failure path records the error and finishes; with none (cancelled before starting) the error
  // is set here and the operation finished directly, Ready to Finished being allowed once
  // cancelled.
  if (connection_) {
    auto connection = connection_;
    connection->cancel();
    connectionDidFailWithError(*connection, error);
  } else {
    error_ = error;
    finish();
  }
}

void HcURLConnectionOperation::pause() {
  if (isPaused() || isFinished() || isCancelled()) return;
  std::lock_guard guard(lock_);
  if (isExecuting()) {
    // The connection is let go at once, so nothing it still delivers counts
    // (even after a resume that comes before the network thread cancels it).
    auto connection = std::move(connection_);
    connection_ = nullptr;
    const auto modes = runLoopModes();
    platform::performOnThread(
        networkRequestThread(), [connection] { if (connection) connection->cancel(); }, false,
        std::vector<platform::RunLoopMode>(modes.begin(), modes.end()));
    // The finish notification is posted here even though the state moves to Paused, not Finished.
    postOnMain(HcNetworkingOperationDidFinishNotification, self());
  }
  // setState ignores the move from any state the table does not allow to pause.
  setState(Paused);
}

void HcURLConnectionOperation::resume() {
  // Only Paused may go back to Ready, and start then begins a new connection on the network
  // thread.
  if (!isPaused()) return;
  std::lock_guard guard(lock_);
  setState(Ready);
  start();
}

// ---- Fields ----

platform::URLResponseRef HcURLConnectionOperation::response() const {
  // Every accessor takes lock_, so fields can be read from any thread while the network thread
  // writes them.
  std::lock_guard guard(lock_);
  return response_;
}

ErrorRef HcURLConnectionOperation::error() const {
  std::lock_guard guard(lock_);
  return error_;
}

std::optional<Data> HcURLConnectionOperation::responseData() const {
  std::lock_guard guard(lock_);
  return responseData_;
}

void HcURLConnectionOperation::setResponseData(std::optional<Data> data) {
  std::lock_guard guard(lock_);
  responseData_ = std::move(data);
}

void HcURLConnectionOperation::setRequest(platform::URLRequest request) {
  std::lock_guard guard(lock_);
  request_ = std::move(request);
}

std::uint32_t HcURLConnectionOperation::responseStringEncoding() {
  std::lock_guard guard(lock_);
  // Worked out once from the response's charset name, falling back to UTF-8 when there is none or
  // it is not recognized; 0 means not yet worked out, and 0 is returned while there is no
  // response.
  if (responseStringEncoding_ == 0 && response_) {
    std::optional<platform::Encoding> encoding;
    if (const auto& name = response_->textEncodingName()) encoding = platform::encodingForIanaCharsetName(*name);
    responseStringEncoding_ = static_cast<std::uint32_t>(encoding.value_or(platform::Encoding::UTF8));
  }
  return responseStringEncoding_;
}

std::optional<std::string> HcURLConnectionOperation::responseString() {
  std::lock_guard guard(lock_);
  // Decoded once both a response and data exist, and cached from then on; before that none is
  // returned.
  if (!responseString_ && response_ && responseData_) {
    if (auto encoding = platform::encodingFromNumber(responseStringEncoding())) {
      responseString_ = platform::stringWithData(*responseData_, *encoding);
    }
  }
  return responseString_;
}

std::shared_ptr<platform::OutputStream> HcURLConnectionOperation::outputStream() {
  std::lock_guard guard(lock_);
  // Created lazily as an in-memory stream, so a load with no stream set collects its body for
  // responseData when it finishes.
  if (!outputStream_) outputStream_ = platform::OutputStream::outputStreamToMemory();
  return outputStream_;
}

void HcURLConnectionOperation::setOutputStream(std::shared_ptr<platform::OutputStream> stream) {
  std::lock_guard guard(lock_);
  // Setting the current stream again changes nothing and does not close it; a replaced stream is
  // closed.
  if (stream == outputStream_) return;
  if (outputStream_) outputStream_->close();
  outputStream_ = std::move(stream);
}

platform::URLCredentialRef HcURLConnectionOperation::credential() const {
  std::lock_guard guard(lock_);
  return credential_;
}

void HcURLConnectionOperation::setCredential(platform::URLCredentialRef credential) {
  std::lock_guard guard(lock_);
  credential_ = std::move(credential);
}

std::shared_ptr<HcSecurityPolicy> HcURLConnectionOperation::securityPolicy() const {
  std::lock_guard guard(lock_);
  return securityPolicy_;
}

void HcURLConnectionOperation::setSecurityPolicy(std::shared_ptr<HcSecurityPolicy> policy) {
  std::lock_guard guard(lock_);
  securityPolicy_ = std::move(policy);
}

std::set<platform::RunLoopMode> HcURLConnectionOperation::runLoopModes() const {
  std::lock_guard guard(lock_);
  return runLoopModes_;
}

void HcURLConnectionOperation::setRunLoopModes(std::set<platform::RunLoopMode> modes) {
  std::lock_guard guard(lock_);
  runLoopModes_ = std::move(modes);
}

std::shared_ptr<DispatchQueue> HcURLConnectionOperation::completionQueue() const {
  std::lock_guard guard(lock_);
  return completionQueue_;
}

void HcURLConnectionOperation::setCompletionQueue(std::shared_ptr<DispatchQueue> queue) {
  std::lock_guard guard(lock_);
  completionQueue_ = std::move(queue);
}

std::shared_ptr<platform::DispatchGroup> HcURLConnectionOperation::completionGroup() const {
  std::lock_guard guard(lock_);
  return completionGroup_;
}

void HcURLConnectionOperation::setCompletionGroup(std::shared_ptr<platform::DispatchGroup> group) {
  std::lock_guard guard(lock_);
  completionGroup_ = std::move(group);
}

platform::DictionaryRef HcURLConnectionOperation::userInfo() const {
  std::lock_guard guard(lock_);
  return userInfo_;
}

void HcURLConnectionOperation::setUserInfo(platform::DictionaryRef userInfo) {
  std::lock_guard guard(lock_);
  userInfo_ = std::move(userInfo);
}

void HcURLConnectionOperation::setUploadProgressBlock(ProgressBlock block) {
  std::lock_guard guard(lock_);
  uploadProgress_ = std::move(block);
}

void HcURLConnectionOperation::setDownloadProgressBlock(ProgressBlock block) {
  std::lock_guard guard(lock_);
  downloadProgress_ = std::move(block);
}

void HcURLConnectionOperation::setWillSendRequestForAuthenticationChallengeBlock(ChallengeBlock block) {
  std::lock_guard guard(lock_);
  authenticationChallenge_ = std::move(block);
}

void HcURLConnectionOperation::setCacheResponseBlock(CacheResponseBlock block) {
  std::lock_guard guard(lock_);
  cacheResponse_ = std::move(block);
}

void HcURLConnectionOperation::setRedirectResponseBlock(RedirectBlock block) {
  std::lock_guard guard(lock_);
  redirectResponse_ = std::move(block);
}

void HcURLConnectionOperation::setCompletionBlock(std::function<void()> block) {
  std::lock_guard guard(lock_);
  // A null block clears the stored one directly, with no wrapper.
  if (!block) {
    Operation::setCompletionBlock(nullptr);
    return;
  }
  // The wrapper holds the operation weakly so the stored block does not keep its own operation
  // alive; once it is gone, the caller's block does not run.
  std::weak_ptr<HcURLConnectionOperation> weak = self();
  Operation::setCompletionBlock([weak, block] {
    auto operation = weak.lock();
    if (!operation) return;
    auto group = operation->completionGroup();
    if (!group) group = sharedCompletionGroup();
    auto queue = operation->completionQueue();
    if (!queue) queue = DispatchQueue::main();
    // Runs the caller's block on the completion queue (main by default) inside the completion
    // group (the shared one by default); once everything in that group has run, the stored block
    // is dropped on the clearing queue, the clearing task holding the operation strongly until
    // then.
    group->async(queue, block);
    group->notify(completionClearingQueue(), [operation] { operation->Operation::setCompletionBlock(nullptr); });
  });
}

void HcURLConnectionOperation::setShouldExecuteAsBackgroundTaskWithExpirationHandler(std::function<void()> handler) {
  std::lock_guard guard(lock_);
  // A task is begun only once; later calls, and their handlers, are ignored while one is held.
  if (backgroundTaskIdentifier_ != platform::kBackgroundTaskInvalid) return;
  auto application = platform::Application::sharedApplication();
  std::weak_ptr<HcURLConnectionOperation> weak = self();
  // On expiry the caller's handler runs first; then the operation is cancelled and the task ended
  // and forgotten, so the destructor does not end it a second time.
  backgroundTaskIdentifier_ = application->beginBackgroundTaskWithExpirationHandler([weak, handler] {
    if (handler) handler();
    auto operation = weak.lock();
    if (!operation) return;
    operation->cancel();
    std::lock_guard guard(operation->lock_);
    platform::Application::sharedApplication()->endBackgroundTask(operation->backgroundTaskIdentifier_);
    operation->backgroundTaskIdentifier_ = platform::kBackgroundTaskInvalid;
  });
}

platform::BackgroundTaskIdentifier HcURLConnectionOperation::backgroundTaskIdentifier() const {
  std::lock_guard guard(lock_);
  return backgroundTaskIdentifier_;
}

// ---- Connection delegate ----

void HcURLConnectionOperation::connectionWillSendRequestForAuthenticationChallenge(
    URLConnection& connection, const platform::URLAuthenticationChallenge& challenge) {
  ChallengeBlock block;
  {
    std::lock_guard guard(lock_);
    block = authenticationChallenge_;
  }
  // A caller's challenge block replaces all the handling below, server trust included.
  if (block) return block(connection, challenge);

  auto sender = challenge.sender();
  if (!sender) return;
  const auto& space = challenge.protectionSpace();
  // Server trust is judged by the security policy for the challenged host; a missing trust or a
  // refused one cancels the challenge.
  if (space.authenticationMethod() == platform::NSURLAuthenticationMethodServerTrust) {
    const auto& trust = space.serverTrust();
    if (trust && securityPolicy()->evaluateServerTrust(*trust, space.host())) {
      sender->useCredential(platform::URLCredential::credentialForTrust(trust), challenge);
    } else {
      sender->cancelAuthenticationChallenge(challenge);
    }
    return;
  }
  auto stored = credential();
  // A stored credential is offered on the first attempt only; after a failure, or with none
  // stored, the load continues without one, so a rejected credential is not offered again.
  if (challenge.previousFailureCount() == 0 && stored) {
    sender->useCredential(stored, challenge);
  } else {
    sender->continueWithoutCredential(challenge);
  }
}

std::optional<platform::URLRequest> HcURLConnectionOperation::connectionWillSendRequest(
    URLConnection& connection, const platform::URLRequest& request, const platform::URLResponseRef& redirect) {
  RedirectBlock block;
  {
    std::lock_guard guard(lock_);
    block = redirectResponse_;
  }
  // With no redirect block the proposed request is used unchanged.
  return block ? block(connection, request, redirect) : std::optional<platform::URLRequest>(request);
}

void HcURLConnectionOperation::connectionDidSendBodyData(URLConnection&, long long bytesWritten,
                                                         long long totalBytesWritten,
                                                         long long totalBytesExpectedToWrite) {
  auto operation = self();
  // The block is read on the main queue when the report runs, so a block set after the bytes went
  // out still receives it.
  DispatchQueue::main()->async([operation, bytesWritten, totalBytesWritten, totalBytesExpectedToWrite] {
    ProgressBlock block;
    {
      std::lock_guard guard(operation->lock_);
      block = operation->uploadProgress_;
    }
    if (block) block(static_cast<unsigned long>(bytesWritten), totalBytesWritten, totalBytesExpectedToWrite);
  });
}

bool HcURLConnectionOperation::isCurrentConnection(const URLConnection& connection) const {
  std::lock_guard guard(lock_);
  // A paused operation has let its connection go (on this thread, a turn
  // later), and a resumed one has a new connection: what the old one still
  // delivers belongs to no load.
  return !isPaused() && connection_.get() == &connection;
}

void HcURLConnectionOperation::connectionDidReceiveResponse(URLConnection& connection,
                                                            const platform::URLResponseRef& response) {
  if (!isCurrentConnection(connection)) return;
  std::lock_guard guard(lock_);
  response_ = response;
  auto stream = outputStream();
  stream->open();
  // A subclass may refuse the response by returning an error, in which case the connection is
  // cancelled and the operation fails with that error.
  if (auto refusal = prepareOutputForResponse(*stream, response)) {
    connection.cancel();
    failWithError(refusal);
  }
}

// The default accepts every response and leaves the opened stream as it is.
ErrorRef HcURLConnectionOperation::prepareOutputForResponse(platform::OutputStream&, const platform::URLResponseRef&) {
  return nullptr;
}

bool HcURLConnectionOperation::restartOutput(platform::OutputStream& stream) {
  // When the stream cannot rewind, false is returned and nothing is reset.
  if (!stream.rewindToStart()) return false;
  // Queued behind the progress of the bytes dropped, ahead of the new ones.
  auto operation = self();
  DispatchQueue::main()->async([operation] { operation->totalBytesRead_ = 0; });
  return true;
}

void HcURLConnectionOperation::connectionDidReceiveData(URLConnection& connection, const Data& data) {
  if (!isCurrentConnection(connection)) return;
  auto stream = outputStream();
  std::size_t written = 0;
  // A stream may take only part of a buffer, so writing loops until all bytes are in: 10000 bytes
  // written as 8192 then 1808 take two passes.
  while (written < data.size()) {
    if (!stream->hasSpaceAvailable()) {
      // A stream with neither room nor an error (closed, or never opened)
      // would be waited on for ever; it fails the load as an error would.
      auto streamError = stream->streamError();
      if (!streamError) {
        streamError = platform::cocoaError(platform::NSFileWriteUnknownError, "The output stream takes no bytes.");
      }
      connection.cancel();
      return connectionDidFailWithError(connection, streamError);
    }
    const long count = stream->write(data.data() + written, data.size() - written);
    if (count < 0) {
      // Losing these bytes would hand on a body with a hole in it.
      auto streamError = stream->streamError();
      if (!streamError) streamError = platform::cocoaError(platform::NSFileWriteUnknownError, "The write failed.");
      connection.cancel();
      return connectionDidFailWithError(connection, streamError);
    }
    written += static_cast<std::size_t>(count);
  }
  auto operation = self();
  // -1 both when the length is unknown and when no response has been seen.
  const long long expected = response() ? response()->expectedContentLength() : -1;
  const auto length = static_cast<unsigned long>(data.size());
  DispatchQueue::main()->async([operation, length, expected] {
    ProgressBlock block;
    {
      std::lock_guard guard(operation->lock_);
      block = operation->downloadProgress_;
    }
    // totalBytesRead_ is touched only on the main queue, here and in restartOutput, so these sums
    // and the reset are ordered by that queue without the lock.
    operation->totalBytesRead_ += length;
    if (block) block(length, operation->totalBytesRead_, expected);
  });
}

platform::CachedURLResponseRef HcURLConnectionOperation::connectionWillCacheResponse(
    URLConnection& connection, const platform::CachedURLResponseRef& proposed) {
  CacheResponseBlock block;
  {
    std::lock_guard guard(lock_);
    block = cacheResponse_;
  }
  if (block) return block(connection, proposed);
  // Without a block the proposed response is cached unless the operation has been cancelled.
  return isCancelled() ? nullptr : proposed;
}

void HcURLConnectionOperation::connectionDidFinishLoading(URLConnection& connection) {
  if (!isCurrentConnection(connection)) return;
  std::lock_guard guard(lock_);
  auto stream = outputStream();
  // The body is whatever the stream holds in memory; when it yields none, the closed stream stays
  // set instead of being dropped.
  responseData_ = stream->dataWrittenToMemory();
  stream->close();
  if (responseData_) outputStream_ = nullptr;
  // The connection is released before finish so any later callback from it fails
  // isCurrentConnection.
  connection_ = nullptr;
  finish();
}

void HcURLConnectionOperation::connectionDidFailWithError(URLConnection& connection, const ErrorRef& error) {
  if (!isCurrentConnection(connection)) return;
  failWithError(error);
}

void HcURLConnectionOperation::failWithError(const ErrorRef& error) {
  std::lock_guard guard(lock_);
  // A failure after finishing is ignored, so the first error is the one kept.
  if (isFinished()) return;
  error_ = error;
  if (outputStream_) {
    outputStream_->close();
    if (responseData_) outputStream_ = nullptr;
  }
  connection_ = nullptr;
  finish();
}

// ---- Description, copying, batches ----

std::string HcURLConnectionOperation::description() const {
  std::lock_guard guard(lock_);
  // The request and response by URL only: their header fields may carry
  // credentials.
  const std::string requestText =
      platform::format("<NSMutableURLRequest> { URL: %@ }", request_.url() ? request_.url()->absoluteString() : "");
  const std::string responseText =
      response_ ? platform::format("<NSURLResponse> { URL: %@ }", response_->url().absoluteString()) : "(null)";
  // Read under the lock, so the state and response shown belong to the same moment.
  return platform::format("<%@: %p, state: %@, cancelled: %@ request: %@, response: %@>", className(),
                          static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)),
                          keyPathFromOperationState(state_), isCancelled() ? "YES" : "NO", requestText, responseText);
}

// The copy gets the request plus the blocks, completion queue and group; state, response, data,
// credential, security policy, user info, output stream, run-loop modes and completion block are
// not copied, so the new operation keeps its own defaults.
std::shared_ptr<HcURLConnectionOperation> HcURLConnectionOperation::copy() const {
  auto fresh = operationWithRequest(request());
  copyConfigurationInto(*fresh);
  return fresh;
}

void HcURLConnectionOperation::copyConfigurationInto(HcURLConnectionOperation& fresh) const {
  // scoped_lock takes both locks together, avoiding deadlock whatever order other code takes them
  // in.
  std::scoped_lock guard(lock_, fresh.lock_);
  fresh.uploadProgress_ = uploadProgress_;
  fresh.downloadProgress_ = downloadProgress_;
  fresh.authenticationChallenge_ = authenticationChallenge_;
  fresh.cacheResponse_ = cacheResponse_;
  fresh.redirectResponse_ = redirectResponse_;
  fresh.completionQueue_ = completionQueue_;
  fresh.completionGroup_ = completionGroup_;
}

std::vector<std::shared_ptr<platform::Operation>> HcURLConnectionOperation::batchOfRequestOperations(
    const std::vector<std::shared_ptr<HcURLConnectionOperation>>& operations, BatchProgressBlock progress,
    BatchCompletionBlock completion) {
  // An empty batch is a single operation that calls completion with an empty list on the main
  // queue.
  if (operations.empty()) {
    return {platform::BlockOperation::create([completion] {
      DispatchQueue::main()->async([completion] {
        if (completion) completion({});
      });
    })};
  }

  auto group = platform::DispatchGroup::create();
  // Runs after all members finish, being their dependent, and then waits on the group, that is for
  // every member's completion wrapper, before calling completion on the main queue with all the
  // operations.
  auto batchDone = platform::BlockOperation::create([group, operations, completion] {
    group->notify(DispatchQueue::main(), [operations, completion] {
      if (completion) completion(operations);
    });
  });
  // Weak, so that an operation's completion block does not keep the batch.
  std::vector<std::weak_ptr<HcURLConnectionOperation>> members(operations.begin(), operations.end());
  const std::size_t total = operations.size();
  for (const auto& operation : operations) {
    // Each member's completion group is replaced by the batch group, so its completion work is
    // counted there.
    operation->setCompletionGroup(group);
    // The member's current completion block is kept and run first inside the new one.
    auto original = operation->completionBlock();
    std::weak_ptr<HcURLConnectionOperation> weak = operation;
    operation->setCompletionBlock([weak, original, group, members, progress, total] {
      auto queue = DispatchQueue::main();
      if (auto member = weak.lock(); member && member->completionQueue()) queue = member->completionQueue();
      group->async(queue, [original, group, members, progress, total] {
        if (original) original();
        // Counts the members still alive and finished at this moment: with 3 members, the first
        // wrapper to run may report 1 of 3, or more if others finished meanwhile.
        std::size_t finished = 0;
        for (const auto& member : members) {
          if (auto op = member.lock(); op && op->isFinished()) ++finished;
        }
        if (progress) progress(finished, total);
        // Balances one group->enter below; the group empties only when every member's wrapper has
        // run.
        group->leave();
      });
    });
    // Entered before any member can run, so the notify in batchDone cannot fire while a member is
    // still outstanding.
    group->enter();
    batchDone->addDependency(operation);
  }
  // The members come first and batchDone last; all must be added to a queue for batchDone to run.
  std::vector<std::shared_ptr<platform::Operation>> batch(operations.begin(), operations.end());
  batch.push_back(batchDone);
  return batch;
}

}  // namespace talvenor
