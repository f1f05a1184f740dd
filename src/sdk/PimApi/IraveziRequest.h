// The Pim SDK's one-shot HTTP request: one URL connection of the platform,
// GET with the parameters in the query or POST with a form or multipart
// body, the fixed user agent "IraveziConnect", a 60 s time-out, the
// sign-in cookie, and a reply parsed as JSON (with the open platform's
// "true", "false" and error conventions) handed to a delegate.
//
// Replies are never cached and always fetched afresh. The delegate hears,
// in order: requestLoading, requestDidReceiveResponse for every response
// head (each head starts the reply buffer afresh), then at the end
// requestDidLoadRawResponse with the raw bytes and either requestDidLoad
// (parsed result, possibly none) or requestDidFailWithError. After cancel()
// nothing more is heard.
//
// A reply is collected up to the bound of the script package download
// (JsPackageFetch::maxBytes()); one announced or grown past it is
// abandoned and fails with NSURLErrorDataLengthExceedsMaximum.
//
// The "skey" of the cookie is a sign-in secret: nothing here logs or shows
// it.
//
// Thread safety: make, connect and cancel on one thread; the delegate is
// called on that thread's run loop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/background_work.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "platform/net/url_connection.h"

namespace talvenor {

class IraveziRequest;

// Every method is optional; the defaults do nothing.
class IraveziRequestDelegate {
 public:
  virtual ~IraveziRequestDelegate() = default;
  // The request starts.
  virtual void requestLoading(IraveziRequest&) {}
  virtual void requestDidReceiveResponse(IraveziRequest&, const platform::URLResponseRef&) {}
  virtual void requestDidFailWithError(IraveziRequest&, const platform::ErrorRef&) {}
  // The parsed reply (a dictionary, an array or absent) and its raw bytes.
  virtual void requestDidLoad(IraveziRequest&, const platform::Value& result, const platform::Data& data) {
    (void)result, (void)data;
  }
  virtual void requestDidLoadRawResponse(IraveziRequest&, const platform::Data&) {}
  // Upload progress.
  virtual void requestDidSendBodyData(IraveziRequest&, long long bytesWritten, long long totalBytesWritten,
                                      long long totalBytesExpectedToWrite) {
    (void)bytesWritten, (void)totalBytesWritten, (void)totalBytesExpectedToWrite;
  }
  // Progress of a download to a file. The platform's URL connection reports
  // it only for downloads of that kind, which this request never makes.
  virtual void requestDidWriteData(IraveziRequest&, long long bytesWritten, long long totalBytesWritten,
                                   long long expectedTotalBytes) {
    (void)bytesWritten, (void)totalBytesWritten, (void)expectedTotalBytes;
  }
};

class IraveziRequest final : public platform::URLConnectionDelegate,
                             public std::enable_shared_from_this<IraveziRequest> {
 public:
  // The error domain of replies that say the call failed.
  static constexpr const char* kErrorDomain = "iraveziErrDomain";
  // The code of such errors unless the reply names one ("error_code").
  static constexpr long kReplyErrorCode = 10000;
  static constexpr const char* kUserAgent = "IraveziConnect";
  static constexpr double kTimeoutInterval = 60;
  // The multipart boundary (40 characters).
  static constexpr const char* kBoundary = "od2ER5ioefd682HE14eh2n82n9M7rEu2nH85XQY1";

  // A request with the delegate, URL and method set and the parameters
  // copied (values: strings, images or binary data). It does not start.
  static std::shared_ptr<IraveziRequest> getRequestWithParams(const platform::DictionaryRef& params,
                                                              std::string httpMethod,
                                                              std::weak_ptr<IraveziRequestDelegate> delegate,
                                                              std::string requestURL);

  // The full GET URL: the base, "?" (or "&" when it has a query) and the
  // escaped parameters joined by "&"; image and data values are left out.
  static std::string serializeURL(const std::string& baseUrl, const platform::DictionaryRef& params);
  static std::string serializeURL(const std::string& baseUrl, const platform::DictionaryRef& params,
                                  const std::string& httpMethod);

  IraveziRequest() = default;
  // Cancels a running connection; the delegate hears nothing more.
  ~IraveziRequest() override;
  IraveziRequest(const IraveziRequest&) = delete;
  IraveziRequest& operator=(const IraveziRequest&) = delete;

  std::weak_ptr<IraveziRequestDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<IraveziRequestDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::string& url() const { return url_; }
  void setUrl(std::string url) { url_ = std::move(url); }
  const std::string& httpMethod() const { return httpMethod_; }
  void setHttpMethod(std::string method) { httpMethod_ = std::move(method); }
  // The parameters, made empty on first use.
  const platform::DictionaryRef& params();
  // Extra request headers (string to string), made empty on first use.
  const platform::DictionaryRef& httpHeaders();
  const platform::URLConnectionRef& connection() const { return connection_; }
  // The reply body received so far (absent before the first response head).
  const std::optional<platform::Data>& responseText() const { return responseText_; }

  // Builds the URL request and starts it.
  void connect();
  // Tells the delegate requestLoading and starts `request` as it stands.
  void connectWithRequest(const platform::URLRequest& request);
  // Cancels the running connection and forgets the delegate. The connection
  // object is kept, so loading() stays true until the request goes.
  void cancel();
  // True while a connection exists (from the start until the reply or the
  // failure has been handled).
  bool loading() const { return connection_ != nullptr; }
  // The most reply bytes a request collects.
  static std::uint64_t maxReplyBytes();

  // The steps of a request, in the order they run.
  platform::URLRequest makeURLRequest();
  // The multipart body (parameters with an image or data value).
  platform::Data generatePostBody();
  // The URL-encoded form body.
  platform::Data generateOtherPostBody();
  static void utfAppendBody(platform::Data& body, std::string_view text);
  void handleResponseData(const platform::Data& data);
  // The parsed reply: a dictionary or array; absent with *error set when
  // the reply says the call failed; absent alone when it is not JSON.
  platform::Value parseJsonResponse(const platform::Data& data, platform::ErrorRef* error);
  platform::ErrorRef formError(long code, const platform::DictionaryRef& userInfo);
  void failWithError(const platform::ErrorRef& error);

  // ---- URLConnectionDelegate ----
  void connectionDidSendBodyData(platform::URLConnection&, long long bytesWritten, long long totalBytesWritten,
                                 long long totalBytesExpectedToWrite) override;
  void connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponseRef& response) override;
  void connectionDidReceiveData(platform::URLConnection&, const platform::Data& data) override;
  platform::CachedURLResponseRef connectionWillCacheResponse(platform::URLConnection&,
                                                             const platform::CachedURLResponseRef&) override;
  void connectionDidFinishLoading(platform::URLConnection&) override;
  void connectionDidFailWithError(platform::URLConnection&, const platform::ErrorRef& error) override;

 private:
  // The delegate, or nullptr when it is gone or forgotten.
  std::shared_ptr<IraveziRequestDelegate> liveDelegate() const { return delegate_.lock(); }
  // Starts a connection for `request`; a request the platform cannot load
  // fails on the next turn of the loop, as the platform reports it.
  void start(const platform::URLRequest& request);
  // Drops the reply buffer and the connection once the load has ended.
  void finish();
  // Ends a reply past maxReplyBytes: the load stops and the delegate hears
  // the error.
  void failTooLarge();

  std::weak_ptr<IraveziRequestDelegate> delegate_;
  std::string url_;
  std::string httpMethod_;
  platform::DictionaryRef params_;
  platform::URLConnectionRef connection_;
  // A request on its way counts as work in flight, as the other request
  // kinds do, so a virtual clock waits for its reply instead of running on
  // to its time-out.
  std::optional<platform::BackgroundWork::Scope> inFlight_;
  std::optional<platform::Data> responseText_;
  platform::DictionaryRef httpHeaders_;
};

}  // namespace talvenor
