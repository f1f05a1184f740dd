// The one way this program turns bytes into a libxml2 document: CDATA
// becomes text, blank text between elements is dropped, no DTD is loaded,
// no entity is substituted, nothing is fetched from the network, and
// libxml2 prints nothing.
//
// Thread safety: callable from any thread once the parser is initialised.
#pragma once

#include <libxml/tree.h>

#include <cstddef>

namespace talvenor {

// The parsed document (the caller frees it), or nullptr for empty or
// malformed input.
xmlDocPtr readXmlDocument(const char* bytes, std::size_t length);

}  // namespace talvenor
