// RORequest: one older-Tribu HTTP call. It sends its form fields as a
// URL-encoded body, or as a multipart body with the photo part when an
// "upload" field is present, with the SDK's User-Agent and a 60 s
// time-out, never from a cache; it reads the reply with the REST API's
// conventions ("true", "false", error dictionaries) and reports to its
// delegate, and to an optional debug delegate, on the run loop that
// started it.
//
// The delegate hears, in order: requestLoading, requestDidReceiveResponse,
// then at the end requestDidLoadRawResponse and either requestDidLoad or a
// failure (requestDidFailWithROError when it answers that, else
// requestDidFailWithError). Destroying the request cancels a running
// connection; nothing more is heard.
//
// Thread safety: make, connect and destroy on one thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/background_work.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "platform/net/url_connection.h"
#include "sdk/tribuold/RORequestParam.h"
#include "sdk/tribuold/ROResponse.h"

namespace talvenor {

class RORequest;

// The delegate methods whose presence changes what the request does.
enum class RORequestDelegateMethod { DidLoad, DidFailWithError, DidFailWithROError };

class RORequestDelegate {
 public:
  virtual ~RORequestDelegate() = default;
  // Whether the delegate answers the method; all do unless overridden.
  virtual bool respondsToMethod(RORequestDelegateMethod) const { return true; }

  virtual void requestLoading(RORequest&) {}
  virtual void requestDidReceiveResponse(RORequest&, const platform::URLResponseRef&) {}
  virtual void requestDidFailWithError(RORequest&, const platform::ErrorRef&) {}
  // The parsed result: a dictionary or array, or the raw bytes as data when
  // the reply did not parse.
  virtual void requestDidLoad(RORequest&, const platform::Value&) {}
  virtual void requestDidLoadRawResponse(RORequest&, const platform::Data&) {}
  virtual void requestDidFailWithROError(RORequest&, const platform::ErrorRef&) {}
};

// Told what goes to the server and what comes back, with the call's method.
class RORequestDebugDelegate {
 public:
  virtual ~RORequestDebugDelegate() = default;
  virtual void requestToServer(const std::string& text, const std::string& method) { (void)text, (void)method; }
  virtual void responseFormServer(const std::string& text, const std::string& method) { (void)text, (void)method; }
  virtual void otherErrors(const std::string& text, const std::string& method) { (void)text, (void)method; }
};

class RORequest final : public platform::URLConnectionDelegate, public std::enable_shared_from_this<RORequest> {
 public:
  static constexpr const char* kErrorDomain = "tribuErrDomain";
  // The code of reply errors that name none.
  static constexpr long kReplyErrorCode = 10000;
  static constexpr const char* kFalseReplyMessage = "This operation cann't be completed!";
  static constexpr const char* kSDKName = "Tribu iOS SDK v3.0";
  static constexpr double kTimeoutInterval = 60;
  static constexpr const char* kBoundary = "4k4gvEbr6gAFzOucHcxrKbXlHiLGymUBTlde8";

  // A request for the call description: its fields are the parameter's
  // requestParamToDictionary.
  static std::shared_ptr<RORequest> getRequestWithParam(const RORequestParamRef& param, std::string httpMethod,
                                                        std::weak_ptr<RORequestDelegate> delegate,
                                                        std::string requestURL);
  // A request for the fields as given, with a plain RORequestParam.
  static std::shared_ptr<RORequest> getRequestWithParams(const platform::DictionaryRef& params,
                                                         std::string httpMethod,
                                                         std::weak_ptr<RORequestDelegate> delegate,
                                                         std::string requestURL);

  // The base, "?" (or "&" when it has a query), then "key=value" pairs
  // joined by "&": pictures and data are left out, other values escaped as
  // UTF-8 with "!*'();:@&=+$,/?%#[]" as well. The method changes nothing.
  static std::string serializeURL(const std::string& baseURL, const platform::DictionaryRef& params,
                                  const std::string& httpMethod = "GET");
  static std::string escapedQueryValue(const platform::Value& value);
  // Fetches the URL on the calling thread and parses the UTF-8 body as
  // JSON; absent on any failure.
  static platform::Value getRequestSessionKeyWithParams(const std::string& url);

  RORequest() = default;
  ~RORequest() override;
  RORequest(const RORequest&) = delete;
  RORequest& operator=(const RORequest&) = delete;

  std::shared_ptr<RORequestDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<RORequestDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<RORequestDebugDelegate> debugDelegate() const { return debugDelegate_.lock(); }
  void setDebugDelegate(std::weak_ptr<RORequestDebugDelegate> delegate) { debugDelegate_ = std::move(delegate); }
  const std::string& url() const { return url_; }
  const std::string& httpMethod() const { return httpMethod_; }
  const platform::DictionaryRef& params() const { return params_; }
  const platform::URLConnectionRef& connection() const { return connection_; }
  const std::optional<platform::Data>& responseData() const { return responseData_; }
  const RORequestParamRef& requestParamObject() const { return requestParamObject_; }
  const ROResponseRef& responseObject() const { return responseObject_; }

  // Builds the HTTP request and starts loading at once.
  void connect();
  // The request connect() sends.
  platform::URLRequest makeURLRequest();
  // The form body, or the multipart body when isKindOfUIImage.
  platform::Data generatePostBody();
  // Whether the fields hold "upload".
  bool isKindOfUIImage() const;
  void handleResponseData(const platform::Data& data);
  // The result of the reply: a dictionary or array; absent with *error
  // set when the reply says the call failed; absent alone when it is not
  // JSON (or not UTF-8).
  platform::Value parseJsonResponse(const platform::Data& data, platform::ErrorRef* error);
  void failWithError(const platform::ErrorRef& error);
  static platform::ErrorRef formError(long code, const platform::DictionaryRef& userInfo);

  // ---- URLConnectionDelegate ----
  void connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponseRef& response) override;
  void connectionDidReceiveData(platform::URLConnection&, const platform::Data& data) override;
  platform::CachedURLResponseRef connectionWillCacheResponse(platform::URLConnection&,
                                                             const platform::CachedURLResponseRef&) override;
  void connectionDidFinishLoading(platform::URLConnection&) override;
  void connectionDidFailWithError(platform::URLConnection&, const platform::ErrorRef& error) override;

 private:
  static std::shared_ptr<RORequest> make(RORequestParamRef param, platform::DictionaryRef params,
                                         std::string httpMethod, std::weak_ptr<RORequestDelegate> delegate,
                                         std::string requestURL);
  bool delegateAnswers(RORequestDelegateMethod method) const;
  std::optional<std::string> paramMethod() const;
  void finish();

  std::weak_ptr<RORequestDelegate> delegate_;
  std::weak_ptr<RORequestDebugDelegate> debugDelegate_;
  std::string url_;
  std::string httpMethod_;
  platform::DictionaryRef params_;
  platform::URLConnectionRef connection_;
  // Held while the connection runs: a virtual clock then waits for the
  // reply instead of running on to the time-out.
  std::optional<platform::BackgroundWork::Scope> inFlight_;
  std::optional<platform::Data> responseData_;
  RORequestParamRef requestParamObject_;
  ROResponseRef responseObject_;
};

using RORequestRef = std::shared_ptr<RORequest>;

}  // namespace talvenor
