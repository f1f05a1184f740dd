/*
 * Serialises a message object by walking a fixed table of rows, each pairing a class name with a
 * dynamic_cast test, a default factory and optional field functions. Encoding takes the first row
 * the object passes, writes that row's name under "objectType" and 1 under "ApiVersion", then
 * title, description and the row's own fields. Decoding finds the row whose name equals the stored
 * objectType, builds an empty object with its factory and, when the version is 1 or more, reads
 * the same keys back. The field functions use static_cast and rely on being reached only through
 * rows whose test or factory yields that class.
 */
#include "sdk/PimApi/PimApiObjectCoderImpl.h"

#include <array>
#include <functional>
#include <mutex>

#include "platform/foundation/archived_url.h"
#include "sdk/PimApi/PimArchiving.h"

namespace talvenor {

namespace {

using pim_archiving::decodeData;
using pim_archiving::encodeData;
using pim_archiving::decodeText;
using pim_archiving::decodeURL;
using pim_archiving::optionalValue;

constexpr const char* kObjectTypeKey = "objectType";
constexpr const char* kApiVersionKey = "ApiVersion";
constexpr const char* kTitleKey = "title";
constexpr const char* kDescriptionKey = "description";
constexpr const char* kTextKey = "text";
constexpr const char* kDataKey = "data";
constexpr const char* kPreviewImageDataKey = "previewImageData";
constexpr const char* kTargetContentTypeKey = "targetContentType";
constexpr const char* kUrlKey = "url";
constexpr const char* kErrorKey = "error";
constexpr const char* kErrorDescriptionKey = "errorDescription";

void encodeText(const PimApiObject& object, platform::KeyedArchiver& coder) {
  coder.encodeObject(optionalValue(static_cast<const PimApiTextObject&>(object).text()), kTextKey);
}
void decodeTextFields(PimApiObject& object, platform::KeyedUnarchiver& coder) {
  static_cast<PimApiTextObject&>(object).setText(decodeText(coder, kTextKey));
}

void encodeExtend(const PimApiObject& object, platform::KeyedArchiver& coder) {
  const auto& file = static_cast<const PimApiExtendObject&>(object);
  encodeData(coder, file.data(), kDataKey);
  encodeData(coder, file.previewImageData(), kPreviewImageDataKey);
}
void decodeExtend(PimApiObject& object, platform::KeyedUnarchiver& coder) {
  auto& file = static_cast<PimApiExtendObject&>(object);
  file.setData(decodeData(coder, kDataKey));
  file.setPreviewImageData(decodeData(coder, kPreviewImageDataKey));
}

// Writes content type, URL and preview bytes; the preview URL, both image lists and the audio and
// video flash URLs are not written.
void encodeLink(const PimApiObject& object, platform::KeyedArchiver& coder) {
  const auto& link = static_cast<const PimApiURLObject&>(object);
  coder.encodeInteger(link.targetContentType(), kTargetContentTypeKey);
  coder.encodeObject(platform::ArchivedURL::value(link.url()), kUrlKey);
  encodeData(coder, link.previewImageData(), kPreviewImageDataKey);
}
void decodeLink(PimApiObject& object, platform::KeyedUnarchiver& coder) {
  auto& link = static_cast<PimApiURLObject&>(object);
  link.setTargetContentType(static_cast<std::int32_t>(coder.decodeIntegerForKey(kTargetContentTypeKey)));
  link.setUrl(decodeURL(coder, kUrlKey));
  link.setPreviewImageData(decodeData(coder, kPreviewImageDataKey));
}

void encodeResult(const PimApiObject& object, platform::KeyedArchiver& coder) {
  const auto& result = static_cast<const PimApiResultObject&>(object);
  coder.encodeObject(optionalValue(result.error()), kErrorKey);
  coder.encodeObject(optionalValue(result.errorDescription()), kErrorDescriptionKey);
}
void decodeResult(PimApiObject& object, platform::KeyedUnarchiver& coder) {
  auto& result = static_cast<PimApiResultObject&>(object);
  result.setError(decodeText(coder, kErrorKey));
  result.setErrorDescription(decodeText(coder, kErrorDescriptionKey));
}

// One row of the coder's table: the archived name, whether an object is of
// the row's kind, how an empty one is made, and the row's further fields.
struct CoderRow {
  const char* objectType;
  std::function<bool(const PimApiObject&)> isKind;
  std::function<std::shared_ptr<PimApiObject>()> make;
  // Both are null for the base row, and callers check before calling.
  void (*encodeFields)(const PimApiObject&, platform::KeyedArchiver&);
  void (*decodeFields)(PimApiObject&, platform::KeyedUnarchiver&);
};

// The kind test is a dynamic_cast, so a row accepts T and every class derived from T; this is why
// table order matters.
template <typename T>
CoderRow row(void (*encodeFields)(const PimApiObject&, platform::KeyedArchiver&),
             void (*decodeFields)(PimApiObject&, platform::KeyedUnarchiver&)) {
  return CoderRow{T::kClassName, [](const PimApiObject& o) { return dynamic_cast<const T*>(&o) != nullptr; },
                  [] { return std::make_shared<T>(); }, encodeFields, decodeFields};
}

// Tested in this order; the first kind the object is wins.
const std::array<CoderRow, 9>& coderTable() {
  // Built once, on first call, as a function-local static. Example: an audio object fails the
  // text, image and file tests and stops at the audio row; a payment object fails all eight typed
  // rows and reaches the last one, which accepts anything.
  static const std::array<CoderRow, 9> table = {
      row<PimApiTextObject>(encodeText, decodeTextFields),
      row<PimApiImageObject>(encodeExtend, decodeExtend),
      row<PimApiExtendObject>(encodeExtend, decodeExtend),
      row<PimApiAudioObject>(encodeLink, decodeLink),
      row<PimApiVideoObject>(encodeLink, decodeLink),
      row<PimApiNewsObject>(encodeLink, decodeLink),
      row<PimApiURLObject>(encodeLink, decodeLink),
      row<PimApiResultObject>(encodeResult, decodeResult),
      CoderRow{PimApiObject::kClassName, [](const PimApiObject&) { return true; },
               [] { return std::make_shared<PimApiObject>(); }, nullptr, nullptr},
  };
  return table;
}

}  // namespace

// std::call_once makes repeated or concurrent calls register the class only once, under
// kClassName.
void PimApiObjectCoderImpl::registerArchiveClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    platform::ArchiveClassRegistry::shared().registerArchivable<PimApiObjectCoderImpl>(kClassName);
  });
}

// A null obj_ writes nothing at all; otherwise the final row guarantees a match, so the loop
// writes exactly one record.
void PimApiObjectCoderImpl::encodeWithCoder(platform::KeyedArchiver& coder) const {
  if (!obj_) return;
  for (const CoderRow& candidate : coderTable()) {
    if (!candidate.isKind(*obj_)) continue;
    coder.encodeObject(platform::Value(candidate.objectType), kObjectTypeKey);
    coder.encodeInteger(1, kApiVersionKey);
    coder.encodeObject(optionalValue(obj_->title()), kTitleKey);
    coder.encodeObject(optionalValue(obj_->descriptionText()), kDescriptionKey);
    if (candidate.encodeFields) candidate.encodeFields(*obj_, coder);
    return;
  }
}

// Always returns true: a missing objectType or a name no row holds leaves obj_ null rather than
// failing. Example: objectType "PimApiVideoObject" with version 1 makes a video object, sets title
// and description, then content type, URL and preview bytes; with version 0 the same record yields
// a video object with every field at its default.
bool PimApiObjectCoderImpl::initWithCoder(platform::KeyedUnarchiver& coder) {
  const std::optional<std::string> objectType = decodeText(coder, kObjectTypeKey);
  const long long version = coder.decodeIntegerForKey(kApiVersionKey);
  // Cleared before the lookup so a reused wrapper never keeps the object from an earlier decode.
  obj_ = nullptr;
  if (!objectType) return true;
  for (const CoderRow& candidate : coderTable()) {
    if (*objectType != candidate.objectType) continue;
    obj_ = candidate.make();
    if (version >= 1) {
      obj_->setTitle(decodeText(coder, kTitleKey));
      obj_->setDescription(decodeText(coder, kDescriptionKey));
      if (candidate.decodeFields) candidate.decodeFields(*obj_, coder);
    }
    // Row names are distinct, so stopping at the first equal name loses nothing.
    break;
  }
  return true;
}

}  // namespace talvenor
