// A request serializer that sends its parameters as a property list in the
// body ("application/x-plist; charset=utf-8" unless the request names its
// own type): format 100 writes XML, 200 binary. Methods that encode
// parameters in the URI behave exactly as in HcHTTPRequestSerializer.
//
// Thread safety: as HcHTTPRequestSerializer.
#pragma once

#include "httpclient/HcHTTPRequestSerializer.h"

namespace talvenor {

// Property-list formats, as the platform numbers them.
enum HcPropertyListFormat : unsigned {
  HcPropertyListOpenStepFormat = 1,
  HcPropertyListXMLFormat = 100,
  HcPropertyListBinaryFormat = 200,
};

class HcPropertyListRequestSerializer final : public HcHTTPRequestSerializer {
 public:
  static std::shared_ptr<HcPropertyListRequestSerializer> serializer() {
    return serializerWithFormat(HcPropertyListXMLFormat, 0);
  }
  static std::shared_ptr<HcPropertyListRequestSerializer> serializerWithFormat(unsigned format, unsigned writeOptions);
  HcPropertyListRequestSerializer() = default;

  unsigned format() const { return format_; }
  void setFormat(unsigned format) { format_ = format; }
  // Kept and archived; the property-list writer takes no options.
  unsigned writeOptions() const { return writeOptions_; }
  void setWriteOptions(unsigned options) { writeOptions_ = options; }

  std::optional<platform::URLRequest> requestBySerializingRequest(const platform::URLRequest& request,
                                                                  const platform::Value& parameters,
                                                                  platform::ErrorRef* error) const override;

  // Adds the archive keys "format" and "writeOptions".
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;
  std::shared_ptr<HcHTTPRequestSerializer> copy() const override;
  std::string className() const override { return "HcPropertyListRequestSerializer"; }

 private:
  unsigned format_ = HcPropertyListXMLFormat;
  unsigned writeOptions_ = 0;
};

}  // namespace talvenor
