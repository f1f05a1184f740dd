/*
 * Tries a list of member serializers in turn and falls back to plain HTTP validation.
 * responseObjectForResponse answers with the first object a member makes, with that member's error
 * chained over the caller's earlier one. When no member makes an object, it defers to the base
 * class. The member list is archived under one key, read back keeping only entries that are
 * response serializers, and shared, not duplicated, by copy.
 */
#include "httpclient/HcCompoundResponseSerializer.h"

#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/collections.h"

namespace talvenor {

namespace {

constexpr std::string_view kSerializersKey = "responseSerializers";

}  // namespace

std::shared_ptr<HcCompoundResponseSerializer> HcCompoundResponseSerializer::compoundSerializerWithResponseSerializers(
    Serializers serializers) {
  auto compound = std::make_shared<HcCompoundResponseSerializer>();
  compound->responseSerializers_ = std::move(serializers);
  return compound;
}

platform::Value HcCompoundResponseSerializer::responseObjectForResponse(const platform::URLResponseRef& response,
                                                                        const std::optional<platform::Data>& data,
                                                                        platform::ErrorRef* error) const {
  for (const auto& serializer : responseSerializers_) {
    // Null members are skipped.
    if (!serializer) continue;
    // A fresh error for each member, so one member's failure does not carry over to the next.
    platform::ErrorRef memberError;
    platform::Value object = serializer->responseObjectForResponse(response, data, &memberError);
    if (object) {
      if (error) *error = HcErrorWithUnderlyingError(memberError, *error);
      return object;
    }
  }
  // Reached when every member answered nothing, including when the list is empty.
  return HcHTTPResponseSerializer::responseObjectForResponse(response, data, error);
}

void HcCompoundResponseSerializer::encodeWithCoder(platform::KeyedArchiver& coder) const {
  HcHTTPResponseSerializer::encodeWithCoder(coder);
  auto members = platform::Array::make();
  for (const auto& serializer : responseSerializers_) members->addObject(platform::Value(serializer));
  coder.encodeObject(platform::Value(members->copy()), kSerializersKey);
}

bool HcCompoundResponseSerializer::initWithCoder(platform::KeyedUnarchiver& coder) {
  // The base class's state is decoded first; if that fails, the members are not read.
  if (!HcHTTPResponseSerializer::initWithCoder(coder)) return false;
  // Cleared first, so a damaged archive leaves the list empty.
  responseSerializers_.clear();
  const platform::Value stored = coder.decodeObjectForKey(kSerializersKey);
  // A missing key is not a failure unless the coder already holds an error.
  if (!stored) return !coder.error();
  auto members = stored.asArray();
  if (!members) {
    coder.failWithError(
        platform::cocoaError(platform::NSCoderReadCorruptError, "The compound serializer's members are damaged."));
    return false;
  }
  // Entries that are not response serializers are skipped, as asking
  // them would be.
  for (const auto& member : *members) {
    if (auto serializer = member.asObjectOf<HcHTTPResponseSerializer>()) responseSerializers_.push_back(serializer);
  }
  return !coder.error();
}

std::shared_ptr<HcHTTPResponseSerializer> HcCompoundResponseSerializer::copy() const {
  // Builds a new compound from the same shared members.
  return compoundSerializerWithResponseSerializers(responseSerializers_);
}

}  // namespace talvenor
