// The one run of libxml2's streaming (SAX) parser that the event readers
// share: namespace processing off, no DTD loaded, no entity other than the
// predefined ones expanded, nothing fetched from the network, and libxml2
// printing nothing. Events go to an XMLEventDelegate; the first error ends
// the run.
//
// Thread safety: a run works on its own context; runs on different threads
// are independent.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/foundation/error.h"

namespace talvenor {

// The domain of the errors a run reports; the code is libxml2's.
inline constexpr std::string_view XMLParserErrorDomain = "NSXMLParserErrorDomain";

// What a run reports, in document order. Every event has a default that
// ignores it.
class XMLEventDelegate {
 public:
  virtual ~XMLEventDelegate() = default;
  virtual void parserDidStartElement(const std::string& /*elementName*/,
                                     const std::optional<std::string>& /*namespaceURI*/,
                                     const std::optional<std::string>& /*qualifiedName*/,
                                     const platform::DictionaryRef& /*attributes*/) {}
  virtual void parserFoundCharacters(const std::string& /*characters*/) {}
  virtual void parserDidEndElement(const std::string& /*elementName*/,
                                   const std::optional<std::string>& /*namespaceURI*/,
                                   const std::optional<std::string>& /*qualifiedName*/) {}
  // The error that ended the run.
  virtual void parserParseErrorOccurred(const platform::ErrorRef& /*error*/) {}
};

// Reads the bytes, sending events to `delegate`. The error that stopped the
// run, or nullptr when the document was read to its end. Empty data (or
// data too long for libxml2) reads as nothing and reports no error.
platform::ErrorRef runXmlEvents(const platform::Data& data, XMLEventDelegate& delegate);

}  // namespace talvenor
