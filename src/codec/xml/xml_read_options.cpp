#include "codec/xml/xml_read_options.h"

#include <libxml/entities.h>

#include <atomic>
#include <climits>
#include <unordered_map>
#include <unordered_set>

namespace talvenor {

namespace {

std::atomic<std::uint64_t>& maxExpansion() {
  static std::atomic<std::uint64_t> value{XmlReadLimits::kDefaultMaxEntityExpansion};
  return value;
}

// How much entity references of one document expand to, each entity
// measured once from its replacement text: its characters, and one more
// for every reference, which is a node of its own whatever it holds.
// Counts stop a little past the limit, so nothing overflows and a hostile
// nesting costs no more than the limit to measure.
class EntityExpansion final {
 public:
  EntityExpansion(xmlDocPtr document, std::uint64_t limit) : document_(document), ceiling_(limit + 1) {}

  // The characters the whole document's references expand to, or more
  // than the limit.
  std::uint64_t ofDocument() {
    std::uint64_t total = 0;
    // Every node in document order, without recursion; an entity
    // reference's children are the entity itself, measured apart.
    xmlNodePtr node = document_->children;
    while (node && total < ceiling_) {
      if (node->type == XML_ENTITY_REF_NODE) {
        total = add(total, 1 + ofReference(node->name));
      } else if (node->type == XML_ELEMENT_NODE) {
        for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
          for (xmlNodePtr part = attribute->children; part; part = part->next) {
            if (part->type == XML_ENTITY_REF_NODE) total = add(total, 1 + ofReference(part->name));
          }
        }
      }
      if (node->children && node->type != XML_ENTITY_REF_NODE && node->type != XML_DTD_NODE) {
        node = node->children;
        continue;
      }
      while (node && !node->next) node = node->parent == reinterpret_cast<xmlNodePtr>(document_) ? nullptr : node->parent;
      if (node) node = node->next;
    }
    return total;
  }

 private:
  std::uint64_t add(std::uint64_t a, std::uint64_t b) const { return a + b >= ceiling_ ? ceiling_ : a + b; }

  // A reference by name: an internal entity of the document expands to its
  // measured text; predefined ones to one character; external ones are
  // never loaded and expand to nothing.
  std::uint64_t ofReference(const xmlChar* name) {
    xmlEntityPtr entity = xmlGetDocEntity(document_, name);
    if (!entity) return 0;
    if (entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) return 1;
    if (entity->etype != XML_INTERNAL_GENERAL_ENTITY) return 0;
    return ofEntity(entity);
  }

  // The replacement text with every reference in it expanded: character
  // references count as one character, entity references as one more than
  // what they expand to. A reference back to an entity being measured (a loop, which
  // libxml2 refuses anyway) counts as the limit.
  std::uint64_t ofEntity(xmlEntityPtr entity) {
    if (auto known = measured_.find(entity); known != measured_.end()) return known->second;
    if (!open_.insert(entity).second) return ceiling_;
    std::uint64_t size = 0;
    const xmlChar* text = entity->content;
    for (std::size_t i = 0; text && text[i] && size < ceiling_;) {
      if (text[i] != '&') {
        size = add(size, 1);
        ++i;
        continue;
      }
      std::size_t end = i + 1;
      while (text[end] && text[end] != ';') ++end;
      if (!text[end]) {
        size = add(size, end - i);
        break;
      }
      if (text[i + 1] == '#') {
        size = add(size, 1);
      } else {
        const xmlChar* name = xmlStrndup(text + i + 1, static_cast<int>(end - i - 1));
        size = add(size, 1 + ofReference(name));
        xmlFree(const_cast<xmlChar*>(name));
      }
      i = end + 1;
    }
    open_.erase(entity);
    measured_[entity] = size;
    return size;
  }

  xmlDocPtr document_;
  std::uint64_t ceiling_;
  std::unordered_map<xmlEntityPtr, std::uint64_t> measured_;
  std::unordered_set<xmlEntityPtr> open_;
};

}  // namespace

std::uint64_t XmlReadLimits::maxEntityExpansion() { return maxExpansion().load(); }

void XmlReadLimits::setMaxEntityExpansion(std::uint64_t characters) { maxExpansion().store(characters); }

xmlDocPtr readXmlDocument(const char* bytes, std::size_t length, std::string* refusal) {
  if (!bytes || length == 0 || length > static_cast<std::size_t>(INT_MAX)) return nullptr;
  const std::uint64_t limit = XmlReadLimits::maxEntityExpansion();
  const std::string tooLarge =
      "Refused the XML document: its entity references expand beyond " + std::to_string(limit) +
      " characters and references";
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (!context) return nullptr;
  xmlDocPtr document = xmlCtxtReadMemory(context, bytes, static_cast<int>(length), nullptr, nullptr, kXmlReadOptions);
  // libxml2 refuses some expansions itself while parsing (as a loop).
  const bool refusedByParser = !document && context->lastError.code == XML_ERR_ENTITY_LOOP;
  xmlFreeParserCtxt(context);
  if (document && document->intSubset && EntityExpansion(document, limit).ofDocument() > limit) {
    xmlFreeDoc(document);
    document = nullptr;
    if (refusal) *refusal = tooLarge;
  } else if (refusedByParser && refusal) {
    *refusal = tooLarge;
  }
  return document;
}

}  // namespace talvenor
