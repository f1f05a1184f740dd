/*
 * Wraps libxml2 nodes for reading and light editing, with wrap choosing DomXMLElement for element
 * nodes and DomXMLNode for every other type. Creation functions build a detached node with libxml2
 * and pass it to nodeConsumingXMLNode, which gets an XmlTreeKeeper for that node. Each wrapper a
 * reading method hands out goes through borrow, which shares this wrapper's keeper, so the tree
 * stays alive while any of its wrappers exists. The name and the children are filled into mutable
 * caches on first read. setStringValue and forgetNode clear those caches before they touch the
 * node, so later reads recompute.
 */
#include "codec/xml/dom_xml_node.h"

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cstdint>

#include "codec/xml/dom_xml_element.h"
#include "codec/xml/xml_node_helpers.h"
#include "codec/xml/xml_tree_keeper.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"

namespace talvenor {

using platform::format;

namespace {

// Shared empty list, returned by reference when there are no children so that callers never hold a
// reference to a local; it is never stored in cachedChildren_.
const DomXMLNodeList kNoNodes;

// Passes nullopt through unchanged; otherwise strips white space and newlines at both ends, so "
// a b \n" gives "a b".
std::optional<std::string> trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return platform::stringByTrimmingCharactersInSet(*text, platform::CharacterSet::WhitespaceAndNewline);
}

}  // namespace

DomXMLNode::DomXMLNode(xmlNodePtr node, bool consuming, std::shared_ptr<XmlTreeKeeper> keeper)
    : xmlNode_(node), shouldFreeXMLNode_(consuming), keeper_(std::move(keeper)) {}

DomXMLNode::~DomXMLNode() = default;

DomXMLNodeRef DomXMLNode::wrap(xmlNodePtr node, bool consuming, std::shared_ptr<XmlTreeKeeper> keeper) {
  // A null node gives nullptr rather than a wrapper, which is how the creation functions report a
  // failed libxml2 allocation.
  if (!node) return nullptr;
  // The static_pointer_cast calls in elementWithName depend on this branch returning a
  // DomXMLElement for element nodes.
  if (node->type == XML_ELEMENT_NODE) {
    return DomXMLElementRef(new DomXMLElement(node, consuming, std::move(keeper)));
  }
  return DomXMLNodeRef(new DomXMLNode(node, consuming, std::move(keeper)));
}

DomXMLNodeRef DomXMLNode::nodeConsumingXMLNode(xmlNodePtr node) {
  if (!node) return nullptr;
  // The node is detached, so it gets a keeper of its own; wrappers borrowed from it later share
  // that keeper.
  return wrap(node, true, XmlTreeKeeper::forNode(node));
}

DomXMLNodeRef DomXMLNode::nodeBorrowingXMLNode(xmlNodePtr node) {
  // With no keeper, wrappers borrowed from this one also get none, so the caller must keep the
  // tree alive for as long as any of them is used.
  return wrap(node, false, nullptr);
}

DomXMLNodeRef DomXMLNode::borrow(xmlNodePtr node) const {
  // Passing keeper_ on means that a borrowed child keeps the whole tree alive, even after this
  // wrapper is gone.
  return wrap(node, false, keeper_);
}

// --- Creation -------------------------------------------------------------

DomXMLElementRef DomXMLNode::elementWithName(const std::string& name) {
  // Runs before any libxml2 allocation, as in every creation function.
  ensureXmlParserInitialised();
  // The cast holds because xmlNewNode makes an XML_ELEMENT_NODE; a failed allocation gives
  // nullptr, which casts to nullptr.
  return std::static_pointer_cast<DomXMLElement>(nodeConsumingXMLNode(xmlNewNode(nullptr, xmlText(name))));
}

DomXMLElementRef DomXMLNode::elementWithName(const std::string& name, const std::string& stringValue) {
  ensureXmlParserInitialised();
  xmlNodePtr element = xmlNewNode(nullptr, xmlText(name));
  if (!element) return nullptr;
  // A failed text allocation leaves the element empty; a text node that xmlAddChild refuses is
  // freed here because the element did not take it.
  if (xmlNodePtr text = xmlNewText(xmlText(stringValue))) {
    if (!xmlAddChild(element, text)) xmlFreeNode(text);
  }
  return std::static_pointer_cast<DomXMLElement>(nodeConsumingXMLNode(element));
}

DomXMLElementRef DomXMLNode::elementWithNameURI(const std::string& name, const std::string& uri) {
  return elementWithName(placeholderName(uri, localNameForName(name)));
}

DomXMLNodeRef DomXMLNode::attributeWithName(const std::string& name, const std::string& stringValue) {
  ensureXmlParserInitialised();
  xmlAttrPtr attribute = xmlNewProp(nullptr, xmlText(name), xmlText(stringValue));
  // The attribute is passed through the generic node pointer; wrap sees XML_ATTRIBUTE_NODE and
  // makes a plain DomXMLNode.
  return nodeConsumingXMLNode(reinterpret_cast<xmlNodePtr>(attribute));
}

DomXMLNodeRef DomXMLNode::attributeWithName(const std::string& name, const std::string& uri,
                                            const std::string& stringValue) {
  return attributeWithName(placeholderName(uri, localNameForName(name)), stringValue);
}

DomXMLNodeRef DomXMLNode::textWithStringValue(const std::string& text) {
  ensureXmlParserInitialised();
  return nodeConsumingXMLNode(xmlNewText(xmlText(text)));
}

DomXMLNodeRef DomXMLNode::namespaceWithName(const std::string& prefix, const std::string& uri) {
  ensureXmlParserInitialised();
  // An empty prefix is passed as nullptr, which makes a default namespace declaration.
  xmlNsPtr ns = xmlNewNs(nullptr, xmlText(uri), prefix.empty() ? nullptr : xmlText(prefix));
  // The xmlNs goes through the node pointer type; readers check for XML_NAMESPACE_DECL and convert
  // it back with asNamespace before touching it.
  return nodeConsumingXMLNode(reinterpret_cast<xmlNodePtr>(ns));
}

// --- Names ------------------------------------------------------------------

std::string DomXMLNode::localNameForName(std::string_view name) {
  const std::size_t colon = name.find(':');
  // "a:b" gives "b", ":b" gives "b", and both "abc" and "a:" come back whole.
  if (colon == std::string_view::npos || colon + 1 == name.size()) return std::string(name);
  return std::string(name.substr(colon + 1));
}

std::optional<std::string> DomXMLNode::prefixForName(std::string_view name) {
  const std::size_t colon = name.find(':');
  // ":b" gives an empty prefix and "abc" gives nullopt.
  if (colon == std::string_view::npos) return std::nullopt;
  return std::string(name.substr(0, colon));
}

const std::optional<std::string>& DomXMLNode::name() const {
  // The reference stays valid until releaseCachedValues resets the cache.
  if (nameCached_) return cachedName_;
  cachedName_ = std::nullopt;
  if (xmlNode_) {
    if (xmlNode_->type == XML_NAMESPACE_DECL) {
      // The name of a namespace declaration is its prefix; a default declaration gets "".
      cachedName_ = fromXmlText(asNamespace(xmlNode_)->prefix).value_or("");
    } else if (xmlNsPtr ns = namespaceOf(xmlNode_); ns && ns->prefix) {
      // A node named "item" in a namespace with prefix "x" gives "x:item".
      cachedName_ = format("%s:%s", fromXmlText(ns->prefix), fromXmlText(xmlNode_->name));
    } else {
      cachedName_ = fromXmlText(xmlNode_->name);
    }
  }
  // Set even when there is no node, so a nullopt name is cached as well.
  nameCached_ = true;
  return cachedName_;
}

std::optional<std::string> DomXMLNode::localName() const {
  const auto& qualified = name();
  if (!qualified) return std::nullopt;
  return localNameForName(*qualified);
}

std::string DomXMLNode::prefix() const {
  xmlNsPtr ns = namespaceOf(xmlNode_);
  return ns ? fromXmlText(ns->prefix).value_or("") : "";
}

std::optional<std::string> DomXMLNode::URI() const {
  xmlNsPtr ns = namespaceOf(xmlNode_);
  return ns ? fromXmlText(ns->href) : std::nullopt;
}

// --- Text -------------------------------------------------------------------

std::optional<std::string> DomXMLNode::stringValue() const {
  if (!xmlNode_) return std::nullopt;
  // libxml2 gives a namespace declaration no content; its value is its URI.
  if (xmlNode_->type == XML_NAMESPACE_DECL) return trimmed(fromXmlText(asNamespace(xmlNode_)->href));
  // xmlNodeGetContent returns a new buffer, which is freed once it has been converted.
  xmlChar* content = xmlNodeGetContent(xmlNode_);
  std::optional<std::string> text = fromXmlText(content);
  xmlFree(content);
  return trimmed(text);
}

std::optional<std::string> DomXMLNode::XMLString() const {
  if (!xmlNode_) return std::nullopt;
  xmlBufferPtr buffer = xmlBufferCreate();
  if (!buffer) return std::nullopt;
  std::optional<std::string> text;
  // A namespace declaration is dumped without a document.
  xmlDocPtr document = xmlNode_->type == XML_NAMESPACE_DECL ? nullptr : xmlNode_->doc;
  // Level 0 and format 0 give output without indentation; a negative return leaves text as
  // nullopt.
  if (xmlNodeDump(buffer, document, xmlNode_, 0, 0) >= 0) {
    text = std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                       static_cast<std::size_t>(xmlBufferLength(buffer)));
  }
  // The buffer is freed whether or not the dump succeeded.
  xmlBufferFree(buffer);
  return trimmed(text);
}

// --- Children ---------------------------------------------------------------

namespace {

// The child after `child`, ending at the parent's last child: an entity
// reference's one child is the entity itself, whose siblings are the other
// declarations of the DTD, not children of the reference.
xmlNodePtr nextChild(const xmlNode* parent, xmlNodePtr child) {
  return child == parent->last ? nullptr : child->next;
}

}  // namespace

const DomXMLNodeList& DomXMLNode::children() const {
  if (cachedChildren_) return *cachedChildren_;
  // Namespace declarations do not have the node layout, so there is no child list to walk and they
  // report none.
  if (!xmlNode_ || xmlNode_->type == XML_NAMESPACE_DECL) return kNoNodes;
  DomXMLNodeList list;
  for (xmlNodePtr child = xmlNode_->children; child; child = nextChild(xmlNode_, child)) list.push_back(borrow(child));
  // An empty result is not cached, so a childless node rescans on every call and returns kNoNodes
  // each time.
  if (list.empty()) return kNoNodes;
  cachedChildren_ = std::move(list);
  return *cachedChildren_;
}

std::size_t DomXMLNode::childCount() const {
  // Uses the cache when present; otherwise counts without building any wrappers.
  if (cachedChildren_) return cachedChildren_->size();
  if (!xmlNode_ || xmlNode_->type == XML_NAMESPACE_DECL) return 0;
  std::size_t count = 0;
  for (xmlNodePtr child = xmlNode_->children; child; child = nextChild(xmlNode_, child)) ++count;
  return count;
}

DomXMLNodeRef DomXMLNode::childAtIndex(std::size_t index) const {
  const DomXMLNodeList& list = children();
  // An index at or past the end gives nullptr.
  return index < list.size() ? list[index] : nullptr;
}

unsigned DomXMLNode::kind() const {
  if (!xmlNode_) return DomXMLInvalidKind;
  switch (xmlNode_->type) {
    case XML_ELEMENT_NODE:
      return DomXMLElementKind;
    case XML_ATTRIBUTE_NODE:
      return DomXMLAttributeKind;
    case XML_TEXT_NODE:
    // CDATA sections count as text.
    case XML_CDATA_SECTION_NODE:
      return DomXMLTextKind;
    // Entity references share their kind with entity declarations.
    case XML_ENTITY_REF_NODE:
    case XML_ENTITY_NODE:
    case XML_ENTITY_DECL:
      return DomXMLEntityDeclarationKind;
    case XML_PI_NODE:
    // XInclude markers count as processing instructions.
    case XML_XINCLUDE_START:
    case XML_XINCLUDE_END:
      return DomXMLProcessingInstructionKind;
    case XML_COMMENT_NODE:
      return DomXMLCommentKind;
    case XML_DOCUMENT_NODE:
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DOCUMENT_FRAG_NODE:
    case XML_HTML_DOCUMENT_NODE:
#ifdef LIBXML_DOCB_ENABLED
    case XML_DOCB_DOCUMENT_NODE:
#endif
      return DomXMLDocumentKind;
    case XML_NOTATION_NODE:
      return DomXMLNotationDeclarationKind;
    case XML_DTD_NODE:
      return DomXMLDTDKind;
    case XML_ELEMENT_DECL:
      return DomXMLElementDeclarationKind;
    case XML_ATTRIBUTE_DECL:
      return DomXMLAttributeDeclarationKind;
    case XML_NAMESPACE_DECL:
      return DomXMLNamespaceKind;
    default:
      return DomXMLInvalidKind;
  }
}

// --- Ownership --------------------------------------------------------------

xmlNodePtr DomXMLNode::XMLNodeCopy() const {
  return copyXmlNodeOfAnyKind(xmlNode_);
}

void DomXMLNode::setShouldFreeXMLNode(bool shouldFree) {
  // Setting the value it already has does nothing, so no keeper is made or released twice.
  if (shouldFree == shouldFreeXMLNode_) return;
  shouldFreeXMLNode_ = shouldFree;
  if (shouldFree) {
    // Taking ownership gets a keeper for the node; with no node there is none.
    keeper_ = xmlNode_ ? XmlTreeKeeper::forNode(xmlNode_) : nullptr;
  } else if (keeper_) {
    // Giving ownership up calls release on the keeper, and keeper_ itself stays set.
    keeper_->release();
  }
}

DomXMLNodeRef DomXMLNode::copy() const {
  xmlNodePtr duplicate = XMLNodeCopy();
  // A failed copy gives nullptr.
  if (!duplicate) return nullptr;
  // The copy is detached, so it is consumed with a keeper of its own.
  return nodeConsumingXMLNode(duplicate);
}

void DomXMLNode::releaseCachedValues() const {
  // The flag is cleared as well as the value, because a cached nullopt name looks the same as an
  // empty cache.
  nameCached_ = false;
  cachedName_.reset();
  cachedChildren_.reset();
  cachedAttributes_.reset();
}

void DomXMLNode::forgetNode() {
  releaseCachedValues();
  // Caches are cleared first so that no wrappers of the removed node stay reachable through
  // cachedChildren_.
  xmlNode_ = nullptr;
}

// --- Changing ---------------------------------------------------------------

void DomXMLNode::setStringValue(const std::string& text) {
  if (!xmlNode_) return;
  releaseCachedValues();
  if (xmlNode_->type == XML_NAMESPACE_DECL) {
    xmlNsPtr ns = asNamespace(xmlNode_);
    // The old URI is freed before it is replaced; the const_cast is needed because libxml2
    // declares href const.
    if (ns->href) xmlFree(const_cast<xmlChar*>(ns->href));
    ns->href = xmlStrdup(xmlText(text));
    return;
  }
  if (xmlNode_->type == XML_ELEMENT_NODE || xmlNode_->type == XML_ATTRIBUTE_NODE) {
    // Content given to an element or attribute is read for entity
    // references; escape it so the text stays literal.
    xmlChar* escaped = xmlEncodeSpecialChars(xmlNode_->doc, xmlText(text));
    xmlNodeSetContent(xmlNode_, escaped);
    xmlFree(escaped);
    return;
  }
  // Text, comment and other nodes take the text as given.
  xmlNodeSetContent(xmlNode_, xmlText(text));
}

// --- Object -----------------------------------------------------------------

std::string DomXMLNode::className() const {
  return "DomXMLNode";
}

std::string DomXMLNode::description() const {
  // -1 stands for a wrapper with no node.
  const int type = xmlNode_ ? static_cast<int>(xmlNode_->type) : -1;
  std::string text = format("%@ %p: {type:%d name:%@ xml:", className(),
                            static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)), type, name());
  text.push_back('"');
  // "(null)" when there is no node or the dump failed.
  text += XMLString().value_or("(null)");
  text += "\"}";
  return text;
}

bool DomXMLNode::isEqual(const platform::Object& other) const {
  if (this == &other) return true;
  const auto* node = dynamic_cast<const DomXMLNode*>(&other);
  if (!node) return false;
  // The pointer must be non-null, so two wrappers without nodes do not match here.
  if (xmlNode_ && xmlNode_ == node->xmlNode_) return true;
  // Structural comparison: two separate "<a/>" elements compare equal, and so do two wrappers with
  // no node (invalid kind, nullopt names, no children).
  return kind() == node->kind() && name() == node->name() && childCount() == node->childCount();
}

}  // namespace talvenor
