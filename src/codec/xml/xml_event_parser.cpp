#include "codec/xml/xml_event_parser.h"

namespace talvenor {

std::shared_ptr<XMLEventParser> XMLEventParser::parserWithData(platform::Data data) {
  return std::shared_ptr<XMLEventParser>(new XMLEventParser(std::move(data)));
}

bool XMLEventParser::parse() {
  XMLEventDelegate ignoring;
  parserError_ = runXmlEvents(data_, delegate_ ? *delegate_ : ignoring);
  return !parserError_;
}

}  // namespace talvenor
