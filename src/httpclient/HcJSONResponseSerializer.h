// The JSON response serializer: validates as HcHTTPResponseSerializer
// does (acceptable types "application/json", "text/json" and
// "text/javascript" by default), then reads the body as text in the
// reply's character set (or stringEncoding) and parses it as JSON.
//
// A reply refused for its type is not parsed; one refused only for its
// status is parsed and the status error kept beneath any JSON error. A
// body of a single space, or an empty one, gives no object and no error
// of its own.
//
// Thread safety: as HcHTTPResponseSerializer.
#pragma once

#include "httpclient/HcHTTPResponseSerializer.h"

namespace talvenor {

// Options of the JSON reader, as the platform numbers them.
enum HcJSONReadingOptions : unsigned {
  // Arrays and dictionaries are mutable.
  HcJSONReadingMutableContainers = 1u << 0,
  // Strings are mutable (every string value is already).
  HcJSONReadingMutableLeaves = 1u << 1,
  // A top-level value other than an array or a dictionary is accepted.
  HcJSONReadingAllowFragments = 1u << 2,
};

// `object` without the dictionary entries whose value is null, at every
// depth through arrays and dictionaries; nulls that are direct elements of
// an array stay. New containers are mutable when `readingOptions` asks for
// mutable containers. Other values come back unchanged.
platform::Value HcJSONObjectByRemovingKeysWithNullValues(const platform::Value& object, unsigned readingOptions);

class HcJSONResponseSerializer : public HcHTTPResponseSerializer {
 public:
  static std::shared_ptr<HcJSONResponseSerializer> serializer() { return serializerWithReadingOptions(0); }
  static std::shared_ptr<HcJSONResponseSerializer> serializerWithReadingOptions(unsigned readingOptions);
  HcJSONResponseSerializer();

  unsigned readingOptions() const { return readingOptions_; }
  void setReadingOptions(unsigned options) { readingOptions_ = options; }
  bool removesKeysWithNullValues() const { return removesKeysWithNullValues_; }
  void setRemovesKeysWithNullValues(bool on) { removesKeysWithNullValues_ = on; }

  platform::Value responseObjectForResponse(const platform::URLResponseRef& response,
                                            const std::optional<platform::Data>& data,
                                            platform::ErrorRef* error) const override;

  // Adds "readingOptions"; null removal is neither coded nor copied.
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;
  std::shared_ptr<HcHTTPResponseSerializer> copy() const override;
  std::string className() const override { return "HcJSONResponseSerializer"; }

 private:
  unsigned readingOptions_ = 0;
  bool removesKeysWithNullValues_ = false;
};

}  // namespace talvenor
