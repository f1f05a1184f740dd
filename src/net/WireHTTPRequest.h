// WireHTTPRequest: one HTTP exchange of the request engine, as a concurrent
// operation. It builds a request message, opens a read stream for it on
// the engine's single network thread (or, when started synchronously, on
// the calling thread in its own run-loop mode), polls it every 0.25 s for
// time-outs and upload progress, keeps persistent connections in a pool
// keyed by the stream's "WireStreamID", and reports every step to its
// delegate, then to the queue that owns it, then to its blocks, always on
// the main thread.
//
// A request fails at most once and finishes once. Errors carry the domain
// "WireHTTPRequestErrorDomain" and the codes of WireHTTPRequestErrors.h.
//
// The engine-wide services (the network thread, the shared queue of width
// 4, bandwidth throttling, the network activity indicator, User-Agent,
// MIME types, dates, Content-Type parsing) are class operations here too;
// their state lives in the files named after them.
//
// Thread safety: the accessors of url, delegate, queue, the progress
// delegates and isCancelled take the request's cancelledLock, so callers on
// the main thread may change or clear them while the network thread works;
// the other "atomic" fields read and write as a whole. Everything else is
// set up by the caller before the request starts and is then used by the
// request's own thread only. Locks are taken in the order cancelledLock,
// then the connections lock or the progress-indicator lock, then the
// throttling lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/WireAtomic.h"
#include "net/WireHTTPRequestDelegate.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/operation.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/stream.h"
#include "platform/foundation/thread.h"
#include "platform/foundation/timer.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "platform/net/http_authentication.h"
#include "platform/net/http_cookie.h"
#include "platform/net/url_credential.h"
#include "platform/net/http_message.h"
#include "platform/net/http_read_stream.h"
#include "platform/security/certificate.h"
#include "platform/security/identity.h"

namespace talvenor {

class WireBandwidthThrottle;
class WireCacheDelegate;  // the download cache's interface
class WireDataDecompressor;
class WireInputStream;
struct WireConnectionRecord;
struct WireSessionCredentials;

// The run-loop mode a synchronous request runs its thread's loop in.
inline constexpr const char* WireHTTPRequestRunLoopMode = "WireHTTPRequestRunLoopMode";

class WireHTTPRequest : public platform::Operation {
 public:
  using StartedBlock = std::function<void()>;
  using HeadersBlock = std::function<void(const platform::DictionaryRef& headers)>;
  using DataBlock = std::function<void(const platform::Data& data)>;
  using ProgressBlock = std::function<void(std::int64_t amount, std::uint64_t total)>;
  using SizeBlock = std::function<void(std::int64_t amount)>;

  // ---- Making requests ----
  static std::shared_ptr<WireHTTPRequest> requestWithURL(std::optional<platform::URL> url);
  static std::shared_ptr<WireHTTPRequest> requestWithURL(std::optional<platform::URL> url,
                                                         std::shared_ptr<WireCacheDelegate> cache,
                                                         int cachePolicy = 0);
  ~WireHTTPRequest() override;
  WireHTTPRequest(const WireHTTPRequest&) = delete;
  WireHTTPRequest& operator=(const WireHTTPRequest&) = delete;
  std::string className() const override { return "WireHTTPRequest"; }

  // A new request of the same class for the same URL with the caller's
  // settings copied (not the queue, the blocks, the response or the state).
  virtual std::shared_ptr<WireHTTPRequest> copyWithZone() const;
  // The HEAD companion: a request of the same class for the same URL with
  // the connection, credential and proxy settings copied, this request as
  // its mainRequest and the method "HEAD". It learns the main request's
  // content length in advance.
  std::shared_ptr<WireHTTPRequest> HEADRequest();

  // ---- Running ----
  // Adds the request to the shared queue, which starts it when one of its
  // 4 slots is free.
  void startAsynchronous();
  // Runs the request on the calling thread: the thread's loop runs in
  // WireHTTPRequestRunLoopMode until the request is complete. Started on
  // the main thread, every report runs inline.
  void startSynchronous();
  // Operation protocol.
  void start() override;
  void main() override;
  bool isConcurrent() const override { return true; }
  bool isExecuting() const override { return inProgress_; }
  bool isFinished() const override { return finished_; }
  bool isCancelled() const override;
  // Cancels on the network thread: one failure of code 4 unless the
  // request is already complete or cancelled.
  void cancel() override;
  // Clears the delegates, the queue and the blocks, then cancels: nothing
  // is reported afterwards.
  void clearDelegatesAndCancel();
  // Lets a pending redirect go on (to this URL), on the network thread.
  void redirectToURL(const platform::URL& newURL);

  // ---- Target ----
  std::optional<platform::URL> url() const;
  // Replaces the URL (nothing happens when it is the same), discarding the
  // built message, the authentication objects and the redirect URL.
  void setURL(std::optional<platform::URL> newURL);
  std::optional<platform::URL> originalURL() const { return originalURL_.load(); }
  const std::optional<platform::URL>& redirectURL() const { return redirectURL_; }
  std::string requestMethod() const { return requestMethod_.load(); }
  void setRequestMethod(std::string method) { requestMethod_.store(std::move(method)); }
  bool useHTTPVersionOne() const { return useHTTPVersionOne_; }
  void setUseHTTPVersionOne(bool on) { useHTTPVersionOne_ = on; }
  // 0 until the request first takes a connection.
  long requestID() const { return requestID_; }

  // ---- Owners ----
  std::shared_ptr<WireHTTPRequestDelegate> delegate() const;
  // Not retained.
  void setDelegate(const std::shared_ptr<WireHTTPRequestDelegate>& delegate);
  std::shared_ptr<WireRequestQueueReceiver> queue() const;
  // Retained.
  void setQueue(std::shared_ptr<WireRequestQueueReceiver> queue);
  std::shared_ptr<WireProgressDelegate> uploadProgressDelegate() const;
  void setUploadProgressDelegate(const std::shared_ptr<WireProgressDelegate>& delegate);
  std::shared_ptr<WireProgressDelegate> downloadProgressDelegate() const;
  void setDownloadProgressDelegate(const std::shared_ptr<WireProgressDelegate>& delegate);
  platform::DictionaryRef userInfo() const { return userInfo_.load(); }
  void setUserInfo(platform::DictionaryRef info) { userInfo_.store(std::move(info)); }
  std::shared_ptr<WireHTTPRequest> mainRequest() const { return mainRequest_.load().lock(); }
  void setMainRequest(const std::shared_ptr<WireHTTPRequest>& request) { mainRequest_.store(request); }

  // ---- Body ----
  std::shared_ptr<platform::Data> postBody() const { return postBody_.load(); }
  void setPostBody(std::shared_ptr<platform::Data> body) { postBody_.store(std::move(body)); }
  // Adds bytes to the body: to the body file when the body streams from
  // disk, else to the in-memory body (made on first use). Empty data is
  // ignored.
  void appendPostData(const platform::Data& data);
  // Copies a file into the body, in pieces of up to 262144 bytes, until its
  // end or a read error.
  void appendPostDataFromFile(const std::string& path);
  // Prepares the body store: a temporary body file with an open write
  // stream when the body streams from disk, else an empty in-memory body.
  void setupPostBody();
  // Closes the body file's write stream, if one is open, so the file can be
  // measured and sent.
  void closePostBodyWriteStream();
  // Measures the body (compressing it when asked), adds "Content-Length"
  // and turns GET, DELETE and HEAD into POST when the body is not empty.
  // Runs once; the engine calls it before sending, a queue when it sizes
  // the request.
  virtual void buildPostBody();
  bool shouldStreamPostDataFromDisk() const { return shouldStreamPostDataFromDisk_; }
  void setShouldStreamPostDataFromDisk(bool on) { shouldStreamPostDataFromDisk_ = on; }
  std::string postBodyFilePath() const { return postBodyFilePath_.load(); }
  void setPostBodyFilePath(std::string path) { postBodyFilePath_.store(std::move(path)); }
  std::uint64_t postLength() const { return postLength_; }
  void setPostLength(std::uint64_t length) { postLength_ = length; }
  bool haveBuiltPostBody() const { return haveBuiltPostBody_; }
  void setHaveBuiltPostBody(bool on) { haveBuiltPostBody_ = on; }
  bool shouldCompressRequestBody() const { return shouldCompressRequestBody_; }
  void setShouldCompressRequestBody(bool on) { shouldCompressRequestBody_ = on; }

  // ---- Headers ----
  platform::DictionaryRef requestHeaders() const { return requestHeaders_.load(); }
  void setRequestHeaders(platform::DictionaryRef headers) { requestHeaders_.store(std::move(headers)); }
  // Sets a header, replacing an earlier value of that name.
  void addRequestHeader(const std::string& name, const std::string& value);
  bool haveBuiltRequestHeaders() const { return haveBuiltRequestHeaders_; }
  void setHaveBuiltRequestHeaders(bool on) { haveBuiltRequestHeaders_ = on; }
  platform::ArrayRef requestCookies() const { return requestCookies_.load(); }
  void setRequestCookies(platform::ArrayRef cookies) { requestCookies_.store(std::move(cookies)); }
  bool useCookiePersistence() const { return useCookiePersistence_; }
  void setUseCookiePersistence(bool on) { useCookiePersistence_ = on; }
  bool allowCompressedResponse() const { return allowCompressedResponse_; }
  void setAllowCompressedResponse(bool on) { allowCompressedResponse_ = on; }
  bool shouldPresentCredentialsBeforeChallenge() const { return shouldPresentCredentialsBeforeChallenge_; }
  void setShouldPresentCredentialsBeforeChallenge(bool on) { shouldPresentCredentialsBeforeChallenge_ = on; }

  // ---- Response ----
  platform::DictionaryRef responseHeaders() const { return responseHeaders_.load(); }
  int responseStatusCode() const { return responseStatusCode_; }
  std::string responseStatusMessage() const { return responseStatusMessage_.load(); }
  platform::ArrayRef responseCookies() const { return responseCookies_.load(); }
  // The body as received (nullptr when none is kept in memory).
  std::shared_ptr<platform::Data> rawResponseData() const { return rawResponseData_.load(); }
  std::uint64_t contentLength() const { return contentLength_; }
  std::uint32_t defaultResponseEncoding() const { return defaultResponseEncoding_; }
  void setDefaultResponseEncoding(std::uint32_t encoding) { defaultResponseEncoding_ = encoding; }
  std::uint32_t responseEncoding() const { return responseEncoding_; }
  void setResponseEncoding(std::uint32_t encoding) { responseEncoding_ = encoding; }
  bool shouldWaitToInflateCompressedResponses() const { return shouldWaitToInflateCompressedResponses_; }
  void setShouldWaitToInflateCompressedResponses(bool on) { shouldWaitToInflateCompressedResponses_ = on; }
  // Whether "Content-Encoding" names gzip.
  bool isResponseCompressed() const;
  // The body, inflated when it came compressed: inflated once, at the end,
  // when inflating waits for it (nullptr when inflating fails), else as it
  // arrived. Without gzip, as received.
  std::shared_ptr<platform::Data> responseData() const;
  // The most bytes a compressed body may inflate to (default 256 MiB).
  // Past it the request fails with a compression error (code 11).
  std::uint64_t maximumInflatedResponseLength() const { return maximumInflatedResponseLength_; }
  void setMaximumInflatedResponseLength(std::uint64_t bytes) { maximumInflatedResponseLength_ = bytes; }
  // The body text in responseEncoding; nullopt without a body or when the
  // bytes are not valid in that encoding.
  std::optional<std::string> responseString() const;

  // ---- Download to file ----
  std::string downloadDestinationPath() const { return downloadDestinationPath_.load(); }
  void setDownloadDestinationPath(std::string path) { downloadDestinationPath_.store(std::move(path)); }
  std::string temporaryFileDownloadPath() const { return temporaryFileDownloadPath_.load(); }
  void setTemporaryFileDownloadPath(std::string path) { temporaryFileDownloadPath_.store(std::move(path)); }
  // Where a compressed download inflated as it arrives is written before
  // it moves to the destination (a temporary path is chosen when empty).
  std::string temporaryUncompressedDataDownloadPath() const { return temporaryUncompressedDataDownloadPath_.load(); }
  void setTemporaryUncompressedDataDownloadPath(std::string path) {
    temporaryUncompressedDataDownloadPath_.store(std::move(path));
  }
  bool allowResumeForFileDownloads() const { return allowResumeForFileDownloads_; }
  void setAllowResumeForFileDownloads(bool on) { allowResumeForFileDownloads_ = on; }
  std::uint64_t partialDownloadSize() const { return partialDownloadSize_; }
  void setPartialDownloadSize(std::uint64_t size) { partialDownloadSize_ = size; }

  // ---- Temporary files ----
  // Deletes the file if it exists. True when there is none (any more); on
  // a deletion error false and, when asked, an error of code 8.
  static bool removeFileAtPath(const std::string& path, platform::ErrorRef* error);
  // Each deletes the file its field names (temporaryFileDownloadPath,
  // temporaryUncompressedDataDownloadPath, postBodyFilePath, the
  // compressed body file) when the field is set, fails the request when
  // that fails, clears the field and says whether it worked.
  bool removeTemporaryDownloadFile();
  bool removeTemporaryUncompressedDownloadFile();
  bool removeTemporaryUploadFile();
  bool removeTemporaryCompressedUploadFile();

  // ---- State ----
  bool inProgress() const { return inProgress_; }
  bool complete() const { return complete_; }
  bool downloadComplete() const { return downloadComplete_; }
  platform::ErrorRef error() const { return error_.load(); }
  bool isSynchronous() const { return isSynchronous_; }
  bool shouldRedirect() const { return shouldRedirect_; }
  void setShouldRedirect(bool on) { shouldRedirect_ = on; }
  int redirectCount() const { return redirectCount_; }
  bool needsRedirect() const { return needsRedirect_; }
  bool shouldUseRFC2616RedirectBehaviour() const { return shouldUseRFC2616RedirectBehaviour_; }
  void setShouldUseRFC2616RedirectBehaviour(bool on) { shouldUseRFC2616RedirectBehaviour_ = on; }
  // 0 none, 1 server, 2 proxy.
  int authenticationNeeded() const { return authenticationNeeded_; }

  // ---- Progress ----
  std::uint64_t totalBytesRead() const { return totalBytesRead_; }
  std::uint64_t totalBytesSent() const { return totalBytesSent_; }
  std::uint64_t uploadBufferSize() const { return uploadBufferSize_; }
  bool showAccurateProgress() const { return showAccurateProgress_; }
  void setShowAccurateProgress(bool on) { showAccurateProgress_ = on; }
  bool shouldResetUploadProgress() const { return shouldResetUploadProgress_; }
  void setShouldResetUploadProgress(bool on) { shouldResetUploadProgress_ = on; }
  bool shouldResetDownloadProgress() const { return shouldResetDownloadProgress_; }
  void setShouldResetDownloadProgress(bool on) { shouldResetDownloadProgress_ = on; }

  // ---- Time ----
  double timeOutSeconds() const { return timeOutSeconds_; }
  void setTimeOutSeconds(double seconds) { timeOutSeconds_ = seconds; }
  int numberOfTimesToRetryOnTimeout() const { return numberOfTimesToRetryOnTimeout_; }
  void setNumberOfTimesToRetryOnTimeout(int times) { numberOfTimesToRetryOnTimeout_ = times; }
  int retryCount() const { return retryCount_; }

  // ---- Stream and connection ----
  platform::RunLoopMode runLoopMode() const { return runLoopMode_; }
  bool shouldAttemptPersistentConnection() const { return shouldAttemptPersistentConnection_; }
  void setShouldAttemptPersistentConnection(bool on) { shouldAttemptPersistentConnection_ = on; }
  double persistentConnectionTimeoutSeconds() const { return persistentConnectionTimeoutSeconds_; }
  void setPersistentConnectionTimeoutSeconds(double seconds) { persistentConnectionTimeoutSeconds_ = seconds; }
  bool connectionCanBeReused() const { return connectionCanBeReused_; }
  // The "id" of the connection record in use, or nullopt.
  std::optional<long> connectionID() const;

  // ---- Credentials (applied by the authentication support) ----
  std::string username() const { return username_.load(); }
  void setUsername(std::string name) { username_.store(std::move(name)); }
  std::string password() const { return password_.load(); }
  void setPassword(std::string password) { password_.store(std::move(password)); }
  std::string domain() const { return domain_.load(); }
  void setDomain(std::string domain) { domain_.store(std::move(domain)); }
  std::string proxyUsername() const { return proxyUsername_.load(); }
  void setProxyUsername(std::string name) { proxyUsername_.store(std::move(name)); }
  std::string proxyPassword() const { return proxyPassword_.load(); }
  void setProxyPassword(std::string password) { proxyPassword_.store(std::move(password)); }
  std::string proxyDomain() const { return proxyDomain_.load(); }
  void setProxyDomain(std::string domain) { proxyDomain_.store(std::move(domain)); }
  bool useKeychainPersistence() const { return useKeychainPersistence_; }
  void setUseKeychainPersistence(bool on) { useKeychainPersistence_ = on; }
  bool useSessionPersistence() const { return useSessionPersistence_; }
  void setUseSessionPersistence(bool on) { useSessionPersistence_ = on; }
  bool shouldPresentAuthenticationDialog() const { return shouldPresentAuthenticationDialog_; }
  void setShouldPresentAuthenticationDialog(bool on) { shouldPresentAuthenticationDialog_ = on; }
  bool shouldPresentProxyAuthenticationDialog() const { return shouldPresentProxyAuthenticationDialog_; }
  void setShouldPresentProxyAuthenticationDialog(bool on) { shouldPresentProxyAuthenticationDialog_ = on; }

  // ---- Challenges (WireHTTPRequestAuthentication.cpp) ----
  // The scheme ("Basic", "Digest", "NTLM") and realm of the last server
  // (proxy) challenge; empty until one came.
  std::string authenticationScheme() const { return authenticationScheme_.load(); }
  void setAuthenticationScheme(std::string scheme) { authenticationScheme_.store(std::move(scheme)); }
  std::string authenticationRealm() const { return authenticationRealm_.load(); }
  std::string proxyAuthenticationScheme() const { return proxyAuthenticationScheme_.load(); }
  std::string proxyAuthenticationRealm() const { return proxyAuthenticationRealm_.load(); }
  int authenticationRetryCount() const { return authenticationRetryCount_; }
  int proxyAuthenticationRetryCount() const { return proxyAuthenticationRetryCount_; }
  // The credential maps last applied (nullptr when none).
  platform::DictionaryRef requestCredentials() const { return requestCredentials_.load(); }
  platform::DictionaryRef proxyCredentials() const { return proxyCredentials_.load(); }
  // After the delegate or the dialog has set the user name and password:
  // the network thread applies them and opens the connection again.
  void retryUsingSuppliedCredentials();
  // The network thread fails the request with code 3.
  void cancelAuthentication();

  // Class-wide session stores, guarded by the session-credential lock. An
  // entry is identified by its credential map (the very same object).
  static std::vector<std::shared_ptr<WireSessionCredentials>> sessionCredentialsStore();
  static std::vector<std::shared_ptr<WireSessionCredentials>> sessionProxyCredentialsStore();
  static void storeAuthenticationCredentialsInSessionStore(std::shared_ptr<WireSessionCredentials> entry);
  static void storeProxyAuthenticationCredentialsInSessionStore(std::shared_ptr<WireSessionCredentials> entry);
  static void removeAuthenticationCredentialsFromSessionStore(const platform::DictionaryRef& credentials);
  static void removeProxyAuthenticationCredentialsFromSessionStore(const platform::DictionaryRef& credentials);
  // Forgets the server credentials and the session cookies of this run
  // (the proxy credentials stay).
  static void clearSession();
  static std::vector<platform::HTTPCookieRef> sessionCookies();
  static void setSessionCookies(std::vector<platform::HTTPCookieRef> cookies);
  static void addSessionCookie(const platform::HTTPCookieRef& cookie);

  // The persistent credential store (default credential per protection
  // space). Nothing is written to disk in the clear.
  static void saveCredentials(const std::shared_ptr<const platform::URLCredential>& credential,
                              const std::string& host, int port, const std::string& protocol,
                              const std::string& realm);
  static void saveCredentialsForProxy(const std::shared_ptr<const platform::URLCredential>& credential,
                                      const std::string& host, int port, const std::string& realm);
  static std::shared_ptr<const platform::URLCredential> savedCredentials(const std::string& host, int port,
                                                                          const std::string& protocol,
                                                                          const std::string& realm);
  static std::shared_ptr<const platform::URLCredential> savedCredentialsForProxy(const std::string& host, int port,
                                                                                  const std::string& protocol,
                                                                                  const std::string& realm);
  static void removeCredentials(const std::string& host, int port, const std::string& protocol,
                                const std::string& realm);
  static void removeCredentialsForProxy(const std::string& host, int port, const std::string& realm);

  // ---- Proxy and TLS ----
  std::string proxyHost() const { return proxyHost_.load(); }
  void setProxyHost(std::string host) { proxyHost_.store(std::move(host)); }
  int proxyPort() const { return proxyPort_; }
  void setProxyPort(int port) { proxyPort_ = port; }
  // A proxy type of the platform's proxy entries ("kCFProxyTypeHTTP",
  // "kCFProxyTypeSOCKS", ...); empty means HTTP.
  std::string proxyType() const { return proxyType_.load(); }
  void setProxyType(std::string type) { proxyType_.store(std::move(type)); }
  std::string PACurl() const { return PACurl_.load(); }
  void setPACurl(std::string url) { PACurl_.store(std::move(url)); }
  bool validatesSecureCertificate() const { return validatesSecureCertificate_; }
  void setValidatesSecureCertificate(bool on) { validatesSecureCertificate_ = on; }
  // The identity presented when an HTTPS server asks for a client
  // certificate (nullptr: none), and the further certificates of its chain
  // sent after it.
  platform::IdentityRef clientCertificateIdentity() const { return clientCertificateIdentity_.load(); }
  void setClientCertificateIdentity(platform::IdentityRef identity) {
    clientCertificateIdentity_.store(std::move(identity));
  }
  std::vector<platform::CertificateRef> clientCertificates() const { return clientCertificates_.load(); }
  void setClientCertificates(std::vector<platform::CertificateRef> certificates) {
    clientCertificates_.store(std::move(certificates));
  }

  // ---- Cache ----
  std::shared_ptr<WireCacheDelegate> downloadCache() const { return downloadCache_.load(); }
  void setDownloadCache(std::shared_ptr<WireCacheDelegate> cache) { downloadCache_.store(std::move(cache)); }
  int cachePolicy() const { return cachePolicy_; }
  void setCachePolicy(int policy) { cachePolicy_ = policy; }
  bool didUseCachedResponse() const { return didUseCachedResponse_; }
  // 0 keeps a stored response for the session, any other value permanently.
  int cacheStoragePolicy() const { return cacheStoragePolicy_; }
  void setCacheStoragePolicy(int policy) { cacheStoragePolicy_ = policy; }
  // The maximum age in seconds a stored response is given; 0 for none.
  double secondsToCache() const { return secondsToCache_; }
  void setSecondsToCache(double seconds) { secondsToCache_ = seconds; }

  // ---- Background ----
  bool shouldContinueWhenAppEntersBackground() const { return shouldContinueWhenAppEntersBackground_; }
  void setShouldContinueWhenAppEntersBackground(bool on) { shouldContinueWhenAppEntersBackground_ = on; }

  // ---- Selectors: which delegate method each report calls ----
  WireSelector didStartSelector() const { return didStartSelector_; }
  void setDidStartSelector(WireSelector s) { didStartSelector_ = s; }
  WireSelector didReceiveResponseHeadersSelector() const { return didReceiveResponseHeadersSelector_; }
  void setDidReceiveResponseHeadersSelector(WireSelector s) { didReceiveResponseHeadersSelector_ = s; }
  WireSelector willRedirectSelector() const { return willRedirectSelector_; }
  void setWillRedirectSelector(WireSelector s) { willRedirectSelector_ = s; }
  WireSelector didFinishSelector() const { return didFinishSelector_; }
  void setDidFinishSelector(WireSelector s) { didFinishSelector_ = s; }
  WireSelector didFailSelector() const { return didFailSelector_; }
  void setDidFailSelector(WireSelector s) { didFailSelector_ = s; }
  WireSelector didReceiveDataSelector() const { return didReceiveDataSelector_; }
  void setDidReceiveDataSelector(WireSelector s) { didReceiveDataSelector_ = s; }

  // ---- Blocks (run on the main thread) ----
  void setStartedBlock(StartedBlock block);
  void setHeadersReceivedBlock(HeadersBlock block);
  void setCompletionBlock(StartedBlock block);
  void setFailedBlock(StartedBlock block);
  void setBytesReceivedBlock(ProgressBlock block);
  void setBytesSentBlock(ProgressBlock block);
  void setDownloadSizeIncrementedBlock(SizeBlock block);
  void setUploadSizeIncrementedBlock(SizeBlock block);
  void setDataReceivedBlock(DataBlock block);
  void setAuthenticationNeededBlock(StartedBlock block);
  void setProxyAuthenticationNeededBlock(StartedBlock block);
  void setRequestRedirectedBlock(StartedBlock block);

  // The request's recursive lock (see the thread-safety note above).
  std::recursive_mutex& cancelledLock() const { return *cancelledLock_; }

  // ---- Class operations: engine-wide services ----
  // The network thread (made and started on the first call).
  static std::shared_ptr<platform::Thread> threadForRequest(const std::shared_ptr<WireHTTPRequest>& request);
  static std::shared_ptr<platform::OperationQueue> sharedQueue();
  static double defaultTimeOutSeconds();
  static void setDefaultTimeOutSeconds(double seconds);
  static std::shared_ptr<WireCacheDelegate> defaultCache();
  static void setDefaultCache(std::shared_ptr<WireCacheDelegate> cache);
  // Closes and forgets idle connections whose keep-alive time is over.
  static void expirePersistentConnections();
  // How many connection records the pool holds (for inspection).
  static std::size_t persistentConnectionCount();

  static WireBandwidthThrottle& bandwidthThrottle();
  static bool isBandwidthThrottled();
  static std::uint32_t maxBandwidthPerSecond();
  static void setMaxBandwidthPerSecond(std::uint32_t bytes);
  static void incrementBandwidthUsedInLastSecond(std::uint64_t bytes);
  static std::uint32_t averageBandwidthUsedPerSecond();
  static void setShouldThrottleBandwidthForWWAN(bool throttle);
  static void throttleBandwidthForWWANUsingLimit(std::uint32_t limit);
  static bool isNetworkReachableViaWWAN();
  static void reachabilityChanged();

  static bool isNetworkInUse();
  static void setShouldUpdateNetworkActivityIndicator(bool update);
  static bool isMultitaskingSupported();

  // The text of Base64 (RFC 4648, padded, no line breaks).
  static std::string base64forData(const platform::Data& data);

  // Throttles this request now: pauses or resumes its stream as the
  // bandwidth allowance says.
  void performThrottling();

 protected:
  explicit WireHTTPRequest(std::optional<platform::URL> url);
  // A new, unconfigured request of the same class (copying and the HEAD
  // companion use it).
  virtual std::shared_ptr<WireHTTPRequest> makeRequestOfSameClass(std::optional<platform::URL> url) const;

  std::shared_ptr<WireHTTPRequest> self() {
    return std::static_pointer_cast<WireHTTPRequest>(shared_from_this());
  }

  // ---- Construction (body, headers, read stream) ----
  // Adds the shared store's cookies for the URL to requestCookies (with
  // cookie persistence) and sends the list in the "Cookie" header.
  void applyCookieHeader();
  // Takes the response's "Set-Cookie" cookies into responseCookies and,
  // with cookie persistence, into the shared store and the session list.
  void applyResponseCookies(const platform::DictionaryRef& headers);
  // Sets up the redirect a 301, 302, 303 or 307 answer with a "Location"
  // asks for (when the request follows redirects).
  void decideRedirect(int status, const platform::DictionaryRef& headers);
  // The follow-up of a 301, 302 or 303 carries no body: the body (and a
  // body file the request made) goes.
  void dropBody();
  // A redirect to another origin leaves the credentials of the first one
  // behind: the user name and password, those presented, and
  // "Authorization".
  void forgetCredentialsForOrigin();
  // Writes a body chunk to the temporary download file, opening it first
  // (appending when a resumed download got the range it asked for), and,
  // when the body is inflated as it arrives, the inflated chunk to the
  // temporary uncompressed file.
  void writeToDownloadFile(const platform::Data& chunk, const platform::Data* inflated);
  // Closes the temporary download file and moves or inflates it to the
  // destination; the file error, if any.
  platform::ErrorRef finishDownloadFile();
  // Deletes the body file (and its compressed copy) the request made.
  void removeTemporaryUploadFiles();
  // Closes the download files and deletes the temporary ones, keeping a
  // resumable download's partial file (cancelling the load does this).
  void closeAndRemoveDownloadFiles();
  // At the end of a request: the above, and the body files it made.
  void removeTemporaryFilesAtEnd();
  // Deletes `path` (when not empty), then clears the field through
  // `clearField`. With `failRequest`, a deletion error fails the request.
  bool removeTemporaryFile(const std::string& path, const std::function<void()>& clearField, bool failRequest);
  // Inflates an arriving chunk of a compressed body (when inflating does
  // not wait for the end). False when the request failed instead.
  bool inflateArrivingChunk(platform::Data& chunk);
  // Inflates a compressed in-memory body once, at the end; the cap error
  // when the body would inflate past maximumInflatedResponseLength.
  platform::ErrorRef inflateResponseDataOnce() const;
  void reportRedirected();
  virtual void buildRequestHeaders();
  // The read stream for the built message, with its body stream.
  platform::HTTPReadStreamRef createReadStream();

  // ---- Lifecycle ----
  void startRequest();
  void failWithError(const platform::ErrorRef& error);
  void markAsFinished();
  // Stops the calling thread's loop when it runs in the request's mode.
  void stopRequestRunLoop();
  void cancelOnRequestThread();
  void cancelLoad();
  void destroyReadStream();
  void scheduleReadStream();
  void unscheduleReadStream();
  void checkRequestStatus();
  bool shouldTimeOut() const;
  void updateStatus();
  void setStatusTimer(std::shared_ptr<platform::Timer> timer);
  void chooseConnection(platform::HTTPReadStreamRef* oldStream);
  void handleNetworkEvent(platform::HTTPReadStream& stream, platform::StreamEvent event);
  void performRedirect();

  // ---- Response ----
  void readResponseHeaders();
  void handleBytesAvailable();
  void handleStreamComplete();
  void handleStreamError();
  bool retryUsingNewConnection();
  // Answers a 401 or 407 that ended the stream. Without credentials to
  // present and nobody to ask, the request fails with code 3.
  virtual void attemptToApplyCredentialsAndResume();
  void attemptToApplyProxyCredentialsAndResume();
  // Both challenge answers: the server's (proxy == false) or the proxy's.
  void answerChallenge(bool proxy);
  bool applySessionCredentials(bool proxy);
  // Pre-emptive Authorization / Proxy-Authorization from the session.
  void applyAuthorizationHeader();
  // After an exchange that needed no challenge, keeps the request's user
  // name and password in the session as a Basic entry for its URL.
  void storeBasicCredentialsAfterExchange();
  void addBasicAuthenticationHeader(const std::string& username, const std::string& password);
  std::shared_ptr<WireSessionCredentials> findSessionAuthenticationCredentials();
  std::shared_ptr<WireSessionCredentials> findSessionProxyAuthenticationCredentials();
  platform::DictionaryRef findCredentials();
  platform::DictionaryRef findProxyCredentials();
  bool applyCredentials(const platform::DictionaryRef& credentials);
  bool applyProxyCredentials(const platform::DictionaryRef& credentials);
  bool willAskDelegateForCredentials();
  bool willAskDelegateForProxyCredentials();
  bool showAuthenticationDialog();
  bool showProxyAuthenticationDialog();
  void failAuthentication();
  void saveCredentialsToKeychain(const platform::DictionaryRef& credentials);
  void saveProxyCredentialsToKeychain(const platform::DictionaryRef& credentials);
  // Finds the proxy for the request (WireProxyResolution.cpp); true when
  // the connection may be opened now, false when a configuration file is
  // being fetched or the request failed.
  bool configureProxies();
  void fetchPACFile();
  void runPACScript(const std::string& script);
  void finishedDownloadingPACFile(WireHTTPRequest& fileRequest);
  void updatePartialDownloadSize();

  // ---- Download cache (WireHTTPRequestCache.cpp) ----
  // Answers from the cache when its policy allows; otherwise makes the
  // request conditional on the stored validators. True when answered.
  bool consultDownloadCache();
  // Whether the cache may answer now, with the policy bit `requiredBit`
  // also set (0 for none).
  bool cacheCanServe(int requiredBit = 0);
  // Gives the request (or its main request) the stored headers and body
  // and finishes it.
  void useDataFromCache();
  // Stores the response with secondsToCache as its maximum age.
  void storeResponseInCache();
  // Lets go of the stream whose answer the cache took over.
  void releaseStreamAnsweredFromCache();

  // ---- Reports (main thread) ----
  void requestStarted();
  void requestReceivedResponseHeaders(platform::DictionaryRef headers);
  void requestFinished();
  void reportFinished();
  void reportFailure();
  void passOnReceivedData(platform::Data data);
  void updateProgressIndicators();
  void updateUploadProgress();
  void updateDownloadProgress();
  void resetProgressIndicatorsForNewAttempt();
  void incrementDownloadSizeBy(std::int64_t amount);
  void incrementUploadSizeBy(std::int64_t amount);
  void removeUploadProgressSoFar();
  void releaseBlocksOnMainThread();
  // Whether the data-received block is set or the delegate answers the
  // data selector (the body is then handed over, not kept).
  bool wantsReceivedData() const;

 private:
  struct Blocks {
    StartedBlock started, completion, failure, authenticationNeeded, proxyAuthenticationNeeded, redirected;
    HeadersBlock headersReceived;
    DataBlock dataReceived;
    ProgressBlock bytesReceived, bytesSent;
    SizeBlock downloadSizeIncremented, uploadSizeIncremented;
  };
  template <typename F>
  F blockOf(F Blocks::*member) const {
    std::lock_guard lock(blocksMutex_);
    return blocks_.*member;
  }
  void sendProgressToQueueAndDelegate(WireSelector selector, std::int64_t amount, bool upload);
  void updateProgressIndicator(bool upload, double progress, double total);

  // Target
  std::optional<platform::URL> url_;  // guarded by cancelledLock_
  WireAtomic<std::optional<platform::URL>> originalURL_;
  std::optional<platform::URL> redirectURL_;
  WireAtomic<std::string> requestMethod_{"GET"};
  std::atomic<bool> useHTTPVersionOne_{false};
  std::atomic<long> requestID_{0};

  // Owners, guarded by cancelledLock_
  std::weak_ptr<WireHTTPRequestDelegate> delegate_;
  std::shared_ptr<WireRequestQueueReceiver> queue_;
  std::weak_ptr<WireProgressDelegate> uploadProgressDelegate_;
  std::weak_ptr<WireProgressDelegate> downloadProgressDelegate_;
  WireAtomic<platform::DictionaryRef> userInfo_;
  WireAtomic<std::weak_ptr<WireHTTPRequest>> mainRequest_;

  // Body
  WireAtomic<std::shared_ptr<platform::Data>> postBody_;
  std::shared_ptr<platform::Data> compressedPostBody_;
  std::atomic<bool> shouldStreamPostDataFromDisk_{false};
  WireAtomic<std::string> postBodyFilePath_;
  std::string compressedPostBodyFilePath_;
  std::atomic<bool> didCreateTemporaryPostDataFile_{false};
  std::shared_ptr<platform::OutputStream> postBodyWriteStream_;
  std::shared_ptr<WireInputStream> postBodyReadStream_;
  std::atomic<std::uint64_t> postLength_{0};
  bool haveBuiltPostBody_ = false;
  std::atomic<bool> shouldCompressRequestBody_{false};

  // Headers
  WireAtomic<platform::DictionaryRef> requestHeaders_;
  std::atomic<bool> haveBuiltRequestHeaders_{false};
  WireAtomic<platform::ArrayRef> requestCookies_;
  std::atomic<bool> useCookiePersistence_{true};
  std::atomic<bool> allowCompressedResponse_{true};
  std::atomic<bool> shouldPresentCredentialsBeforeChallenge_{true};

  // Response
  WireAtomic<platform::DictionaryRef> responseHeaders_;
  WireAtomic<platform::ArrayRef> responseCookies_;
  std::atomic<int> responseStatusCode_{0};
  WireAtomic<std::string> responseStatusMessage_;
  WireAtomic<std::shared_ptr<platform::Data>> rawResponseData_;
  std::atomic<std::uint64_t> contentLength_{0};
  std::atomic<std::uint32_t> defaultResponseEncoding_;
  std::atomic<std::uint32_t> responseEncoding_{0};
  std::atomic<bool> shouldWaitToInflateCompressedResponses_{true};
  std::shared_ptr<WireDataDecompressor> dataDecompressor_;
  std::atomic<std::uint64_t> maximumInflatedResponseLength_{std::uint64_t{256} * 1024 * 1024};
  // The in-memory body inflated once (responseData), guarded by its mutex.
  mutable std::mutex inflatedResponseMutex_;
  mutable bool haveInflatedResponse_ = false;
  mutable std::shared_ptr<platform::Data> inflatedResponseData_;
  mutable platform::ErrorRef inflationError_;
  mutable std::shared_ptr<platform::Data> inflatedFrom_;  // the body inflatedResponseData_ came from
  mutable std::size_t inflatedFromLength_ = 0;

  // Download to file
  WireAtomic<std::string> downloadDestinationPath_;
  WireAtomic<std::string> temporaryFileDownloadPath_;
  WireAtomic<std::string> temporaryUncompressedDataDownloadPath_;
  std::shared_ptr<platform::OutputStream> fileDownloadOutputStream_;
  std::shared_ptr<platform::OutputStream> inflatedFileDownloadOutputStream_;
  std::atomic<bool> allowResumeForFileDownloads_{false};
  std::atomic<std::uint64_t> partialDownloadSize_{0};

  // State
  std::atomic<bool> inProgress_{false};
  std::atomic<bool> complete_{false};
  bool downloadComplete_ = false;
  std::atomic<bool> finished_{false};
  bool cancelled_ = false;  // guarded by cancelledLock_
  WireAtomic<platform::ErrorRef> error_;
  bool isSynchronous_ = false;
  bool needsRedirect_ = false;
  int redirectCount_ = 0;
  std::atomic<bool> shouldRedirect_{true};
  std::atomic<bool> shouldUseRFC2616RedirectBehaviour_{false};
  std::atomic<int> authenticationNeeded_{0};

  // Progress
  std::atomic<std::uint64_t> totalBytesRead_{0};
  std::atomic<std::uint64_t> totalBytesSent_{0};
  std::uint64_t lastBytesRead_ = 0;
  std::uint64_t lastBytesSent_ = 0;
  std::atomic<std::uint64_t> uploadBufferSize_{0};
  std::atomic<bool> showAccurateProgress_{true};
  bool updatedProgress_ = false;
  std::atomic<bool> shouldResetUploadProgress_{true};
  std::atomic<bool> shouldResetDownloadProgress_{true};

  // Time
  std::atomic<double> timeOutSeconds_;
  std::optional<platform::Date> lastActivityTime_;
  std::shared_ptr<platform::Timer> statusTimer_;
  std::atomic<int> numberOfTimesToRetryOnTimeout_{0};
  std::atomic<int> retryCount_{0};

  // Stream
  platform::HTTPMessageRef request_;
  platform::HTTPReadStreamRef readStream_;
  std::shared_ptr<platform::RunLoop> readStreamRunLoop_;  // the loop the stream and timer are on
  bool readStreamIsScheduled_ = false;
  platform::RunLoopMode runLoopMode_ = platform::kDefaultRunLoopMode;

  // Connection
  std::atomic<bool> shouldAttemptPersistentConnection_{true};
  std::atomic<double> persistentConnectionTimeoutSeconds_{60};
  std::atomic<bool> connectionCanBeReused_{false};
  std::shared_ptr<WireConnectionRecord> connectionInfo_;  // guarded by the connections lock

  // Credentials
  WireAtomic<std::string> username_, password_, domain_;
  WireAtomic<std::string> proxyUsername_, proxyPassword_, proxyDomain_;
  std::shared_ptr<platform::HTTPAuthentication> requestAuthentication_;
  std::shared_ptr<platform::HTTPAuthentication> proxyAuthentication_;
  std::atomic<bool> useKeychainPersistence_{false};
  std::atomic<bool> useSessionPersistence_{true};
  std::atomic<bool> shouldPresentAuthenticationDialog_{false};
  std::atomic<bool> shouldPresentProxyAuthenticationDialog_{true};
  WireAtomic<std::string> authenticationScheme_, authenticationRealm_;
  WireAtomic<std::string> proxyAuthenticationScheme_, proxyAuthenticationRealm_;
  std::atomic<int> authenticationRetryCount_{0};
  std::atomic<int> proxyAuthenticationRetryCount_{0};
  WireAtomic<platform::DictionaryRef> requestCredentials_, proxyCredentials_;

  // Proxy and TLS
  WireAtomic<std::string> proxyHost_;
  std::atomic<int> proxyPort_{0};
  WireAtomic<std::string> proxyType_;
  WireAtomic<std::string> PACurl_;
  bool isPACFileRequest_ = false;
  std::shared_ptr<WireHTTPRequest> PACFileRequest_;
  std::atomic<bool> validatesSecureCertificate_{true};
  WireAtomic<platform::IdentityRef> clientCertificateIdentity_;
  WireAtomic<std::vector<platform::CertificateRef>> clientCertificates_;

  // Cache
  WireAtomic<std::shared_ptr<WireCacheDelegate>> downloadCache_;
  std::atomic<int> cachePolicy_{0};
  std::atomic<bool> didUseCachedResponse_{false};
  std::atomic<int> cacheStoragePolicy_{0};
  std::atomic<double> secondsToCache_{0};

  // Background
  std::atomic<bool> shouldContinueWhenAppEntersBackground_{false};
  std::atomic<unsigned long> backgroundTask_{0};

  // Selectors
  std::atomic<WireSelector> didStartSelector_{WireSelector::requestStarted};
  std::atomic<WireSelector> didReceiveResponseHeadersSelector_{WireSelector::requestDidReceiveResponseHeaders};
  std::atomic<WireSelector> willRedirectSelector_{WireSelector::requestWillRedirectToURL};
  std::atomic<WireSelector> didFinishSelector_{WireSelector::requestFinished};
  std::atomic<WireSelector> didFailSelector_{WireSelector::requestFailed};
  std::atomic<WireSelector> didReceiveDataSelector_{WireSelector::requestDidReceiveData};

  // Blocks
  mutable std::mutex blocksMutex_;
  Blocks blocks_;

  // Lock
  const std::unique_ptr<std::recursive_mutex> cancelledLock_;
};

using WireHTTPRequestRef = std::shared_ptr<WireHTTPRequest>;

}  // namespace talvenor
