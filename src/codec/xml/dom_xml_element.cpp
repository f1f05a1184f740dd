/*
 * Wraps an element node of a libxml2 tree. Lookups walk the cached children() list, the properties
 * list and in-scope namespace declarations, and they return the wrappers those caches hold. Every
 * change first calls releaseCachedValues, so cached child and attribute lists are rebuilt
 * afterwards. Changes then copy nodes into this element's document and run fixUpNamespacesForNode,
 * which repairs namespaces against the element they join. Removed subtrees go to the tree's keeper
 * when there is one, so borrowed wrappers elsewhere never see freed memory.
 */
#include "codec/xml/dom_xml_element.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "codec/xml/xml_namespace_repair.h"
#include "codec/xml/xml_node_helpers.h"
#include "codec/xml/xml_read_options.h"
#include "codec/xml/xml_tree_keeper.h"

namespace talvenor {

using platform::Error;
using platform::ErrorRef;

namespace {

// A shared empty list, so attributes() can return a reference that stays valid even when nothing
// is cached.
const DomXMLNodeList kNoNodes;

// A null libxml2 name never matches.
bool sameText(const xmlChar* a, const std::string& b) {
  return a && xmlStrEqual(a, xmlText(b));
}

}  // namespace

// The root is deep-copied out of the parsed document, and the document is freed right away, so the
// copy stands on its own. A parse that yields no root element gives nullptr and an error carrying
// readXmlDocument's reason.
DomXMLElementRef DomXMLElement::initWithXMLString(const std::string& text, ErrorRef* error) {
  ensureXmlParserInitialised();
  std::string refusal;
  xmlDocPtr document = readXmlDocument(text.data(), text.size(), &refusal);
  xmlNodePtr root = document ? xmlDocGetRootElement(document) : nullptr;
  xmlNodePtr copy = root ? xmlCopyNode(root, 1) : nullptr;
  if (document) xmlFreeDoc(document);
  if (!copy) {
    if (error) *error = Error::make(kDomXMLErrorDomain, -1, refusal);
    return nullptr;
  }
  // The wrapper consumes the copy, so it frees it.
  return std::static_pointer_cast<DomXMLElement>(nodeConsumingXMLNode(copy));
}

// --- Lookups ----------------------------------------------------------------

DomXMLElementList DomXMLElement::elementsForName(const std::string& name) const {
  // A prefix bound in scope turns the search into one by local name and URI. For example, "a:item"
  // with a bound to "urn:x" becomes elementsForLocalName("item", "urn:x"). An unbound prefix, or
  // no prefix at all, compares each child's qualified name literally.
  xmlNodePtr node = XMLNode();
  if (!node) return {};
  if (std::optional<std::string> prefix = prefixForName(name)) {
    if (xmlNsPtr ns = xmlSearchNs(node->doc, node, xmlText(*prefix))) {
      return elementsForLocalName(localNameForName(name), *fromXmlText(ns->href));
    }
  }
  DomXMLElementList found;
  for (const DomXMLNodeRef& child : children()) {
    if (child->kind() == DomXMLElementKind && child->name() == name) {
      found.push_back(std::static_pointer_cast<DomXMLElement>(child));
    }
  }
  return found;
}

DomXMLElementList DomXMLElement::elementsForLocalName(const std::string& localName, const std::string& uri) const {
  xmlNodePtr node = XMLNode();
  if (!node) return {};
  const DomXMLNodeList& all = children();
  if (all.empty()) return {};
  // The URI is resolved once at this element. That declaration applies to every child that
  // declares no namespaces of its own.
  xmlNsPtr inScope = xmlSearchNsByHref(node->doc, node, xmlText(uri));
  const std::string placeholder = placeholderName(uri, localName);
  DomXMLElementList found;
  for (const DomXMLNodeRef& child : all) {
    xmlNodePtr element = child->XMLNode();
    if (!element || element->type != XML_ELEMENT_NODE) continue;
    // A child with its own declarations may bind the URI differently, so the search starts from
    // that child.
    xmlNsPtr wanted = element->nsDef ? xmlSearchNsByHref(element->doc, element, xmlText(uri)) : inScope;
    // When the URI is declared nowhere in scope, the match is a child element with no namespace
    // whose name is the placeholder. For "urn:x" and "item" that name is "{urn:x}:item".
    const bool matches = wanted ? element->ns == wanted && sameText(element->name, localName)
                                : element->ns == nullptr && sameText(element->name, placeholder);
    if (matches) found.push_back(std::static_pointer_cast<DomXMLElement>(child));
  }
  return found;
}

const DomXMLNodeList& DomXMLElement::attributes() const {
  // The list is built once and reused until releaseCachedValues drops it.
  if (cachedAttributes_) return *cachedAttributes_;
  xmlNodePtr node = XMLNode();
  if (!node || node->type != XML_ELEMENT_NODE) return kNoNodes;
  DomXMLNodeList list;
  for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
    list.push_back(borrow(reinterpret_cast<xmlNodePtr>(attribute)));
  }
  // An element without attributes gets the shared empty list, and nothing is cached for it.
  if (list.empty()) return kNoNodes;
  cachedAttributes_ = std::move(list);
  return *cachedAttributes_;
}

namespace {

// Returns the cached wrapper for that libxml2 attribute. This way a lookup by name gives the same
// wrapper object that attributes() lists.
DomXMLNodeRef wrapperOf(const DomXMLNodeList& attributes, xmlAttrPtr attribute) {
  if (!attribute) return nullptr;
  for (const DomXMLNodeRef& wrapper : attributes) {
    if (wrapper->XMLNode() == reinterpret_cast<xmlNodePtr>(attribute)) return wrapper;
  }
  return nullptr;
}

}  // namespace

DomXMLNodeRef DomXMLElement::attributeForName(const std::string& name) const {
  xmlNodePtr node = XMLNode();
  if (!node || node->type != XML_ELEMENT_NODE) return nullptr;
  // xmlHasProp matches on the bare name first. A prefixed name that found nothing is then split.
  // For example, "x:lang" with x bound to a URI looks for "lang" in that URI, while an unbound
  // prefix looks for "lang" with no namespace.
  xmlAttrPtr attribute = xmlHasProp(node, xmlText(name));
  if (!attribute) {
    if (std::optional<std::string> prefix = prefixForName(name)) {
      xmlNsPtr ns = xmlSearchNs(node->doc, node, xmlText(*prefix));
      attribute = xmlHasNsProp(node, xmlText(localNameForName(name)), ns ? ns->href : nullptr);
    } else {
      attribute = xmlHasNsProp(node, xmlText(name), nullptr);
    }
  }
  return wrapperOf(attributes(), attribute);
}

DomXMLNodeRef DomXMLElement::attributeForLocalName(const std::string& localName, const std::string& uri) const {
  xmlNodePtr node = XMLNode();
  if (!node || node->type != XML_ELEMENT_NODE) return nullptr;
  xmlAttrPtr attribute = xmlHasNsProp(node, xmlText(localName), xmlText(uri));
  // Falls back to an attribute still carrying the "{uri}:localName" placeholder name.
  if (!attribute) attribute = xmlHasProp(node, xmlText(placeholderName(uri, localName)));
  return wrapperOf(attributes(), attribute);
}

std::optional<std::string> DomXMLElement::resolvePrefixForNamespaceURI(const std::string& uri) const {
  xmlNodePtr node = XMLNode();
  if (!node || node->type != XML_ELEMENT_NODE) return std::nullopt;
  xmlNsPtr ns = xmlSearchNsByHref(node->doc, node, xmlText(uri));
  if (!ns) return std::nullopt;
  // A default namespace has no prefix and is reported as "". An unbound URI gives nullopt.
  return fromXmlText(ns->prefix).value_or("");
}

DomXMLNodeList DomXMLElement::namespaces() const {
  xmlNodePtr node = XMLNode();
  if (!node || node->type != XML_ELEMENT_NODE) return {};
  DomXMLNodeList list;
  for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) {
    // The built-in xml declaration is left out of the list.
    if (ns->prefix && xmlStrEqual(ns->prefix, reinterpret_cast<const xmlChar*>("xml"))) continue;
    list.push_back(borrow(reinterpret_cast<xmlNodePtr>(ns)));
  }
  return list;
}

// --- Changes ----------------------------------------------------------------

void DomXMLElement::addChild(const DomXMLNode& child) {
  xmlNodePtr node = XMLNode();
  xmlNodePtr source = child.XMLNode();
  if (!node || !source) return;
  // Caches are dropped before any change, so a stale children list is never handed out.
  releaseCachedValues();
  switch (source->type) {
    case XML_ATTRIBUTE_NODE:
      addAttribute(child);
      return;
    case XML_NAMESPACE_DECL:
      // A declaration is not a tree node; appending it as one would
      // corrupt the child list.
      addNamespace(child);
      return;
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
      break;
    default:
      return;  // documents, declarations and the like have no place here
  }
  // The copy is deep and belongs to this element's document. The caller's node is left untouched.
  xmlNodePtr copy = xmlDocCopyNode(source, node->doc, 1);
  if (!copy) return;
  // A text node may be merged into the last child, which libxml2 answers.
  xmlNodePtr held = xmlAddChild(node, copy);
  // When libxml2 does not take the copy, it is freed here.
  if (!held) {
    xmlFreeNode(copy);
    return;
  }
  // The fix-up uses held, not copy, because after a text merge libxml2 frees the copy and returns
  // the existing sibling.
  fixUpNamespacesForNode(held, node);
}

void DomXMLElement::removeChild(DomXMLNode& child) {
  xmlNodePtr node = XMLNode();
  xmlNodePtr target = child.XMLNode();
  // Only direct children are removed. Namespace declarations are not in the child list, so they
  // are ignored here.
  if (!node || !target || target->type == XML_NAMESPACE_DECL || target->parent != node) return;
  releaseCachedValues();
  // Both caches go, because the child's cached values describe a subtree that is leaving this
  // tree.
  child.releaseCachedValues();
  xmlUnlinkNode(target);
  // A consuming wrapper keeps and later frees its own node, so it is left as it is.
  if (child.shouldFreeXMLNode()) return;
  // The subtree may still be reached by other borrowed wrappers; the tree's
  // keeper frees it with the rest of the tree.
  if (keeper()) {
    keeper()->keepDetached(target);
  } else {
    freeXmlNodeOfAnyKind(target);
  }
  // The borrowing wrapper no longer reaches the node it held.
  child.forgetNode();
}

void DomXMLElement::addAttribute(const DomXMLNode& attribute) {
  xmlNodePtr node = XMLNode();
  xmlNodePtr source = attribute.XMLNode();
  if (!node || !source || source->type != XML_ATTRIBUTE_NODE) return;
  releaseCachedValues();
  xmlNsPtr sourceNs = source->ns;
  // An existing attribute with the same name, and the same namespace URI when the source has one,
  // wins, and the copy is skipped.
  const bool present = sourceNs ? xmlHasNsProp(node, source->name, sourceNs->href) != nullptr
                                : xmlHasProp(node, source->name) != nullptr;
  if (present) return;
  xmlNsPtr ns = nullptr;
  if (sourceNs) {
    // A declaration of that URI already in scope is reused. Otherwise the URI is declared on this
    // element with the source's prefix.
    ns = xmlSearchNsByHref(node->doc, node, sourceNs->href);
    if (!ns) ns = xmlNewNs(node, sourceNs->href, sourceNs->prefix);
  }
  // The attribute value is copied as text and the temporary string is freed.
  xmlChar* value = xmlNodeGetContent(source);
  xmlAttrPtr added = xmlNewNsProp(node, ns, source->name, value);
  xmlFree(value);
  if (added) fixUpNamespacesForNode(reinterpret_cast<xmlNodePtr>(added), node);
}

void DomXMLElement::addNamespace(const DomXMLNode& aNamespace) {
  xmlNodePtr node = XMLNode();
  xmlNodePtr source = aNamespace.XMLNode();
  if (!node || !source || source->type != XML_NAMESPACE_DECL) return;
  releaseCachedValues();
  xmlNsPtr ns = asNamespace(source);
  // The declaration is added to this element, and fix-up then runs over the element itself.
  xmlNewNs(node, ns->href, ns->prefix);
  fixUpNamespacesForNode(node, node);
}

namespace {

// Points every node of the subtree that used one of the old declarations at
// the new declaration with the same URI, or at none.
void rebindRemovedNamespaces(xmlNodePtr node, xmlNodePtr owner, xmlNsPtr oldDeclarations) {
  // Only elements and attributes carry a namespace binding.
  if (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE) return;
  for (xmlNsPtr old = oldDeclarations; old; old = old->next) {
    if (node->ns == old) {
      // The search starts at owner, whose old declarations are already detached. It can therefore
      // find a new declaration there, or one on an ancestor, or nothing, and nothing leaves the
      // node without a namespace.
      node->ns = xmlSearchNsByHref(owner->doc, owner, old->href);
      break;
    }
  }
  if (node->type != XML_ELEMENT_NODE) return;
  for (xmlNodePtr child = node->children; child; child = child->next) {
    rebindRemovedNamespaces(child, owner, oldDeclarations);
  }
  for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
    rebindRemovedNamespaces(reinterpret_cast<xmlNodePtr>(attribute), owner, oldDeclarations);
  }
}

}  // namespace

void DomXMLElement::setNamespaces(const DomXMLNodeList& namespaces) {
  xmlNodePtr node = XMLNode();
  if (!node || node->type != XML_ELEMENT_NODE) return;
  releaseCachedValues();
  // The old list is detached before the new declarations are added, so xmlNewNs does not see the
  // old prefixes as already declared on this node.
  xmlNsPtr old = node->nsDef;
  node->nsDef = nullptr;
  for (const DomXMLNodeRef& wrapper : namespaces) {
    xmlNodePtr source = wrapper ? wrapper->XMLNode() : nullptr;
    if (!source || source->type != XML_NAMESPACE_DECL) continue;
    xmlNewNs(node, asNamespace(source)->href, asNamespace(source)->prefix);
  }
  // Nodes must be rebound before the old list is freed. Otherwise they would point at freed
  // declarations.
  rebindRemovedNamespaces(node, node, old);
  xmlFreeNsList(old);
  // Fix-up then runs over the whole element against its new declarations.
  fixUpNamespacesForNode(node, node);
}

}  // namespace talvenor
