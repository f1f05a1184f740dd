// The XML response serializer: after the validation gate, answers a new,
// unstarted event parser (XMLEventParser) over the body. Acceptable types:
// "application/xml" and "text/xml".
//
// Thread safety: as HcHTTPResponseSerializer.
#pragma once

#include "httpclient/HcHTTPResponseSerializer.h"

namespace talvenor {

class HcXMLParserResponseSerializer : public HcHTTPResponseSerializer {
 public:
  static std::shared_ptr<HcXMLParserResponseSerializer> serializer();
  HcXMLParserResponseSerializer();

  // The parser (an XMLEventParser object) or absent when the gate refused.
  platform::Value responseObjectForResponse(const platform::URLResponseRef& response,
                                            const std::optional<platform::Data>& data,
                                            platform::ErrorRef* error) const override;

  std::shared_ptr<HcHTTPResponseSerializer> copy() const override;
  std::string className() const override { return "HcXMLParserResponseSerializer"; }
};

}  // namespace talvenor
