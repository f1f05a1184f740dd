/*
 * Builds the Pim share objects through factory functions, and converts the rich-content object to
 * and from a dictionary. Most factories forward their arguments to make<> or to setters on a fresh
 * object. The overloads that take an image data array do not pass on the preview bytes they are
 * given. objectWithDictionary checks every field's kind before building anything, and toDictionary
 * writes the same keys back, so a dictionary from toDictionary with at least one array reads back
 * with the same arrays and preview.
 */
#include "sdk/PimApi/PimApiObject.h"

namespace talvenor {

namespace {

// The keys of the rich-content object's dictionary form; note the lower
// case "i" of the preview's key, which the Pim application reads so.
constexpr const char* kTextArrayKey = "textArray";
constexpr const char* kPictureArrayKey = "pictureArray";
constexpr const char* kLayoutTypeKey = "layoutType";
constexpr const char* kPreviewImageDataKey = "previewimageData";

}  // namespace

// Absent text still makes an object, with its text unset.
std::shared_ptr<PimApiTextObject> PimApiTextObject::objectWithText(OptionalText text) {
  auto object = std::make_shared<PimApiTextObject>();
  object->setText(std::move(text));
  return object;
}

// The four-value form keeps the preview bytes with the data.
std::shared_ptr<PimApiExtendObject> PimApiExtendObject::objectWithData(OptionalBytes data,
                                                                       OptionalBytes previewImageData,
                                                                       OptionalText title, OptionalText description) {
  return make<PimApiExtendObject>(std::move(data), std::move(previewImageData), std::move(title),
                                  std::move(description));
}

// The preview argument is unnamed and not passed on: the object gets only the data, title,
// description and image array.
std::shared_ptr<PimApiExtendObject> PimApiExtendObject::objectWithData(OptionalBytes data, OptionalBytes,
                                                                       OptionalText title, OptionalText description,
                                                                       platform::ArrayRef imageDataArray) {
  return make<PimApiExtendObject>(std::move(data), std::move(title), std::move(description),
                                  std::move(imageDataArray));
}

// Mirrors the extend object: the four-value form keeps the preview bytes.
std::shared_ptr<PimApiImageObject> PimApiImageObject::objectWithData(OptionalBytes data,
                                                                     OptionalBytes previewImageData,
                                                                     OptionalText title, OptionalText description) {
  return make<PimApiImageObject>(std::move(data), std::move(previewImageData), std::move(title),
                                 std::move(description));
}

// As in the extend overload, the preview bytes given here are dropped and the image array is kept.
std::shared_ptr<PimApiImageObject> PimApiImageObject::objectWithData(OptionalBytes data, OptionalBytes,
                                                                     OptionalText title, OptionalText description,
                                                                     platform::ArrayRef imageDataArray) {
  return make<PimApiImageObject>(std::move(data), std::move(title), std::move(description),
                                 std::move(imageDataArray));
}

// Only the URL is set; every other field keeps its default.
std::shared_ptr<PimApiURLObject> PimApiURLObject::objectWithURL(OptionalURL url) {
  auto object = std::make_shared<PimApiURLObject>();
  object->setUrl(std::move(url));
  return object;
}

std::shared_ptr<PimApiURLObject> PimApiURLObject::objectWithURL(OptionalURL url, OptionalText title,
                                                                OptionalText description,
                                                                OptionalBytes previewImageData,
                                                                std::int32_t targetContentType) {
  // Preview bytes only, with no preview URL and no arrays. Each URL overload fills either the
  // preview bytes or the preview URL, and at most one array; it leaves the rest empty or null and
  // passes the content type through.
  return make<PimApiURLObject>(std::move(url), std::move(title), std::move(description), std::move(previewImageData),
                               {}, nullptr, nullptr, targetContentType);
}

std::shared_ptr<PimApiURLObject> PimApiURLObject::objectWithURL(OptionalURL url, OptionalText title,
                                                                OptionalText description, OptionalURL previewImageURL,
                                                                std::int32_t targetContentType) {
  // The preview-URL counterpart: no preview bytes and no arrays.
  return make<PimApiURLObject>(std::move(url), std::move(title), std::move(description), {},
                               std::move(previewImageURL), nullptr, nullptr, targetContentType);
}

std::shared_ptr<PimApiURLObject> PimApiURLObject::objectWithURL(OptionalURL url, OptionalText title,
                                                                OptionalText description,
                                                                OptionalBytes previewImageData,
                                                                platform::ArrayRef imageDataArray,
                                                                std::int32_t targetContentType) {
  // The preview bytes pair with the image data array.
  return make<PimApiURLObject>(std::move(url), std::move(title), std::move(description), std::move(previewImageData),
                               {}, std::move(imageDataArray), nullptr, targetContentType);
}

std::shared_ptr<PimApiURLObject> PimApiURLObject::objectWithURL(OptionalURL url, OptionalText title,
                                                                OptionalText description, OptionalURL previewImageURL,
                                                                platform::ArrayRef imageUrlArray,
                                                                std::int32_t targetContentType) {
  // The preview URL pairs with the image URL array, which goes in the last array slot.
  return make<PimApiURLObject>(std::move(url), std::move(title), std::move(description), {},
                               std::move(previewImageURL), nullptr, std::move(imageUrlArray), targetContentType);
}

std::shared_ptr<PimApiPayObject> PimApiPayObject::objectWithOrderNo(OptionalText orderNo) {
  auto object = std::make_shared<PimApiPayObject>();
  object->setOrderNo(std::move(orderNo));
  return object;
}

std::shared_ptr<PimApiWPAObject> PimApiWPAObject::objectWithUin(OptionalText uin) {
  auto object = std::make_shared<PimApiWPAObject>();
  object->setUin(std::move(uin));
  return object;
}

std::shared_ptr<PimApiCommonContentObject> PimApiCommonContentObject::objectWithLayoutType(
    std::uint32_t layoutType, platform::ArrayRef textArray, platform::ArrayRef pictureArray,
    OptionalBytes previewImageData) {
  // Sets each field in turn; either array and the preview may be empty.
  auto object = std::make_shared<PimApiCommonContentObject>();
  object->setLayoutType(layoutType);
  object->setTextArray(std::move(textArray));
  object->setPictureDataArray(std::move(pictureArray));
  object->setPreviewImageData(std::move(previewImageData));
  return object;
}

std::shared_ptr<PimApiCommonContentObject> PimApiCommonContentObject::objectWithDictionary(
    const platform::DictionaryRef& dictionary) {
  // A null dictionary gives none.
  if (!dictionary) return nullptr;
  const platform::Value& texts = dictionary->objectForKey(kTextArrayKey);
  const platform::Value& pictures = dictionary->objectForKey(kPictureArrayKey);
  // With neither array present there is no object, so a dictionary holding only "layoutType" or a
  // preview gives none.
  if (texts.isAbsent() && pictures.isAbsent()) return nullptr;
  const platform::Value& layout = dictionary->objectForKey(kLayoutTypeKey);
  const platform::Value& preview = dictionary->objectForKey(kPreviewImageDataKey);
  // A value of the wrong kind is what makes reading raise on the phone.
  const bool wrongKind = (!texts.isAbsent() && !texts.isArray()) || (!pictures.isAbsent() && !pictures.isArray()) ||
                         (!layout.isAbsent() && !layout.isNumber() && !layout.isString()) ||
                         (!preview.isAbsent() && !preview.isData());
  // Any present value of the wrong kind rejects the whole dictionary, for example a "pictureArray"
  // holding a string or a "layoutType" holding bytes.
  if (wrongKind) return nullptr;
  OptionalBytes previewBytes;
  // The preview bytes are copied out only when the value holds data; otherwise they stay unset.
  if (const platform::Data* bytes = preview.asData()) previewBytes = *bytes;
  // The layout, stored as a number or as text, goes through intValue and is then cast to 32-bit
  // unsigned.
  return objectWithLayoutType(static_cast<std::uint32_t>(layout.intValue()), texts.asArray(), pictures.asArray(),
                              std::move(previewBytes));
}

platform::DictionaryRef PimApiCommonContentObject::toDictionary() const {
  auto dictionary = platform::Dictionary::make();
  // The arrays and preview are written only when set, so a layout-only object yields a dictionary
  // that objectWithDictionary turns back into none.
  if (textArray_) dictionary->setObject(platform::Value(textArray_), kTextArrayKey);
  if (pictureDataArray_) dictionary->setObject(platform::Value(pictureDataArray_), kPictureArrayKey);
  // The layout type is always written, even when it is zero.
  dictionary->setObject(platform::Value(static_cast<unsigned int>(layoutType_)), kLayoutTypeKey);
  if (previewImageData_) dictionary->setObject(platform::Value(*previewImageData_), kPreviewImageDataKey);
  return dictionary;
}

}  // namespace talvenor
