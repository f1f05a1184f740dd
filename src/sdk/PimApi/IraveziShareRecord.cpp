/*
 * Flattens a share message into the dictionary the Pim scripts read, most of whose entries are
 * texts. The message's object is probed by dynamic_cast for the link, pay and card kinds and by
 * exact type for the text, image and file kinds. Each kind fills its own fields and leaves the
 * others "". Any bytes the object carries go into a separate dictionary stored through
 * IraveziDataMgr, and only the returned key enters the record.
 */
#include "sdk/PimApi/IraveziShareRecord.h"

#include <typeinfo>

#include "platform/foundation/format.h"
#include "sdk/PimApi/IraveziDataMgr.h"
#include "sdk/PimApi/PimApiDatastore.h"
#include "sdk/PimApi/PimApiMessage.h"

namespace talvenor::iravezi_share_record {

namespace {

using platform::DictionaryRef;
using platform::Value;

// Share messages of this type are shared as a story.
constexpr std::uint32_t kStoryMessageType = 7;

// An absent text or URL becomes "", so each text field of the record is present.
std::string textOf(const OptionalText& text) { return text.value_or(std::string()); }
std::string textOf(const OptionalURL& url) { return url ? url->absoluteString() : std::string(); }

template <typename T>
bool isExactly(const PimApiObject& object) {
  // typeid compares the exact dynamic type, so a subclass of the named type does not match, unlike
  // the dynamic_casts used for links, pay and card objects.
  return typeid(object) == typeid(T);
}

// The texts of a list of image URLs (URLs or texts), joined by ",".
std::string joinedURLs(const platform::ArrayRef& urls) {
  std::string joined;
  // Each element's description is used, whether it is a URL or a text; two URLs give "u1,u2".
  for (const Value& url : *urls) {
    if (!joined.empty()) joined += ",";
    joined += url.description();
  }
  return joined;
}

// The bytes an object carries, as the dictionary stored for the script;
// nullptr when it carries none.
DictionaryRef binaryData(const PimApiObject& object) {
  auto data = platform::Dictionary::make(true);
  auto put = [&](const char* key, const OptionalBytes& bytes) {
    if (bytes) data->setObject(Value(*bytes), key);
  };
  auto putList = [&](const platform::ArrayRef& list) {
    if (list) data->setObject(Value(list), PimApiDatastore::kImageDataListKey);
  };
  // Links match by dynamic_cast, so subclasses of PimApiURLObject count; images and files match
  // only by exact type, and both are read through PimApiExtendObject's accessors.
  if (const auto* link = dynamic_cast<const PimApiURLObject*>(&object)) {
    put(PimApiDatastore::kPreviewImageDataKey, link->previewImageData());
    putList(link->imageDataArray());
  } else if (isExactly<PimApiImageObject>(object) || isExactly<PimApiExtendObject>(object)) {
    const auto& file = static_cast<const PimApiExtendObject&>(object);
    put(PimApiDatastore::kPreviewImageDataKey, file.previewImageData());
    put(PimApiDatastore::kFileDataKey, file.data());
    putList(file.imageDataArray());
  }
  // An object carrying no bytes at all gives nullptr, so no store entry and no key are made.
  return data->empty() ? nullptr : data;
}

std::string flashURLOf(const PimApiObject& object) {
  // Only audio and video objects have a flash URL; every other kind gives "".
  if (const auto* audio = dynamic_cast<const PimApiAudioObject*>(&object)) return textOf(audio->flashURL());
  if (const auto* video = dynamic_cast<const PimApiVideoObject*>(&object)) return textOf(video->flashURL());
  return {};
}

}  // namespace

DictionaryRef recordForMessage(const PimApiMessage& message, IraveziDataMgr& store) {
  const PimApiObject* object = message.object().get();
  // Each kind pointer is null unless the object is of that kind. A message without an object
  // leaves them all null, so the record holds "" in their fields.
  const auto* link = dynamic_cast<const PimApiURLObject*>(object);
  const auto* text = object && isExactly<PimApiTextObject>(*object) ? static_cast<const PimApiTextObject*>(object)
                                                                     : nullptr;
  const auto* pay = dynamic_cast<const PimApiPayObject*>(object);
  const auto* card = dynamic_cast<const PimApiWPAObject*>(object);

  auto record = platform::Dictionary::make(true);
  record->setObject(Value(object ? textOf(object->title()) : ""), "object_title");
  record->setObject(Value(object ? textOf(object->descriptionText()) : ""), "object_description");
  record->setObject(Value(textOf(PimApiDatastore::instance().appName())), "app_name");
  // The message type is written as decimal text, so type 7 gives "7".
  record->setObject(Value(platform::format("%d", message.type())), "message_type");
  record->setObject(Value(object ? object->className() : ""), "object_type");
  record->setObject(Value(text ? textOf(text->text()) : ""), "text_data");
  std::string imageURL;
  if (link) {
    // A non-empty image URL list wins over the single preview URL.
    imageURL = link->imageUrlArray() && !link->imageUrlArray()->empty() ? joinedURLs(link->imageUrlArray())
                                                                        : textOf(link->previewImageURL());
  }
  record->setObject(Value(imageURL), "object_imageUrl");
  record->setObject(Value(link ? textOf(link->url()) : ""), "object_targetUrl");
  record->setObject(Value(object ? flashURLOf(*object) : ""), "flash_url");
  // isUrlObject is "YES" for any PimApiURLObject, subclasses included.
  record->setObject(Value(link ? "YES" : "NO"), "isUrlObject");
  record->setObject(Value("ios"), "platform");
  record->setObject(Value(pay ? textOf(pay->OrderNo()) : ""), "order_no");
  record->setObject(Value(card ? textOf(card->uin()) : ""), "uin");
  record->setObject(Value(platform::Number(message.type() == kStoryMessageType ? 1 : 0)), "shareType");
  if (DictionaryRef data = object ? binaryData(*object) : nullptr) {
    // The bytes are stored only when they exist, and the key is written only when the store
    // returns one.
    if (auto key = store.addObjectInDataMgr(Value(data))) record->setObject(Value(*key), "key_ImageDataArray");
  }
  // cflag is written as unsigned decimal text; with no object it is "0".
  record->setObject(Value(platform::format("%llu", static_cast<unsigned long long>(object ? object->cflag() : 0))),
                    "cflag");
  return record;
}

}  // namespace talvenor::iravezi_share_record
