/*
 * Builds a response serializer that accepts XML content types. After the inherited validation gate
 * passes, it answers an unstarted XMLEventParser over the body.
 */
#include "httpclient/HcXMLParserResponseSerializer.h"

#include "codec/xml/xml_event_parser.h"

namespace talvenor {

std::shared_ptr<HcXMLParserResponseSerializer> HcXMLParserResponseSerializer::serializer() {
  return std::make_shared<HcXMLParserResponseSerializer>();
}

HcXMLParserResponseSerializer::HcXMLParserResponseSerializer() {
  setAcceptableContentTypes(ContentTypes{"application/xml", "text/xml"});
}

platform::Value HcXMLParserResponseSerializer::responseObjectForResponse(const platform::URLResponseRef& response,
                                                                         const std::optional<platform::Data>& data,
                                                                         platform::ErrorRef* error) const {
  // When the gate refuses, the answer is an empty Value, and any error comes from the gate.
  if (!passesValidationGate(response, data, error)) return platform::Value();
  // A missing body yields a parser over empty data.
  return platform::Value(XMLEventParser::parserWithData(data.value_or(platform::Data())));
}

std::shared_ptr<HcHTTPResponseSerializer> HcXMLParserResponseSerializer::copy() const {
  // The copy is a fresh default serializer, so it has the two default content types rather than
  // this instance's current settings.
  return serializer();
}

}  // namespace talvenor
