// A URL request: what URL loading fetches and how (method, header fields,
// body bytes or a body stream, time-out, cache policy, cookie handling).
// One value type stands for both the immutable and the mutable request.
//
// Header field names compare without regard to case; setting a field
// replaces it and keeps the name as first written.
//
// Thread safety: a plain value; copies may be used on different threads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "platform/net/http_body_stream.h"

namespace talvenor::platform {

enum class URLRequestCachePolicy {
  UseProtocolCachePolicy = 0,
  ReloadIgnoringLocalCacheData = 1,
  ReturnCacheDataElseLoad = 2,
  ReturnCacheDataDontLoad = 3,
};

// The kind of traffic a request carries, a hint the system may use to
// schedule it. Stored and copied with the request; loading here does not
// act on it.
enum class URLRequestNetworkServiceType : unsigned {
  Default = 0,
  VoIP = 1,
  Video = 2,
  Background = 3,
  Voice = 4,
};

class URLRequest final {
 public:
  static constexpr double kDefaultTimeoutInterval = 60;

  URLRequest() = default;
  explicit URLRequest(std::optional<URL> url,
                      URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy,
                      double timeoutInterval = kDefaultTimeoutInterval)
      : url_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(timeoutInterval) {}

  const std::optional<URL>& url() const { return url_; }
  void setURL(std::optional<URL> url) { url_ = std::move(url); }
  URLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
  void setCachePolicy(URLRequestCachePolicy policy) { cachePolicy_ = policy; }
  // Seconds of silence after which the load fails.
  double timeoutInterval() const { return timeoutInterval_; }
  void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
  const std::optional<URL>& mainDocumentURL() const { return mainDocumentURL_; }
  void setMainDocumentURL(std::optional<URL> url) { mainDocumentURL_ = std::move(url); }

  const std::string& HTTPMethod() const { return method_; }
  void setHTTPMethod(std::string method) { method_ = std::move(method); }

  // Every field, in the order first set.
  const std::vector<std::pair<std::string, std::string>>& allHTTPHeaderFields() const { return headers_; }
  // Replaces every field.
  void setAllHTTPHeaderFields(std::vector<std::pair<std::string, std::string>> fields);
  std::optional<std::string> valueForHTTPHeaderField(const std::string& name) const;
  // Sets the field; nullopt removes it.
  void setValue(std::optional<std::string> value, const std::string& name);
  // Appends to the field's value with a comma, or sets it.
  void addValue(const std::string& value, const std::string& name);

  // The body: bytes, or a stream read as the request is sent (one or the
  // other; setting one clears the other).
  const std::optional<Data>& HTTPBody() const { return body_; }
  void setHTTPBody(std::optional<Data> body);
  const HTTPBodyStreamRef& HTTPBodyStream() const { return bodyStream_; }
  void setHTTPBodyStream(HTTPBodyStreamRef stream);

  // Whether cookies from the shared store are sent and cookies of the
  // response stored (default true).
  bool HTTPShouldHandleCookies() const { return handleCookies_; }
  void setHTTPShouldHandleCookies(bool handle) { handleCookies_ = handle; }
  bool HTTPShouldUsePipelining() const { return pipelining_; }
  void setHTTPShouldUsePipelining(bool pipelining) { pipelining_ = pipelining; }
  bool allowsCellularAccess() const { return allowsCellular_; }
  void setAllowsCellularAccess(bool allows) { allowsCellular_ = allows; }
  URLRequestNetworkServiceType networkServiceType() const { return serviceType_; }
  void setNetworkServiceType(URLRequestNetworkServiceType type) { serviceType_ = type; }

 private:
  std::optional<URL> url_;
  URLRequestCachePolicy cachePolicy_ = URLRequestCachePolicy::UseProtocolCachePolicy;
  double timeoutInterval_ = kDefaultTimeoutInterval;
  std::optional<URL> mainDocumentURL_;
  std::string method_ = "GET";
  std::vector<std::pair<std::string, std::string>> headers_;
  std::optional<Data> body_;
  HTTPBodyStreamRef bodyStream_;
  bool handleCookies_ = true;
  bool pipelining_ = false;
  bool allowsCellular_ = true;
  URLRequestNetworkServiceType serviceType_ = URLRequestNetworkServiceType::Default;
};

}  // namespace talvenor::platform
