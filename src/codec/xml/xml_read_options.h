// The one way this program turns bytes into a libxml2 document: CDATA
// becomes text, blank text between elements is dropped, no DTD is loaded,
// no entity is substituted, nothing is fetched from the network, and
// libxml2 prints nothing.
//
// Entity references stay in the tree and are expanded whenever a value is
// read or the tree walked, so a small document could make every read
// expand megabytes. A document whose internal entity references would
// expand, all together, beyond a small total (a setting) is refused
// instead.
//
// Thread safety: callable from any thread once the parser is initialised;
// the setting is read and written atomically.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace talvenor {

// NOCDATA | NOBLANKS is the reading the callers rely on; NONET keeps
// outside input from reaching the network even where loading were asked
// for; NOERROR | NOWARNING keep libxml2 from printing.
inline constexpr int kXmlReadOptions =
    XML_PARSE_NOCDATA | XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct XmlReadLimits {
  // The most that all the entity references of one document may expand to
  // together, in characters plus one for each reference (nested references
  // counted in full).
  static constexpr std::uint64_t kDefaultMaxEntityExpansion = 64 * 1024;
  static std::uint64_t maxEntityExpansion();
  static void setMaxEntityExpansion(std::uint64_t characters);
};

// The parsed document (the caller frees it), or nullptr for empty or
// malformed input and for a document refused for its entity expansion, in
// which case *refusal (when given) names the reason.
xmlDocPtr readXmlDocument(const char* bytes, std::size_t length, std::string* refusal = nullptr);

}  // namespace talvenor
