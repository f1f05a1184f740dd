// WireHTTPRequest: making requests, their accessors, copying, and the
// class-wide state and services.
#include "net/WireHTTPRequest.h"

#include "codec/json/base64.h"
#include "net/WireBandwidthThrottle.h"
#include "net/WireConnectionPool.h"
#include "net/WireEngineState.h"
#include "net/WireNetworkActivity.h"
#include "net/WireNetworkThread.h"
#include "platform/foundation/charset.h"
#include "platform/ui/device.h"

namespace talvenor {

using platform::Data;
using platform::DictionaryRef;
using platform::URL;

// ---- Making requests ----

WireHTTPRequest::WireHTTPRequest(std::optional<URL> url)
    : url_(std::move(url)),
      defaultResponseEncoding_(static_cast<std::uint32_t>(platform::Encoding::ISOLatin1)),
      timeOutSeconds_(defaultTimeOutSeconds()),
      cancelledLock_(std::make_unique<std::recursive_mutex>()) {
  // The cookie list starts as an empty array rather than nullptr, so copyWithZone and the cookie
  // code always find a list. The download cache is the class-wide default as it stands now; a
  // later setDefaultCache does not reach requests already made.
  requestCookies_.store(platform::Array::make());
  downloadCache_.store(defaultCache());
}

// The constructor is protected, so std::make_shared cannot reach it and the raw new is wrapped by
// hand. Requests must be owned by a shared_ptr from the start, because self() relies on
// shared_from_this.
std::shared_ptr<WireHTTPRequest> WireHTTPRequest::requestWithURL(std::optional<URL> url) {
  return std::shared_ptr<WireHTTPRequest>(new WireHTTPRequest(std::move(url)));
}

// The cache and policy are set after construction. They replace the default cache the constructor
// took, even when the cache passed in is nullptr.
std::shared_ptr<WireHTTPRequest> WireHTTPRequest::requestWithURL(std::optional<URL> url,
                                                                 std::shared_ptr<WireCacheDelegate> cache,
                                                                 int cachePolicy) {
  auto request = requestWithURL(std::move(url));
  request->setDownloadCache(std::move(cache));
  request->setCachePolicy(cachePolicy);
  return request;
}

// Subclasses override this so that copyWithZone and HEADRequest produce their own type. The base
// version makes a plain WireHTTPRequest with nothing configured.
std::shared_ptr<WireHTTPRequest> WireHTTPRequest::makeRequestOfSameClass(std::optional<URL> url) const {
  return requestWithURL(std::move(url));
}

// The authentication state and the built message are dropped before cancelLoad runs. Only after
// the load is cancelled are the body files the request made deleted, the status timer invalidated
// and the blocks handed to the main thread for release.
WireHTTPRequest::~WireHTTPRequest() {
  authenticationNeeded_ = 0;
  request_.reset();
  requestAuthentication_.reset();
  proxyAuthentication_.reset();
  cancelLoad();
  removeTemporaryUploadFiles();
  if (statusTimer_) statusTimer_->invalidate();
  releaseBlocksOnMainThread();
}

// ---- Copying ----

std::shared_ptr<WireHTTPRequest> WireHTTPRequest::copyWithZone() const {
  // Headers and cookies are copied with mutableCopy, because addRequestHeader changes the
  // dictionary in place and would otherwise alter the original too. userInfo is copied as well.
  // The body, certificates and other objects are shared with the original. Copying
  // haveBuiltPostBody_ together with postLength means the copy keeps the body measurement already
  // made. Fields not set here, such as the download cache and cache policy, keep the new request's
  // defaults.
  auto copy = makeRequestOfSameClass(url());
  copy->setDelegate(delegate());
  copy->setRequestMethod(requestMethod());
  copy->setPostBody(postBody());
  copy->setShouldStreamPostDataFromDisk(shouldStreamPostDataFromDisk());
  copy->setPostBodyFilePath(postBodyFilePath());
  if (auto headers = requestHeaders()) copy->setRequestHeaders(headers->mutableCopy());
  if (auto cookies = requestCookies()) copy->setRequestCookies(cookies->mutableCopy());
  copy->setUseCookiePersistence(useCookiePersistence());
  copy->setUseKeychainPersistence(useKeychainPersistence());
  copy->setUseSessionPersistence(useSessionPersistence());
  copy->setAllowCompressedResponse(allowCompressedResponse());
  copy->setDownloadDestinationPath(downloadDestinationPath());
  copy->setTemporaryFileDownloadPath(temporaryFileDownloadPath());
  copy->setUsername(username());
  copy->setPassword(password());
  copy->setDomain(domain());
  copy->setProxyUsername(proxyUsername());
  copy->setProxyPassword(proxyPassword());
  copy->setProxyDomain(proxyDomain());
  copy->setProxyHost(proxyHost());
  copy->setProxyPort(proxyPort());
  copy->setProxyType(proxyType());
  copy->setUploadProgressDelegate(uploadProgressDelegate());
  copy->setDownloadProgressDelegate(downloadProgressDelegate());
  copy->setShouldPresentAuthenticationDialog(shouldPresentAuthenticationDialog());
  copy->setShouldPresentProxyAuthenticationDialog(shouldPresentProxyAuthenticationDialog());
  copy->setPostLength(postLength());
  copy->haveBuiltPostBody_ = haveBuiltPostBody_;
  copy->setDidStartSelector(didStartSelector());
  copy->setDidFinishSelector(didFinishSelector());
  copy->setDidFailSelector(didFailSelector());
  copy->setTimeOutSeconds(timeOutSeconds());
  copy->setShouldResetDownloadProgress(shouldResetDownloadProgress());
  copy->setShouldResetUploadProgress(shouldResetUploadProgress());
  copy->setShowAccurateProgress(showAccurateProgress());
  copy->setDefaultResponseEncoding(defaultResponseEncoding());
  copy->setAllowResumeForFileDownloads(allowResumeForFileDownloads());
  if (auto info = userInfo()) copy->setUserInfo(info->copy());
  copy->setUseHTTPVersionOne(useHTTPVersionOne());
  copy->setShouldRedirect(shouldRedirect());
  copy->setValidatesSecureCertificate(validatesSecureCertificate());
  copy->setClientCertificateIdentity(clientCertificateIdentity());
  copy->setMaximumInflatedResponseLength(maximumInflatedResponseLength());
  copy->setClientCertificates(clientCertificates());
  copy->setPACurl(PACurl());
  copy->setShouldPresentCredentialsBeforeChallenge(shouldPresentCredentialsBeforeChallenge());
  copy->setNumberOfTimesToRetryOnTimeout(numberOfTimesToRetryOnTimeout());
  copy->setShouldUseRFC2616RedirectBehaviour(shouldUseRFC2616RedirectBehaviour());
  copy->setShouldAttemptPersistentConnection(shouldAttemptPersistentConnection());
  copy->setPersistentConnectionTimeoutSeconds(persistentConnectionTimeoutSeconds());
  return copy;
}

// ---- Accessors under cancelledLock ----

std::optional<URL> WireHTTPRequest::url() const {
  // The URL is read under cancelledLock so the main thread can replace it while the network thread
  // works. The caller gets its own copy of the optional.
  std::lock_guard lock(cancelledLock());
  return url_;
}

// Setting the same URL again is a no-op, so the built message survives. Any other URL discards the
// message so it is rebuilt for the new target. It also drops the authentication objects tied to
// the old target and the pending redirect.
void WireHTTPRequest::setURL(std::optional<URL> newURL) {
  std::lock_guard lock(cancelledLock());
  if (newURL == url_) return;
  url_ = std::move(newURL);
  request_.reset();
  requestAuthentication_.reset();
  proxyAuthentication_.reset();
  redirectURL_.reset();
}

// The delegate is held weakly, so this returns nullptr once the delegate is gone, and every caller
// must check for that.
std::shared_ptr<WireHTTPRequestDelegate> WireHTTPRequest::delegate() const {
  std::lock_guard lock(cancelledLock());
  return delegate_.lock();
}

void WireHTTPRequest::setDelegate(const std::shared_ptr<WireHTTPRequestDelegate>& delegate) {
  std::lock_guard lock(cancelledLock());
  delegate_ = delegate;
}

// Unlike the delegate, the queue is held strongly and stays alive as long as the request
// references it.
std::shared_ptr<WireRequestQueueReceiver> WireHTTPRequest::queue() const {
  std::lock_guard lock(cancelledLock());
  return queue_;
}

void WireHTTPRequest::setQueue(std::shared_ptr<WireRequestQueueReceiver> queue) {
  std::lock_guard lock(cancelledLock());
  queue_ = std::move(queue);
}

// Same weak-reference rule as the delegate: nullptr once the progress delegate has been destroyed.
std::shared_ptr<WireProgressDelegate> WireHTTPRequest::uploadProgressDelegate() const {
  std::lock_guard lock(cancelledLock());
  return uploadProgressDelegate_.lock();
}

void WireHTTPRequest::setUploadProgressDelegate(const std::shared_ptr<WireProgressDelegate>& delegate) {
  std::lock_guard lock(cancelledLock());
  uploadProgressDelegate_ = delegate;
}

std::shared_ptr<WireProgressDelegate> WireHTTPRequest::downloadProgressDelegate() const {
  std::lock_guard lock(cancelledLock());
  return downloadProgressDelegate_.lock();
}

void WireHTTPRequest::setDownloadProgressDelegate(const std::shared_ptr<WireProgressDelegate>& delegate) {
  std::lock_guard lock(cancelledLock());
  downloadProgressDelegate_ = delegate;
}

// Read under the same lock the cancel path takes, so a caller never sees a half-finished
// cancellation.
bool WireHTTPRequest::isCancelled() const {
  std::lock_guard lock(cancelledLock());
  return cancelled_;
}

// connectionInfo_ is guarded by the pool's connections lock, not by cancelledLock. Without a
// record in use the result is nullopt.
std::optional<long> WireHTTPRequest::connectionID() const {
  std::lock_guard lock(WireConnectionPool::connectionsLock());
  if (!connectionInfo_) return std::nullopt;
  return connectionInfo_->id;
}

// ---- Headers and body in memory ----

void WireHTTPRequest::addRequestHeader(const std::string& name, const std::string& value) {
  // The dictionary is made on first use and stored before it is filled. It is then changed in
  // place, so a dictionary given to setRequestHeaders receives the new header too. Setting a name
  // a second time overwrites the first value.
  auto headers = requestHeaders();
  if (!headers) {
    headers = platform::Dictionary::make();
    setRequestHeaders(headers);
  }
  headers->setObject(value, name);
}

// ---- Blocks ----

void WireHTTPRequest::setStartedBlock(StartedBlock block) {
  // Every block setter takes blocksMutex_, so blockOf on another thread always copies a whole
  // function. Passing an empty function clears the block.
  std::lock_guard lock(blocksMutex_);
  blocks_.started = std::move(block);
}

void WireHTTPRequest::setHeadersReceivedBlock(HeadersBlock block) {
  std::lock_guard lock(blocksMutex_);
  blocks_.headersReceived = std::move(block);
}

// The completion and failure blocks take no arguments; they read the request's state themselves.
void WireHTTPRequest::setCompletionBlock(StartedBlock block) {
  std::lock_guard lock(blocksMutex_);
  blocks_.completion = std::move(block);
}

void WireHTTPRequest::setFailedBlock(StartedBlock block) {
  std::lock_guard lock(blocksMutex_);
  blocks_.failure = std::move(block);
}

void WireHTTPRequest::setBytesReceivedBlock(ProgressBlock block) {
  std::lock_guard lock(blocksMutex_);
  blocks_.bytesReceived = std::move(block);
}

void WireHTTPRequest::setBytesSentBlock(ProgressBlock block) {
  std::lock_guard lock(blocksMutex_);
  blocks_.bytesSent = std::move(block);
}

void WireHTTPRequest::setDownloadSizeIncrementedBlock(SizeBlock block) {
  std::lock_guard lock(blocksMutex_);
  blocks_.downloadSizeIncremented = std::move(block);
}

void WireHTTPRequest::setUploadSizeIncrementedBlock(SizeBlock block) {
  std::lock_guard lock(blocksMutex_);
  blocks_.uploadSizeIncremented = std::move(block);
}

void WireHTTPRequest::setDataReceivedBlock(DataBlock block) {
  std::lock_guard lock(blocksMutex_);
  blocks_.dataReceived = std::move(block);
}

void WireHTTPRequest::setAuthenticationNeededBlock(StartedBlock block) {
  std::lock_guard lock(blocksMutex_);
  blocks_.authenticationNeeded = std::move(block);
}

void WireHTTPRequest::setProxyAuthenticationNeededBlock(StartedBlock block) {
  std::lock_guard lock(blocksMutex_);
  blocks_.proxyAuthenticationNeeded = std::move(block);
}

void WireHTTPRequest::setRequestRedirectedBlock(StartedBlock block) {
  std::lock_guard lock(blocksMutex_);
  blocks_.redirected = std::move(block);
}

// ---- Class operations ----

std::shared_ptr<platform::Thread> WireHTTPRequest::threadForRequest(const std::shared_ptr<WireHTTPRequest>&) {
  // The argument is ignored, so every request runs on the same engine-wide network thread.
  return wireNetworkThread();
}

// The queue, the default time-out and the default cache all live in the WireEngineState singleton.
std::shared_ptr<platform::OperationQueue> WireHTTPRequest::sharedQueue() { return WireEngineState::shared().queue; }

double WireHTTPRequest::defaultTimeOutSeconds() { return WireEngineState::shared().defaultTimeOutSeconds; }

// Only requests made afterwards see the new value, because each constructor copies the default
// once.
void WireHTTPRequest::setDefaultTimeOutSeconds(double seconds) {
  WireEngineState::shared().defaultTimeOutSeconds = seconds;
}

std::shared_ptr<WireCacheDelegate> WireHTTPRequest::defaultCache() {
  return WireEngineState::shared().defaultCache.load();
}

// Stored atomically, so it may be called while other threads are constructing requests.
void WireHTTPRequest::setDefaultCache(std::shared_ptr<WireCacheDelegate> cache) {
  WireEngineState::shared().defaultCache.store(std::move(cache));
}

// Takes the connections lock before touching the pool. Idle records are judged against the current
// time.
void WireHTTPRequest::expirePersistentConnections() {
  std::lock_guard lock(WireConnectionPool::connectionsLock());
  WireConnectionPool::shared().expire(platform::Date::now());
}

// Reads the count under the connections lock so it cannot race with requests taking or returning
// connections.
std::size_t WireHTTPRequest::persistentConnectionCount() {
  std::lock_guard lock(WireConnectionPool::connectionsLock());
  return WireConnectionPool::shared().records().size();
}

WireBandwidthThrottle& WireHTTPRequest::bandwidthThrottle() { return WireEngineState::shared().throttle; }

// Each bandwidth operation below forwards to the single throttle object, which keeps its own lock.
bool WireHTTPRequest::isBandwidthThrottled() { return bandwidthThrottle().isBandwidthThrottled(); }

std::uint32_t WireHTTPRequest::maxBandwidthPerSecond() { return bandwidthThrottle().maxBandwidthPerSecond(); }

void WireHTTPRequest::setMaxBandwidthPerSecond(std::uint32_t bytes) {
  bandwidthThrottle().setMaxBandwidthPerSecond(bytes);
}

void WireHTTPRequest::incrementBandwidthUsedInLastSecond(std::uint64_t bytes) {
  bandwidthThrottle().incrementBandwidthUsedInLastSecond(bytes);
}

std::uint32_t WireHTTPRequest::averageBandwidthUsedPerSecond() {
  return bandwidthThrottle().averageBandwidthUsedPerSecond();
}

// True while the running-request count kept by the activity indicator code is nonzero.
bool WireHTTPRequest::isNetworkInUse() { return wireRunningRequestCount() != 0; }

void WireHTTPRequest::setShouldUpdateNetworkActivityIndicator(bool update) {
  wireSetShouldUpdateNetworkActivityIndicator(update);
}

// Asks the current device each time; nothing is cached.
bool WireHTTPRequest::isMultitaskingSupported() {
  return platform::Device::currentDevice().isMultitaskingSupported();
}

// base64EncodedString yields an optional; when it has no value, the result is the empty string.
std::string WireHTTPRequest::base64forData(const Data& data) { return base64EncodedString(data).value_or(""); }

}  // namespace talvenor
