// The property-list response serializer: after the validation gate, reads
// the body with the platform's property-list reader (XML or binary,
// whichever it is). Acceptable type: "application/x-plist". A reader error
// comes back with the validation error, if any, beneath it.
//
// Thread safety: as HcHTTPResponseSerializer.
#pragma once

#include "httpclient/HcHTTPResponseSerializer.h"

namespace talvenor {

// The platform's property-list format codes and reader options.
enum HcPropertyListFormatCode : unsigned { HcPropertyListXMLFormat = 100, HcPropertyListBinaryFormat = 200 };
enum HcPropertyListReadOptions : unsigned {
  HcPropertyListImmutable = 0,
  HcPropertyListMutableContainers = 1,
  HcPropertyListMutableContainersAndLeaves = 2,
};

class HcPropertyListResponseSerializer : public HcHTTPResponseSerializer {
 public:
  static std::shared_ptr<HcPropertyListResponseSerializer> serializer() {
    return serializerWithFormat(HcPropertyListXMLFormat, HcPropertyListImmutable);
  }
  static std::shared_ptr<HcPropertyListResponseSerializer> serializerWithFormat(unsigned format, unsigned readOptions);
  HcPropertyListResponseSerializer();

  // Kept, coded and copied; reading accepts any format.
  unsigned format() const { return format_; }
  void setFormat(unsigned format) { format_ = format; }
  unsigned readOptions() const { return readOptions_; }
  void setReadOptions(unsigned options) { readOptions_ = options; }

  platform::Value responseObjectForResponse(const platform::URLResponseRef& response,
                                            const std::optional<platform::Data>& data,
                                            platform::ErrorRef* error) const override;

  // Adds "format" and "readOptions".
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;
  std::shared_ptr<HcHTTPResponseSerializer> copy() const override;
  std::string className() const override { return "HcPropertyListResponseSerializer"; }

 private:
  unsigned format_ = HcPropertyListXMLFormat;
  unsigned readOptions_ = HcPropertyListImmutable;
};

}  // namespace talvenor
