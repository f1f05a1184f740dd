// The response serializer of the HTTP client: validates a reply against
// the acceptable status codes (200-299 unless changed; none set means any)
// and MIME types (none set means any) and passes the body through as it
// came. Subclasses decode the body into something else and reuse the
// validation.
//
// Validation failures are errors in "com.corvelane.error.serialization.
// response": -1016 for an unacceptable type, -1011 for an unacceptable
// status (with the type error beneath it). Their texts come from the main
// bundle's "HcNetworking" table with the English text as default.
//
// Serializers are archivable (status codes and types) and copyable (a
// fresh serializer of the same class with both sets).
//
// Thread safety: a serializer keeps nothing per reply, so one instance may
// serve replies on several threads at once once it is configured; set the
// configuration before use.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "httpclient/HcURLResponseSerialization.h"
#include "platform/foundation/keyed_archive.h"

namespace talvenor {

inline constexpr std::string_view HcURLResponseSerializationErrorDomain = "com.corvelane.error.serialization.response";
// The user-info key under which validation errors carry the response, in
// its archivable form (platform::URLResponseFromArchivedValue reads it).
inline constexpr std::string_view HcNetworkingOperationFailingURLResponseErrorKey =
    "com.corvelane.serialization.response.error.response";

// The error `error` with `underlying` beneath it: when `error` is absent,
// `underlying` itself; when it has an underlying error already, unchanged;
// otherwise a new error of the same domain and code with `underlying`
// under NSUnderlyingErrorKey.
platform::ErrorRef HcErrorWithUnderlyingError(const platform::ErrorRef& error, const platform::ErrorRef& underlying);
// Whether `error` or an error beneath it has `code` in `domain`.
bool HcErrorOrUnderlyingErrorHasCodeInDomain(const platform::ErrorRef& error, long code, std::string_view domain);

class HcHTTPResponseSerializer : public platform::Object,
                                 public platform::Archivable,
                                 public HcURLResponseSerialization {
 public:
  using StatusCodes = std::set<long>;
  using ContentTypes = std::set<std::string, std::less<>>;

  static std::shared_ptr<HcHTTPResponseSerializer> serializer();
  // Sets the defaults; public so that the archive registry can make one.
  HcHTTPResponseSerializer();
  HcHTTPResponseSerializer(const HcHTTPResponseSerializer&) = delete;
  HcHTTPResponseSerializer& operator=(const HcHTTPResponseSerializer&) = delete;

  // The codes from `location` on, `length` of them.
  static StatusCodes statusCodesInRange(long location, long length);

  // A platform string-encoding number (4, UTF-8, by default): how bodies
  // are read when the reply names no known character set.
  std::uint32_t stringEncoding() const { return stringEncoding_; }
  void setStringEncoding(std::uint32_t encoding) { stringEncoding_ = encoding; }
  // nullopt: any status code is acceptable.
  const std::optional<StatusCodes>& acceptableStatusCodes() const { return acceptableStatusCodes_; }
  void setAcceptableStatusCodes(std::optional<StatusCodes> codes) { acceptableStatusCodes_ = std::move(codes); }
  // nullopt: any MIME type is acceptable.
  const std::optional<ContentTypes>& acceptableContentTypes() const { return acceptableContentTypes_; }
  void setAcceptableContentTypes(std::optional<ContentTypes> types) { acceptableContentTypes_ = std::move(types); }

  // Whether the reply is acceptable. A reply that is absent or not HTTP is.
  // When it is not and `error` is given, *error receives the status error
  // (over the type error, if any), else the type error. A type outside
  // the acceptable ones is refused with its error whatever the body's
  // length.
  bool validateResponse(const platform::URLResponseRef& response, const std::optional<platform::Data>& data,
                        platform::ErrorRef* error) const;

  // Validates and answers the data unchanged, whatever the outcome.
  platform::Value responseObjectForResponse(const platform::URLResponseRef& response,
                                            const std::optional<platform::Data>& data,
                                            platform::ErrorRef* error) const override;

  // Coding: "acceptableStatusCodes" (an array of numbers) and
  // "acceptableContentTypes" (an array of strings); each absent when unset.
  // The string encoding is neither coded nor copied.
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;
  static bool supportsSecureCoding() { return true; }
  // Registers every response serializer class for keyed archives (once;
  // safe to call from any thread; the constructor calls it).
  static void registerArchiveClasses();
  // The class names a decoder should allow for response serializers.
  static std::set<std::string, std::less<>> archiveClassNames();

  // A fresh serializer with this one's status codes and types. Subclasses
  // answer a fresh one of their own class with that class's defaults and
  // only their own properties copied over.
  virtual std::shared_ptr<HcHTTPResponseSerializer> copy() const;

  std::string className() const override { return "HcHTTPResponseSerializer"; }

 protected:
  // The gate of the decoding subclasses: validates, and answers whether to
  // decode the body. A reply refused only for its status is decoded (the
  // status error left in *error); one refused for its type, or refused with
  // no error out given, is not.
  bool passesValidationGate(const platform::URLResponseRef& response, const std::optional<platform::Data>& data,
                            platform::ErrorRef* error) const;

 private:
  std::uint32_t stringEncoding_ = 4;
  std::optional<StatusCodes> acceptableStatusCodes_;
  std::optional<ContentTypes> acceptableContentTypes_;
};

}  // namespace talvenor
