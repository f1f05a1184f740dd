/*
 * Property-list request serialization: the platform's property-list writer produces the body in
 * XML or binary form, and HcHTTPRequestSerializer's serializeAsDocument does the rest of the
 * request building. The format and the write options are the only state added; they travel through
 * archiving and copy alongside the base class's state.
 */
#include "httpclient/HcPropertyListRequestSerializer.h"

#include "platform/foundation/charset.h"
#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/format.h"
#include "platform/foundation/property_list.h"

namespace talvenor {

namespace {

constexpr std::string_view kFormatKey = "format";
constexpr std::string_view kWriteOptionsKey = "writeOptions";

std::optional<platform::Data> writePropertyList(const platform::Value& parameters, unsigned format,
                                                platform::ErrorRef* error) {
  // Only 100 and 200 are written; the OpenStep format (1), or any other number, fails with a
  // write-invalid error naming the number and returns no data.
  if (format != HcPropertyListXMLFormat && format != HcPropertyListBinaryFormat) {
    platform::fail(error, platform::cocoaError(platform::NSPropertyListWriteInvalidError,
                                               platform::format("Property list format %u cannot be written.", format)));
    return std::nullopt;
  }
  return platform::PropertyListSerialization::dataWithPropertyList(
      parameters,
      format == HcPropertyListXMLFormat ? platform::PropertyListFormat::XML : platform::PropertyListFormat::Binary,
      error);
}

}  // namespace

std::shared_ptr<HcPropertyListRequestSerializer> HcPropertyListRequestSerializer::serializerWithFormat(
    unsigned format, unsigned writeOptions) {
  auto serializer = std::make_shared<HcPropertyListRequestSerializer>();
  serializer->setFormat(format);
  serializer->setWriteOptions(writeOptions);
  return serializer;
}

std::optional<platform::URLRequest> HcPropertyListRequestSerializer::requestBySerializingRequest(
    const platform::URLRequest& request, const platform::Value& parameters, platform::ErrorRef* error) const {
  const std::string contentType =
      platform::format("application/x-plist; charset=%@", platform::ianaCharsetName(platform::Encoding::UTF8));
  // The writer captures the format by value, so it writes with the format set when this call was
  // made; writeOptions are not passed on.
  return serializeAsDocument(request, parameters, error, contentType,
                             [format = format_](const platform::Value& value, platform::ErrorRef* e) {
                               return writePropertyList(value, format, e);
                             });
}

void HcPropertyListRequestSerializer::encodeWithCoder(platform::KeyedArchiver& coder) const {
  HcHTTPRequestSerializer::encodeWithCoder(coder);
  coder.encodeInteger(format_, kFormatKey);
  coder.encodeInteger(writeOptions_, kWriteOptionsKey);
}

bool HcPropertyListRequestSerializer::initWithCoder(platform::KeyedUnarchiver& coder) {
  if (!HcHTTPRequestSerializer::initWithCoder(coder)) return false;
  // Read only once the base class has decoded; if the base fails, the format and options keep
  // their current values. Archived integers are narrowed to unsigned.
  format_ = static_cast<unsigned>(coder.decodeIntegerForKey(kFormatKey));
  writeOptions_ = static_cast<unsigned>(coder.decodeIntegerForKey(kWriteOptionsKey));
  return true;
}

std::shared_ptr<HcHTTPRequestSerializer> HcPropertyListRequestSerializer::copy() const {
  // The fresh serializer gets the format and options from the factory; copyStateInto then carries
  // the base class's settings over.
  auto fresh = serializerWithFormat(format_, writeOptions_);
  copyStateInto(*fresh);
  return fresh;
}

}  // namespace talvenor
