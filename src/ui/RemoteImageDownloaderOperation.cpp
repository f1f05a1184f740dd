/*
 * Runs one HTTP download on the thread of the queue that starts it. start() opens the connection
 * and spins that thread's run loop until a connection callback or a cancel stops it. The
 * connection callbacks collect the body into imageData_ under mutex_, up to the encoded-image cap,
 * and can report partial images on the main thread. At the end they hand the decoded, scaled image
 * or an error to the completed block once, with finished true. done() or cancelInternal() then
 * marks the operation finished, and reset() drops the blocks, connection, buffer and background
 * task.
 */
#include "ui/RemoteImageDownloaderOperation.h"

#include <algorithm>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/net/network_errors.h"
#include "platform/net/url_protection_space.h"
#include "platform/ui/application.h"
#include "codec/image/RemoteImageHeader.h"
#include "codec/image/image_decoding.h"
#include "ui/RemoteImageFormat.h"

namespace talvenor {

using platform::Data;
using platform::Error;
using platform::ErrorRef;
using platform::Image;

namespace {

// Key names announced around changes of executing_ and finished_, which the operation queue
// follows.
const std::string kIsExecuting = "isExecuting";
const std::string kIsFinished = "isFinished";

// The first image of the bytes, decoded only within the decoding limits.
std::shared_ptr<Image> firstImageWithinLimits(const Data& data, const RemoteImageHeader& header) {
  auto image = decodeImageWithinLimits(data, header, 1);
  // For a multi-frame result only the first frame is used; a single image is returned as it is.
  if (image && !image->images().empty()) return image->images().front();
  return image;
}

}  // namespace

std::shared_ptr<RemoteImageDownloaderOperation> RemoteImageDownloaderOperation::initWithRequest(
    platform::URLRequest request, unsigned options, RemoteImageDownloaderProgressBlock progress,
    RemoteImageDownloaderCompletedBlock completed, RemoteImageNoParamsBlock cancelled) {
  // Built only through this factory, so the operation is always owned by a shared_ptr and self()
  // can work.
  return std::shared_ptr<RemoteImageDownloaderOperation>(new RemoteImageDownloaderOperation(
      std::move(request), options, std::move(progress), std::move(completed), std::move(cancelled)));
}

RemoteImageDownloaderOperation::RemoteImageDownloaderOperation(platform::URLRequest request, unsigned options,
                                                               RemoteImageDownloaderProgressBlock progress,
                                                               RemoteImageDownloaderCompletedBlock completed,
                                                               RemoteImageNoParamsBlock cancelled)
    : request_(std::move(request)),
      options_(options),
      progressBlock_(std::move(progress)),
      completedBlock_(std::move(completed)),
      cancelBlock_(std::move(cancelled)),
      backgroundTaskId_(std::make_shared<unsigned long>(platform::kBackgroundTaskInvalid)) {}

RemoteImageDownloaderOperation::~RemoteImageDownloaderOperation() = default;

std::shared_ptr<RemoteImageDownloaderOperation> RemoteImageDownloaderOperation::self() {
  return std::static_pointer_cast<RemoteImageDownloaderOperation>(shared_from_this());
}

void RemoteImageDownloaderOperation::setExecuting(bool on) {
  // Change notices are sent only on a real change; repeated calls with the same value send
  // nothing.
  if (executing_ == on) return;
  willChangeValueForKey(kIsExecuting);
  executing_ = on;
  didChangeValueForKey(kIsExecuting);
}

void RemoteImageDownloaderOperation::setFinished(bool on) {
  if (finished_ == on) return;
  willChangeValueForKey(kIsFinished);
  finished_ = on;
  didChangeValueForKey(kIsFinished);
}

std::string RemoteImageDownloaderOperation::requestKey() const {
  // No URL gives the empty key.
  return request_.url() ? request_.url()->absoluteString() : std::string();
}

// ---- Running ----

void RemoteImageDownloaderOperation::start() {
  // keepAlive holds the operation while the run loop spins and is passed to the connection and to
  // the start notification.
  auto keepAlive = self();
  std::shared_ptr<platform::URLConnection> connection;
  {
    std::lock_guard lock(mutex_);
    // Cancelled before it ran: it is marked finished without ever executing, and its blocks are
    // dropped unused.
    if (isCancelled()) {
      setFinished(true);
      reset();
      return;
    }
    if (options_ & RemoteImageDownloaderOptions::ContinueInBackground) beginBackgroundTask();
    setExecuting(true);
    connection_ = platform::URLConnection::create(request_, keepAlive, false);
    connection = connection_;
    // The thread is recorded so that cancel() can send its work to the thread whose run loop this
    // download is spinning.
    thread_ = platform::Thread::current();
  }
  // The connection could not be made: the completion gets an error with code 0 and finished true,
  // and the operation ends at once.
  if (!connection) {
    RemoteImageDownloaderCompletedBlock completed;
    {
      std::lock_guard lock(mutex_);
      completed = completedBlock_;
    }
    if (completed) {
      completed(nullptr, nullptr,
                Error::make(std::string(platform::NSURLErrorDomain), 0, "Connection can't be initialized"), true);
    }
    done();
    return;
  }
  connection->start();
  RemoteImageDownloaderProgressBlock progress;
  {
    std::lock_guard lock(mutex_);
    progress = progressBlock_;
  }
  // An expected size of -1 tells the first progress report that the length is not yet known.
  if (progress) progress(0, -1);
  platform::NotificationCenter::defaultCenter()->postNotificationName(kRemoteImageDownloadStartNotification,
                                                                      platform::Value(keepAlive));
  // Blocks this thread until a connection callback or cancelInternalAndStop stops the loop.
  platform::RunLoop::current()->run();
  if (!isFinished()) {
    // The loop ended with the connection still open.
    connection->cancel();
    auto userInfo = platform::Dictionary::make();
    userInfo->setObject(requestKey(), platform::NSURLErrorFailingURLErrorKey);
    // The loop ended without a stop from a callback, so this is reported through the normal
    // failure path as a time-out with the failing URL.
    connectionDidFailWithError(*connection,
                               std::make_shared<Error>(std::string(platform::NSURLErrorDomain),
                                                       platform::NSURLErrorTimedOut, userInfo));
  }
}

void RemoteImageDownloaderOperation::cancel() {
  std::lock_guard lock(mutex_);
  // While running, the cancel is sent to the worker thread without waiting, so the connection and
  // its run loop are stopped on their own thread. Before start has set thread_ (or after reset),
  // it is cancelled here.
  if (thread_) {
    auto keepAlive = self();
    platform::performOnThread(thread_, [keepAlive] { keepAlive->cancelInternalAndStop(); }, false);
  } else {
    cancelInternal();
  }
}

void RemoteImageDownloaderOperation::cancelInternalAndStop() {
  // A download that has already ended must not stop the loop: the worker
  // thread may be running another download by now.
  if (isFinished()) return;
  cancelInternal();
  platform::RunLoop::current()->stop();
}

void RemoteImageDownloaderOperation::cancelInternal() {
  std::lock_guard lock(mutex_);
  // Once finished, nothing is left to cancel and the cancel block is not run.
  if (isFinished()) return;
  // The base cancel marks the operation cancelled, so a start() that comes later finishes at once.
  platform::Operation::cancel();
  // The cancel block given by the downloader drops every caller's blocks for this URL.
  if (auto cancelled = cancelBlock_) cancelled();
  // Only a connection already open is stopped here and the operation marked finished; an operation
  // that never started is finished by start().
  if (connection_) {
    connection_->cancel();
    postStop(true);
    setExecuting(false);
    setFinished(true);
  }
  // Dropping the blocks means no completion reaches callers after a cancel.
  reset();
}

void RemoteImageDownloaderOperation::done() {
  // Finished is set before executing is cleared.
  setFinished(true);
  setExecuting(false);
  reset();
}

void RemoteImageDownloaderOperation::reset() {
  std::lock_guard lock(mutex_);
  cancelBlock_ = nullptr;
  completedBlock_ = nullptr;
  progressBlock_ = nullptr;
  connection_.reset();
  // The buffer is replaced with an empty one, which releases the downloaded bytes.
  imageData_ = Data();
  thread_.reset();
  endBackgroundTask();
}

void RemoteImageDownloaderOperation::postStop(bool withObject) {
  // Only the cancel path passes the operation itself with the stop notification; the other paths
  // post it without an object.
  platform::Value object = withObject ? platform::Value(self()) : platform::Value();
  platform::NotificationCenter::defaultCenter()->postNotificationName(kRemoteImageDownloadStopNotification, object);
}

// Background tasks belong to the application on the main thread; the
// identifier is shared with it.
void RemoteImageDownloaderOperation::beginBackgroundTask() {
  std::weak_ptr<RemoteImageDownloaderOperation> weak = self();
  auto task = backgroundTaskId_;
  platform::performOnMainThread(
      [weak, task] {
        auto application = platform::Application::sharedApplication();
        *task = application->beginBackgroundTaskWithExpirationHandler([weak, task] {
          if (auto operation = weak.lock()) operation->cancel();
          if (*task != platform::kBackgroundTaskInvalid) {
            platform::Application::sharedApplication()->endBackgroundTask(*task);
          }
          *task = platform::kBackgroundTaskInvalid;
        });
      },
      false);
}

void RemoteImageDownloaderOperation::endBackgroundTask() {
  // Without ContinueInBackground no task was begun, so there is nothing to end.
  if (!(options_ & RemoteImageDownloaderOptions::ContinueInBackground)) return;
  auto task = backgroundTaskId_;
  platform::performOnMainThread(
      [task] {
        // An invalid identifier means the task has already ended, so ending it a second time is
        // skipped.
        if (*task == platform::kBackgroundTaskInvalid) return;
        platform::Application::sharedApplication()->endBackgroundTask(*task);
        *task = platform::kBackgroundTaskInvalid;
      },
      false);
}

// ---- Connection ----

void RemoteImageDownloaderOperation::connectionDidReceiveResponse(platform::URLConnection& connection,
                                                                  const platform::URLResponseRef& response) {
  auto http = std::dynamic_pointer_cast<const platform::HTTPURLResponse>(response);
  // A status of 400 or more ends the load without reading the body: a 404 reaches the completion
  // as an error of code 404 with finished true.
  if (http && http->statusCode() >= 400) {
    connection.cancel();
    postStop(false);
    RemoteImageDownloaderCompletedBlock completed;
    {
      std::lock_guard lock(mutex_);
      completed = completedBlock_;
    }
    if (completed) completed(nullptr, nullptr, Error::make(std::string(platform::NSURLErrorDomain), http->statusCode()), true);
    // The cancelled connection leaves the loop nothing to wait for; stop it
    // outright rather than rely on that.
    platform::RunLoop::current()->stop();
    done();
    return;
  }
  long long expected = response ? response->expectedContentLength() : 0;
  RemoteImageDownloaderProgressBlock progress;
  {
    std::lock_guard lock(mutex_);
    // A missing or non-positive length becomes 0, which also turns off partial images, since those
    // need a known size.
    expectedSize_ = expected > 0 ? expected : 0;
    imageData_ = Data();
    // A server's claimed length is not trusted with a huge allocation.
    imageData_.reserve(static_cast<std::size_t>(
        std::min<long long>(expectedSize_.load(), static_cast<long long>(kRemoteImageMaxEncodedBytes))));
    progress = progressBlock_;
  }
  if (progress) progress(0, expectedSize_);
}

void RemoteImageDownloaderOperation::connectionDidReceiveData(platform::URLConnection& connection, const Data& data) {
  RemoteImageDownloaderProgressBlock progress;
  long long received;
  bool tooLarge = false;
  {
    std::lock_guard lock(mutex_);
    // The body never grows past what the decoder would take: a reply
    // beyond it ends the load here rather than filling memory first.
    tooLarge = data.size() > kRemoteImageMaxEncodedBytes - imageData_.size();
    if (!tooLarge) imageData_.insert(imageData_.end(), data.begin(), data.end());
    received = static_cast<long long>(imageData_.size());
    progress = progressBlock_;
  }
  if (tooLarge) {
    connection.cancel();
    // The connection is stopped first, so no more data arrives, and the failure then goes through
    // the normal error path.
    connectionDidFailWithError(connection, tooLargeError());
    return;
  }
  if ((options_ & RemoteImageDownloaderOptions::ProgressiveDownload) && expectedSize_ > 0) reportPartialImage();
  if (progress) progress(received, expectedSize_);
}

// The error of a body that is no image, saying why: the bytes passed the
// cap on encoded images.
ErrorRef RemoteImageDownloaderOperation::tooLargeError() const {
  auto userInfo = platform::Dictionary::make();
  userInfo->setObject(std::string(kRemoteImageZeroPixelsDescription), platform::NSLocalizedDescriptionKey);
  userInfo->setObject("The image is larger than " + std::to_string(kRemoteImageMaxEncodedBytes) + " bytes",
                      platform::NSLocalizedFailureReasonErrorKey);
  userInfo->setObject(requestKey(), platform::NSURLErrorFailingURLErrorKey);
  return std::make_shared<Error>(kRemoteImageErrorDomain, 0, userInfo);
}

void RemoteImageDownloaderOperation::reportPartialImage() {
  RemoteImageDownloaderCompletedBlock completed;
  std::shared_ptr<Image> partial;
  {
    std::lock_guard lock(mutex_);
    completed = completedBlock_;
    if (!completed) return;
    // A fresh look at all the bytes so far, as an incremental image source
    // would take them.
    RemoteImageHeader header = RemoteImageHeader::read(imageData_);
    // Width, height and orientation are read from the first header that gives a size, and are kept
    // from then on.
    if (width_ == 0 && height_ == 0 && header.hasSize()) {
      width_ = static_cast<unsigned long>(header.pixelWidth);
      height_ = static_cast<unsigned long>(header.pixelHeight);
      // A file without an orientation value counts as upright (1).
      orientation_ = orientationFromPropertyValue(header.orientation.value_or(1));
    }
    // Nothing is reported while the size is unknown, or once every expected byte has arrived; the
    // finished image then comes from connectionDidFinishLoading.
    if (width_ == 0 || height_ == 0 || static_cast<long long>(imageData_.size()) >= expectedSize_) return;
    auto first = firstImageWithinLimits(imageData_, header);
    if (!first) return;
    // The frame's pixels are copied into a new bitmap of scale 1 before being scaled for the key
    // and decoded for display.
    auto bitmap = Image::imageWithPixels(first->pixelWidth(), first->pixelHeight(), first->rgba(), 1);
    if (!bitmap) return;
    partial = decodedImageWithImage(scaledImageForKey(requestKey(), bitmap));
  }
  // The call waits for the main thread, so the references to completed and partial captured by the
  // lambda stay valid.
  platform::performOnMainThread([&] { completed(partial, nullptr, nullptr, false); }, true);
}

void RemoteImageDownloaderOperation::connectionDidFinishLoading(platform::URLConnection&) {
  // Stopping the loop lets start() return. By the time it checks, done() has marked the operation
  // finished, so the time-out path is skipped.
  platform::RunLoop::current()->stop();
  RemoteImageDownloaderCompletedBlock completed;
  Data body;
  {
    std::lock_guard lock(mutex_);
    connection_.reset();
    completed = completedBlock_;
    // The body is moved out under the lock, so a late data callback cannot change it during
    // decoding.
    body = std::move(imageData_);
  }
  postStop(false);
  if (completed) {
    // With IgnoreCachedResponse, a response still flagged as coming from the cache finishes with
    // no image and no error.
    if ((options_ & RemoteImageDownloaderOptions::IgnoreCachedResponse) && responseFromCached_) {
      completed(nullptr, nullptr, nullptr, true);
    } else {
      auto image = scaledImageForKey(requestKey(), ri_imageWithData(body));
      // Only a single image is decoded for display; a multi-frame image is passed on as it is.
      if (image && image->images().empty()) image = decodedImageWithImage(image);
      // Bytes that do not decode, or that decode to a width or height of 0, finish with the
      // zero-pixels error instead of an image.
      if (image && image->size().width > 0 && image->size().height > 0) {
        completed(image, std::make_shared<const Data>(std::move(body)), nullptr, true);
      } else {
        completed(nullptr, nullptr, Error::make(kRemoteImageErrorDomain, 0, kRemoteImageZeroPixelsDescription), true);
      }
    }
  }
  done();
}

void RemoteImageDownloaderOperation::connectionDidFailWithError(platform::URLConnection&, const ErrorRef& error) {
  platform::RunLoop::current()->stop();
  postStop(false);
  RemoteImageDownloaderCompletedBlock completed;
  {
    std::lock_guard lock(mutex_);
    completed = completedBlock_;
  }
  if (completed) completed(nullptr, nullptr, error, true);
  done();
}

platform::CachedURLResponseRef RemoteImageDownloaderOperation::connectionWillCacheResponse(
    platform::URLConnection&, const platform::CachedURLResponseRef& proposed) {
  // The flag is cleared whenever the connection offers to cache the reply.
  responseFromCached_ = false;
  // Under the ignore-local-cache policy, returning nullptr declines to store the reply.
  if (request_.cachePolicy() == platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData) return nullptr;
  return proposed;
}

std::optional<bool> RemoteImageDownloaderOperation::connectionCanAuthenticateAgainstProtectionSpace(
    platform::URLConnection&, const platform::URLProtectionSpace& space) {
  // Only server-trust challenges are accepted for handling; every other method is declined.
  return space.authenticationMethod() == platform::NSURLAuthenticationMethodServerTrust;
}

bool RemoteImageDownloaderOperation::connectionDidReceiveAuthenticationChallenge(
    platform::URLConnection&, const platform::URLAuthenticationChallenge& challenge) {
  auto sender = challenge.sender();
  // A challenge with no sender cannot be answered, so it is only acknowledged.
  if (!sender) return true;
  // Each challenge gets exactly one answer: the server's own trust when
  // invalid certificates are allowed, else the system's evaluation.
  bool serverTrust = challenge.protectionSpace().authenticationMethod() ==
                     platform::NSURLAuthenticationMethodServerTrust;
  if ((options_ & RemoteImageDownloaderOptions::AllowInvalidSSLCertificates) && serverTrust &&
      challenge.protectionSpace().serverTrust()) {
    sender->useCredential(platform::URLCredential::credentialForTrust(challenge.protectionSpace().serverTrust()),
                          challenge);
  } else {
    sender->continueWithoutCredential(challenge);
  }
  return true;
}

// ---- Helpers ----

RemoteImageOrientation RemoteImageDownloaderOperation::orientationFromPropertyValue(int value) {
  // Values 2 to 8 map to the rotated and mirrored orientations; 1 and every other value give Up.
  switch (value) {
    case 2: return RemoteImageOrientation::UpMirrored;
    case 3: return RemoteImageOrientation::Down;
    case 4: return RemoteImageOrientation::DownMirrored;
    case 5: return RemoteImageOrientation::LeftMirrored;
    case 6: return RemoteImageOrientation::Right;
    case 7: return RemoteImageOrientation::RightMirrored;
    case 8: return RemoteImageOrientation::Left;
    default: return RemoteImageOrientation::Up;
  }
}

std::shared_ptr<Image> RemoteImageDownloaderOperation::scaledImageForKey(const std::string& key,
                                                                         const std::shared_ptr<Image>& image) const {
  // This forwards to the shared key-based scaling, so downloads and the partial images above scale
  // in the same way.
  return imageScaledForKey(key, image);
}

}  // namespace talvenor
