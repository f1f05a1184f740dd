// A message between the application and the Pim application: a message
// object and its type (1 shown from Pim, 3 a pick request from Pim, 5 sent
// to Pim, 6 a result from Pim). It archives as "ApiVersion" 1, "type" and
// "object", the archive of a PimApiObjectCoderImpl wrapping the object; a
// stored "ApiVersion" of 0 or less decodes as an empty message.
//
// A message can be associated with the task working on it (a preview
// task): the task is not kept alive by the message, and once a task has
// been attached the message counts as associated for the rest of its life.
//
// Thread safety: a plain object; use it from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/keyed_archive.h"
#include "sdk/PimApi/PimApiObject.h"

namespace talvenor {

class PimApiTask;

class PimApiMessage final : public platform::Object, public platform::Archivable {
 public:
  static constexpr const char* kClassName = "PimApiMessage";
  static constexpr std::uint32_t kTypeView = 1;
  static constexpr std::uint32_t kTypePick = 3;
  static constexpr std::uint32_t kTypeSendToPim = 5;
  static constexpr std::uint32_t kTypeResult = 6;

  static void registerArchiveClass();
  static std::shared_ptr<PimApiMessage> messageWithObject(std::shared_ptr<PimApiObject> object,
                                                          std::uint32_t type = kTypeSendToPim);

  PimApiMessage() = default;
  PimApiMessage(std::shared_ptr<PimApiObject> object, std::uint32_t type) : object_(std::move(object)), type_(type) {}

  const std::shared_ptr<PimApiObject>& object() const { return object_; }
  void setObject(std::shared_ptr<PimApiObject> object) { object_ = std::move(object); }
  std::uint32_t type() const { return type_; }
  void setType(std::uint32_t type) { type_ = type; }

  // Attaches the task without keeping it; none changes nothing.
  void setAssociatedTask(const std::shared_ptr<PimApiTask>& task) {
    if (!task) return;
    associatedTask_ = task;
    associated_ = true;
  }
  bool isAssociatedWithTask() const { return associated_; }
  // The attached task while it lives.
  std::shared_ptr<PimApiTask> associatedTask() const { return associatedTask_.lock(); }

  std::string className() const override { return kClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;

 private:
  std::shared_ptr<PimApiObject> object_;
  std::uint32_t type_ = 0;
  std::weak_ptr<PimApiTask> associatedTask_;
  bool associated_ = false;
};

}  // namespace talvenor
