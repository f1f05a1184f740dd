/*
 * Implements the decoder's entry points. Every object* method funnels into parse, which checks
 * that the parse state still exists and that the byte pointer is not null, then hands the bytes to
 * JCParseState. The state is made in the constructor from the options and instance.
 * releaseParseState drops it, after which parse raises; clearCache reaches through it to the key
 * cache. IZJSONDecoder differs only in the instance it passes.
 */
#include "codec/json/json_decoder.h"

#include "codec/json/jc_parse_state.h"

namespace talvenor {

using platform::Exception;
using platform::Value;

JSONDecoder::JSONDecoder(unsigned parseOptions) : JSONDecoder(parseOptions, JCInstance::first()) {}

JSONDecoder::JSONDecoder(unsigned parseOptions, const JCInstance& instance)
    : parseOptions_(parseOptions), instance_(instance) {
  // 15 is all four flags set, so any higher value holds an unknown bit. It raises before any state
  // is made.
  if (parseOptions > 15) throw Exception(platform::NSInvalidArgumentException, "Invalid parse options.");
  state_ = std::make_unique<JCParseState>(parseOptions, instance);
}

JSONDecoder::~JSONDecoder() = default;

std::shared_ptr<JSONDecoder> JSONDecoder::decoderWithParseOptions(unsigned parseOptions) {
  return std::make_shared<JSONDecoder>(parseOptions);
}

Value JSONDecoder::parse(const char* bytes, std::size_t length, bool mutableCollections, platform::ErrorRef* error) {
  // The state check comes first, so after releaseParseState even a null pointer reports the
  // inconsistency.
  if (!state_) throw Exception(platform::NSInternalInconsistencyException, "parseState is NULL.");
  if (bytes == nullptr) throw Exception(platform::NSInvalidArgumentException, "The string argument is NULL.");
  return state_->parse(reinterpret_cast<const std::uint8_t*>(bytes), length, mutableCollections, error);
}

Value JSONDecoder::objectWithUTF8String(const char* bytes, std::size_t length, platform::ErrorRef* error) {
  return parse(bytes, length, false, error);
}

Value JSONDecoder::mutableObjectWithUTF8String(const char* bytes, std::size_t length, platform::ErrorRef* error) {
  return parse(bytes, length, true, error);
}

namespace {
// An empty data object still has bytes to point at.
const char* bytesOf(const platform::Data& data) {
  // Gives empty data a non-null pointer, so parse does not raise "The string argument is NULL."
  // for zero bytes.
  static const char kEmpty = 0;
  return data.empty() ? &kEmpty : reinterpret_cast<const char*>(data.data());
}
}  // namespace

Value JSONDecoder::objectWithData(const platform::Data& data, platform::ErrorRef* error) {
  return parse(bytesOf(data), data.size(), false, error);
}

Value JSONDecoder::mutableObjectWithData(const platform::Data& data, platform::ErrorRef* error) {
  return parse(bytesOf(data), data.size(), true, error);
}

Value JSONDecoder::objectWithData(const platform::Data* data, platform::ErrorRef* error) {
  if (data == nullptr) throw Exception(platform::NSInvalidArgumentException, "The jsonData argument is NULL.");
  return objectWithData(*data, error);
}

Value JSONDecoder::mutableObjectWithData(const platform::Data* data, platform::ErrorRef* error) {
  if (data == nullptr) throw Exception(platform::NSInvalidArgumentException, "The jsonData argument is NULL.");
  return mutableObjectWithData(*data, error);
}

void JSONDecoder::clearCache() {
  // Does nothing after releaseParseState, since no cache remains.
  if (state_) state_->cache().clear();
}

void JSONDecoder::releaseParseState() {
  state_.reset();
}

IZJSONDecoder::IZJSONDecoder(unsigned parseOptions) : JSONDecoder(parseOptions, JCInstance::second()) {}

std::shared_ptr<IZJSONDecoder> IZJSONDecoder::decoderWithParseOptions(unsigned parseOptions) {
  return std::make_shared<IZJSONDecoder>(parseOptions);
}

}  // namespace talvenor
