// The message objects the application shares with the Pim application:
// `PimApiObject` (title, description, flags) and its kinds: text, file
// ("extend") and image, result, link with its audio, video and news kinds,
// payment, rich content and contact. They are plain values; which of their
// fields travel is decided by PimApiObjectCoderImpl.
//
// The `description` property is `descriptionText()`; `description()` (the
// object's text form) answers the same text.
//
// Thread safety: plain objects; use each from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor {

using OptionalText = std::optional<std::string>;
using OptionalBytes = std::optional<platform::Data>;
using OptionalURL = std::optional<platform::URL>;

// Base of every message kind: title and description as optional text, plus a 64-bit flag word that
// starts at 0. The coder writes title and description for every kind and never writes cflag, so
// cflag does not survive an archive round trip.
class PimApiObject : public platform::Object {
 public:
  // Each kind's kClassName is both what className() answers and the objectType string the coder
  // writes and matches on decode, so changing one of these strings changes the archived records
  // and which stored records can be read back.
  static constexpr const char* kClassName = "PimApiObject";

  const OptionalText& title() const { return title_; }
  void setTitle(OptionalText title) { title_ = std::move(title); }
  const OptionalText& descriptionText() const { return description_; }
  void setDescription(OptionalText text) { description_ = std::move(text); }
  std::uint64_t cflag() const { return cflag_; }
  void setCflag(std::uint64_t flags) { cflag_ = flags; }

  std::string className() const override { return kClassName; }
  // Answers the description or an empty string, so an unset description and one set to "" look the
  // same here; use descriptionText() where the difference matters.
  std::string description() const override { return description_.value_or(""); }

 private:
  OptionalText title_;
  OptionalText description_;
  std::uint64_t cflag_ = 0;
};

// Plain text message whose text is separate from the inherited description; the coder archives it
// under "text" alongside title and description.
class PimApiTextObject final : public PimApiObject {
 public:
  static constexpr const char* kClassName = "PimApiTextObject";
  static std::shared_ptr<PimApiTextObject> objectWithText(OptionalText text);

  const OptionalText& text() const { return text_; }
  void setText(OptionalText text) { text_ = std::move(text); }
  std::string className() const override { return kClassName; }

 private:
  OptionalText text_;
};

// A file to share; the image kind below adds nothing but its name.
class PimApiExtendObject : public PimApiObject {
 public:
  static constexpr const char* kClassName = "PimApiExtendObject";
  // Data, preview, title and description; an empty image list.
  static std::shared_ptr<PimApiExtendObject> objectWithData(OptionalBytes data, OptionalBytes previewImageData,
                                                            OptionalText title, OptionalText description);
  // Data, title, description and the image list. The preview given is not
  // kept: the object's preview stays empty, as the Pim SDK has it.
  static std::shared_ptr<PimApiExtendObject> objectWithData(OptionalBytes data, OptionalBytes previewImageData,
                                                            OptionalText title, OptionalText description,
                                                            platform::ArrayRef imageDataArray);

  // The file bytes and preview bytes are the only fields of this class the coder writes;
  // imageDataArray is never archived, so a decoded object keeps its default-constructed array.
  const OptionalBytes& data() const { return data_; }
  void setData(OptionalBytes data) { data_ = std::move(data); }
  const OptionalBytes& previewImageData() const { return previewImageData_; }
  void setPreviewImageData(OptionalBytes data) { previewImageData_ = std::move(data); }
  // The four-argument make sets this to a fresh empty array, but the other make stores whatever
  // the caller passes, so readers should not assume a particular array is present.
  const platform::ArrayRef& imageDataArray() const { return imageDataArray_; }
  void setImageDataArray(platform::ArrayRef images) { imageDataArray_ = std::move(images); }
  std::string className() const override { return kClassName; }

 protected:
  // The two initialisers, for this class and the image kind.
  template <typename T>
  static std::shared_ptr<T> make(OptionalBytes data, OptionalBytes preview, OptionalText title,
                                 OptionalText description);
  // Has no preview parameter and stores the caller's array as given, so an object built through it
  // keeps previewImageData at its default empty value.
  template <typename T>
  static std::shared_ptr<T> make(OptionalBytes data, OptionalText title, OptionalText description,
                                 platform::ArrayRef imageDataArray);

 private:
  OptionalBytes data_;
  OptionalBytes previewImageData_;
  platform::ArrayRef imageDataArray_;
};

// Differs from PimApiExtendObject only by name. The coder's kind test is a dynamic_cast, so an
// image object also passes the file row's test; this is why the image row comes first in the coder
// table, and otherwise images would be archived as "PimApiExtendObject".
class PimApiImageObject final : public PimApiExtendObject {
 public:
  static constexpr const char* kClassName = "PimApiImageObject";
  static std::shared_ptr<PimApiImageObject> objectWithData(OptionalBytes data, OptionalBytes previewImageData,
                                                           OptionalText title, OptionalText description);
  static std::shared_ptr<PimApiImageObject> objectWithData(OptionalBytes data, OptionalBytes previewImageData,
                                                           OptionalText title, OptionalText description,
                                                           platform::ArrayRef imageDataArray);
  std::string className() const override { return kClassName; }
};

// The coder archives error and errorDescription but not extendInfo, so extendInfo is lost when the
// object is archived and decoded.
class PimApiResultObject final : public PimApiObject {
 public:
  static constexpr const char* kClassName = "PimApiResultObject";

  const OptionalText& error() const { return error_; }
  void setError(OptionalText error) { error_ = std::move(error); }
  const OptionalText& errorDescription() const { return errorDescription_; }
  void setErrorDescription(OptionalText text) { errorDescription_ = std::move(text); }
  const OptionalText& extendInfo() const { return extendInfo_; }
  void setExtendInfo(OptionalText info) { extendInfo_ = std::move(info); }
  std::string className() const override { return kClassName; }

 private:
  OptionalText error_;
  OptionalText errorDescription_;
  OptionalText extendInfo_;
};

// A link; `targetContentType` says what it leads to.
class PimApiURLObject : public PimApiObject {
 public:
  static constexpr const char* kClassName = "PimApiURLObject";
  // Stored as a plain int32, so setters and the coder carry any value, not just these four; the
  // audio, video and news kinds get 1, 2 and 3 only when built through their own factories.
  enum TargetContentType : std::int32_t { kPlainLink = 0, kAudio = 1, kVideo = 2, kNews = 3 };

  static std::shared_ptr<PimApiURLObject> objectWithURL(OptionalURL url);
  // The overloads differ in whether the preview comes as bytes or as a URL and whether an image
  // list comes with it; no public overload takes both preview forms.
  static std::shared_ptr<PimApiURLObject> objectWithURL(OptionalURL url, OptionalText title, OptionalText description,
                                                        OptionalBytes previewImageData, std::int32_t targetContentType);
  static std::shared_ptr<PimApiURLObject> objectWithURL(OptionalURL url, OptionalText title, OptionalText description,
                                                        OptionalURL previewImageURL, std::int32_t targetContentType);
  static std::shared_ptr<PimApiURLObject> objectWithURL(OptionalURL url, OptionalText title, OptionalText description,
                                                        OptionalBytes previewImageData,
                                                        platform::ArrayRef imageDataArray,
                                                        std::int32_t targetContentType);
  static std::shared_ptr<PimApiURLObject> objectWithURL(OptionalURL url, OptionalText title, OptionalText description,
                                                        OptionalURL previewImageURL, platform::ArrayRef imageUrlArray,
                                                        std::int32_t targetContentType);

  const OptionalURL& url() const { return url_; }
  void setUrl(OptionalURL url) { url_ = std::move(url); }
  // Preview bytes: archived by the coder under "previewImageData", filled by the download task
  // when fetched bytes decode as a picture, and reduced and re-encoded by the upload task.
  const OptionalBytes& previewImageData() const { return previewImageData_; }
  void setPreviewImageData(OptionalBytes data) { previewImageData_ = std::move(data); }
  std::int32_t targetContentType() const { return targetContentType_; }
  void setTargetContentType(std::int32_t type) { targetContentType_ = type; }
  // Not written by the coder; the download task reads it as the address to fetch, and the upload
  // task sets it from the server's reply.
  const OptionalURL& previewImageURL() const { return previewImageURL_; }
  void setPreviewImageURL(OptionalURL url) { previewImageURL_ = std::move(url); }
  // Neither image list is written by the coder, and either may be nullptr, since the link-kind
  // factories pass it for the list they do not take.
  const platform::ArrayRef& imageDataArray() const { return imageDataArray_; }
  void setImageDataArray(platform::ArrayRef images) { imageDataArray_ = std::move(images); }
  const platform::ArrayRef& imageUrlArray() const { return imageUrlArray_; }
  void setImageUrlArray(platform::ArrayRef urls) { imageUrlArray_ = std::move(urls); }
  std::string className() const override { return kClassName; }

 protected:
  // The link factories for this class and its kinds: a new T with the
  // named fields.
  template <typename T>
  static std::shared_ptr<T> make(OptionalURL url, OptionalText title, OptionalText description,
                                 OptionalBytes previewImageData, OptionalURL previewImageURL,
                                 platform::ArrayRef imageDataArray, platform::ArrayRef imageUrlArray,
                                 std::int32_t targetContentType);

 private:
  OptionalURL url_;
  OptionalBytes previewImageData_;
  // Starts as kPlainLink (0); every make call overwrites it with its last argument.
  std::int32_t targetContentType_ = kPlainLink;
  OptionalURL previewImageURL_;
  platform::ArrayRef imageDataArray_;
  platform::ArrayRef imageUrlArray_;
};

// The audio, video and news kinds: the link factories of the same shapes
// with the kind's content type (1, 2, 3), making an instance of the kind.
template <typename Kind, std::int32_t ContentType>
class PimApiLinkKind : public PimApiURLObject {
 public:
  // Declaring objectWithURL here hides every objectWithURL overload of PimApiURLObject, so on a
  // kind only these four shapes exist, each returns the kind's own type, and none lets the caller
  // pick the content type.
  static std::shared_ptr<Kind> objectWithURL(OptionalURL url, OptionalText title, OptionalText description,
                                             OptionalBytes previewImageData) {
    // Preview as bytes: the {} leaves previewImageURL unset and both image lists are nullptr.
    return make<Kind>(std::move(url), std::move(title), std::move(description), std::move(previewImageData), {},
                      nullptr, nullptr, ContentType);
  }
  static std::shared_ptr<Kind> objectWithURL(OptionalURL url, OptionalText title, OptionalText description,
                                             OptionalURL previewImageURL) {
    // Preview as a URL: the {} leaves previewImageData unset.
    return make<Kind>(std::move(url), std::move(title), std::move(description), {}, std::move(previewImageURL),
                      nullptr, nullptr, ContentType);
  }
  static std::shared_ptr<Kind> objectWithURL(OptionalURL url, OptionalText title, OptionalText description,
                                             OptionalBytes previewImageData, platform::ArrayRef imageDataArray) {
    // Only the data list is stored; the URL list is nullptr.
    return make<Kind>(std::move(url), std::move(title), std::move(description), std::move(previewImageData), {},
                      std::move(imageDataArray), nullptr, ContentType);
  }
  static std::shared_ptr<Kind> objectWithURL(OptionalURL url, OptionalText title, OptionalText description,
                                             OptionalURL previewImageURL, platform::ArrayRef imageUrlArray) {
    // Mirror of the previous overload: the URL list is stored and the data list is nullptr.
    return make<Kind>(std::move(url), std::move(title), std::move(description), {}, std::move(previewImageURL),
                      nullptr, std::move(imageUrlArray), ContentType);
  }
};

// Link kind with content type 1 plus a flash URL. The coder's audio row comes before the plain
// link row because dynamic_cast also accepts this object as a PimApiURLObject; flashURL is not
// written by the coder.
class PimApiAudioObject final : public PimApiLinkKind<PimApiAudioObject, PimApiURLObject::kAudio> {
 public:
  static constexpr const char* kClassName = "PimApiAudioObject";
  const OptionalURL& flashURL() const { return flashURL_; }
  void setFlashURL(OptionalURL url) { flashURL_ = std::move(url); }
  std::string className() const override { return kClassName; }

 private:
  OptionalURL flashURL_;
};

// Same shape as the audio kind, with content type 2; its flashURL is likewise not archived.
class PimApiVideoObject final : public PimApiLinkKind<PimApiVideoObject, PimApiURLObject::kVideo> {
 public:
  static constexpr const char* kClassName = "PimApiVideoObject";
  const OptionalURL& flashURL() const { return flashURL_; }
  void setFlashURL(OptionalURL url) { flashURL_ = std::move(url); }
  std::string className() const override { return kClassName; }

 private:
  OptionalURL flashURL_;
};

// Link kind with content type 3 and no fields of its own; only its class name sets it apart from a
// plain link carrying the same content type.
class PimApiNewsObject final : public PimApiLinkKind<PimApiNewsObject, PimApiURLObject::kNews> {
 public:
  static constexpr const char* kClassName = "PimApiNewsObject";
  std::string className() const override { return kClassName; }
};

// The coder has no row for this class, so its last row archives it under the base name; decoding
// such a record yields a plain PimApiObject, and a dynamic_cast of it to this class gives nullptr.
class PimApiPayObject final : public PimApiObject {
 public:
  static constexpr const char* kClassName = "PimApiPayObject";
  static std::shared_ptr<PimApiPayObject> objectWithOrderNo(OptionalText orderNo);

  const OptionalText& OrderNo() const { return OrderNo_; }
  void setOrderNo(OptionalText orderNo) { OrderNo_ = std::move(orderNo); }
  std::string className() const override { return kClassName; }

 private:
  OptionalText OrderNo_;
};

// Rich content: a layout, texts and pictures. The object keeps its own
// copy of the preview's bytes.
class PimApiCommonContentObject final : public PimApiObject {
 public:
  // Like payment, this kind has no coder row, so archiving keeps only title and description;
  // layout, texts, pictures and preview bytes are not written.
  static constexpr const char* kClassName = "PimApiCommonContentObject";

  static std::shared_ptr<PimApiCommonContentObject> objectWithLayoutType(std::uint32_t layoutType,
                                                                         platform::ArrayRef textArray,
                                                                         platform::ArrayRef pictureArray,
                                                                         OptionalBytes previewImageData);
  // The dictionary form ("textArray", "pictureArray", "layoutType",
  // "previewimageData"): nullptr unless "textArray" or "pictureArray" is
  // there, and when a value present is of the wrong kind.
  static std::shared_ptr<PimApiCommonContentObject> objectWithDictionary(const platform::DictionaryRef& dictionary);
  // The dictionary form; entries without a value are left out.
  platform::DictionaryRef toDictionary() const;

  std::uint32_t layoutType() const { return layoutType_; }
  void setLayoutType(std::uint32_t type) { layoutType_ = type; }
  const OptionalBytes& previewImageData() const { return previewImageData_; }
  void setPreviewImageData(OptionalBytes data) { previewImageData_ = std::move(data); }
  const platform::ArrayRef& textArray() const { return textArray_; }
  void setTextArray(platform::ArrayRef texts) { textArray_ = std::move(texts); }
  const platform::ArrayRef& pictureDataArray() const { return pictureDataArray_; }
  void setPictureDataArray(platform::ArrayRef pictures) { pictureDataArray_ = std::move(pictures); }
  std::string className() const override { return kClassName; }

 private:
  std::uint32_t layoutType_ = 0;
  OptionalBytes previewImageData_;
  platform::ArrayRef textArray_;
  platform::ArrayRef pictureDataArray_;
};

// A contact card of a Pim number.
class PimApiWPAObject final : public PimApiObject {
 public:
  // With no coder row, a contact card is archived under the base name and its uin is not written.
  static constexpr const char* kClassName = "PimApiWPAObject";
  static std::shared_ptr<PimApiWPAObject> objectWithUin(OptionalText uin);

  const OptionalText& uin() const { return uin_; }
  void setUin(OptionalText uin) { uin_ = std::move(uin); }
  std::string className() const override { return kClassName; }

 private:
  OptionalText uin_;
};

// ---- templates ----

template <typename T>
std::shared_ptr<T> PimApiExtendObject::make(OptionalBytes data, OptionalBytes preview, OptionalText title,
                                            OptionalText description) {
  // Builds a default T and assigns each field; every setter touches a separate field, so their
  // order does not matter.
  auto object = std::make_shared<T>();
  object->setData(std::move(data));
  object->setPreviewImageData(std::move(preview));
  object->setTitle(std::move(title));
  object->setDescription(std::move(description));
  // Always a new empty array on this path, so objects built here never share an image list with
  // the caller or with each other.
  object->setImageDataArray(platform::Array::make());
  return object;
}

template <typename T>
std::shared_ptr<T> PimApiExtendObject::make(OptionalBytes data, OptionalText title, OptionalText description,
                                            platform::ArrayRef imageDataArray) {
  // No preview setter runs here, so previewImageData stays at its default; the array is stored as
  // passed, nullptr included.
  auto object = std::make_shared<T>();
  object->setData(std::move(data));
  object->setTitle(std::move(title));
  object->setDescription(std::move(description));
  object->setImageDataArray(std::move(imageDataArray));
  return object;
}

template <typename T>
std::shared_ptr<T> PimApiURLObject::make(OptionalURL url, OptionalText title, OptionalText description,
                                         OptionalBytes previewImageData, OptionalURL previewImageURL,
                                         platform::ArrayRef imageDataArray, platform::ArrayRef imageUrlArray,
                                         std::int32_t targetContentType) {
  // Single factory behind every link shape: callers pass {} or nullptr for fields their shape
  // lacks, and each setter overwrites the default left by T's constructor.
  auto object = std::make_shared<T>();
  object->setUrl(std::move(url));
  object->setTitle(std::move(title));
  object->setDescription(std::move(description));
  object->setPreviewImageData(std::move(previewImageData));
  object->setPreviewImageURL(std::move(previewImageURL));
  object->setImageDataArray(std::move(imageDataArray));
  object->setImageUrlArray(std::move(imageUrlArray));
  // Set last, so the argument replaces the kPlainLink default; for the kinds it is the ContentType
  // template argument.
  object->setTargetContentType(targetContentType);
  return object;
}

}  // namespace talvenor
