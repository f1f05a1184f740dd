// WireHTTPRequest: starting, preparing, opening the connection (with the
// persistent-connection pool), the network events, the status timer with
// its time-out and retry rule, cancelling, failing and finishing.
#include <mutex>

#include "net/WireBandwidthThrottle.h"
#include "net/WireCacheDelegate.h"
#include "net/WireConnectionPool.h"
#include "net/WireHTTPRequest.h"
#include "net/WireHTTPRequestErrors.h"
#include "net/WireInputStream.h"
#include "net/WireNetworkActivity.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"
#include "platform/net/network_proxies.h"
#include "platform/ui/application.h"

namespace talvenor {

using platform::Date;
using platform::ErrorRef;
using platform::HTTPReadStream;
using platform::HTTPReadStreamRef;
using platform::RunLoop;
using platform::StreamEvent;

namespace {

constexpr double kStatusTimerInterval = 0.25;

constexpr unsigned kStreamEvents = platform::streamEvents(
    {StreamEvent::HasBytesAvailable, StreamEvent::ErrorOccurred, StreamEvent::EndEncountered});

}  // namespace

// ---- Starting ----

void WireHTTPRequest::startAsynchronous() { sharedQueue()->addOperation(self()); }

void WireHTTPRequest::start() {
  inProgress_ = true;
  auto me = self();
  platform::performOnThread(threadForRequest(me), [me] { me->main(); }, false);
}

void WireHTTPRequest::startSynchronous() {
  isSynchronous_ = true;
  runLoopMode_ = WireHTTPRequestRunLoopMode;
  inProgress_ = true;
  auto keepAlive = self();
  if (!isCancelled() && !complete_) {
    main();
    auto loop = RunLoop::current();
    while (!complete_) {
      const auto result = loop->runMode(runLoopMode_, Date::distantFuture());
      // The mode may be empty while the request waits for a decision made
      // elsewhere (a redirect or credentials); wait for the next event
      // instead of spinning.
      if (result == platform::RunLoopResult::Finished && !complete_) loop->runOnce(runLoopMode_, 0.01);
    }
  }
  inProgress_ = false;
}

void WireHTTPRequest::cancel() {
  auto me = self();
  platform::performOnThread(threadForRequest(me), [me] { me->cancelOnRequestThread(); }, false);
}

void WireHTTPRequest::clearDelegatesAndCancel() {
  {
    std::lock_guard lock(cancelledLock());
    delegate_.reset();
    queue_.reset();
    uploadProgressDelegate_.reset();
    downloadProgressDelegate_.reset();
    releaseBlocksOnMainThread();
  }
  cancel();
}

// ---- Preparation ----

void WireHTTPRequest::main() {
  std::lock_guard lock(cancelledLock());
  try {
    // Background continuation: the application keeps a task alive until
    // the request finishes, and cancels the request if time runs out. The
    // application is asked on the main thread without waiting, since the
    // main thread may itself be waiting for this request's lock; finishing
    // ends the task through the same queue, so after it.
    if (isMultitaskingSupported() && shouldContinueWhenAppEntersBackground()) {
      std::weak_ptr<WireHTTPRequest> weakSelf = self();
      platform::performOnMainThread(
          [weakSelf] {
            auto me = weakSelf.lock();
            if (!me || me->backgroundTask_ != platform::kBackgroundTaskInvalid || me->isFinished()) return;
            auto app = platform::Application::sharedApplication();
            me->backgroundTask_ = app->beginBackgroundTaskWithExpirationHandler([weakSelf] {
              auto me = weakSelf.lock();
              if (!me) return;
              const auto task = me->backgroundTask_.exchange(platform::kBackgroundTaskInvalid);
              if (task != platform::kBackgroundTaskInvalid) {
                platform::Application::sharedApplication()->endBackgroundTask(task);
                me->cancel();
              }
            });
          },
          false);
    }

    if (error()) {
      complete_ = true;
      markAsFinished();
      return;
    }
    complete_ = false;
    didUseCachedResponse_ = false;

    if (!url_) {
      failWithError(WireUnableToCreateRequestError());
      return;
    }
    if (!mainRequest()) buildPostBody();
    if (complete_) return;  // building the body failed
    if (requestMethod() != "GET") setDownloadCache(nullptr);

    request_ = platform::HTTPMessage::createRequest(
        requestMethod(), url_->absoluteString(),
        useHTTPVersionOne() ? platform::kHTTPVersion1_0 : platform::kHTTPVersion1_1);
    if (!request_) {
      failWithError(WireUnableToCreateRequestError());
      return;
    }

    if (auto main = mainRequest()) main->buildRequestHeaders();
    buildRequestHeaders();
    if (complete_) return;  // reading the partial download failed

    if (consultDownloadCache()) return;
    applyAuthorizationHeader();
    if (auto headers = requestHeaders()) {
      headers->forEach([this](const std::string& name, const platform::Value& value) {
        request_->setHeaderFieldValue(name, value.stringValue());
      });
    }
    // Without a proxy decided yet, a configuration file may be fetched
    // first; its end opens the connection.
    if (configureProxies()) startRequest();
  } catch (const platform::Exception& exception) {
    failWithError(wireExceptionError(exception.name(), exception.reason()));
  } catch (const std::exception& exception) {
    failWithError(wireExceptionError(platform::NSGenericException, exception.what()));
  }
}

// ---- Opening the connection ----

void WireHTTPRequest::startRequest() {
  if (isCancelled()) return;
  requestStarted();

  downloadComplete_ = false;
  complete_ = false;
  totalBytesRead_ = 0;
  lastBytesRead_ = 0;
  if (redirectCount_ == 0) originalURL_.store(url_);
  if (lastBytesSent_ > 0) removeUploadProgressSoFar();
  lastBytesSent_ = 0;
  contentLength_ = 0;
  responseHeaders_.store(nullptr);
  if (downloadDestinationPath().empty()) rawResponseData_.store(std::make_shared<platform::Data>());
  // A new attempt inflates its body from the start.
  dataDecompressor_.reset();
  // A stream still scheduled from the last attempt (one kept open for a
  // challenge) stops counting as running before the new one starts.
  unscheduleReadStream();
  readStreamIsScheduled_ = false;

  readStream_ = createReadStream();
  if (!readStream_) {
    failWithError(wireError(WireInternalErrorWhileBuildingRequestType, wire_messages::kUnableToCreateReadStream));
    return;
  }
  if (platform::lowercaseString(url_->scheme().value_or("")) == "https") {
    platform::TLSSettings tls;
    tls.validatesCertificateChain = validatesSecureCertificate();
    if (const auto identity = clientCertificateIdentity()) {
      // The identity's certificate first, then the rest of its chain.
      tls.clientCertificatePEM = identity->certificate()->PEMRepresentation();
      for (const auto& certificate : clientCertificates()) {
        if (certificate) tls.clientCertificatePEM += certificate->PEMRepresentation();
      }
      tls.clientPrivateKeyPEM = identity->privateKeyPEM();
    }
    readStream_->setTLSSettings(tls);
  }
  const std::string proxyHost = this->proxyHost();
  if (!proxyHost.empty() && proxyPort() != 0) {
    platform::ProxySettings proxy;
    // A missing type is an HTTP proxy; HTTPS URLs go through it as HTTPS.
    if (proxyType() == platform::kCFProxyTypeSOCKS) {
      proxy.type = platform::ProxySettings::Type::SOCKS;
    } else if (platform::lowercaseString(url_->scheme().value_or("")) == "https") {
      proxy.type = platform::ProxySettings::Type::HTTPS;
    } else {
      proxy.type = platform::ProxySettings::Type::HTTP;
    }
    proxy.host = proxyHost;
    proxy.port = proxyPort();
    readStream_->setProxy(proxy);
  }

  expirePersistentConnections();
  HTTPReadStreamRef oldStream;
  {
    std::lock_guard lock(WireConnectionPool::connectionsLock());
    chooseConnection(&oldStream);
  }

  if (!readStreamIsScheduled_ && !bandwidthThrottle().isWaitingToWake(Date::now())) scheduleReadStream();

  std::weak_ptr<WireHTTPRequest> weakSelf = self();
  readStream_->setClient(kStreamEvents, [weakSelf](HTTPReadStream& stream, StreamEvent event) {
    if (auto me = weakSelf.lock()) me->handleNetworkEvent(stream, event);
  });
  if (!readStream_->open()) {
    connectionCanBeReused_ = false;
    destroyReadStream();
    failWithError(wireError(WireInternalErrorWhileBuildingRequestType, wire_messages::kUnableToStartConnection));
    return;
  }

  // The stream that last ran on a reused connection has handed the socket
  // over; it can go now.
  if (oldStream) oldStream->close();

  if (!mainRequest()) resetProgressIndicatorsForNewAttempt();

  lastActivityTime_ = Date::now();
  auto me = self();
  setStatusTimer(platform::Timer::create(kStatusTimerInterval, true, [me](platform::Timer&) { me->updateStatus(); }));
  RunLoop::current()->addTimer(statusTimer_, runLoopMode_);
}

void WireHTTPRequest::chooseConnection(HTTPReadStreamRef* oldStream) {
  WireConnectionPool& pool = WireConnectionPool::shared();
  const auto host = url_->host();
  const auto scheme = url_->scheme();
  if (!host || host->empty() || !scheme) {
    connectionInfo_.reset();
    shouldAttemptPersistentConnection_ = false;
  }
  if (!shouldAttemptPersistentConnection_) return;

  const int port = url_->port().value_or(0);
  if (connectionInfo_) {
    // The record of an earlier attempt serves again if it is for the same
    // place and still alive, and no other request has taken it meanwhile
    // (a request that waited for credentials may find its connection in
    // use by another).
    const long holder = connectionInfo_->request.value_or(0);
    if (holder != 0 && holder != requestID_) {
      connectionInfo_ = pool.lastIdleMatch(*host, *scheme, port);
    } else if (connectionInfo_->matches(*host, *scheme, port)) {
      if (connectionInfo_->expires && *connectionInfo_->expires < Date::now()) {
        pool.remove(connectionInfo_);
        connectionInfo_.reset();
      }
    } else {
      connectionInfo_.reset();
    }
  } else {
    connectionInfo_ = pool.lastIdleMatch(*host, *scheme, port);
  }
  if (connectionInfo_) *oldStream = connectionInfo_->stream;

  if (!connectionInfo_) {
    connectionInfo_ = std::make_shared<WireConnectionRecord>();
    connectionInfo_->id = pool.nextConnectionNumber();
    connectionInfo_->host = *host;
    connectionInfo_->port = port;
    connectionInfo_->scheme = *scheme;
    pool.add(connectionInfo_);
  }
  if (requestID_ == 0) requestID_ = pool.nextRequestNumber();
  connectionInfo_->request = requestID_.load();
  connectionInfo_->stream = readStream_;
  readStream_->setAttemptPersistentConnection(true);
  readStream_->setProperty(WireStreamIDProperty, platform::Value(connectionInfo_->id));
}

// ---- Scheduling ----

void WireHTTPRequest::scheduleReadStream() {
  if (!readStream_ || readStreamIsScheduled_) return;
  wireRequestStreamScheduled();
  lastActivityTime_ = Date::now();
  std::weak_ptr<WireHTTPRequest> weakSelf = self();
  readStream_->setClient(kStreamEvents, [weakSelf](HTTPReadStream& stream, StreamEvent event) {
    if (auto me = weakSelf.lock()) me->handleNetworkEvent(stream, event);
  });
  readStreamRunLoop_ = RunLoop::current();
  readStream_->scheduleWithRunLoop(readStreamRunLoop_, runLoopMode_);
  readStreamIsScheduled_ = true;
}

void WireHTTPRequest::unscheduleReadStream() {
  if (!readStream_ || !readStreamIsScheduled_) return;
  wireRequestStreamUnscheduled();
  readStream_->setClient(0, {});
  if (readStreamRunLoop_) readStream_->unscheduleFromRunLoop(readStreamRunLoop_, runLoopMode_);
  readStreamIsScheduled_ = false;
}

void WireHTTPRequest::destroyReadStream() {
  if (!readStream_) return;
  unscheduleReadStream();
  // A stream whose connection stays in the pool stays open: closing it
  // would close the socket the next request is to reuse.
  if (!connectionCanBeReused_) readStream_->close();
  readStream_.reset();
}

void WireHTTPRequest::performThrottling() {
  std::lock_guard lock(cancelledLock());
  if (!readStream_) return;
  WireBandwidthThrottle& throttle = bandwidthThrottle();
  const Date now = Date::now();
  throttle.measureBandwidthUsage(now);
  if (throttle.isBandwidthThrottled()) {
    if (throttle.isWaitingToWake(now)) {
      unscheduleReadStream();
    } else if (throttle.hasWakeUpTime()) {
      scheduleReadStream();
    }
  } else {
    scheduleReadStream();
  }
}

// ---- Network events ----

void WireHTTPRequest::handleNetworkEvent(HTTPReadStream& stream, StreamEvent event) {
  auto keepAlive = self();
  {
    std::lock_guard lock(cancelledLock());
    if (complete_ || cancelled_ || &stream != readStream_.get()) return;
    switch (event) {
      case StreamEvent::EndEncountered:
        handleStreamComplete();
        break;
      case StreamEvent::ErrorOccurred:
        handleStreamError();
        break;
      case StreamEvent::HasBytesAvailable:
        handleBytesAvailable();
        break;
      default:
        break;
    }
    performThrottling();
  }
  if (downloadComplete_ && needsRedirect_) {
    auto delegate = this->delegate();
    auto queue = this->queue();
    if ((delegate && delegate->respondsToSelector(willRedirectSelector())) ||
        (queue && static_cast<WireHTTPRequestDelegate&>(*queue).respondsToSelector(
                      WireSelector::requestWillRedirectToURL))) {
      // The receiver decides, and lets the redirect go on with redirectToURL.
      const auto newURL = redirectURL_;
      redirectURL_.reset();
      if (newURL) {
        platform::performOnMainThread(
            [keepAlive, newURL] {
              if (keepAlive->error() || keepAlive->mainRequest()) return;
              auto delegate = keepAlive->delegate();
              if (delegate && delegate->respondsToSelector(keepAlive->willRedirectSelector())) {
                delegate->requestWillRedirectToURL(*keepAlive, *newURL);
              }
              auto queue = keepAlive->queue();
              if (queue && static_cast<WireHTTPRequestDelegate&>(*queue).respondsToSelector(
                               WireSelector::requestWillRedirectToURL)) {
                queue->requestWillRedirectToURL(*keepAlive, *newURL);
              }
            },
            platform::Thread::isMainThread());
      }
    } else {
      performRedirect();
    }
  } else if (downloadComplete_ && authenticationNeeded_ != 0) {
    attemptToApplyCredentialsAndResume();
  }
}

void WireHTTPRequest::redirectToURL(const platform::URL& newURL) {
  auto me = self();
  platform::performOnThread(threadForRequest(me), [me, newURL] {
    me->redirectURL_ = newURL;
    me->performRedirect();
  }, false);
}

void WireHTTPRequest::performRedirect() {
  setURL(redirectURL_);
  // Headers kept across the redirect get the new URL's cookies; rebuilt
  // ones get them when they are built.
  if (haveBuiltRequestHeaders()) applyCookieHeader();
  complete_ = true;
  needsRedirect_ = false;
  ++redirectCount_;
  if (redirectCount_ < 6) {
    main();
  } else {
    failWithError(WireTooMuchRedirectionError());
    complete_ = true;
  }
}

// ---- Status timer ----

void WireHTTPRequest::setStatusTimer(std::shared_ptr<platform::Timer> timer) {
  if (statusTimer_ && statusTimer_ != timer) statusTimer_->invalidate();
  statusTimer_ = std::move(timer);
}

void WireHTTPRequest::updateStatus() {
  checkRequestStatus();
  std::lock_guard lock(cancelledLock());
  if (!inProgress_) setStatusTimer(nullptr);
}

void WireHTTPRequest::checkRequestStatus() {
  std::lock_guard lock(cancelledLock());
  if (cancelled_ || complete_) return;
  performThrottling();

  if (shouldTimeOut()) {
    if (retryCount_ < numberOfTimesToRetryOnTimeout_) {
      // Go again from where a resumable download got to.
      updatePartialDownloadSize();
      if (partialDownloadSize_ > 0) {
        request_->setHeaderFieldValue("Range", platform::format("bytes=%llu-", partialDownloadSize_.load()));
      }
      ++retryCount_;
      unscheduleReadStream();
      // The lock stays held while the connection opens again: everything
      // else a new attempt does runs under it too, and the lock is
      // re-entrant.
      startRequest();
      return;
    }
    failWithError(WireRequestTimedOutError());
    cancelLoad();
    complete_ = true;
    return;
  }

  if (readStream_) {
    if (postLength_ > 0) {
      lastBytesSent_ = totalBytesSent_;
      totalBytesSent_ = readStream_->requestBytesWrittenCount();
      if (totalBytesSent_ > lastBytesSent_) {
        lastActivityTime_ = Date::now();
        incrementBandwidthUsedInLastSecond(totalBytesSent_ - lastBytesSent_);
      }
    }
    updateProgressIndicators();
  }
}

bool WireHTTPRequest::shouldTimeOut() const {
  if (!readStream_ || !readStreamIsScheduled_ || !lastActivityTime_) return false;
  const double idle = Date::now().timeIntervalSinceDate(*lastActivityTime_);
  const double timeOut = timeOutSeconds_;
  if (timeOut <= 0 || idle <= timeOut) return false;
  if (postLength_ == 0) return true;
  // While the body is still going out, the send buffer may hold it without
  // the server reading; give such a request half as long again.
  if (uploadBufferSize_ != 0 && totalBytesSent_ > uploadBufferSize_) return true;
  return idle > 1.5 * timeOut;
}

// ---- Cancelling ----

void WireHTTPRequest::cancelOnRequestThread() {
  std::lock_guard lock(cancelledLock());
  if (cancelled_ || complete_) return;
  // Fails before it is marked cancelled, so the failure is reported.
  failWithError(WireRequestCancelledError());
  complete_ = true;
  cancelLoad();
  willChangeValueForKey("isCancelled");
  cancelled_ = true;
  didChangeValueForKey("isCancelled");
}

void WireHTTPRequest::cancelLoad() {
  destroyReadStream();
  if (postBodyReadStream_) {
    postBodyReadStream_->close();
    postBodyReadStream_.reset();
  }
  if (rawResponseData_.load()) {
    rawResponseData_.store(nullptr);
  } else {
    closeAndRemoveDownloadFiles();
  }
  responseHeaders_.store(nullptr);
}

// ---- Failing and finishing ----

void WireHTTPRequest::stopRequestRunLoop() {
  // Ends the run of a synchronous request's loop (and one turn of the
  // network thread's, which runs again at once). A request that finished
  // before its loop ran must not stop whatever runs the loop later.
  auto loop = RunLoop::current();
  if (loop->currentMode() == runLoopMode_) loop->stop();
}

void WireHTTPRequest::failWithError(const ErrorRef& failure) {
  complete_ = true;
  // The request ends here: nothing it made in tmp outlives it.
  removeTemporaryFilesAtEnd();
  if (failure && failure->code() != WireAuthenticationErrorType && failure->code() != WireTooMuchRedirectionErrorType) {
    {
      std::lock_guard lock(WireConnectionPool::connectionsLock());
      if (connectionInfo_) {
        connectionInfo_->request.reset();
        WireConnectionPool::shared().remove(connectionInfo_);
      }
    }
    destroyReadStream();
  }
  if (connectionCanBeReused_) {
    std::lock_guard lock(WireConnectionPool::connectionsLock());
    if (connectionInfo_) {
      connectionInfo_->expires = Date::now().dateByAddingTimeInterval(persistentConnectionTimeoutSeconds_);
    }
  }
  // A request reports at most one failure.
  if (isCancelled() || error()) return;
  if (cacheCanServe(WireFallbackToCacheIfLoadFailsCachePolicy)) {
    useDataFromCache();
    return;
  }

  error_.store(failure);
  auto failed = self();
  if (auto main = mainRequest()) {
    main->error_.store(failure);
    failed = main;
  }
  if (isPACFileRequest_) {
    failed->reportFailure();
  } else {
    platform::performOnMainThread([failed] { failed->reportFailure(); }, platform::Thread::isMainThread());
  }
  if (inProgress_) markAsFinished();
}

void WireHTTPRequest::markAsFinished() {
  auto keepAlive = self();
  const bool wasFinished = finished_;
  const bool wasInProgress = inProgress_;
  if (!wasFinished) willChangeValueForKey("isFinished");
  if (wasInProgress) willChangeValueForKey("isExecuting");
  inProgress_ = false;
  finished_ = true;
  if (wasInProgress) didChangeValueForKey("isExecuting");
  if (!wasFinished) didChangeValueForKey("isFinished");

  // Nothing is left to poll. (A synchronous request's timer would
  // otherwise stay in its private mode, holding the request, for ever.)
  {
    std::lock_guard lock(cancelledLock());
    setStatusTimer(nullptr);
  }
  stopRequestRunLoop();

  if (isMultitaskingSupported() && shouldContinueWhenAppEntersBackground()) {
    platform::performOnMainThread(
        [keepAlive] {
          const auto task = keepAlive->backgroundTask_.exchange(platform::kBackgroundTaskInvalid);
          if (task != platform::kBackgroundTaskInvalid) {
            platform::Application::sharedApplication()->endBackgroundTask(task);
          }
        },
        false);
  }
}

}  // namespace talvenor
