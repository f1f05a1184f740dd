#include "codec/xml/xml_event_parser.h"

namespace talvenor {

std::shared_ptr<XMLEventParser> XMLEventParser::parserWithData(platform::Data data) {
  return std::shared_ptr<XMLEventParser>(new XMLEventParser(std::move(data)));
}

bool XMLEventParser::parse() {
  // No bytes is no document: an error, as for any other unreadable one.
  constexpr long kEmptyDocumentError = 4;
  if (data_.empty()) {
    parserError_ =
        platform::Error::make(std::string(XMLParserErrorDomain), kEmptyDocumentError, "The XML document is empty.");
    if (delegate_) delegate_->parserParseErrorOccurred(parserError_);
    return false;
  }
  XMLEventDelegate ignoring;
  parserError_ = runXmlEvents(data_, delegate_ ? *delegate_ : ignoring);
  return !parserError_;
}

}  // namespace talvenor
