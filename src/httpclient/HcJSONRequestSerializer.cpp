/*
 * Sends parameters as a JSON body by passing the base class's serializeAsDocument a UTF-8 content
 * type and a writer closure. The options bitmask becomes the writer's pretty-print and sorted-keys
 * switches. Coding and copying carry the options along with the base state.
 */
#include "httpclient/HcJSONRequestSerializer.h"

#include "codec/json/rd_json_writer.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/format.h"

namespace talvenor {

namespace {

constexpr std::string_view kWritingOptionsKey = "writingOptions";

// The JSON text of the parameters, or the writer's latest error.
std::optional<platform::Data> writeJSON(const platform::Value& parameters, unsigned options,
                                        platform::ErrorRef* error) {
  RDJsonWriter writer;
  // Bit 1 turns on pretty printing and bit 2 sorts keys, so options 3 gives both; any other bits
  // are ignored.
  writer.setHumanReadable((options & HcJSONWritingPrettyPrinted) != 0);
  writer.setSortKeys((options & HcJSONWritingSortedKeys) != 0);
  auto text = writer.stringWithObject(parameters);
  if (!text) {
    const auto& trace = writer.errorTrace();
    // Only the last error in the trace is reported. With no trace, the result is still nullopt but
    // *error is left untouched.
    if (error && trace && !trace->empty()) *error = trace->back();
    return std::nullopt;
  }
  return platform::Data(text->begin(), text->end());
}

}  // namespace

std::shared_ptr<HcJSONRequestSerializer> HcJSONRequestSerializer::serializerWithWritingOptions(
    unsigned writingOptions) {
  auto serializer = std::make_shared<HcJSONRequestSerializer>();
  serializer->setWritingOptions(writingOptions);
  return serializer;
}

std::optional<platform::URLRequest> HcJSONRequestSerializer::requestBySerializingRequest(
    const platform::URLRequest& request, const platform::Value& parameters, platform::ErrorRef* error) const {
  // The charset name comes from the platform's IANA name for UTF-8.
  const std::string contentType =
      platform::format("application/json; charset=%@", platform::ianaCharsetName(platform::Encoding::UTF8));
  return serializeAsDocument(request, parameters, error, contentType,
                             [options = writingOptions_](const platform::Value& value, platform::ErrorRef* e) {
                               return writeJSON(value, options, e);
                             });
}

void HcJSONRequestSerializer::encodeWithCoder(platform::KeyedArchiver& coder) const {
  HcHTTPRequestSerializer::encodeWithCoder(coder);
  coder.encodeInteger(writingOptions_, kWritingOptionsKey);
}

bool HcJSONRequestSerializer::initWithCoder(platform::KeyedUnarchiver& coder) {
  if (!HcHTTPRequestSerializer::initWithCoder(coder)) return false;
  writingOptions_ = static_cast<unsigned>(coder.decodeIntegerForKey(kWritingOptionsKey));
  return true;
}

std::shared_ptr<HcHTTPRequestSerializer> HcJSONRequestSerializer::copy() const {
  auto fresh = serializerWithWritingOptions(writingOptions_);
  // Copies the base serializer's state as well; the options were already set by the factory.
  copyStateInto(*fresh);
  return fresh;
}

}  // namespace talvenor
