// JSONDecoder: the strict JSON decoder. It turns UTF-8 JSON text whose top
// level is an array or an object into Values: JCArray / JCDictionary
// collections (immutable unless a mutable parse is asked for), strings,
// numbers (signed 64-bit, unsigned 64-bit from 2^63 up, or double), the two
// booleans and the null value. Bad input is reported through an Error in
// the codec's domain with the byte index and line number of the fault;
// programming errors raise. A decoder keeps a cache of the short object
// keys it read, which serves later parses until clearCache.
//
// IZJSONDecoder is the same decoder under the analytics SDK's names
// ("IZJCErrorDomain", IZJCArray, IZJCDictionary).
//
// Thread safety: a decoder serves one parse at a time; use one decoder per
// thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "codec/json/jc_instance.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace talvenor {

// Parse option flags; any value above 15 is refused.
enum JCParseOptionFlags : unsigned {
  JCParseStrict = 0,
  // "//" line comments and "/* */" block comments count as white space.
  JCParseAcceptComments = 1,
  // U+2028, U+2029 and U+0085 count as line breaks.
  JCParseUnicodeLineBreaks = 2,
  // Invalid UTF-8 and invalid \u escapes become U+FFFD instead of failing.
  JCParseReplaceInvalidUnicode = 4,
  // Text after the top-level value is accepted.
  JCParseAllowTrailingText = 8,
};

// Arrays and dictionaries nested deeper than this fail the parse.
inline constexpr std::size_t kJCMaximumNestingDepth = 512;

class JCParseState;

class JSONDecoder {
 public:
  // Raises NSInvalidArgumentException "Invalid parse options." for options
  // above 15.
  explicit JSONDecoder(unsigned parseOptions = JCParseStrict);
  virtual ~JSONDecoder();
  JSONDecoder(const JSONDecoder&) = delete;
  JSONDecoder& operator=(const JSONDecoder&) = delete;

  static std::shared_ptr<JSONDecoder> decoder() { return decoderWithParseOptions(JCParseStrict); }
  static std::shared_ptr<JSONDecoder> decoderWithParseOptions(unsigned parseOptions);

  // Parses length bytes into immutable collections; absent on failure with
  // *error (when given) set. Raises NSInvalidArgumentException "The string
  // argument is NULL." for a null pointer and NSInternalInconsistencyException
  // "parseState is NULL." after releaseParseState.
  platform::Value objectWithUTF8String(const char* bytes, std::size_t length, platform::ErrorRef* error = nullptr);
  // The same with every array and dictionary mutable.
  platform::Value mutableObjectWithUTF8String(const char* bytes, std::size_t length,
                                              platform::ErrorRef* error = nullptr);
  platform::Value objectWithData(const platform::Data& data, platform::ErrorRef* error = nullptr);
  platform::Value mutableObjectWithData(const platform::Data& data, platform::ErrorRef* error = nullptr);
  // A null data pointer raises NSInvalidArgumentException "The jsonData
  // argument is NULL.".
  platform::Value objectWithData(const platform::Data* data, platform::ErrorRef* error = nullptr);
  platform::Value mutableObjectWithData(const platform::Data* data, platform::ErrorRef* error = nullptr);

  platform::Value parseUTF8String(const char* bytes, std::size_t length, platform::ErrorRef* error = nullptr) {
    return objectWithUTF8String(bytes, length, error);
  }
  platform::Value parseJSONData(const platform::Data& data, platform::ErrorRef* error = nullptr) {
    return objectWithData(data, error);
  }

  // Forgets every cached key.
  void clearCache();
  // Frees the parse state at once (the one-shot category functions do so
  // right after their parse); later parses raise.
  void releaseParseState();

  unsigned parseOptions() const { return parseOptions_; }
  const JCInstance& instance() const { return instance_; }

 protected:
  JSONDecoder(unsigned parseOptions, const JCInstance& instance);

 private:
  platform::Value parse(const char* bytes, std::size_t length, bool mutableCollections, platform::ErrorRef* error);

  unsigned parseOptions_;
  const JCInstance& instance_;
  std::unique_ptr<JCParseState> state_;
};

class IZJSONDecoder final : public JSONDecoder {
 public:
  explicit IZJSONDecoder(unsigned parseOptions = JCParseStrict);
  static std::shared_ptr<IZJSONDecoder> decoder() { return decoderWithParseOptions(JCParseStrict); }
  static std::shared_ptr<IZJSONDecoder> decoderWithParseOptions(unsigned parseOptions);
};

}  // namespace talvenor
