#include "codec/xml/xml_read_options.h"

#include <libxml/parser.h>

#include <climits>

namespace talvenor {

xmlDocPtr readXmlDocument(const char* bytes, std::size_t length) {
  if (!bytes || length == 0 || length > static_cast<std::size_t>(INT_MAX)) return nullptr;
  // NOCDATA | NOBLANKS is the reading the callers rely on; NONET keeps
  // outside input from reaching the network; NOERROR | NOWARNING keep
  // libxml2 from printing.
  const int options =
      XML_PARSE_NOCDATA | XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  return xmlReadMemory(bytes, static_cast<int>(length), nullptr, nullptr, options);
}

}  // namespace talvenor
