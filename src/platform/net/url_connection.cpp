/*
 * Loads an HTTP or HTTPS request on the run loops the connection is scheduled on, drives an HTTP
 * read stream and reports progress, responses, data and the outcome to a delegate. A load starts
 * when start posts startExchange to the loop. startExchange may settle the load from the shared
 * URL cache; otherwise it opens a stream whose events flow through onStreamEvent, onResponseHeader
 * and onBody. onEnd then follows a redirect, raises a challenge or finishes. A challenge waits in
 * Private::pending under an id, and answers given on any thread are posted back to the loop and
 * matched by that id. keepAlive holds the connection from start until the load ends.
 * sendSynchronousRequest runs the current loop in a private mode until the collector sees an end.
 */
#include "platform/net/url_connection.h"

#include <strings.h>

#include <map>
#include <mutex>

#include "platform/foundation/clock.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/timer.h"
#include "platform/net/content_decoder.h"
#include "platform/net/http_authentication.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/net/http_read_stream.h"
#include "platform/net/url_cache.h"
#include "platform/net/network_errors.h"
#include "platform/net/network_proxies.h"
#include "platform/net/url_credential_storage.h"
#include "platform/net/url_parts.h"
#include "platform/security/crypto_library.h"
#include "platform/security/policy.h"

namespace talvenor::platform {
namespace {

// Checked after incrementing, so 16 redirects are followed and the 17th fails the load with
// too-many-redirects.
constexpr int kMaximumRedirects = 16;
// The timer runs checkStatus at this period, so a time-out can be noticed up to 0.1 s after it is
// due.
constexpr double kStatusInterval = 0.1;  // seconds between progress and time-out checks
// The longest body kept to be offered for caching: no cache keeps a single
// response that large (the shared one keeps at most a twentieth of its
// capacity), so a longer one is not kept and not offered.
constexpr std::size_t kMaximumOfferedBodyLength = std::size_t{16} << 20;
// sendSynchronousRequest runs the loop in this mode, so only sources scheduled in it run while the
// caller waits.
const RunLoopMode kSynchronousMode = "kCFURLConnectionSynchronousMode";

// A redirect is followed only when a Location header is also present; 304 and the others are
// treated as final responses.
bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Matches case-insensitively; an absent scheme counts as not HTTP.
bool isHTTPScheme(const std::optional<std::string>& scheme) {
  return scheme && (strcasecmp(scheme->c_str(), "http") == 0 || strcasecmp(scheme->c_str(), "https") == 0);
}

// The chain a TLS server presented and the one the connection accepted,
// shared with the I/O thread's check before anything is sent.
struct TrustGate {
  std::mutex mutex;
  std::vector<Data> presented;
  // Set by acceptChainAndRetry to the chain last presented; until then no chain passes the check.
  std::optional<std::vector<Data>> accepted;

  // A chain passes only if it is non-empty and equal to the accepted chain. Any other chain is
  // recorded as presented and refused; onStreamError treats the resulting
  // user-cancelled-authentication error as that refusal and raises a trust challenge from the
  // recorded chain.
  bool check(const std::vector<Data>& chain) {
    std::lock_guard lock(mutex);
    if (accepted && *accepted == chain && !chain.empty()) return true;
    presented = chain;
    return false;
  }
};

// A failed evaluation counts as untrusted; only the Proceed and Unspecified results count as
// trusted.
bool isTrusted(Trust& trust) {
  TrustResultType result = TrustResultType::Invalid;
  if (trust.evaluate(&result) != errSecSuccess) return false;
  return result == TrustResultType::Proceed || result == TrustResultType::Unspecified;
}

}  // namespace

// Per-connection state, used on the connection's loop; schedules is also read under its mutex from
// threads that answer challenges, and trustGate is shared with the stream's peer check.
struct URLConnection::Private {
  std::shared_ptr<URLConnectionDelegate> delegate;
  // Set in start and dropped when the load fails, finishes, is cancelled or is answered from the
  // cache, so the load continues even if the caller drops its reference.
  std::shared_ptr<URLConnection> keepAlive;  // held while loading, as the platform does
  std::mutex schedulesMutex;  // challenge answers read the schedules from other threads
  std::vector<std::pair<std::weak_ptr<RunLoop>, RunLoopMode>> schedules;
  // started makes start one-shot; ended turns every later step, event and answer into a no-op.
  bool started = false;
  bool ended = false;
  URLRequest current;
  // Counts across the whole load; it is not reset when an exchange is retried after a challenge.
  int redirects = 0;

  // The exchange in flight.
  enum class Hop { Waiting, Final, Redirect, Challenge };
  HTTPReadStreamRef stream;
  // Waiting until headers arrive; then Final, Redirect or Challenge decides what onBody and onEnd
  // do.
  Hop hop = Hop::Waiting;
  HTTPURLResponseRef response;
  std::unique_ptr<ContentDecoder> decoder;
  // Only collected while hop is not Final; replayed through onBody if the redirect or challenge
  // response becomes the final one.
  Data held;      // body of a redirect or challenge answer, kept until decided
  Data received;  // decoded body, offered for caching at the end
  // Becomes false, and received is emptied, once the decoded body would pass
  // kMaximumOfferedBodyLength; finish then makes no cache offer.
  bool offersBody = true;  // whether `received` holds the whole body so far

  // Authentication.
  std::shared_ptr<TrustGate> trustGate = std::make_shared<TrustGate>();
  // Set when a credential is used, applied in startExchange, and dropped on a redirect to another
  // host or port.
  HTTPAuthenticationRef authentication;  // applied to every later exchange
  DictionaryRef authenticationCredentials;
  // Keys are "host:port:realm:proxy" or "…:server"; the count before each increment becomes the
  // challenge's previous failure count.
  std::map<std::string, long> failures;  // by protection space
  // The one challenge awaiting an answer; serverTrust selects answerTrust or answerRealm, and id
  // rejects answers to earlier challenges.
  struct Pending {
    long id;
    bool serverTrust;
    HTTPAuthenticationRef authentication;
    std::optional<URLProtectionSpace> space;
    URLCredentialRef proposed;
    long previousFailures;
  };
  std::optional<Pending> pending;
  // Incremented for each challenge, so an answer carrying an older id finds no match and is
  // dropped.
  long nextChallengeId = 0;

  // Progress and time-out.
  std::shared_ptr<Timer> timer;
  // Reset by stream events, byte progress, answers and a new exchange; the time-out counts from
  // here.
  double lastActivity = 0;
  std::uint64_t lastSent = 0;
  // -1 when the body length is unknown or there is no body; passed as the expected total to the
  // delegate.
  long long expectedToSend = -1;
};

// Only records the request and delegate; nothing is scheduled or started.
URLConnection::URLConnection(const URLRequest& request, std::shared_ptr<URLConnectionDelegate> delegate)
    : originalRequest_(request), d_(std::make_unique<Private>()) {
  d_->delegate = std::move(delegate);
  d_->current = request;
}

// Closes a stream and stops a timer still held at destruction, so no stream or timer outlives the
// connection.
URLConnection::~URLConnection() {
  if (d_->stream) d_->stream->close();
  if (d_->timer) d_->timer->invalidate();
}

// A request is accepted only with a URL, an http or https scheme and a host; create and redirects
// both check it.
bool URLConnection::canHandleRequest(const URLRequest& request) {
  return request.url() && isHTTPScheme(request.url()->scheme()) && request.url()->host();
}

// Returns nullptr for requests canHandleRequest refuses. With startImmediately the connection is
// scheduled on the current loop in the default mode before start, so start does not add another
// schedule.
std::shared_ptr<URLConnection> URLConnection::create(const URLRequest& request,
                                                     std::shared_ptr<URLConnectionDelegate> delegate,
                                                     bool startImmediately) {
  if (!canHandleRequest(request)) return nullptr;
  std::shared_ptr<URLConnection> connection(new URLConnection(request, std::move(delegate)));
  if (startImmediately) {
    connection->scheduleInRunLoop(RunLoop::current(), kDefaultRunLoopMode);
    connection->start();
  }
  return connection;
}

URLRequest URLConnection::currentRequest() const { return d_->current; }

// A loop-and-mode pair already present is ignored. A stream or timer already running is added to
// the new pair as well, so a schedule made mid-load takes effect at once.
void URLConnection::scheduleInRunLoop(const std::shared_ptr<RunLoop>& loop, const RunLoopMode& mode) {
  {
    std::lock_guard lock(d_->schedulesMutex);
    for (const auto& [scheduled, scheduledMode] : d_->schedules) {
      if (scheduled.lock() == loop && scheduledMode == mode) return;
    }
    d_->schedules.emplace_back(loop, mode);
  }
  if (d_->stream) d_->stream->scheduleWithRunLoop(loop, mode);
  if (d_->timer) loop->addTimer(d_->timer, mode);
}

// Removes the pair from the list post and later exchanges use, and takes the current stream off
// it.
void URLConnection::unscheduleFromRunLoop(const std::shared_ptr<RunLoop>& loop, const RunLoopMode& mode) {
  {
    std::lock_guard lock(d_->schedulesMutex);
    std::erase_if(d_->schedules,
                  [&](const auto& entry) { return entry.first.lock() == loop && entry.second == mode; });
  }
  if (d_->stream) d_->stream->unscheduleFromRunLoop(loop, mode);
}

// ---- The steps of a load, on the connection's loop ----

namespace {

// The proxy the system settings name for the URL (the first usable entry).
ProxySettings systemProxyFor(const URL& url) {
  ProxySettings proxy;
  auto proxies = copyProxiesForURL(url, *copySystemProxySettings());
  auto first = proxies->firstObject().asDictionary();
  if (!first) return proxy;
  std::string type = first->stringForKey(kCFProxyTypeKey);
  if (type == kCFProxyTypeHTTP) proxy.type = ProxySettings::Type::HTTP;
  if (type == kCFProxyTypeHTTPS) proxy.type = ProxySettings::Type::HTTPS;
  if (type == kCFProxyTypeSOCKS) proxy.type = ProxySettings::Type::SOCKS;
  if (proxy.type == ProxySettings::Type::None) return proxy;  // none, or a script that is not run
  proxy.host = first->stringForKey(kCFProxyHostNameKey);
  proxy.port = first->objectForKey(kCFProxyPortNumberKey).intValue();
  if (proxy.host.empty() || proxy.port <= 0) proxy.type = ProxySettings::Type::None;
  return proxy;
}

}  // namespace

// A short-lived view over a connection and its Private, rebuilt for each callback; all load state
// lives in Private.
struct URLConnection::Steps {
  URLConnection& connection;
  URLConnection::Private& d;

  // Runs fn on the loop the connection is scheduled on, in its modes.
  void post(std::function<void()> fn) {
    // Uses the first schedule whose loop still exists and passes every mode scheduled on that
    // loop. Example: schedules (A, default), (B, x), (A, sync) run fn on A in default and sync.
    // With no live loop fn is dropped.
    std::lock_guard lock(d.schedulesMutex);
    for (const auto& [weakLoop, mode] : d.schedules) {
      auto loop = weakLoop.lock();
      if (!loop) continue;
      std::vector<RunLoopMode> modes;
      for (const auto& [other, otherMode] : d.schedules) {
        if (other.lock() == loop) modes.push_back(otherMode);
      }
      loop->perform(std::move(fn), modes);
      return;
    }
  }

  std::string currentURL() const { return d.current.url() ? d.current.url()->absoluteString() : std::string(); }

  // Detaches the stream's client before closing so no further event arrives, and clears pending so
  // late answers are ignored; the delegate is not told.
  void end() {
    d.ended = true;
    if (d.stream) {
      d.stream->setClient(0, {});
      d.stream->close();
      d.stream.reset();
    }
    if (d.timer) {
      d.timer->invalidate();
      d.timer.reset();
    }
    d.pending.reset();
  }

  // Ends the load and tells the delegate; the delegate and the
  // connection's hold on itself go afterwards.
  void fail(const ErrorRef& error) {
    // Copies of keepAlive and delegate keep both alive through the callback, since the delegate
    // may release the last outside reference or cancel.
    if (d.ended) return;
    auto self = d.keepAlive;
    auto delegate = d.delegate;
    end();
    if (delegate) delegate->connectionDidFailWithError(connection, error);
    d.delegate.reset();
    d.keepAlive.reset();
  }

  // The delegate may replace the offer or return null to decline it, and may cancel meanwhile,
  // which ends the load here. The shared cache is only offered GET responses with status 200 whose
  // Cache-Control lacks no-store.
  void finish() {
    if (d.ended) return;
    auto self = d.keepAlive;
    auto delegate = d.delegate;
    // The offer to cache comes for every response from the network that a
    // cache could keep.
    CachedURLResponseRef toCache;
    if (d.offersBody) {
      toCache = std::make_shared<CachedURLResponse>(d.response, d.received);
      if (delegate) toCache = delegate->connectionWillCacheResponse(connection, toCache);
      if (d.ended) return;
    }
    auto control = d.response->valueForHTTPHeaderField("Cache-Control");
    bool storable = d.current.HTTPMethod() == "GET" && d.response->statusCode() == 200 &&
                    !(control && control->find("no-store") != std::string::npos);
    if (toCache && storable) {
      if (auto cache = URLCache::sharedURLCache()) cache->storeCachedResponse(toCache, d.current);
    }
    end();
    if (delegate) delegate->connectionDidFinishLoading(connection);
    d.delegate.reset();
    d.keepAlive.reset();
  }

  // One timer serves every exchange of the load; it captures a weak reference so it never keeps
  // the connection alive, and is added in every scheduled mode.
  void startTimer() {
    if (d.timer) return;
    std::weak_ptr<URLConnection> weak = connection.weak_from_this();
    d.timer = Timer::create(kStatusInterval, true, [weak](Timer&) {
      if (auto self = weak.lock()) Steps{*self, *self->d_}.checkStatus();
    });
    for (const auto& [weakLoop, mode] : d.schedules) {
      if (auto loop = weakLoop.lock()) loop->addTimer(d.timer, mode);
    }
  }

  // Reports only growth since the last report. Example: lastSent 1000 and 3000 bytes written
  // reports 2000 sent, 3000 total; lastSent returns to 0 for each new exchange.
  void reportBytesSent() {
    if (!d.stream || d.ended) return;
    std::uint64_t sent = d.stream->requestBytesWrittenCount();
    if (sent <= d.lastSent) return;
    long long delta = static_cast<long long>(sent - d.lastSent);
    d.lastSent = sent;
    d.lastActivity = Clock::now();
    if (d.delegate) {
      d.delegate->connectionDidSendBodyData(connection, delta, static_cast<long long>(sent), d.expectedToSend);
    }
  }

  // The time-out counts from the last activity, not from the start; a timeout of zero or less
  // disables it. Example: timeout 60 fails the load once 60 s pass without an event.
  void checkStatus() {
    if (d.ended) return;
    reportBytesSent();
    // No time-out while the delegate decides or while unscheduled.
    if (d.pending || d.schedules.empty()) {
      d.lastActivity = Clock::now();
      return;
    }
    double timeout = d.current.timeoutInterval();
    if (timeout > 0 && Clock::now() - d.lastActivity > timeout) {
      fail(makeURLError(NSURLErrorTimedOut, currentURL()));
    }
  }

  // Answers from the URL cache when the request's policy allows; true
  // when the load was settled without the network.
  bool answerFromCache() {
    const URLRequest& request = d.current;
    auto policy = request.cachePolicy();
    if (request.HTTPMethod() != "GET" || policy == URLRequestCachePolicy::ReloadIgnoringLocalCacheData) return false;
    auto cache = URLCache::sharedURLCache();
    auto cached = cache ? cache->cachedResponseForRequest(request) : nullptr;
    bool usable = cached && (policy != URLRequestCachePolicy::UseProtocolCachePolicy ||
                             isCachedResponseFresh(*cached, Clock::now()));
    if (!usable) {
      if (policy != URLRequestCachePolicy::ReturnCacheDataDontLoad) return false;
      fail(makeURLError(NSURLErrorResourceUnavailable, currentURL()));
      return true;
    }
    // A cached answer is not offered for caching again.
    auto self = d.keepAlive;
    auto delegate = d.delegate;
    if (delegate) delegate->connectionDidReceiveResponse(connection, cached->response());
    // Skipped when the cached body is empty or the delegate cancelled while handling the response.
    if (!d.ended && delegate && !cached->data().empty()) delegate->connectionDidReceiveData(connection, cached->data());
    if (d.ended) return true;
    end();
    if (delegate) delegate->connectionDidFinishLoading(connection);
    d.delegate.reset();
    d.keepAlive.reset();
    return true;
  }

  // Runs for the first request and again after each followed redirect, accepted server chain or
  // used credential. Accept, Accept-Encoding, Content-Type and cookies are added only when the
  // request lacks them. A body stream takes precedence over HTTPBody, and per-exchange state is
  // reset before the stream opens.
  void startExchange() {
    if (d.ended) return;
    if (answerFromCache()) return;
    const URLRequest& request = d.current;
    std::string url = request.url()->absoluteString();
    auto message = HTTPMessage::createRequest(request.HTTPMethod(), url);
    if (!message) {
      fail(makeURLError(NSURLErrorUnsupportedURL, url));
      return;
    }
    for (const auto& [name, value] : request.allHTTPHeaderFields()) message->setHeaderFieldValue(name, value);
    if (!message->headerFieldValue("Accept")) message->setHeaderFieldValue("Accept", "*/*");
    if (!message->headerFieldValue("Accept-Encoding")) message->setHeaderFieldValue("Accept-Encoding", "gzip, deflate");
    // An empty HTTPBody does not count as a body; any body stream does.
    bool hasBody = (request.HTTPBody() && !request.HTTPBody()->empty()) || request.HTTPBodyStream();
    if (hasBody && !message->headerFieldValue("Content-Type")) {
      message->setHeaderFieldValue("Content-Type", "application/x-www-form-urlencoded");
    }
    if (request.HTTPShouldHandleCookies() && !message->headerFieldValue("Cookie")) {
      for (auto& [name, value] :
           HTTPCookie::requestHeaderFieldsWithCookies(HTTPCookieStorage::sharedHTTPCookieStorage().cookiesForURL(*request.url()))) {
        message->setHeaderFieldValue(name, value);
      }
    }
    if (d.authentication && d.authenticationCredentials) {
      d.authentication->applyCredentials(*message, *d.authenticationCredentials);
    }

    HTTPReadStreamRef stream;
    d.expectedToSend = -1;
    if (request.HTTPBodyStream()) {
      // A stream without a known length leaves expectedToSend at -1.
      if (auto length = request.HTTPBodyStream()->length()) d.expectedToSend = static_cast<long long>(*length);
      stream = HTTPReadStream::createForStreamedHTTPRequest(message, request.HTTPBodyStream());
    } else {
      if (request.HTTPBody()) {
        message->setBody(*request.HTTPBody());
        d.expectedToSend = static_cast<long long>(request.HTTPBody()->size());
      }
      stream = HTTPReadStream::createForHTTPRequest(message);
    }
    stream->setAttemptPersistentConnection(true);
    stream->setProperty("URLLoading", Value(true));
    stream->setProxy(systemProxyFor(*request.url()));
    if (strcasecmp(request.url()->scheme()->c_str(), "https") == 0) {
      // The handshake completes unchecked; nothing is sent until the
      // server's trust has been put before the delegate and accepted.
      TLSSettings tls;
      tls.validatesCertificateChain = false;
      stream->setTLSSettings(tls);
      auto gate = d.trustGate;
      // The check holds the gate, not the connection, so the stream's I/O thread never keeps the
      // connection alive.
      stream->setPeerCheck([gate](const std::vector<Data>& chain) { return gate->check(chain); });
    }
    // A weak capture keeps the stream's client from holding the connection; events after it is
    // gone are dropped.
    std::weak_ptr<URLConnection> weak = connection.weak_from_this();
    stream->setClient(streamEvents({StreamEvent::HasBytesAvailable, StreamEvent::ErrorOccurred,
                                    StreamEvent::EndEncountered}),
                      [weak](HTTPReadStream&, StreamEvent event) {
                        if (auto self = weak.lock()) Steps{*self, *self->d_}.onStreamEvent(event);
                      });
    for (const auto& [weakLoop, mode] : d.schedules) {
      if (auto loop = weakLoop.lock()) stream->scheduleWithRunLoop(loop, mode);
    }
    // Clearing the hop, response, decoder and bodies here keeps data from a previous exchange out
    // of this one.
    d.stream = stream;
    d.hop = URLConnection::Private::Hop::Waiting;
    d.response.reset();
    d.decoder.reset();
    d.held.clear();
    d.received.clear();
    d.offersBody = true;
    d.lastSent = 0;
    d.lastActivity = Clock::now();
    startTimer();
    stream->open();
  }

  // The strong self reference keeps the connection alive while delegate callbacks run, since one
  // may cancel and release it. Headers are checked on every event because they may arrive with any
  // of them, and each step stops once the load ends.
  void onStreamEvent(StreamEvent event) {
    if (d.ended || !d.stream) return;
    auto self = connection.shared_from_this();
    d.lastActivity = Clock::now();
    reportBytesSent();
    if (d.ended) return;
    if (!d.response && d.stream->responseHeader()) onResponseHeader();
    if (d.ended) return;
    if (event == StreamEvent::HasBytesAvailable) {
      // Reads in chunks of at most 64 KiB until the stream has no more or the load ends.
      std::uint8_t buffer[65536];
      long n;
      while (!d.ended && d.stream && (n = d.stream->read(buffer, sizeof buffer)) > 0) {
        onBody(buffer, static_cast<std::size_t>(n));
      }
    } else if (event == StreamEvent::EndEncountered) {
      onEnd();
    } else if (event == StreamEvent::ErrorOccurred) {
      onStreamError(d.stream->error());
    }
  }

  // Cookies are stored for every response, including redirects and challenges. A redirect status
  // needs a Location header and a 401 or 407 needs a parsable authentication header; otherwise the
  // response is final.
  void onResponseHeader() {
    auto message = d.stream->responseHeader();
    d.response = std::make_shared<HTTPURLResponse>(*d.current.url(), message->responseStatusCode(),
                                                   message->version(), message->allHeaderFields());
    if (d.current.HTTPShouldHandleCookies()) {
      HTTPCookieStorage::sharedHTTPCookieStorage().setCookies(
          HTTPCookie::cookiesWithResponseHeaderLines(message->headerLines(), *d.current.url()), *d.current.url(),
          d.current.mainDocumentURL());
    }
    int status = message->responseStatusCode();
    if (isRedirectStatus(status) && message->headerFieldValue("Location")) {
      d.hop = URLConnection::Private::Hop::Redirect;
    } else if ((status == 401 || status == 407) && HTTPAuthentication::createFromResponse(*message)) {
      d.hop = URLConnection::Private::Hop::Challenge;
    } else {
      beginFinalResponse();
    }
  }

  // Without a Content-Encoding header no decoder is set and the body passes through unchanged.
  void beginFinalResponse() {
    d.hop = URLConnection::Private::Hop::Final;
    if (auto coding = d.response->valueForHTTPHeaderField("Content-Encoding")) d.decoder = ContentDecoder::create(*coding);
    if (d.delegate) d.delegate->connectionDidReceiveResponse(connection, d.response);
  }

  // The size test subtracts instead of adding so it cannot overflow: with a 16 MiB limit
  // (16,777,216), 16,000,000 bytes held and 800,000 new, 777,216 remain, which is less than
  // 800,000, so offering stops and received is emptied.
  void onBody(const std::uint8_t* bytes, std::size_t length) {
    if (d.hop != URLConnection::Private::Hop::Final) {
      d.held.insert(d.held.end(), bytes, bytes + length);
      return;
    }
    Data decoded;
    if (d.decoder) {
      if (!d.decoder->decode(bytes, length, decoded)) {
        fail(makeURLError(NSURLErrorCannotDecodeContentData, currentURL()));
        return;
      }
    } else {
      decoded.assign(bytes, bytes + length);
    }
    // A decoder that buffers its input may yield nothing; then the delegate is not called.
    if (decoded.empty()) return;
    if (d.offersBody && decoded.size() > kMaximumOfferedBodyLength - d.received.size()) {
      d.offersBody = false;
      Data().swap(d.received);
    }
    if (d.offersBody) d.received.insert(d.received.end(), decoded.begin(), decoded.end());
    if (d.delegate) d.delegate->connectionDidReceiveData(connection, decoded);
  }

  // Reaching the end while still Waiting means no headers arrived, which is reported as a bad
  // server response.
  void onEnd() {
    switch (d.hop) {
      case URLConnection::Private::Hop::Redirect: followRedirect(); return;
      case URLConnection::Private::Hop::Challenge: raiseRealmChallenge(); return;
      case URLConnection::Private::Hop::Final: finish(); return;
      case URLConnection::Private::Hop::Waiting: fail(makeURLError(NSURLErrorBadServerResponse, currentURL())); return;
    }
  }

  // The redirect or challenge answer becomes the final response after all.
  void deliverHeldResponse() {
    Data held = std::move(d.held);
    d.held.clear();
    beginFinalResponse();
    if (!held.empty() && !d.ended) onBody(held.data(), held.size());
    if (!d.ended) finish();
  }

  // Any other stream error is translated to a URL error and ends the load.
  void onStreamError(const ErrorRef& error) {
    bool refusedUnchecked = error && error->domain() == NSURLErrorDomain &&
                            error->code() == NSURLErrorUserCancelledAuthentication;
    if (refusedUnchecked) {
      raiseTrustChallenge();
      return;
    }
    fail(urlErrorForStreamError(error, currentURL()));
  }

  // Location is resolved against the current URL, and a target that is not HTTP delivers the
  // redirect itself. 303 turns any method but HEAD into GET, while 301 and 302 do so only for
  // POST, dropping the body and its headers; 307 and 308 keep both.
  void followRedirect() {
    auto location = d.response->valueForHTTPHeaderField("Location");
    auto target = URL::URLWithString(*location, *d.current.url());
    if (!target || !isHTTPScheme(target->absoluteURL().scheme())) {
      deliverHeldResponse();
      return;
    }
    if (++d.redirects > kMaximumRedirects) {
      fail(makeURLError(NSURLErrorHTTPTooManyRedirects, currentURL()));
      return;
    }
    URLRequest next = d.current;
    next.setURL(target->absoluteURL());
    int status = d.response->statusCode();
    bool becomesGet = (status == 303 && next.HTTPMethod() != "HEAD") ||
                      ((status == 301 || status == 302) && next.HTTPMethod() == "POST");
    if (becomesGet) {
      next.setHTTPMethod("GET");
      next.setHTTPBody(std::nullopt);
      next.setHTTPBodyStream(nullptr);
      next.setValue(std::nullopt, "Content-Type");
      next.setValue(std::nullopt, "Content-Length");
    }
    auto from = URLParts::parse(d.current.url()->absoluteString());
    auto to = URLParts::parse(next.url()->absoluteString());
    if (!from || !to || from->host != to->host || from->effectivePort() != to->effectivePort()) {
      next.setValue(std::nullopt, "Authorization");
      d.authentication.reset();
      d.authenticationCredentials.reset();
    }
    std::optional<URLRequest> answer = next;
    if (d.delegate) answer = d.delegate->connectionWillSendRequest(connection, next, d.response);
    if (d.ended) return;
    // The delegate may return no request, or one that cannot be handled; then the redirect
    // response itself is delivered.
    if (!answer || !canHandleRequest(*answer)) {
      deliverHeldResponse();
      return;
    }
    // The old stream is detached and closed before startExchange replaces it, so it sends no more
    // events.
    if (d.stream) {
      d.stream->setClient(0, {});
      d.stream->close();
    }
    d.current = *answer;
    startExchange();
  }

  // Without a delegate the challenge goes straight to default handling.
  void present(const URLAuthenticationChallenge& challenge) {
    if (d.delegate) {
      d.delegate->connectionWillSendRequestForAuthenticationChallenge(connection, challenge);
    } else {
      connection.performDefaultHandling(challenge);
    }
  }

  // The protection space uses the current URL's host, port and scheme with the server's realm, and
  // the Digest method when the server asks for Digest and Basic otherwise. The first challenge for
  // a space has 0 previous failures, the next 1. The proposed credential is looked up unless the
  // delegate declines credential storage.
  void raiseRealmChallenge() {
    auto message = d.stream->responseHeader();
    auto authentication = HTTPAuthentication::createFromResponse(*message);
    auto parts = URLParts::parse(d.current.url()->absoluteString());
    std::string method = authentication->method() == kCFHTTPAuthenticationSchemeDigest
                             ? std::string(NSURLAuthenticationMethodHTTPDigest)
                             : std::string(NSURLAuthenticationMethodHTTPBasic);
    URLProtectionSpace space(parts->host, parts->effectivePort(), parts->scheme, authentication->realm(), method);
    if (authentication->isProxy()) {
      space = URLProtectionSpace::proxy(parts->host, parts->effectivePort(), parts->scheme, authentication->realm(),
                                        method);
    }
    std::string key = space.host() + ":" + std::to_string(space.port()) + ":" + space.realm().value_or("") + ":" +
                      (space.isProxy() ? "proxy" : "server");
    long previousFailures = d.failures[key]++;
    URLCredentialRef proposed;
    if (!d.delegate || d.delegate->connectionShouldUseCredentialStorage(connection)) {
      proposed = URLCredentialStorage::sharedCredentialStorage().defaultCredentialForProtectionSpace(space);
    }
    // The delegate's storage answer may have cancelled the load.
    if (d.ended) return;
    long id = ++d.nextChallengeId;
    d.pending = URLConnection::Private::Pending{id, false, authentication, space, proposed, previousFailures};
    URLAuthenticationChallenge challenge(space, proposed, previousFailures, d.response, nullptr,
                                         connection.weak_from_this(), id);
    present(challenge);
  }

  // Built from the chain the gate recorded; no chain, or an unparsable URL, fails as a
  // secure-connection failure.
  void raiseTrustChallenge() {
    std::vector<Data> chain;
    {
      std::lock_guard lock(d.trustGate->mutex);
      chain = d.trustGate->presented;
    }
    auto parts = URLParts::parse(d.current.url()->absoluteString());
    if (chain.empty() || !parts) {
      fail(makeURLError(NSURLErrorSecureConnectionFailed, currentURL()));
      return;
    }
    // The SSL policy is evaluated for the URL's host name.
    auto trust = Trust::createWithCertificateData(chain, Policy::createSSL(true, parts->host));
    // Parsing the chain gave libcrypto an error queue for this thread. The
    // threads connections run on can be on their way out as the process
    // ends, when a queue only their exit would free is found orphaned; so
    // it goes now, and libcrypto makes a new one if it needs it again.
    releaseThreadCryptoState();
    if (!trust) {
      fail(makeURLError(NSURLErrorServerCertificateUntrusted, currentURL()));
      return;
    }
    auto space = URLProtectionSpace::serverTrust(parts->host, parts->effectivePort(), trust);
    long id = ++d.nextChallengeId;
    d.pending = URLConnection::Private::Pending{id, true, nullptr, space, nullptr, 0};
    URLAuthenticationChallenge challenge(space, nullptr, 0, nullptr, nullptr, connection.weak_from_this(), id);
    present(challenge);
  }

  // ---- Answers (on the connection's loop) ----

  enum class Answer { Use, Continue, Cancel, Default, Reject };

  // Clearing pending before acting makes the first answer with a matching id the only one acted
  // on; resetting lastActivity restarts the time-out after a delegate's delay.
  void answer(long id, Answer kind, URLCredentialRef credential) {
    if (d.ended || !d.pending || d.pending->id != id) return;
    URLConnection::Private::Pending pending = *d.pending;
    d.pending.reset();
    d.lastActivity = Clock::now();
    if (pending.serverTrust) {
      answerTrust(pending, kind, credential);
    } else {
      answerRealm(pending, kind, credential);
    }
  }

  // The retry reconnects and passes the gate only if the server presents the identical chain; a
  // different chain is recorded, refused and challenged again.
  void acceptChainAndRetry() {
    {
      std::lock_guard lock(d.trustGate->mutex);
      d.trustGate->accepted = d.trustGate->presented;
    }
    startExchange();
  }

  // Use with a trust credential accepts the chain without evaluation; every other answer except
  // Cancel leaves the decision to the system evaluation.
  void answerTrust(const URLConnection::Private::Pending& pending, Answer kind, const URLCredentialRef& credential) {
    switch (kind) {
      case Answer::Use:
        if (credential && credential->trust()) {
          acceptChainAndRetry();
          return;
        }
        [[fallthrough]];
      case Answer::Continue:
      case Answer::Default:
      case Answer::Reject:
        // The system's own evaluation decides.
        if (isTrusted(*pending.space->serverTrust())) {
          acceptChainAndRetry();
        } else {
          fail(makeURLError(NSURLErrorServerCertificateUntrusted, currentURL(),
                            Error::make(std::string(NSOSStatusErrorDomain), errSSLXCertChainInvalid)));
        }
        return;
      case Answer::Cancel:
        fail(makeURLError(NSURLErrorUserCancelledAuthentication, currentURL()));
        return;
    }
  }

  // Default uses the stored credential only on the first attempt: a second 401 for the same space
  // has 1 previous failure, becomes Continue, and the 401 itself is delivered. Use needs both a
  // user and a password; otherwise the held response is delivered. Credentials apply to every
  // later exchange of the load.
  void answerRealm(const URLConnection::Private::Pending& pending, Answer kind, URLCredentialRef credential) {
    if (kind == Answer::Default) {
      if (pending.proposed && pending.previousFailures == 0) {
        kind = Answer::Use;
        credential = pending.proposed;
      } else {
        kind = Answer::Continue;
      }
    }
    switch (kind) {
      case Answer::Use: {
        if (!credential || !credential->user() || !credential->password()) {
          deliverHeldResponse();
          return;
        }
        if (!d.delegate || d.delegate->connectionShouldUseCredentialStorage(connection)) {
          URLCredentialStorage::sharedCredentialStorage().setCredential(credential, *pending.space);
        }
        auto dictionary = Dictionary::make();
        dictionary->setObject(*credential->user(), kCFHTTPAuthenticationUsername);
        dictionary->setObject(*credential->password(), kCFHTTPAuthenticationPassword);
        d.authentication = pending.authentication;
        d.authenticationCredentials = dictionary;
        if (d.stream) {
          d.stream->setClient(0, {});
          d.stream->close();
        }
        startExchange();
        return;
      }
      case Answer::Continue:
      case Answer::Reject:
      case Answer::Default:
        deliverHeldResponse();
        return;
      case Answer::Cancel:
        fail(makeURLError(NSURLErrorUserCancelledAuthentication, currentURL()));
        return;
    }
  }

  // May be called from any thread; the answer is carried out on the connection's loop, and only
  // while the connection lives and the challenge's identifier is still pending.
  static void postAnswer(URLConnection& connection, const URLAuthenticationChallenge& challenge, Answer kind,
                         URLCredentialRef credential) {
    std::weak_ptr<URLConnection> weak = connection.weak_from_this();
    long id = challenge.identifier();
    Steps{connection, *connection.d_}.post([weak, id, kind, credential] {
      if (auto self = weak.lock()) Steps{*self, *self->d_}.answer(id, kind, credential);
    });
  }
};

// With no answer from canAuthenticateAgainstProtectionSpace, server-trust and client-certificate
// challenges are not offered to the delegate. A delegate returning true from
// didReceiveAuthenticationChallenge takes over answering; otherwise default handling applies.
void URLConnectionDelegate::connectionWillSendRequestForAuthenticationChallenge(
    URLConnection& connection, const URLAuthenticationChallenge& challenge) {
  const std::string& method = challenge.protectionSpace().authenticationMethod();
  auto answered = connectionCanAuthenticateAgainstProtectionSpace(connection, challenge.protectionSpace());
  bool ask = answered ? *answered
                      : method != NSURLAuthenticationMethodServerTrust && method != NSURLAuthenticationMethodClientCertificate;
  if (ask && connectionDidReceiveAuthenticationChallenge(connection, challenge)) return;
  connection.performDefaultHandling(challenge);
}

// One-shot; schedules on the current loop's default mode if nothing is scheduled. The first
// exchange is posted, so delegate callbacks come from the loop and never from inside start.
void URLConnection::start() {
  if (d_->started || d_->ended) return;
  d_->started = true;
  if (d_->schedules.empty()) scheduleInRunLoop(RunLoop::current(), kDefaultRunLoopMode);
  d_->keepAlive = shared_from_this();
  std::weak_ptr<URLConnection> weak = weak_from_this();
  Steps{*this, *d_}.post([weak] {
    if (auto self = weak.lock()) Steps{*self, *self->d_}.startExchange();
  });
}

// Ends the load without telling the delegate; self keeps the connection alive until return, since
// dropping keepAlive may release the last reference.
void URLConnection::cancel() {
  if (d_->ended) return;
  auto self = shared_from_this();
  Steps{*this, *d_}.end();
  d_->delegate.reset();
  d_->keepAlive.reset();
}


// Each answer method posts its kind to the connection's loop; none acts directly on the calling
// thread.
void URLConnection::useCredential(const URLCredentialRef& credential, const URLAuthenticationChallenge& challenge) {
  Steps::postAnswer(*this, challenge, Steps::Answer::Use, credential);
}
void URLConnection::continueWithoutCredential(const URLAuthenticationChallenge& challenge) {
  Steps::postAnswer(*this, challenge, Steps::Answer::Continue, nullptr);
}
void URLConnection::cancelAuthenticationChallenge(const URLAuthenticationChallenge& challenge) {
  Steps::postAnswer(*this, challenge, Steps::Answer::Cancel, nullptr);
}
void URLConnection::performDefaultHandling(const URLAuthenticationChallenge& challenge) {
  Steps::postAnswer(*this, challenge, Steps::Answer::Default, nullptr);
}
void URLConnection::rejectProtectionSpaceAndContinue(const URLAuthenticationChallenge& challenge) {
  Steps::postAnswer(*this, challenge, Steps::Answer::Reject, nullptr);
}

namespace {

// Gathers a synchronous load's outcome.
class SynchronousCollector final : public URLConnectionDelegate {
 public:
  // Keeps only the body that follows the latest response.
  void connectionDidReceiveResponse(URLConnection&, const URLResponseRef& response) override {
    this->response = response;
    body.clear();
  }
  void connectionDidReceiveData(URLConnection&, const Data& data) override {
    body.insert(body.end(), data.begin(), data.end());
  }
  void connectionDidFinishLoading(URLConnection&) override { done = true; }
  void connectionDidFailWithError(URLConnection&, const ErrorRef& failure) override {
    error = failure;
    done = true;
  }

  URLResponseRef response;
  Data body;
  ErrorRef error;
  bool done = false;
};

}  // namespace

// Blocks the calling thread by running its current loop in the private mode until the load ends.
// On failure the returned data is empty, while the response seen before the failure is still
// passed back; a request create refuses yields an unsupported-URL error.
Data URLConnection::sendSynchronousRequest(const URLRequest& request, URLResponseRef* response, ErrorRef* error) {
  if (response) *response = nullptr;
  if (error) *error = nullptr;
  auto collector = std::make_shared<SynchronousCollector>();
  auto connection = create(request, collector, false);
  if (!connection) {
    if (error) *error = makeURLError(NSURLErrorUnsupportedURL, request.url() ? request.url()->absoluteString() : "");
    return {};
  }
  auto loop = RunLoop::current();
  connection->scheduleInRunLoop(loop, kSynchronousMode);
  connection->start();
  while (!collector->done) loop->runMode(kSynchronousMode, Date::distantFuture(), true);
  if (response) *response = collector->response;
  if (error) *error = collector->error;
  return collector->error ? Data() : collector->body;
}

}  // namespace talvenor::platform
