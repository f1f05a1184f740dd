// The compound response serializer: asks its serializers in order and
// answers the first object one of them makes (its error over the caller's
// earlier one); when none makes one, validates as HcHTTPResponseSerializer
// does and answers the body unchanged.
//
// Thread safety: as HcHTTPResponseSerializer; the members must be safe to
// share too (every serializer of this library is).
#pragma once

#include <vector>

#include "httpclient/HcHTTPResponseSerializer.h"

namespace talvenor {

class HcCompoundResponseSerializer : public HcHTTPResponseSerializer {
 public:
  using Serializers = std::vector<std::shared_ptr<HcHTTPResponseSerializer>>;

  static std::shared_ptr<HcCompoundResponseSerializer> compoundSerializerWithResponseSerializers(
      Serializers serializers);
  HcCompoundResponseSerializer() = default;

  // In order of preference.
  const Serializers& responseSerializers() const { return responseSerializers_; }

  platform::Value responseObjectForResponse(const platform::URLResponseRef& response,
                                            const std::optional<platform::Data>& data,
                                            platform::ErrorRef* error) const override;

  // Adds "responseSerializers" (an array of serializers).
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;
  // A fresh compound with the same member serializers (shared, as the list
  // is copied, not its members) and the default status codes and types.
  std::shared_ptr<HcHTTPResponseSerializer> copy() const override;
  std::string className() const override { return "HcCompoundResponseSerializer"; }

 private:
  Serializers responseSerializers_;
};

}  // namespace talvenor
