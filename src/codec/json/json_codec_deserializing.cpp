/*
 * Implements the one-shot decode functions. Each calls parseOnce with its mutability flag, and
 * parseOnce builds a decoder, runs one parse and frees the parse state before returning.
 */
#include "codec/json/json_codec_deserializing.h"

namespace talvenor {

using platform::ErrorRef;
using platform::Value;

namespace {

Value parseOnce(const char* bytes, std::size_t length, bool mutableCollections, unsigned options, ErrorRef* error) {
  // An empty string_view or empty data may have a null pointer. Such a pointer is replaced by one
  // to a zero byte, so a zero-length parse fails in the normal way instead of raising.
  static const char kEmpty = 0;
  JSONDecoder decoder(options);
  Value result = mutableCollections ? decoder.mutableObjectWithUTF8String(bytes ? bytes : &kEmpty, length, error)
                                    : decoder.objectWithUTF8String(bytes ? bytes : &kEmpty, length, error);
  // Frees the key cache and parse state as soon as the single parse is done.
  decoder.releaseParseState();
  return result;
}

}  // namespace

Value objectFromJSONData(const platform::Data& data, unsigned parseOptions, ErrorRef* error) {
  return parseOnce(reinterpret_cast<const char*>(data.data()), data.size(), false, parseOptions, error);
}

Value mutableObjectFromJSONData(const platform::Data& data, unsigned parseOptions, ErrorRef* error) {
  return parseOnce(reinterpret_cast<const char*>(data.data()), data.size(), true, parseOptions, error);
}

Value objectFromJSONString(std::string_view text, unsigned parseOptions, ErrorRef* error) {
  return parseOnce(text.data(), text.size(), false, parseOptions, error);
}

Value mutableObjectFromJSONString(std::string_view text, unsigned parseOptions, ErrorRef* error) {
  return parseOnce(text.data(), text.size(), true, parseOptions, error);
}

}  // namespace talvenor
