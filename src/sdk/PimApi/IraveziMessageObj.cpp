/*
 * Implements validity checks and keyed archiving for every message kind. Each kind's
 * encodeWithCoder writes the base fields first (version, name, expansion dictionary) and then its
 * own keys. Its initWithCoder reads the same keys back in the same order. isVaild joins the base
 * name rule to each kind's own size and type rules. The image-and-video kind keeps one side
 * meaningful: its setters and constructor clear the other side's image data or URL.
 */
#include "sdk/PimApi/IraveziMessageObj.h"

#include "codec/image/image_decoding.h"
#include "platform/foundation/text.h"
#include "platform/ui/image.h"
#include "sdk/PimApi/IraveziArchiving.h"
#include "sdk/PimApi/PimArchiving.h"

namespace talvenor {

namespace {

using pim_archiving::decodeData;
using pim_archiving::encodeData;
using pim_archiving::decodeText;
using pim_archiving::optionalValue;
using iravezi_archiving::decodeInt32;

// The archive keys for every field. Archives are read back by these exact names, so renaming one
// stops that field from decoding.
constexpr const char* kVersionKey = "nVersion";
constexpr const char* kNameKey = "sName";
constexpr const char* kExpandInfoKey = "dictExpandInfo";
constexpr const char* kTextKey = "sText";
constexpr const char* kDataImageKey = "dataImage";
constexpr const char* kUrlKey = "sUrl";
constexpr const char* kThumbKey = "dataThumbImage";
constexpr const char* kDescriptionKey = "description";
constexpr const char* kWidthKey = "imageWidth";
constexpr const char* kHeightKey = "imageHeight";
constexpr const char* kTypeKey = "nType";
constexpr const char* kPreviewUrlKey = "sImagePreviewUrl";
constexpr const char* kPreviewDataKey = "dataImagePreview";
// The image-and-video kind archives its two parts as nested objects under these two keys.
constexpr const char* kImageMessageKey = "imageMessage";
constexpr const char* kVideoMessageKey = "videoMessage";

// No text, or one of at most 1 MB in UTF-16 units.
bool textFits(const std::optional<std::string>& text) {
  // An absent text always fits. Length is counted in UTF-16 units, so a character outside the
  // Basic Multilingual Plane counts as two against the 1048576 limit.
  return !text || platform::utf16Length(*text) <= IraveziBaseMessageObj::kMaxTextLength;
}

// Absent data always fits. The limit is in bytes, so exactly 10485760 bytes passes against
// kMaxImageBytes and one more fails.
bool bytesFit(const std::optional<platform::Data>& bytes, std::size_t limit) {
  return !bytes || bytes->size() <= limit;
}

// An absent text and "" count alike. This decides both the URL rule of image type 1 and when the
// image-and-video kind clears image data.
bool isEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

}  // namespace

// ---- Base ----

bool IraveziBaseMessageObj::isVaild() const { return textFits(sName_); }

// Every kind calls this first. An absent name or expansion dictionary is written as an empty Value
// under its key.
void IraveziBaseMessageObj::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeInteger(nVersion_, kVersionKey);
  coder.encodeObject(optionalValue(sName_), kNameKey);
  coder.encodeObject(dictExpandInfo_ ? platform::Value(dictExpandInfo_) : platform::Value(), kExpandInfoKey);
}

// Returns true whatever the archive holds. The subclasses call this before reading their own keys.
bool IraveziBaseMessageObj::initWithCoder(platform::KeyedUnarchiver& coder) {
  nVersion_ = decodeInt32(coder, kVersionKey);
  sName_ = decodeText(coder, kNameKey);
  dictExpandInfo_ = coder.decodeObjectForKey(kExpandInfoKey).asDictionary();
  return true;
}

// ---- Text ----

IraveziTextMessageObjV1::IraveziTextMessageObjV1(std::optional<std::string> text)
    : IraveziBaseMessageObj(kKind), sText_(std::move(text)) {}

// Both the name and the text must fit within kMaxTextLength UTF-16 units.
bool IraveziTextMessageObjV1::isVaild() const { return IraveziBaseMessageObj::isVaild() && textFits(sText_); }

void IraveziTextMessageObjV1::encodeWithCoder(platform::KeyedArchiver& coder) const {
  IraveziBaseMessageObj::encodeWithCoder(coder);
  coder.encodeObject(optionalValue(sText_), kTextKey);
}

// The base result is not checked; this always returns true.
bool IraveziTextMessageObjV1::initWithCoder(platform::KeyedUnarchiver& coder) {
  IraveziBaseMessageObj::initWithCoder(coder);
  sText_ = decodeText(coder, kTextKey);
  return true;
}

// ---- Image ----

std::shared_ptr<IraveziImageMessageObjV1> IraveziImageMessageObjV1::withImageData(std::optional<platform::Data> data) {
  // The factories fill in one field only. nType stays 0, so neither type rule of isVaild applies
  // unless withType sets it.
  auto message = std::make_shared<IraveziImageMessageObjV1>();
  message->dataImage_ = std::move(data);
  return message;
}

std::shared_ptr<IraveziImageMessageObjV1> IraveziImageMessageObjV1::withImageUrl(std::optional<std::string> url) {
  auto message = std::make_shared<IraveziImageMessageObjV1>();
  message->sUrl_ = std::move(url);
  return message;
}

std::shared_ptr<IraveziImageMessageObjV1> IraveziImageMessageObjV1::withType(std::int32_t type) {
  auto message = std::make_shared<IraveziImageMessageObjV1>();
  message->nType_ = type;
  return message;
}

// The whole image data is decoded on every call, so isVaild and the image-and-video setters each
// pay for a full decode.
bool IraveziImageMessageObjV1::holdsImage() const {
  return dataImage_ && decodeOutsideImage(*dataImage_) != nullptr;
}

// The image may be up to 10 MB, but the thumbnail is held to kMaxTextLength bytes (1 MB). nType 1
// needs a non-empty URL and nType 2 needs data that decodes. For example, withType(2) with no data
// is invalid, while any other nType is judged by sizes alone.
bool IraveziImageMessageObjV1::isVaild() const {
  return IraveziBaseMessageObj::isVaild() && bytesFit(dataImage_, kMaxImageBytes) && textFits(sUrl_) &&
         bytesFit(dataThumbImage_, kMaxTextLength) && textFits(sDescription_) &&
         !(nType_ == kTypeNeedsUrl && isEmpty(sUrl_)) && !(nType_ == kTypeNeedsImage && !holdsImage());
}

void IraveziImageMessageObjV1::encodeWithCoder(platform::KeyedArchiver& coder) const {
  IraveziBaseMessageObj::encodeWithCoder(coder);
  encodeData(coder, dataImage_, kDataImageKey);
  coder.encodeObject(optionalValue(sUrl_), kUrlKey);
  encodeData(coder, dataThumbImage_, kThumbKey);
  coder.encodeObject(optionalValue(sDescription_), kDescriptionKey);
  // The size is archived as two floats, width before height. initWithCoder reads them back in that
  // order.
  coder.encodeFloat(szImage_.width, kWidthKey);
  coder.encodeFloat(szImage_.height, kHeightKey);
  coder.encodeInteger(nType_, kTypeKey);
}

bool IraveziImageMessageObjV1::initWithCoder(platform::KeyedUnarchiver& coder) {
  IraveziBaseMessageObj::initWithCoder(coder);
  dataImage_ = decodeData(coder, kDataImageKey);
  sUrl_ = decodeText(coder, kUrlKey);
  dataThumbImage_ = decodeData(coder, kThumbKey);
  sDescription_ = decodeText(coder, kDescriptionKey);
  szImage_ = {coder.decodeFloatForKey(kWidthKey), coder.decodeFloatForKey(kHeightKey)};
  nType_ = decodeInt32(coder, kTypeKey);
  return true;
}

// ---- Audio and video ----

bool IraveziMediaMessageObj::isVaild() const {
  // Audio and video have no type rule here. Their preview image data is held to kMaxTextLength
  // bytes.
  return IraveziBaseMessageObj::isVaild() && textFits(sUrl_) && textFits(sImagePreviewUrl_) &&
         bytesFit(dataImagePreview_, kMaxTextLength) && textFits(sDescription_);
}

// This is shared by audio and video and runs after the base fields. Video then appends its nType.
void IraveziMediaMessageObj::encodeMedia(platform::KeyedArchiver& coder) const {
  coder.encodeObject(optionalValue(sUrl_), kUrlKey);
  coder.encodeObject(optionalValue(sImagePreviewUrl_), kPreviewUrlKey);
  encodeData(coder, dataImagePreview_, kPreviewDataKey);
  coder.encodeObject(optionalValue(sDescription_), kDescriptionKey);
}

void IraveziMediaMessageObj::decodeMedia(platform::KeyedUnarchiver& coder) {
  sUrl_ = decodeText(coder, kUrlKey);
  sImagePreviewUrl_ = decodeText(coder, kPreviewUrlKey);
  dataImagePreview_ = decodeData(coder, kPreviewDataKey);
  sDescription_ = decodeText(coder, kDescriptionKey);
}

// The kind code 2 comes from kKind through the media base constructor.
IraveziAudioMessageObjV1::IraveziAudioMessageObjV1(std::optional<std::string> url) : IraveziMediaMessageObj(kKind) {
  setSUrl(std::move(url));
}

void IraveziAudioMessageObjV1::encodeWithCoder(platform::KeyedArchiver& coder) const {
  IraveziBaseMessageObj::encodeWithCoder(coder);
  encodeMedia(coder);
}

bool IraveziAudioMessageObjV1::initWithCoder(platform::KeyedUnarchiver& coder) {
  IraveziBaseMessageObj::initWithCoder(coder);
  decodeMedia(coder);
  return true;
}

IraveziVideoMessageV1::IraveziVideoMessageV1(std::optional<std::string> url, std::int32_t type)
    : IraveziMediaMessageObj(kKind), nType_(type) {
  setSUrl(std::move(url));
}

std::shared_ptr<IraveziVideoMessageV1> IraveziVideoMessageV1::withType(std::int32_t type) {
  // The URL is left absent, so only nType is set.
  return std::make_shared<IraveziVideoMessageV1>(std::nullopt, type);
}

void IraveziVideoMessageV1::encodeWithCoder(platform::KeyedArchiver& coder) const {
  IraveziBaseMessageObj::encodeWithCoder(coder);
  encodeMedia(coder);
  coder.encodeInteger(nType_, kTypeKey);
}

bool IraveziVideoMessageV1::initWithCoder(platform::KeyedUnarchiver& coder) {
  IraveziBaseMessageObj::initWithCoder(coder);
  decodeMedia(coder);
  nType_ = decodeInt32(coder, kTypeKey);
  return true;
}

// ---- Image and video ----

IraveziImageAndVideoMessageObjV1::IraveziImageAndVideoMessageObjV1(std::optional<platform::Data> data,
                                                                   std::optional<std::string> videoUrl)
    : IraveziBaseMessageObj(kKind),
      image_(IraveziImageMessageObjV1::withImageData(std::nullopt)),
      video_(std::make_shared<IraveziVideoMessageV1>(std::nullopt, 0)) {
  // Both parts always exist, and only one input is kept. With data that decodes, the video URL is
  // dropped. With data that does not decode (or no data) and the URL "x", the image part holds no
  // data and the video URL is "x".
  if (data && decodeOutsideImage(*data)) {
    image_->setDataImage(std::move(data));
  } else {
    video_->setSUrl(std::move(videoUrl));
  }
}

// The URL is cleared only when the image data actually decodes. Undecodable data leaves the URL in
// place.
void IraveziImageAndVideoMessageObjV1::clearVideoUrlWhenImage() {
  if (image_ && image_->holdsImage() && video_) video_->setSUrl(std::nullopt);
}

// Only a non-empty URL clears the image data. Setting "" or none leaves the data.
void IraveziImageAndVideoMessageObjV1::clearImageDataWhenUrl() {
  if (video_ && !isEmpty(video_->sUrl()) && image_) image_->setDataImage(std::nullopt);
}

// The part is assigned first, so the new part's data decides whether the video URL is cleared. A
// null part clears nothing.
void IraveziImageAndVideoMessageObjV1::setObjImageMessage(std::shared_ptr<IraveziImageMessageObjV1> part) {
  image_ = std::move(part);
  clearVideoUrlWhenImage();
}

void IraveziImageAndVideoMessageObjV1::setObjVideoMessage(std::shared_ptr<IraveziVideoMessageV1> part) {
  video_ = std::move(part);
  clearImageDataWhenUrl();
}

// A missing image part is recreated so the data has somewhere to go.
void IraveziImageAndVideoMessageObjV1::setDataImage(std::optional<platform::Data> data) {
  if (!image_) image_ = IraveziImageMessageObjV1::withImageData(std::nullopt);
  image_->setDataImage(std::move(data));
  clearVideoUrlWhenImage();
}

void IraveziImageAndVideoMessageObjV1::setVideoUrl(std::optional<std::string> url) {
  if (!video_) video_ = std::make_shared<IraveziVideoMessageV1>(std::nullopt, 0);
  video_->setSUrl(std::move(url));
  clearImageDataWhenUrl();
}

// Both parts must be present, and each must pass its own checks.
bool IraveziImageAndVideoMessageObjV1::isVaild() const {
  return IraveziBaseMessageObj::isVaild() && image_ && video_ && image_->isVaild() && video_->isVaild();
}

void IraveziImageAndVideoMessageObjV1::encodeWithCoder(platform::KeyedArchiver& coder) const {
  IraveziBaseMessageObj::encodeWithCoder(coder);
  // A null part is archived as an empty Value.
  coder.encodeObject(image_ ? platform::Value(image_) : platform::Value(), kImageMessageKey);
  coder.encodeObject(video_ ? platform::Value(video_) : platform::Value(), kVideoMessageKey);
}

bool IraveziImageAndVideoMessageObjV1::initWithCoder(platform::KeyedUnarchiver& coder) {
  IraveziBaseMessageObj::initWithCoder(coder);
  // Decoding does not apply the setters' clearing rule, so a decoded message can hold both image
  // data and a video URL.
  image_ = coder.decodeObjectForKey(kImageMessageKey).asObjectOf<IraveziImageMessageObjV1>();
  video_ = coder.decodeObjectForKey(kVideoMessageKey).asObjectOf<IraveziVideoMessageV1>();
  return true;
}

}  // namespace talvenor
