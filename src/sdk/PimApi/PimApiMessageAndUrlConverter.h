// Reads the message URLs the Pim application sends ("request_from_pim"
// with "/pick" or "/view", "response_from_pim", and the web share page's
// reply) into messages, and prepares the parts of an outgoing share (Base64
// query values, the large-data dictionary on the shared pasteboard).
// PimApiMessageUtil is the SDK's name for the two conversions.
//
// Query values from Pim are Base64 of UTF-8 text ("title", "description",
// "url", "file_data" of a text, "error_description", "error_extend_info");
// "file_type", "error" and "NeedToGetData" are plain. Large data is read
// from the named large-data pasteboard, where Pim lays it.
//
// Outgoing shares are built by the scripts, not by URL here: the URL
// builders answer none.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/foundation/url.h"

namespace talvenor {

class PimApiMessage;
class PimApiObject;

class PimApiMessageAndUrlConverter final {
 public:
  static constexpr const char* kRequestHost = "request_from_pim";
  static constexpr const char* kResponseHost = "response_from_pim";
  static constexpr const char* kPickPath = "/pick";
  static constexpr const char* kViewPath = "/view";

  PimApiMessageAndUrlConverter() = delete;

  static std::shared_ptr<PimApiMessage> messageWithUrl(const std::optional<platform::URL>& url);
  // The web share reply, else a request or response from Pim; none for
  // any other URL and for a URL without host or query pairs.
  static std::shared_ptr<PimApiMessage> messageWithUrlNoClipboard(const std::optional<platform::URL>& url);
  // "/pick": type 3 without object; "/view": type 1 with getObjectByUrl's
  // object; none for another path.
  static std::shared_ptr<PimApiMessage> messageWithRequestFromPim(const std::optional<platform::URL>& url);
  // A result object (error, error description, extend info); type 6.
  static std::shared_ptr<PimApiMessage> messageWithResponseFromPim(const std::optional<platform::URL>& url);
  // The web share reply, else the message on the message pasteboard when
  // the query's "NeedToGetData" is "true"; none otherwise.
  static std::shared_ptr<PimApiMessage> messageWithUrlUsedClipboard(const std::optional<platform::URL>& url);
  // The object of the query's "file_type"; none without one or for a type
  // of no kind.
  static std::shared_ptr<PimApiObject> getObjectByUrl(const std::optional<platform::URL>& url);

  // Base64 of the UTF-8 text of each value given, under "title",
  // "description" and "thirdAppDisplayName".
  static void setTitle(const std::optional<std::string>& title, const std::optional<std::string>& description,
                       const std::optional<std::string>& appName, const platform::DictionaryRef& queryItem);
  static void setTitle(const std::optional<std::string>& title, const std::optional<std::string>& description,
                       const platform::DictionaryRef& queryItem);
  // Base64 of the bytes under "previewimageData", when given.
  static void setPreviewImageData(const std::optional<platform::Data>& data, const platform::DictionaryRef& queryItem);
  // Base64 of the UTF-8 text (of the URL's absolute text) under `key`,
  // when both are given.
  static void setString(const std::optional<std::string>& text, const std::optional<std::string>& key,
                        const platform::DictionaryRef& queryItem);
  static void setURL(const std::optional<platform::URL>& url, const std::optional<std::string>& key,
                     const platform::DictionaryRef& queryItem);
  // The large-data dictionary of the values given, stored with the
  // datastore's setApiLargeData.
  static void setPasteBoardPrevImageData(const std::optional<platform::Data>& previewImageData,
                                         const std::optional<platform::Data>& fileData,
                                         const platform::ArrayRef& imageDataArray);
  static std::optional<std::string> smartURLString(const std::optional<platform::URL>& url);

  // None: outgoing shares are built by the scripts.
  static std::optional<platform::URL> urlWithMessage(const std::shared_ptr<PimApiMessage>&) { return std::nullopt; }
  static std::optional<platform::URL> urlWithQueryItem(const platform::DictionaryRef&, int) { return std::nullopt; }
};

class PimApiMessageUtil final {
 public:
  PimApiMessageUtil() = delete;
  static std::shared_ptr<PimApiMessage> messageWithURL(const std::optional<platform::URL>& url) {
    return PimApiMessageAndUrlConverter::messageWithUrl(url);
  }
  static std::optional<platform::URL> URLWithMessage(const std::shared_ptr<PimApiMessage>& message) {
    return PimApiMessageAndUrlConverter::urlWithMessage(message);
  }
};

}  // namespace talvenor
