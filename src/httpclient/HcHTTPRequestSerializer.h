// The request serializer of the HTTP client: builds requests from a method,
// a URL text and parameters, with default header fields (Accept-Language,
// User-Agent and whatever the caller adds), request properties copied once
// the caller has set them, and parameters encoded as a query string (in the
// URL for GET, HEAD and DELETE, otherwise as a form body).
//
// A header field the request already has always wins over a default, and a
// request property (time-out, cache policy...) is only touched once the
// caller has set it on the serializer.
//
// Serializers are archivable (headers and query style) and copyable
// (headers, style and query block; the rest starts fresh).
//
// Thread safety: none of its own. Configure and use a serializer on one
// thread (the main thread in the application); make it there too, since
// its User-Agent reads the device settings.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "httpclient/HcMultipartFormData.h"
#include "httpclient/HcURLRequestSerialization.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/keyed_archive.h"

namespace talvenor {

// How parameters become a query string. Only the built-in encoding is
// defined; any other style sends no parameters.
enum HcHTTPRequestQueryStringSerializationStyle : unsigned {
  HcHTTPRequestQueryStringDefaultStyle = 0,
};

class HcHTTPRequestSerializer : public platform::Object,
                                public platform::Archivable,
                                public HcURLRequestSerialization {
 public:
  // The caller's own query encoder: the query text for the request and
  // parameters, or nullopt (with *error set) when it cannot encode them.
  using QueryStringSerialization = std::function<std::optional<std::string>(
      const platform::URLRequest& request, const platform::Value& parameters, platform::ErrorRef* error)>;

  static std::shared_ptr<HcHTTPRequestSerializer> serializer();
  // Sets the defaults; public so that the archive registry can make one.
  HcHTTPRequestSerializer();
  HcHTTPRequestSerializer(const HcHTTPRequestSerializer&) = delete;
  HcHTTPRequestSerializer& operator=(const HcHTTPRequestSerializer&) = delete;

  // The names of the request properties that are copied to requests once
  // set, in the order they are applied.
  static const std::vector<std::string>& observedRequestKeyPaths();

  // A platform string-encoding number (4, UTF-8, by default) for query
  // text and form bodies.
  std::uint32_t stringEncoding() const { return stringEncoding_; }
  void setStringEncoding(std::uint32_t encoding) { stringEncoding_ = encoding; }

  // The request properties; each setter marks the property as set.
  bool allowsCellularAccess() const { return allowsCellularAccess_; }
  void setAllowsCellularAccess(bool allows);
  unsigned cachePolicy() const { return cachePolicy_; }
  void setCachePolicy(unsigned policy);
  bool HTTPShouldHandleCookies() const { return HTTPShouldHandleCookies_; }
  void setHTTPShouldHandleCookies(bool handle);
  bool HTTPShouldUsePipelining() const { return HTTPShouldUsePipelining_; }
  void setHTTPShouldUsePipelining(bool pipelining);
  unsigned networkServiceType() const { return networkServiceType_; }
  void setNetworkServiceType(unsigned type);
  double timeoutInterval() const { return timeoutInterval_; }  // seconds
  void setTimeoutInterval(double seconds);
  // The names of the properties set so far.
  const std::set<std::string>& mutableObservedChangedKeyPaths() const { return changedKeyPaths_; }

  // Upper-case methods whose parameters go into the URL.
  const std::set<std::string>& HTTPMethodsEncodingParametersInURI() const { return methodsInURI_; }
  void setHTTPMethodsEncodingParametersInURI(std::set<std::string> methods) { methodsInURI_ = std::move(methods); }

  // Default header fields: an immutable copy.
  platform::DictionaryRef HTTPRequestHeaders() const { return headers_->copy(); }
  // Sets a default field; nullopt removes it.
  void setValue(std::optional<std::string> value, std::string_view field);
  // "Authorization: Basic <Base64 of user:password>".
  void setAuthorizationHeaderFieldWithUsername(std::string_view username, std::string_view password);
  // "Authorization: Token token=\"<token>\"".
  void setAuthorizationHeaderFieldWithToken(std::string_view token);
  void clearAuthorizationHeader();

  unsigned queryStringSerializationStyle() const { return queryStyle_; }
  // Stores the style and drops any query block.
  void setQueryStringSerializationWithStyle(unsigned style);
  // The block wins over the style from now on.
  void setQueryStringSerializationWithBlock(QueryStringSerialization block);

  // A new request for the method and URL text (a text that is no URL gives
  // a request without URL), with the set properties, default headers and
  // parameters applied through requestBySerializingRequest.
  std::optional<platform::URLRequest> requestWithMethod(std::string_view method, std::string_view URLString,
                                                        const platform::Value& parameters,
                                                        platform::ErrorRef* error = nullptr) const;

  std::optional<platform::URLRequest> requestBySerializingRequest(const platform::URLRequest& request,
                                                                  const platform::Value& parameters,
                                                                  platform::ErrorRef* error) const override;

  // ---- Multipart forms ----
  using ConstructingBodyBlock = std::function<void(HcMultipartFormData& formData)>;
  using WriteCompletionHandler = std::function<void(const platform::ErrorRef& error)>;

  // A request for the method and URL text (parameters never in the URL)
  // whose body is a multipart form: one form-field part per flattened
  // parameter pair (data as it is, null as empty, anything else as its
  // description in stringEncoding), then the parts the block appends.
  // Without any part the request has no body at all.
  platform::URLRequest multipartFormRequestWithMethod(std::string_view method, std::string_view URLString,
                                                      const platform::Value& parameters,
                                                      const ConstructingBodyBlock& block,
                                                      platform::ErrorRef* error = nullptr) const;
  // Copies the request's body stream into the file (replacing it) on the
  // default global queue, then calls the handler, if any, on the main
  // queue with the first read or write error (nullptr on success). Answers
  // the request without its body stream, to upload from the file instead;
  // a request without a body stream is answered unchanged and nothing is
  // written.
  platform::URLRequest requestWithMultipartFormRequest(const platform::URLRequest& request,
                                                       const platform::URL& fileURL,
                                                       WriteCompletionHandler handler) const;

  // Coding: the archive keys "mutableHTTPRequestHeaders" and
  // "queryStringSerializationStyle".
  static bool supportsSecureCoding() { return true; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;
  // Registers the serializer classes for keyed archives (once; safe to
  // call again). Serializers register when the first one is made; a
  // process that only decodes calls this first.
  static void registerArchiveClasses();
  // The class names a decoder should allow for serializers.
  static std::set<std::string, std::less<>> archiveClassNames();

  // A fresh serializer of the same class with this one's headers, style
  // and query block.
  virtual std::shared_ptr<HcHTTPRequestSerializer> copy() const;

  std::string className() const override { return "HcHTTPRequestSerializer"; }

 protected:
  // Gives a fresh serializer this one's copied state (what copy carries).
  void copyStateInto(HcHTTPRequestSerializer& fresh) const;
  // For serializers that send parameters as a document: the request as
  // this class builds it for the methods encoding parameters in the URI;
  // otherwise the request with default headers and, when parameters are
  // given, `contentType` (unless the request has one) and the body
  // `write` makes. A write error goes to *error and leaves no body.
  using DocumentWriter = std::function<std::optional<platform::Data>(const platform::Value&, platform::ErrorRef*)>;
  std::optional<platform::URLRequest> serializeAsDocument(const platform::URLRequest& request,
                                                          const platform::Value& parameters,
                                                          platform::ErrorRef* error, std::string_view contentType,
                                                          const DocumentWriter& write) const;

 private:
  // Stores an observed property and marks it as set, even when the value
  // does not change.
  template <typename T>
  void setObserved(T& field, T value, std::string_view keyPath) {
    field = value;
    changedKeyPaths_.emplace(keyPath);
  }
  void applyChangedProperties(platform::URLRequest& request) const;
  void addDefaultHeaders(platform::URLRequest& request) const;
  bool encodesParametersInURI(const platform::URLRequest& request) const;

  std::uint32_t stringEncoding_ = 4;
  bool allowsCellularAccess_ = false;
  bool HTTPShouldHandleCookies_ = false;
  bool HTTPShouldUsePipelining_ = false;
  unsigned cachePolicy_ = 0;
  unsigned networkServiceType_ = 0;
  double timeoutInterval_ = 0;
  std::set<std::string> methodsInURI_;
  std::set<std::string> changedKeyPaths_;
  platform::DictionaryRef headers_;  // field name -> value, both strings
  unsigned queryStyle_ = HcHTTPRequestQueryStringDefaultStyle;
  QueryStringSerialization queryBlock_;
};

}  // namespace talvenor
