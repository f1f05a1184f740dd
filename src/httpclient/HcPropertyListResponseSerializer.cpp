/*
 * Property-list response parsing: the base class's validation gate runs first, then the platform
 * reader reads the body with a mutability picked from readOptions. The format and read options are
 * archived and copied, but they do not steer which format is read.
 */
#include "httpclient/HcPropertyListResponseSerializer.h"

#include "platform/foundation/property_list.h"

namespace talvenor {

namespace {

constexpr std::string_view kFormatKey = "format";
constexpr std::string_view kReadOptionsKey = "readOptions";

}  // namespace

std::shared_ptr<HcPropertyListResponseSerializer> HcPropertyListResponseSerializer::serializerWithFormat(
    unsigned format, unsigned readOptions) {
  auto serializer = std::make_shared<HcPropertyListResponseSerializer>();
  serializer->setFormat(format);
  serializer->setReadOptions(readOptions);
  return serializer;
}

HcPropertyListResponseSerializer::HcPropertyListResponseSerializer() {
  // Sets the acceptable types to application/x-plist alone.
  setAcceptableContentTypes(ContentTypes{"application/x-plist"});
}

platform::Value HcPropertyListResponseSerializer::responseObjectForResponse(const platform::URLResponseRef& response,
                                                                            const std::optional<platform::Data>& data,
                                                                            platform::ErrorRef* error) const {
  if (!passesValidationGate(response, data, error)) return platform::Value();
  // A missing body after a passing gate gives the empty value.
  if (!data) return platform::Value();
  // Only 0 reads immutable; 1, 2 or any other option reads with mutable containers.
  const auto mutability = readOptions_ == HcPropertyListImmutable ? platform::PropertyListMutability::Immutable
                                                                  : platform::PropertyListMutability::MutableContainers;
  platform::ErrorRef readError;
  // The detected format is not asked for (nullptr).
  platform::Value object =
      platform::PropertyListSerialization::propertyListWithData(*data, mutability, nullptr, &readError);
  // The reader's error is wrapped around whatever the caller's error already holds.
  if (error) *error = HcErrorWithUnderlyingError(readError, *error);
  return object;
}

void HcPropertyListResponseSerializer::encodeWithCoder(platform::KeyedArchiver& coder) const {
  HcHTTPResponseSerializer::encodeWithCoder(coder);
  coder.encodeInteger(format_, kFormatKey);
  coder.encodeInteger(readOptions_, kReadOptionsKey);
}

bool HcPropertyListResponseSerializer::initWithCoder(platform::KeyedUnarchiver& coder) {
  if (!HcHTTPResponseSerializer::initWithCoder(coder)) return false;
  format_ = static_cast<unsigned>(coder.decodeIntegerForKey(kFormatKey));
  readOptions_ = static_cast<unsigned>(coder.decodeIntegerForKey(kReadOptionsKey));
  return true;
}

std::shared_ptr<HcHTTPResponseSerializer> HcPropertyListResponseSerializer::copy() const {
  // Only the format and the read options carry over; everything else is as the constructor sets
  // it.
  return serializerWithFormat(format_, readOptions_);
}

}  // namespace talvenor
