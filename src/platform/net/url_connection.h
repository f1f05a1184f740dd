// A URL connection: loads one URL request over HTTP(S) and reports to its
// delegate on the run loops and modes it is scheduled in, in the platform's
// order: authentication challenges (a server's TLS trust before anything
// is sent, then 401/407 realms), redirect decisions, body bytes sent, the
// response, its data, the offer to cache it (made for every response that
// came from the network with a body of at most 16 MiB, which is all the
// connection keeps of a body), and finally finish or fail.
//
// On top of the stream layer it does what the platform's URL loading does:
// follows redirects (301, 302, 303 and 307/308; a POST becomes a GET on
// 301-303), decodes gzip and deflate bodies (one that decodes to more
// than 256 MiB fails, NSURLErrorCannotDecodeContentData), sends and stores
// cookies (unless the request says not to), answers Basic and Digest
// challenges with the delegate's or the stored credentials, and times out
// after the request's time-out of silence.
//
// The connection keeps its delegate until it finishes, fails or is
// cancelled. No delegate call follows cancel().
//
// Thread safety: create, schedule, start and cancel on the thread whose run
// loop the connection is (or will be) scheduled on. Challenge answers may
// come from any thread; they are carried over to that loop.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/run_loop.h"
#include "platform/net/url_authentication_challenge.h"
#include "platform/net/url_request.h"
#include "platform/net/url_response.h"

namespace talvenor::platform {

class URLConnection;

// Every method is optional; the defaults are the platform's behaviour when
// a delegate does not answer a method.
class URLConnectionDelegate {
 public:
  virtual ~URLConnectionDelegate() = default;

  // ---- Authentication ----
  // The default asks connectionCanAuthenticateAgainstProtectionSpace and
  // connectionDidReceiveAuthenticationChallenge, and otherwise performs the
  // default handling (the system's trust evaluation; a stored credential).
  virtual void connectionWillSendRequestForAuthenticationChallenge(URLConnection& connection,
                                                                   const URLAuthenticationChallenge& challenge);
  // nullopt: not answered (server trust and client certificates then get
  // the default handling, other spaces reach the delegate).
  virtual std::optional<bool> connectionCanAuthenticateAgainstProtectionSpace(URLConnection&,
                                                                              const URLProtectionSpace&) {
    return std::nullopt;
  }
  // True when the delegate takes the challenge and will answer it through
  // its sender (now or later); false: not answered.
  virtual bool connectionDidReceiveAuthenticationChallenge(URLConnection&, const URLAuthenticationChallenge&) {
    return false;
  }
  virtual bool connectionShouldUseCredentialStorage(URLConnection&) { return true; }

  // ---- Loading ----
  // A redirect to `request`; the answer is the request to send (possibly
  // another one) or nullopt to stop and take the redirect response as the
  // final one.
  virtual std::optional<URLRequest> connectionWillSendRequest(URLConnection&, const URLRequest& request,
                                                              const URLResponseRef& redirectResponse) {
    (void)redirectResponse;
    return request;
  }
  virtual void connectionDidSendBodyData(URLConnection&, long long bytesWritten, long long totalBytesWritten,
                                         long long totalBytesExpectedToWrite) {
    (void)bytesWritten, (void)totalBytesWritten, (void)totalBytesExpectedToWrite;
  }
  virtual void connectionDidReceiveResponse(URLConnection&, const URLResponseRef&) {}
  virtual void connectionDidReceiveData(URLConnection&, const Data&) {}
  // The response offered for caching; the answer is what to cache
  // (nullptr: nothing).
  virtual CachedURLResponseRef connectionWillCacheResponse(URLConnection&, const CachedURLResponseRef& proposed) {
    return proposed;
  }
  virtual void connectionDidFinishLoading(URLConnection&) {}
  virtual void connectionDidFailWithError(URLConnection&, const ErrorRef&) {}
};

class URLConnection final : public std::enable_shared_from_this<URLConnection>,
                            public URLAuthenticationChallengeSender {
 public:
  // nullptr when the request cannot be loaded (no URL, not http or https).
  // With startImmediately the connection is scheduled on the current
  // thread's loop in the default mode and started.
  static std::shared_ptr<URLConnection> create(const URLRequest& request,
                                               std::shared_ptr<URLConnectionDelegate> delegate,
                                               bool startImmediately = true);
  static bool canHandleRequest(const URLRequest& request);

  // Loads on the calling thread, running its loop in a private mode until
  // the load ends: the body, or empty with *error set.
  static Data sendSynchronousRequest(const URLRequest& request, URLResponseRef* response, ErrorRef* error);

  ~URLConnection() override;
  URLConnection(const URLConnection&) = delete;
  URLConnection& operator=(const URLConnection&) = delete;

  void scheduleInRunLoop(const std::shared_ptr<RunLoop>& loop, const RunLoopMode& mode);
  void unscheduleFromRunLoop(const std::shared_ptr<RunLoop>& loop, const RunLoopMode& mode);
  // Starts loading; unscheduled, the connection is first scheduled on the
  // current loop in the default mode. Later calls do nothing.
  void start();
  // Stops loading; no delegate call follows.
  void cancel();

  const URLRequest& originalRequest() const { return originalRequest_; }
  // The request being sent now (after redirects).
  URLRequest currentRequest() const;

  // ---- URLAuthenticationChallengeSender ----
  void useCredential(const URLCredentialRef& credential, const URLAuthenticationChallenge& challenge) override;
  void continueWithoutCredential(const URLAuthenticationChallenge& challenge) override;
  void cancelAuthenticationChallenge(const URLAuthenticationChallenge& challenge) override;
  void performDefaultHandling(const URLAuthenticationChallenge& challenge) override;
  void rejectProtectionSpaceAndContinue(const URLAuthenticationChallenge& challenge) override;

  struct Private;
  struct Steps;

 private:
  friend struct Steps;
  URLConnection(const URLRequest& request, std::shared_ptr<URLConnectionDelegate> delegate);

  URLRequest originalRequest_;
  std::unique_ptr<Private> d_;
};

using URLConnectionRef = std::shared_ptr<URLConnection>;

}  // namespace talvenor::platform
