// The message objects of the exchange with the Pim applications:
// `IraveziBaseMessageObj` (kind code, name, expansion dictionary) and its
// five kinds: text (0), image (1), audio (2), video (3), and image and
// video (4). They archive under their class names, the base fields first,
// and answer `isVaild` (spelled so) by the size limits of the exchange
// (texts counted in UTF-16 units, bytes in bytes).
//
// Thread safety: plain objects; use each from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/value.h"

namespace talvenor {

class IraveziBaseMessageObj : public platform::Object, public platform::Archivable {
 public:
  static constexpr const char* kClassName = "IraveziBaseMessageObj";
  // 1 MB and 10 MB.
  static constexpr std::size_t kMaxTextLength = 1048576;
  static constexpr std::size_t kMaxImageBytes = 10485760;

  IraveziBaseMessageObj() = default;
  // initWithVersion:
  explicit IraveziBaseMessageObj(std::int32_t version) : nVersion_(version) {}

  std::int32_t nVersion() const { return nVersion_; }
  void setNVersion(std::int32_t version) { nVersion_ = version; }
  const std::optional<std::string>& sName() const { return sName_; }
  void setSName(std::optional<std::string> name) { sName_ = std::move(name); }
  const platform::DictionaryRef& dictExpandInfo() const { return dictExpandInfo_; }
  void setDictExpandInfo(platform::DictionaryRef info) { dictExpandInfo_ = std::move(info); }

  // Whether the message may be sent; every kind applies the base rule
  // (the name at most 1 MB) first.
  virtual bool isVaild() const;

  std::string className() const override { return kClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;

 private:
  std::int32_t nVersion_ = 0;
  std::optional<std::string> sName_;
  platform::DictionaryRef dictExpandInfo_;
};

class IraveziTextMessageObjV1 final : public IraveziBaseMessageObj {
 public:
  static constexpr const char* kClassName = "IraveziTextMessageObjV1";
  static constexpr std::int32_t kKind = 0;

  IraveziTextMessageObjV1() = default;
  // initWithText:
  explicit IraveziTextMessageObjV1(std::optional<std::string> text);

  const std::optional<std::string>& sText() const { return sText_; }
  void setSText(std::optional<std::string> text) { sText_ = std::move(text); }

  bool isVaild() const override;
  std::string className() const override { return kClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;

 private:
  std::optional<std::string> sText_;
};

// The image's size, archived as two 32-bit floats.
struct IraveziImageSize {
  float width = 0;
  float height = 0;
};

class IraveziImageMessageObjV1 final : public IraveziBaseMessageObj {
 public:
  static constexpr const char* kClassName = "IraveziImageMessageObjV1";
  static constexpr std::int32_t kKind = 1;
  // nType 1 needs a URL; nType 2 needs data that decodes as an image.
  static constexpr std::int32_t kTypeNeedsUrl = 1;
  static constexpr std::int32_t kTypeNeedsImage = 2;

  IraveziImageMessageObjV1() : IraveziBaseMessageObj(kKind) {}
  // initWithImageData: / initWithImageUrl: / initWithType:
  static std::shared_ptr<IraveziImageMessageObjV1> withImageData(std::optional<platform::Data> data);
  static std::shared_ptr<IraveziImageMessageObjV1> withImageUrl(std::optional<std::string> url);
  static std::shared_ptr<IraveziImageMessageObjV1> withType(std::int32_t type);

  const std::optional<platform::Data>& dataImage() const { return dataImage_; }
  void setDataImage(std::optional<platform::Data> data) { dataImage_ = std::move(data); }
  const std::optional<std::string>& sUrl() const { return sUrl_; }
  void setSUrl(std::optional<std::string> url) { sUrl_ = std::move(url); }
  const std::optional<platform::Data>& dataThumbImage() const { return dataThumbImage_; }
  void setDataThumbImage(std::optional<platform::Data> data) { dataThumbImage_ = std::move(data); }
  const std::optional<std::string>& sDescription() const { return sDescription_; }
  void setSDescription(std::optional<std::string> text) { sDescription_ = std::move(text); }
  IraveziImageSize szImage() const { return szImage_; }
  void setSzImage(IraveziImageSize size) { szImage_ = size; }
  std::int32_t nType() const { return nType_; }
  // Whether dataImage decodes as an image.
  bool holdsImage() const;

  bool isVaild() const override;
  std::string className() const override { return kClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;

 private:
  std::optional<platform::Data> dataImage_;
  std::optional<std::string> sUrl_;
  std::optional<platform::Data> dataThumbImage_;
  std::optional<std::string> sDescription_;
  IraveziImageSize szImage_;
  std::int32_t nType_ = 0;
};

// The fields the audio and video kinds share.
class IraveziMediaMessageObj : public IraveziBaseMessageObj {
 public:
  const std::optional<std::string>& sUrl() const { return sUrl_; }
  void setSUrl(std::optional<std::string> url) { sUrl_ = std::move(url); }
  const std::optional<std::string>& sImagePreviewUrl() const { return sImagePreviewUrl_; }
  void setSImagePreviewUrl(std::optional<std::string> url) { sImagePreviewUrl_ = std::move(url); }
  const std::optional<platform::Data>& dataImagePreview() const { return dataImagePreview_; }
  void setDataImagePreview(std::optional<platform::Data> data) { dataImagePreview_ = std::move(data); }
  const std::optional<std::string>& sDescription() const { return sDescription_; }
  void setSDescription(std::optional<std::string> text) { sDescription_ = std::move(text); }

  bool isVaild() const override;

 protected:
  explicit IraveziMediaMessageObj(std::int32_t kind) : IraveziBaseMessageObj(kind) {}
  void encodeMedia(platform::KeyedArchiver& coder) const;
  void decodeMedia(platform::KeyedUnarchiver& coder);

 private:
  std::optional<std::string> sUrl_;
  std::optional<std::string> sImagePreviewUrl_;
  std::optional<platform::Data> dataImagePreview_;
  std::optional<std::string> sDescription_;
};

class IraveziAudioMessageObjV1 final : public IraveziMediaMessageObj {
 public:
  static constexpr const char* kClassName = "IraveziAudioMessageObjV1";
  static constexpr std::int32_t kKind = 2;

  IraveziAudioMessageObjV1() : IraveziMediaMessageObj(kKind) {}
  // initWithAudioUrl:
  explicit IraveziAudioMessageObjV1(std::optional<std::string> url);

  std::string className() const override { return kClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;
};

class IraveziVideoMessageV1 final : public IraveziMediaMessageObj {
 public:
  static constexpr const char* kClassName = "IraveziVideoMessageV1";
  static constexpr std::int32_t kKind = 3;

  IraveziVideoMessageV1() : IraveziMediaMessageObj(kKind) {}
  // initWithVideoUrl:type: / initWithType:
  IraveziVideoMessageV1(std::optional<std::string> url, std::int32_t type);
  static std::shared_ptr<IraveziVideoMessageV1> withType(std::int32_t type);

  std::int32_t nType() const { return nType_; }

  std::string className() const override { return kClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;

 private:
  std::int32_t nType_ = 0;
};

// An image part and a video part of which one side counts: setting one
// side clears the other (the image side only when its data decodes as an
// image).
class IraveziImageAndVideoMessageObjV1 final : public IraveziBaseMessageObj {
 public:
  static constexpr const char* kClassName = "IraveziImageAndVideoMessageObjV1";
  static constexpr std::int32_t kKind = 4;

  IraveziImageAndVideoMessageObjV1() : IraveziBaseMessageObj(kKind) {}
  // initWithMessage:videoUrl:
  IraveziImageAndVideoMessageObjV1(std::optional<platform::Data> data, std::optional<std::string> videoUrl);

  const std::shared_ptr<IraveziImageMessageObjV1>& objImageMessage() const { return image_; }
  void setObjImageMessage(std::shared_ptr<IraveziImageMessageObjV1> part);
  const std::shared_ptr<IraveziVideoMessageV1>& objVideoMessage() const { return video_; }
  void setObjVideoMessage(std::shared_ptr<IraveziVideoMessageV1> part);
  void setDataImage(std::optional<platform::Data> data);
  void setVideoUrl(std::optional<std::string> url);

  bool isVaild() const override;
  std::string className() const override { return kClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;

 private:
  void clearVideoUrlWhenImage();
  void clearImageDataWhenUrl();

  std::shared_ptr<IraveziImageMessageObjV1> image_;
  std::shared_ptr<IraveziVideoMessageV1> video_;
};

}  // namespace talvenor
