// An advertisement item on the Pim application's ad pasteboard: title,
// description, image bytes and target URL. It archives as "version" 1,
// "title", "desc", "imgdata" and "target", and reads the fields back only
// from a record whose "version" is 1.
//
// Thread safety: a plain object; use it from one thread at a time.
#pragma once

#include "platform/foundation/keyed_archive.h"
#include "sdk/PimApi/PimApiObject.h"

namespace talvenor {

class PimApiAdItem final : public platform::Object, public platform::Archivable {
 public:
  static constexpr const char* kClassName = "PimApiAdItem";
  static void registerArchiveClass();

  const OptionalText& title() const { return title_; }
  void setTitle(OptionalText title) { title_ = std::move(title); }
  const OptionalText& descriptionText() const { return description_; }
  void setDescription(OptionalText text) { description_ = std::move(text); }
  const OptionalBytes& imageData() const { return imageData_; }
  void setImageData(OptionalBytes data) { imageData_ = std::move(data); }
  const OptionalURL& target() const { return target_; }
  void setTarget(OptionalURL target) { target_ = std::move(target); }

  std::string className() const override { return kClassName; }
  std::string description() const override { return description_.value_or(""); }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;

 private:
  OptionalText title_;
  OptionalText description_;
  OptionalBytes imageData_;
  OptionalURL target_;
};

}  // namespace talvenor
