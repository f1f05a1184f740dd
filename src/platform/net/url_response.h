// URL responses: the metadata of a loaded resource (URL, MIME type, text
// encoding name, expected length) and, for HTTP, the status code and the
// header fields. CachedURLResponse pairs a response with its body, as URL
// loading offers it for caching.
//
// Thread safety: immutable after creation; may be shared across threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

class URLResponse {
 public:
  URLResponse(URL url, std::optional<std::string> mimeType, long long expectedContentLength,
              std::optional<std::string> textEncodingName);
  virtual ~URLResponse() = default;

  const URL& url() const { return url_; }
  const std::optional<std::string>& MIMEType() const { return mimeType_; }
  // -1 when unknown.
  long long expectedContentLength() const { return expectedContentLength_; }
  // The "charset" parameter of the content type, lower case, or nullopt.
  const std::optional<std::string>& textEncodingName() const { return textEncodingName_; }
  // The last path component of the URL, or "Unknown".
  std::string suggestedFilename() const;

 private:
  URL url_;
  std::optional<std::string> mimeType_;
  long long expectedContentLength_;
  std::optional<std::string> textEncodingName_;
};

class HTTPURLResponse final : public URLResponse {
 public:
  // MIME type, encoding and length are read from the header fields.
  HTTPURLResponse(URL url, int statusCode, std::string httpVersion, DictionaryRef headerFields);

  int statusCode() const { return statusCode_; }
  const std::string& HTTPVersion() const { return version_; }
  // The header fields as received, repeated names joined with ", ".
  const DictionaryRef& allHeaderFields() const { return headerFields_; }
  // A field by name, compared without regard to case.
  std::optional<std::string> valueForHTTPHeaderField(const std::string& name) const;

  // The platform's lower-case text for a status code ("not found").
  static std::string localizedStringForStatusCode(int statusCode);

 private:
  int statusCode_;
  std::string version_;
  DictionaryRef headerFields_;
};

using URLResponseRef = std::shared_ptr<const URLResponse>;
using HTTPURLResponseRef = std::shared_ptr<const HTTPURLResponse>;

enum class URLCacheStoragePolicy { Allowed = 0, AllowedInMemoryOnly = 1, NotAllowed = 2 };

class CachedURLResponse final {
 public:
  CachedURLResponse(URLResponseRef response, Data data,
                    URLCacheStoragePolicy storagePolicy = URLCacheStoragePolicy::Allowed)
      : response_(std::move(response)), data_(std::move(data)), storagePolicy_(storagePolicy) {}
  const URLResponseRef& response() const { return response_; }
  const Data& data() const { return data_; }
  URLCacheStoragePolicy storagePolicy() const { return storagePolicy_; }

 private:
  URLResponseRef response_;
  Data data_;
  URLCacheStoragePolicy storagePolicy_;
};

using CachedURLResponseRef = std::shared_ptr<const CachedURLResponse>;

// MIME type and charset of a "Content-Type" value, both lower case.
void parseContentType(const std::string& contentType, std::optional<std::string>* mimeType,
                      std::optional<std::string>* charset);

}  // namespace talvenor::platform
