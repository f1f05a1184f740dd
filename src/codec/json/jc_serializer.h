// JCSerializer: the strict codec's JSON encoder. It writes an array, a
// dictionary or a single string (with the numbers, booleans and null
// inside) as UTF-8 JSON text, compact or pretty, returned as a string or a
// data Value. Values JSON cannot hold go to the caller's formatter block or
// delegate for a replacement. Bad input gives absent and an Error in the
// codec's domain (code -1) with the first message; programming errors
// raise. U+2028 and U+2029 are always written as \u escapes, so that the
// text stays a valid script literal.
//
// IZJCSerializer is the same encoder under the analytics SDK's names
// ("IZJCErrorDomain").
//
// Thread safety: each call has its own state; a serializer serves one call
// at a time.
#pragma once

#include <functional>

#include "codec/json/jc_instance.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace talvenor {

// Serialize options.
enum JCSerializeOptionFlags : unsigned {
  JCSerializeCompact = 0,
  // Line breaks and two-blank indentation, keys sorted, ": " after keys.
  IZJCSerializeOptionPretty = 1,
  // Every non-ASCII character as \u escapes (surrogate pairs beyond U+FFFF).
  JCSerializeEscapeNonASCII = 2,
  // "/" written as "\/".
  JCSerializeEscapeSlash = 16,
};

// Encode options: the output kind in the low three bits and what the
// object must be.
enum JCEncodeOption : unsigned {
  JCEncodeOutputData = 1,
  JCEncodeOutputString = 2,
  IZJCEncodeOptionCollectionObj = 8,
  IZJCEncodeOptionStringObj = 16,
  IZJCEncodeOptionStringObjTrimQuotes = 32,
};

// Gives a replacement for a value JSON cannot hold, or absent for none.
using JCUnsupportedClassFormatter = std::function<platform::Value(const platform::Value& unsupported)>;

// A delegate asked for replacements: the delegate object and the method
// (selector) to call on it.
struct JCUnsupportedClassDelegate {
  platform::ObjectRef delegate;
  std::function<platform::Value(platform::Object& delegate, const platform::Value& unsupported)> selector;
};

class JCSerializer {
 public:
  JCSerializer() : JCSerializer(JCInstance::first()) {}
  virtual ~JCSerializer() = default;
  JCSerializer(const JCSerializer&) = delete;
  JCSerializer& operator=(const JCSerializer&) = delete;

  // Makes a serializer for one call. Returns a string or data Value, or
  // absent with *error set. A delegate without a selector raises
  // NSInvalidArgumentException.
  static platform::Value serializeObject(const platform::Value& object, unsigned options, unsigned encodeOption,
                                         const JCUnsupportedClassFormatter& block = {},
                                         const JCUnsupportedClassDelegate& delegate = {},
                                         platform::ErrorRef* error = nullptr);

  platform::Value serialize(const platform::Value& object, unsigned options, unsigned encodeOption,
                            const JCUnsupportedClassFormatter& block = {},
                            const JCUnsupportedClassDelegate& delegate = {}, platform::ErrorRef* error = nullptr);

  const JCInstance& instance() const { return instance_; }

 protected:
  explicit JCSerializer(const JCInstance& instance) : instance_(instance) {}

 private:
  const JCInstance& instance_;
};

class IZJCSerializer final : public JCSerializer {
 public:
  IZJCSerializer() : JCSerializer(JCInstance::second()) {}
  static platform::Value serializeObject(const platform::Value& object, unsigned options, unsigned encodeOption,
                                         const JCUnsupportedClassFormatter& block = {},
                                         const JCUnsupportedClassDelegate& delegate = {},
                                         platform::ErrorRef* error = nullptr);
};

}  // namespace talvenor
