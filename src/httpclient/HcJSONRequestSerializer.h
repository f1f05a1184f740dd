// A request serializer that sends its parameters as a JSON document in the
// body ("application/json; charset=utf-8" unless the request names its own
// type). Methods that encode parameters in the URI behave exactly as in
// HcHTTPRequestSerializer.
//
// Thread safety: as HcHTTPRequestSerializer.
#pragma once

#include "httpclient/HcHTTPRequestSerializer.h"

namespace talvenor {

// Options of the JSON writer, as the platform numbers them.
enum HcJSONWritingOptions : unsigned {
  HcJSONWritingPrettyPrinted = 1u << 0,
  HcJSONWritingSortedKeys = 1u << 1,
};

class HcJSONRequestSerializer final : public HcHTTPRequestSerializer {
 public:
  static std::shared_ptr<HcJSONRequestSerializer> serializer() { return serializerWithWritingOptions(0); }
  static std::shared_ptr<HcJSONRequestSerializer> serializerWithWritingOptions(unsigned writingOptions);
  HcJSONRequestSerializer() = default;

  unsigned writingOptions() const { return writingOptions_; }
  void setWritingOptions(unsigned options) { writingOptions_ = options; }

  std::optional<platform::URLRequest> requestBySerializingRequest(const platform::URLRequest& request,
                                                                  const platform::Value& parameters,
                                                                  platform::ErrorRef* error) const override;

  // Adds the archive key "writingOptions".
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;
  std::shared_ptr<HcHTTPRequestSerializer> copy() const override;
  std::string className() const override { return "HcJSONRequestSerializer"; }

 private:
  unsigned writingOptions_ = 0;
};

}  // namespace talvenor
