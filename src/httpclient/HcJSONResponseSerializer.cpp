#include "httpclient/HcJSONResponseSerializer.h"

#include "codec/json/json_decoder.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/format.h"
#include "platform/net/network_errors.h"

namespace talvenor {

namespace {

using platform::ErrorRef;
using platform::Value;

constexpr std::string_view kReadingOptionsKey = "readingOptions";

// The encoding the reply's character set names when it is known here,
// else the configured one.
std::optional<platform::Encoding> textEncodingOf(const platform::URLResponseRef& response,
                                                 std::uint32_t fallbackNumber) {
  if (response && response->textEncodingName()) {
    if (auto named = platform::encodingForIanaCharsetName(*response->textEncodingName())) return named;
  }
  return platform::encodingFromNumber(fallbackNumber);
}

ErrorRef utf8DecodingError(const std::string& text) {
  auto* bundle = platform::Bundle::mainBundle().get();
  const std::string description = "Data failed decoding as a UTF-8 string";
  const std::string reason = "Could not decode string: %@";
  auto userInfo = platform::Dictionary::make(
      {{std::string(platform::NSLocalizedDescriptionKey),
        Value(bundle->localizedStringForKey(description, description, ""))},
       {std::string(platform::NSLocalizedFailureReasonErrorKey),
        Value(platform::format(bundle->localizedStringForKey(reason, reason, ""), Value(text)))}});
  return std::make_shared<platform::Error>(std::string(HcURLResponseSerializationErrorDomain),
                                           platform::NSURLErrorCannotDecodeContentData, userInfo->copy());
}

// Parses UTF-8 JSON with the reader options. The strict decoder takes only
// an array or an object at the top, so a fragment is read as the single
// element of an array around it.
Value readJSON(const platform::Data& utf8, unsigned options, ErrorRef* error) {
  JSONDecoder decoder;
  const bool mutableContainers = (options & HcJSONReadingMutableContainers) != 0;
  auto parse = [&](const platform::Data& text) {
    return mutableContainers ? decoder.mutableObjectWithData(text, error) : decoder.objectWithData(text, error);
  };
  if ((options & HcJSONReadingAllowFragments) == 0) return parse(utf8);
  platform::Data wrapped;
  wrapped.reserve(utf8.size() + 2);
  wrapped.push_back('[');
  wrapped.insert(wrapped.end(), utf8.begin(), utf8.end());
  wrapped.push_back(']');
  const Value outer = parse(wrapped);
  const auto elements = outer.asArray();
  if (!elements) return Value();
  if (elements->count() != 1) {
    // "1, 2" is two values, not one fragment.
    if (error)
      *error = platform::Error::make(std::string(platform::NSCocoaErrorDomain), 3840,
                                     "The data is not a single JSON value.");
    return Value();
  }
  return elements->objectAtIndex(0);
}

}  // namespace

Value HcJSONObjectByRemovingKeysWithNullValues(const Value& object, unsigned readingOptions) {
  const bool mutableContainers = (readingOptions & HcJSONReadingMutableContainers) != 0;
  if (auto array = object.asArray()) {
    std::vector<Value> elements;
    elements.reserve(array->count());
    for (const auto& element : *array) {
      elements.push_back(HcJSONObjectByRemovingKeysWithNullValues(element, readingOptions));
    }
    return Value(platform::Array::make(std::move(elements), mutableContainers));
  }
  if (auto dictionary = object.asDictionary()) {
    auto kept = platform::Dictionary::make();
    dictionary->forEach([&](const std::string& key, const Value& value) {
      if (value.isNull()) return;
      kept->setObject(value.isArray() || value.isDictionary()
                          ? HcJSONObjectByRemovingKeysWithNullValues(value, readingOptions)
                          : value,
                      key);
    });
    return Value(mutableContainers ? kept : kept->copy());
  }
  return object;
}

std::shared_ptr<HcJSONResponseSerializer> HcJSONResponseSerializer::serializerWithReadingOptions(
    unsigned readingOptions) {
  auto serializer = std::make_shared<HcJSONResponseSerializer>();
  serializer->setReadingOptions(readingOptions);
  return serializer;
}

HcJSONResponseSerializer::HcJSONResponseSerializer() {
  setAcceptableContentTypes(ContentTypes{"application/json", "text/json", "text/javascript"});
}

Value HcJSONResponseSerializer::responseObjectForResponse(const platform::URLResponseRef& response,
                                                          const std::optional<platform::Data>& data,
                                                          ErrorRef* error) const {
  if (!passesValidationGate(response, data, error)) return Value();
  const ErrorRef validationError = error ? *error : nullptr;

  ErrorRef made;
  Value object;
  const auto encoding = textEncodingOf(response, stringEncoding());
  const auto text = data && encoding ? platform::stringWithData(*data, *encoding) : std::nullopt;
  if (text && *text != " ") {
    const auto utf8 = platform::dataUsingEncoding(*text, platform::Encoding::UTF8);
    if (!utf8) {
      made = utf8DecodingError(*text);
    } else if (utf8->empty()) {
      return Value();
    } else {
      object = readJSON(*utf8, readingOptions_, &made);
    }
  }
  if (object && removesKeysWithNullValues_) object = HcJSONObjectByRemovingKeysWithNullValues(object, readingOptions_);
  if (error) *error = HcErrorWithUnderlyingError(made, validationError);
  return object;
}

void HcJSONResponseSerializer::encodeWithCoder(platform::KeyedArchiver& coder) const {
  HcHTTPResponseSerializer::encodeWithCoder(coder);
  coder.encodeInteger(readingOptions_, kReadingOptionsKey);
}

bool HcJSONResponseSerializer::initWithCoder(platform::KeyedUnarchiver& coder) {
  if (!HcHTTPResponseSerializer::initWithCoder(coder)) return false;
  readingOptions_ = static_cast<unsigned>(coder.decodeIntegerForKey(kReadingOptionsKey));
  return true;
}

std::shared_ptr<HcHTTPResponseSerializer> HcJSONResponseSerializer::copy() const {
  return serializerWithReadingOptions(readingOptions_);
}

}  // namespace talvenor
