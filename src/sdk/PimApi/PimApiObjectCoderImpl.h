// The archivable wrapper of any message object. Which fields travel
// depends on the object's kind, tested in a fixed order (image before
// file; audio, video and news before link; the base kind last), under the
// keys the Pim application reads. Payment, rich-content and contact
// objects travel as plain "PimApiObject" with title and description only;
// an object that is no message object writes nothing.
//
// Decoding makes an empty object of the class the record names ("objectType")
// and, when the record's "ApiVersion" is 1 or more, reads its fields; a
// name the table does not hold leaves `obj` empty.
//
// Thread safety: a plain object; use it from one thread at a time.
#pragma once

#include <memory>

#include "platform/foundation/keyed_archive.h"
#include "sdk/PimApi/PimApiObject.h"

namespace talvenor {

class PimApiObjectCoderImpl final : public platform::Object, public platform::Archivable {
 public:
  static constexpr const char* kClassName = "PimApiObjectCoderImpl";
  static void registerArchiveClass();

  PimApiObjectCoderImpl() = default;
  explicit PimApiObjectCoderImpl(std::shared_ptr<PimApiObject> object) : obj_(std::move(object)) {}

  const std::shared_ptr<PimApiObject>& obj() const { return obj_; }
  void setObj(std::shared_ptr<PimApiObject> object) { obj_ = std::move(object); }

  std::string className() const override { return kClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;

 private:
  std::shared_ptr<PimApiObject> obj_;
};

}  // namespace talvenor
