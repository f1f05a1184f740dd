/*
 * Turns the URLs the Pim application opens into PimApiMessage objects, and writes the query values
 * and the large-data dictionary of an outgoing share. messageWithUrlNoClipboard checks for the web
 * share reply first, then routes by host. Requests go by path to a pick message or to
 * getObjectByUrl, and responses become a result object. getObjectByUrl picks a maker from a table
 * keyed by "file_type" and gives it the decoded title, description and URL, plus the datastore's
 * large data. The setters write Base64 values into a caller's query dictionary and skip absent
 * inputs.
 */
#include "sdk/PimApi/PimApiMessageAndUrlConverter.h"

#include <functional>
#include <map>

#include "sdk/PimApi/PimApiDatastore.h"
#include "sdk/PimApi/PimApiMessage.h"
#include "sdk/PimApi/PimApiObject.h"
#include "sdk/PimApi/PimApiURLCoding.h"
#include "sdk/PimApi/PimOpenApiUtility.h"
#include "sdk/PimApi/PimWebViewKit.h"

namespace talvenor {

namespace {

using platform::DictionaryRef;
using platform::Value;

// The plain text of a query value; none when absent.
OptionalText plainValue(const PimApiURLDecoder& decoder, std::string_view key) {
  // A value that is present but is not a string counts as absent.
  const Value& value = decoder.queryItem()->objectForKey(key);
  return value.isString() ? OptionalText(*value.asString()) : std::nullopt;
}

// A query value read as Base64 of UTF-8 text; none when absent or when it
// does not decode.
OptionalText decodedValue(const PimApiURLDecoder& decoder, std::string_view key) {
  auto value = plainValue(decoder, key);
  return value ? PimOpenApiUtility::UTF8StringWithBase64String(*value) : std::nullopt;
}

// None when there is no large-data dictionary or the key holds no bytes.
OptionalBytes largeDataBytes(const DictionaryRef& largeData, std::string_view key) {
  if (!largeData) return std::nullopt;
  const platform::Data* bytes = largeData->objectForKey(key).asData();
  return bytes ? OptionalBytes(*bytes) : std::nullopt;
}

// What getObjectByUrl reads for every kind.
struct SharedFields {
  OptionalText title;
  OptionalText description;
  OptionalURL url;
  DictionaryRef largeData;
  // Read from the large data on each call, so only the kinds that use the preview or the file
  // bytes look them up.
  OptionalBytes preview() const { return largeDataBytes(largeData, PimApiDatastore::kPreviewImageDataKey); }
  OptionalBytes file() const { return largeDataBytes(largeData, PimApiDatastore::kFileDataKey); }
};

using ObjectMaker = std::function<std::shared_ptr<PimApiObject>(const PimApiURLDecoder&, const SharedFields&)>;

template <typename Kind>
ObjectMaker linkKind() {
  // Link kinds take the URL, title, description and preview bytes; the file bytes are not used.
  return [](const PimApiURLDecoder&, const SharedFields& f) -> std::shared_ptr<PimApiObject> {
    return Kind::objectWithURL(f.url, f.title, f.description, f.preview());
  };
}

template <typename Kind>
ObjectMaker fileKind() {
  // File kinds take the file bytes, preview, title and description; the URL is not used.
  return [](const PimApiURLDecoder&, const SharedFields& f) -> std::shared_ptr<PimApiObject> {
    return Kind::objectWithData(f.file(), f.preview(), f.title, f.description);
  };
}

// The object each "file_type" makes.
const std::map<std::string, ObjectMaker, std::less<>>& objectMakers() {
  static const auto* makers = new std::map<std::string, ObjectMaker, std::less<>>{
      {"text",
       [](const PimApiURLDecoder& decoder, const SharedFields& f) -> std::shared_ptr<PimApiObject> {
         // The text itself comes Base64-encoded in the query under the file-data key, not from the
         // large data.
         auto text = PimApiTextObject::objectWithText(decodedValue(decoder, PimApiDatastore::kFileDataKey));
         text->setTitle(f.title);
         text->setDescription(f.description);
         return text;
       }},
      {"img", fileKind<PimApiImageObject>()},
      {"image", fileKind<PimApiImageObject>()},
      {"audio", linkKind<PimApiAudioObject>()},
      {"video", linkKind<PimApiVideoObject>()},
      {"news", linkKind<PimApiNewsObject>()},
      {"url",
       [](const PimApiURLDecoder&, const SharedFields& f) -> std::shared_ptr<PimApiObject> {
         // Takes the same fields as the link kinds but always marks the object kPlainLink.
         return PimApiURLObject::objectWithURL(f.url, f.title, f.description, f.preview(),
                                               PimApiURLObject::kPlainLink);
       }},
      {"file", fileKind<PimApiExtendObject>()},
      {"common",
       [](const PimApiURLDecoder&, const SharedFields& f) -> std::shared_ptr<PimApiObject> {
         // The whole large-data dictionary becomes the object; objectWithDictionary gives none
         // when it holds neither array or holds a value of the wrong kind.
         return PimApiCommonContentObject::objectWithDictionary(f.largeData);
       }},
  };
  return *makers;
}

// The URL split, when it has a host and query pairs.
std::shared_ptr<PimApiURLDecoder> splitWithPairs(const std::optional<platform::URL>& url) {
  auto decoder = PimApiURLDecoder::decoderWithUrl(url);
  // A URL with a host but an empty query is refused, so a bare "request_from_pim" link gives no
  // message.
  if (!decoder || !decoder->host() || decoder->queryItem()->empty()) return nullptr;
  return decoder;
}

void setBase64Text(const OptionalText& text, std::string_view key, const DictionaryRef& queryItem) {
  // Nothing is written when the text or the dictionary is absent.
  if (!text || !queryItem) return;
  queryItem->setObject(Value(*PimOpenApiUtility::base64EncodedStringWithUTF8String(text)), key);
}

}  // namespace

std::shared_ptr<PimApiMessage> PimApiMessageAndUrlConverter::messageWithUrl(const std::optional<platform::URL>& url) {
  return messageWithUrlNoClipboard(url);
}

std::shared_ptr<PimApiMessage> PimApiMessageAndUrlConverter::messageWithUrlNoClipboard(
    const std::optional<platform::URL>& url) {
  // The web share reply is checked before splitting, so it need not carry a host or query pairs.
  if (PimWebViewKit::canHanleOpenUrlFromSafari(url)) return PimWebViewKit::messageWithSafariUrl(url);
  auto decoder = splitWithPairs(url);
  if (!decoder) return nullptr;
  if (decoder->host() == kRequestHost) return messageWithRequestFromPim(url);
  if (decoder->host() == kResponseHost) return messageWithResponseFromPim(url);
  return nullptr;
}

std::shared_ptr<PimApiMessage> PimApiMessageAndUrlConverter::messageWithRequestFromPim(
    const std::optional<platform::URL>& url) {
  auto decoder = PimApiURLDecoder::decoderWithUrl(url);
  if (!decoder) return nullptr;
  // Only the path is compared here; the host is not checked again.
  if (decoder->path() == kPickPath) return PimApiMessage::messageWithObject(nullptr, PimApiMessage::kTypePick);
  // A view message is made even when getObjectByUrl gives none, which leaves its object null.
  if (decoder->path() == kViewPath) return PimApiMessage::messageWithObject(getObjectByUrl(url), PimApiMessage::kTypeView);
  return nullptr;
}

std::shared_ptr<PimApiMessage> PimApiMessageAndUrlConverter::messageWithResponseFromPim(
    const std::optional<platform::URL>& url) {
  auto decoder = PimApiURLDecoder::decoderWithUrl(url);
  if (!decoder) return nullptr;
  // A result message is made for any URL that decodes, and each absent key leaves its field empty.
  // "error" is plain text, while the other two are Base64.
  auto result = std::make_shared<PimApiResultObject>();
  result->setError(plainValue(*decoder, "error"));
  result->setErrorDescription(decodedValue(*decoder, "error_description"));
  result->setExtendInfo(decodedValue(*decoder, "error_extend_info"));
  return PimApiMessage::messageWithObject(result, PimApiMessage::kTypeResult);
}

std::shared_ptr<PimApiMessage> PimApiMessageAndUrlConverter::messageWithUrlUsedClipboard(
    const std::optional<platform::URL>& url) {
  if (PimWebViewKit::canHanleOpenUrlFromSafari(url)) return PimWebViewKit::messageWithSafariUrl(url);
  auto decoder = PimApiURLDecoder::decoderWithUrl(url);
  // An absent "NeedToGetData" compares unequal to "true", so only the exact text "true" reads the
  // pasteboard message.
  if (!decoder || plainValue(*decoder, "NeedToGetData") != "true") return nullptr;
  return PimApiDatastore::instance().getApiMessage();
}

std::shared_ptr<PimApiObject> PimApiMessageAndUrlConverter::getObjectByUrl(const std::optional<platform::URL>& url) {
  auto decoder = PimApiURLDecoder::decoderWithUrl(url);
  if (!decoder) return nullptr;
  auto fileType = plainValue(*decoder, "file_type");
  // The kind is checked before any other field is read, so an unknown "file_type" never reaches
  // the datastore.
  if (!fileType) return nullptr;
  const auto& makers = objectMakers();
  auto maker = makers.find(*fileType);
  if (maker == makers.end()) return nullptr;
  SharedFields fields;
  fields.title = decodedValue(*decoder, "title");
  fields.description = decodedValue(*decoder, "description");
  // The URL is set only when its Base64 decodes and the text parses as a URL.
  if (auto text = decodedValue(*decoder, "url")) fields.url = platform::URL::URLWithString(*text);
  // Fetched on each call, so every object is built from the current large data.
  fields.largeData = PimApiDatastore::instance().getApiLargeData();
  return maker->second(*decoder, fields);
}

void PimApiMessageAndUrlConverter::setTitle(const std::optional<std::string>& title,
                                            const std::optional<std::string>& description,
                                            const std::optional<std::string>& appName,
                                            const DictionaryRef& queryItem) {
  // Writes the title and description through the two-value form, then the app name, each under its
  // own key.
  setTitle(title, description, queryItem);
  setBase64Text(appName, "thirdAppDisplayName", queryItem);
}

void PimApiMessageAndUrlConverter::setTitle(const std::optional<std::string>& title,
                                            const std::optional<std::string>& description,
                                            const DictionaryRef& queryItem) {
  setBase64Text(title, "title", queryItem);
  setBase64Text(description, "description", queryItem);
}

void PimApiMessageAndUrlConverter::setPreviewImageData(const std::optional<platform::Data>& data,
                                                       const DictionaryRef& queryItem) {
  if (!data || !queryItem) return;
  // The bytes are Base64-encoded directly, not as UTF-8 text.
  queryItem->setObject(Value(PimOpenApiUtility::base64EncodedStringWithData(*data)), "previewimageData");
}

void PimApiMessageAndUrlConverter::setString(const std::optional<std::string>& text,
                                             const std::optional<std::string>& key, const DictionaryRef& queryItem) {
  // Without a key nothing is written, whatever the text.
  if (key) setBase64Text(text, *key, queryItem);
}

void PimApiMessageAndUrlConverter::setURL(const std::optional<platform::URL>& url,
                                          const std::optional<std::string>& key, const DictionaryRef& queryItem) {
  // The URL goes in as its absolute text, then as Base64 like any other string.
  setString(smartURLString(url), key, queryItem);
}

void PimApiMessageAndUrlConverter::setPasteBoardPrevImageData(const std::optional<platform::Data>& previewImageData,
                                                              const std::optional<platform::Data>& fileData,
                                                              const platform::ArrayRef& imageDataArray) {
  // Each value present is stored under its datastore key; with none present, an empty dictionary
  // is still handed to the datastore.
  auto largeData = platform::Dictionary::make(true);
  if (previewImageData) largeData->setObject(Value(*previewImageData), PimApiDatastore::kPreviewImageDataKey);
  if (fileData) largeData->setObject(Value(*fileData), PimApiDatastore::kFileDataKey);
  if (imageDataArray) largeData->setObject(Value(imageDataArray), PimApiDatastore::kImageDataListKey);
  PimApiDatastore::instance().setApiLargeData(largeData);
}

std::optional<std::string> PimApiMessageAndUrlConverter::smartURLString(const std::optional<platform::URL>& url) {
  // None for no URL.
  return url ? std::optional<std::string>(url->absoluteString()) : std::nullopt;
}

}  // namespace talvenor
