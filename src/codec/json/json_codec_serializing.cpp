/*
 * Implements the one-shot encode functions as thin wrappers over JCSerializer::serializeObject.
 * Each picks the output kind (string or data) and the object kind (single string or collection).
 * It passes on the options and any formatter block, delegate or error pointer, then turns the
 * returned Value into an optional string or Data. String inputs are wrapped in a Value, and quote
 * trimming is asked for only when includeQuotes is false.
 */
#include "codec/json/json_codec_serializing.h"

namespace talvenor {

using platform::Data;
using platform::ErrorRef;
using platform::Value;

namespace {

constexpr unsigned kStringObject = IZJCEncodeOptionStringObj;
constexpr unsigned kTrimQuotes = IZJCEncodeOptionStringObjTrimQuotes;
constexpr unsigned kCollection = IZJCEncodeOptionCollectionObj;

// Gives nullopt when the serializer returned absent or a Value of the other kind; otherwise it
// returns a copy of the string.
std::optional<std::string> asString(Value v) {
  if (const std::string* s = v.asString()) return *s;
  return std::nullopt;
}

std::optional<Data> asData(Value v) {
  if (const Data* d = v.asData()) return *d;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> JSONString(std::string_view text) {
  // Options 0 give compact output with no extra escaping. With no error pointer, a failure shows
  // only as nullopt.
  return asString(JCSerializer::serializeObject(Value(text), 0, JCEncodeOutputString | kStringObject));
}

std::optional<std::string> JSONStringWithOptions(std::string_view text, unsigned options, bool includeQuotes,
                                                 ErrorRef* error) {
  // With includeQuotes false, the encode value is 2|16|32 = 50; with it true, it is 18.
  const unsigned encode = JCEncodeOutputString | kStringObject | (includeQuotes ? 0 : kTrimQuotes);
  return asString(JCSerializer::serializeObject(Value(text), options, encode, {}, {}, error));
}

std::optional<Data> JSONData(std::string_view text) {
  return asData(JCSerializer::serializeObject(Value(text), 0, JCEncodeOutputData | kStringObject));
}

std::optional<Data> JSONDataWithOptions(std::string_view text, unsigned options, bool includeQuotes, ErrorRef* error) {
  // The data form is 1|16|32 = 49 without quotes, or 17 with them.
  const unsigned encode = JCEncodeOutputData | kStringObject | (includeQuotes ? 0 : kTrimQuotes);
  return asData(JCSerializer::serializeObject(Value(text), options, encode, {}, {}, error));
}

// 2|8 = 10 asks for string output and requires the value to be an array or dictionary.
std::optional<std::string> JSONString(const JSONCollection& collection) {
  return asString(JCSerializer::serializeObject(collection.value(), 0, JCEncodeOutputString | kCollection));
}

std::optional<std::string> JSONStringWithOptions(const JSONCollection& collection, unsigned options, ErrorRef* error) {
  return asString(
      JCSerializer::serializeObject(collection.value(), options, JCEncodeOutputString | kCollection, {}, {}, error));
}

// Only the delegate is passed; the formatter block stays empty.
std::optional<std::string> JSONStringWithOptions(const JSONCollection& collection, unsigned options,
                                                 const JCUnsupportedClassDelegate& delegate, ErrorRef* error) {
  return asString(JCSerializer::serializeObject(collection.value(), options, JCEncodeOutputString | kCollection, {},
                                                delegate, error));
}

// Only the block is passed; the delegate stays empty.
std::optional<std::string> JSONStringWithOptions(const JSONCollection& collection, unsigned options,
                                                 const JCUnsupportedClassFormatter& block, ErrorRef* error) {
  return asString(
      JCSerializer::serializeObject(collection.value(), options, JCEncodeOutputString | kCollection, block, {}, error));
}

// 1|8 = 9 gives the same bytes as data.
std::optional<Data> JSONData(const JSONCollection& collection) {
  return asData(JCSerializer::serializeObject(collection.value(), 0, JCEncodeOutputData | kCollection));
}

std::optional<Data> JSONDataWithOptions(const JSONCollection& collection, unsigned options, ErrorRef* error) {
  return asData(
      JCSerializer::serializeObject(collection.value(), options, JCEncodeOutputData | kCollection, {}, {}, error));
}

std::optional<Data> JSONDataWithOptions(const JSONCollection& collection, unsigned options,
                                        const JCUnsupportedClassDelegate& delegate, ErrorRef* error) {
  return asData(JCSerializer::serializeObject(collection.value(), options, JCEncodeOutputData | kCollection, {},
                                              delegate, error));
}

std::optional<Data> JSONDataWithOptions(const JSONCollection& collection, unsigned options,
                                        const JCUnsupportedClassFormatter& block, ErrorRef* error) {
  return asData(
      JCSerializer::serializeObject(collection.value(), options, JCEncodeOutputData | kCollection, block, {}, error));
}

}  // namespace talvenor
