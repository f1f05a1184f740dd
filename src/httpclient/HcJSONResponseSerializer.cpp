#include "httpclient/HcJSONResponseSerializer.h"

#include "codec/json/json_decoder.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/cocoa_error.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/format.h"
#include "platform/foundation/utf8.h"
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
Value readJSON(std::string_view utf8, unsigned options, ErrorRef* error) {
  // One decoder per processing thread, kept between replies: a decoder
  // serves one parse at a time, and its cache of short object keys serves
  // the thread's later replies. What it keeps are copies: the values
  // of one reply share nothing with another's.
  thread_local JSONDecoder decoder;
  const bool mutableContainers = (options & HcJSONReadingMutableContainers) != 0;
  auto parse = [&](std::string_view text) {
    return mutableContainers ? decoder.mutableObjectWithUTF8String(text.data(), text.size(), error)
                             : decoder.objectWithUTF8String(text.data(), text.size(), error);
  };
  if ((options & HcJSONReadingAllowFragments) == 0) return parse(utf8);
  std::string wrapped;
  wrapped.reserve(utf8.size() + 2);
  wrapped.push_back('[');
  wrapped.append(utf8);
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
  if (data && encoding == platform::Encoding::UTF8) {
    // UTF-8 as it came: the text and its re-encoding would be copies of the
    // same bytes, so they are checked once and read in place.
    const std::string_view bytes(reinterpret_cast<const char*>(data->data()), data->size());
    if (bytes.empty()) return Value();
    if (bytes != " " && platform::utf8::isValid(bytes)) object = readJSON(bytes, readingOptions_, &made);
  } else if (const auto text = data && encoding ? platform::stringWithData(*data, *encoding) : std::nullopt;
             text && *text != " ") {
    const auto utf8 = platform::dataUsingEncoding(*text, platform::Encoding::UTF8);
    if (!utf8) {
      made = utf8DecodingError(*text);
    } else if (utf8->empty()) {
      return Value();
    } else {
      object = readJSON(std::string_view(reinterpret_cast<const char*>(utf8->data()), utf8->size()), readingOptions_,
                        &made);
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
