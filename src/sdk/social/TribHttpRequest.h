// TribHttpRequest: one Tribu API request. It builds the URL request (the
// parameters always travel in the query, also for POST; one optional file
// part as a multipart body), authorizes it with the saved token ("Bearer"
// over https, or a MAC signature over plain http), sends it on a worker
// thread of the global queue that runs its own loop for the connection,
// and hands the body (of any HTTP status) or the connection's error to
// its delegate on the main queue, once. A request whose address cannot be
// built (no URL, or a query the URL parser refuses) fails the same way,
// with NSURLErrorBadURL.
//
// Thread safety: create, start and cancel on the main thread; the load
// runs on the worker, and shouldExit, the only state both threads write,
// is atomic.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/run_loop.h"
#include "platform/net/url_connection.h"
#include "sdk/social/TribAccessToken.h"
#include "sdk/social/TribUtility.h"

namespace talvenor {

class TribHttpRequest;

class TribHttpRequestDelegate {
 public:
  virtual ~TribHttpRequestDelegate() = default;
  virtual void requestResponseWithData(TribHttpRequest& request, const platform::Data& data) = 0;
  virtual void requestFailWithError(TribHttpRequest& request, const platform::ErrorRef& error) = 0;
};

// The one file part of an upload.
struct TribFilePart {
  std::string name;
  std::string filename;
  std::string contenttype;
  platform::Data data;
};

class TribHttpRequest final : public platform::URLConnectionDelegate,
                              public std::enable_shared_from_this<TribHttpRequest> {
 public:
  static constexpr double kDefaultTimeoutInterval = 30;

  // A request for the URL.
  static std::shared_ptr<TribHttpRequest> initWithURL(std::optional<platform::URL> url, TribQuery param);
  // A request for a path of the Tribu API host, "http://<host><path>".
  static std::shared_ptr<TribHttpRequest> initWithPath(const std::string& path, TribQuery param);

  ~TribHttpRequest() override;

  const std::optional<platform::URL>& URL() const { return url_; }
  const TribQuery& param() const { return param_; }
  const std::optional<TribFilePart>& data() const { return data_; }
  void setData(std::optional<TribFilePart> part) { data_ = std::move(part); }
  const std::string& httpMethod() const { return httpMethod_; }
  void setHttpMethod(std::string method) { httpMethod_ = std::move(method); }
  double timeoutInterval() const { return timeoutInterval_; }
  void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
  const std::string& ua() const { return ua_; }
  void setDelegate(std::shared_ptr<TribHttpRequestDelegate> delegate);

  // The saved token, as TribClient reads it.
  static std::optional<TribAccessToken> accessToken();
  // Adds "Authorization" from the saved token (none without one).
  static void addAuthorization(platform::URLRequest& request);
  static void addAuthorization(platform::URLRequest& request, const std::optional<TribAccessToken>& token);
  // The multipart body of the file part and its headers.
  void buildMultipartFormDataPostBody(platform::URLRequest& request) const;
  // The request as it is sent with the saved token, or with `token`
  // (nullopt without a URL).
  std::optional<platform::URLRequest> buildURLRequest() const;
  std::optional<platform::URLRequest> buildURLRequest(const std::optional<TribAccessToken>& token) const;

  // Reads the saved token here, on the starting thread, where the defaults
  // and keychain belong, and sends from a worker.
  void startAsynchronous();
  // No delegate message follows; the load stops.
  void clearDelegateAndCancel();

  // ---- URL connection delegate (worker thread) ----
  void connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponseRef&) override;
  void connectionDidReceiveData(platform::URLConnection&, const platform::Data& data) override;
  void connectionDidFinishLoading(platform::URLConnection&) override;
  void connectionDidFailWithError(platform::URLConnection&, const platform::ErrorRef& error) override;

 private:
  TribHttpRequest(std::optional<platform::URL> url, TribQuery param);

  void runOnWorker(const std::optional<TribAccessToken>& token);
  // Queues the delivery on the main queue and ends the worker's loop.
  void deliver(std::optional<platform::Data> body, platform::ErrorRef error);
  std::shared_ptr<TribHttpRequestDelegate> takeDelegate();

  std::optional<platform::URL> url_;
  TribQuery param_;
  std::optional<TribFilePart> data_;
  std::string httpMethod_ = "GET";
  double timeoutInterval_ = kDefaultTimeoutInterval;
  std::string ua_;

  std::mutex mutex_;  // guards delegate_, workerLoop_, cancelled_
  std::shared_ptr<TribHttpRequestDelegate> delegate_;
  std::shared_ptr<platform::RunLoop> workerLoop_;
  bool cancelled_ = false;
  std::atomic<bool> shouldExit_{false};

  // Worker thread only.
  platform::URLConnectionRef connection_;
  platform::Data responseData_;
};

}  // namespace talvenor
