// An HTTP message: a request (method, URL, version, headers, optional body)
// that a read stream sends, or a response (status line, version, headers)
// that a read stream fills in as it arrives.
//
// Header names compare without regard to case; setting a header replaces an
// earlier value of that name and keeps its place. A response keeps every
// header line as received (headerLines) and also answers the platform's
// merged dictionary, where repeated names are joined with ", ".
//
// Thread safety: none; a message belongs to one thread at a time. A read
// stream hands out its response only once the header block is complete,
// after which the stream no longer changes it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

inline constexpr const char* kHTTPVersion1_0 = "HTTP/1.0";
inline constexpr const char* kHTTPVersion1_1 = "HTTP/1.1";

class HTTPMessage final {
 public:
  using HeaderLines = std::vector<std::pair<std::string, std::string>>;

  // A request; nullptr when the URL is not an absolute http or https URL or
  // the version is neither "HTTP/1.0" nor "HTTP/1.1".
  static std::shared_ptr<HTTPMessage> createRequest(const std::string& method, const std::string& url,
                                                    const std::string& version = kHTTPVersion1_1);
  static std::shared_ptr<HTTPMessage> createRequest(const std::string& method, const URL& url,
                                                    const std::string& version = kHTTPVersion1_1) {
    return createRequest(method, url.absoluteString(), version);
  }
  // An empty response whose header is not complete yet.
  static std::shared_ptr<HTTPMessage> createEmptyResponse();
  // A complete response (for tests and for callers that make one up).
  static std::shared_ptr<HTTPMessage> createResponse(int statusCode, const std::string& statusLine,
                                                     const std::string& version, HeaderLines headers);

  bool isRequest() const { return isRequest_; }

  // ---- Requests ----
  const std::string& requestMethod() const { return method_; }
  const std::string& requestURL() const { return url_; }

  // ---- Responses ----
  int responseStatusCode() const { return statusCode_; }
  // The whole status line, e.g. "HTTP/1.1 200 OK".
  const std::string& responseStatusLine() const { return statusLine_; }
  bool isHeaderComplete() const { return headerComplete_; }

  // ---- Both ----
  const std::string& version() const { return version_; }
  // Replaces the value of the header of that name (any case), or appends
  // it. An absent value removes the header.
  void setHeaderFieldValue(const std::string& name, std::optional<std::string> value);
  std::optional<std::string> headerFieldValue(const std::string& name) const;
  // Every header, repeated names joined with ", ", in first-seen order.
  DictionaryRef allHeaderFields() const;
  const HeaderLines& headerLines() const { return headers_; }

  // The body sent with a request read stream that has no body stream.
  const Data& body() const { return body_; }
  void setBody(Data body) { body_ = std::move(body); }

  // Used by the read stream while the response arrives: one raw header line
  // (the status line first) without its line end; an empty line completes
  // the header. A new status line (after an interim 1xx answer) starts over.
  void appendResponseHeaderLine(const std::string& line);

  // Observers of a request's response: a read stream tells them, on the
  // thread its client runs on, once the response's header is complete.
  // Authentication objects applied to the request use it to learn whether
  // their credentials were accepted.
  void addResponseObserver(std::function<void(const HTTPMessage& response)> observer);
  void notifyResponseObservers(const HTTPMessage& response) const;

 private:
  HTTPMessage() = default;

  bool isRequest_ = false;
  std::string method_;
  std::string url_;
  std::string version_;
  int statusCode_ = 0;
  std::string statusLine_;
  bool headerComplete_ = false;
  HeaderLines headers_;
  Data body_;
  std::vector<std::function<void(const HTTPMessage&)>> responseObservers_;
};

using HTTPMessageRef = std::shared_ptr<HTTPMessage>;

}  // namespace talvenor::platform
