// DomXMLNode: a light wrapper over one libxml2 node (element, attribute,
// text, comment, namespace declaration, ...) with the names, text, children
// and XPath that the application reads from XML documents.
//
// Ownership. A wrapper either consumes its node (made by the creation
// operations, by copying, or by nodeConsumingXMLNode; the node is freed when
// the wrapper and every wrapper read from it are gone) or borrows it (every
// wrapper that a reading operation hands out). A borrowing wrapper shares
// the keep-alive of the tree it was read from, so it stays valid even after
// the document or consuming wrapper it came from has been released.
//
// Lists that would be empty are returned empty; an empty list stands for
// "nothing". Names, children and attributes are computed once per wrapper
// and cached; every change a wrapper makes drops its caches first.
//
// Thread safety: none. A tree and all wrappers of its nodes are used by one
// thread at a time; separate trees may be used on separate threads.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"

struct _xmlNode;

namespace talvenor {

class DomXMLNode;
class DomXMLElement;
class XmlTreeKeeper;
using DomXMLNodeRef = std::shared_ptr<DomXMLNode>;
using DomXMLElementRef = std::shared_ptr<DomXMLElement>;
using DomXMLNodeList = std::vector<DomXMLNodeRef>;
using DomXMLElementList = std::vector<DomXMLElementRef>;

// The error domain of parse and XPath failures.
inline constexpr const char* kDomXMLErrorDomain = "com.talvenor.DomXMLErrorDomain";

// The kind of a node, by libxml2 node type.
enum DomXMLNodeKind : unsigned {
  DomXMLInvalidKind = 0,
  DomXMLDocumentKind = 1,
  DomXMLElementKind = 2,
  DomXMLAttributeKind = 3,
  DomXMLNamespaceKind = 4,
  DomXMLProcessingInstructionKind = 5,
  DomXMLCommentKind = 6,
  DomXMLTextKind = 7,
  DomXMLDTDKind = 8,
  DomXMLEntityDeclarationKind = 9,
  DomXMLAttributeDeclarationKind = 10,
  DomXMLElementDeclarationKind = 11,
  DomXMLNotationDeclarationKind = 12,
};

class DomXMLNode : public platform::Object {
 public:
  DomXMLNode(const DomXMLNode&) = delete;
  DomXMLNode& operator=(const DomXMLNode&) = delete;
  ~DomXMLNode() override;

  // --- Creation: each returns a consuming wrapper, or nullptr when
  // libxml2 cannot make the node.
  static DomXMLElementRef elementWithName(const std::string& name);
  static DomXMLElementRef elementWithName(const std::string& name, const std::string& stringValue);
  // Named "{URI}:local" until the element joins a tree that declares URI.
  static DomXMLElementRef elementWithNameURI(const std::string& name, const std::string& uri);
  static DomXMLNodeRef attributeWithName(const std::string& name, const std::string& stringValue);
  static DomXMLNodeRef attributeWithName(const std::string& name, const std::string& uri,
                                         const std::string& stringValue);
  static DomXMLNodeRef textWithStringValue(const std::string& text);
  // An empty prefix makes a default namespace.
  static DomXMLNodeRef namespaceWithName(const std::string& prefix, const std::string& uri);
  // Wrappers of the right class (DomXMLElement for element nodes). The
  // consuming form takes ownership of a node that belongs to no tree; the
  // borrowing form keeps nothing alive (the caller keeps the tree).
  static DomXMLNodeRef nodeConsumingXMLNode(_xmlNode* node);
  static DomXMLNodeRef nodeBorrowingXMLNode(_xmlNode* node);

  // --- Name utilities.
  // The part after the first colon; the whole name when there is no colon
  // or the first colon is the last character.
  static std::string localNameForName(std::string_view name);
  // The part before the first colon (possibly empty); nullopt without one.
  static std::optional<std::string> prefixForName(std::string_view name);

  // --- Reading.
  // The qualified name ("prefix:local" when the node's namespace has a
  // prefix); a namespace declaration's prefix ("" for a default one).
  // Cached: two reads give the same string object.
  const std::optional<std::string>& name() const;
  std::optional<std::string> localName() const;
  // "" when the node has no namespace or it has no prefix.
  std::string prefix() const;
  std::optional<std::string> URI() const;
  // The text content (all descendant text of an element, an attribute's
  // value, a namespace's URI) trimmed of white space and line breaks at
  // both ends; nullopt when libxml2 gives none.
  std::optional<std::string> stringValue() const;
  // The node serialised (no formatting), trimmed at both ends.
  std::optional<std::string> XMLString() const;
  // Child nodes of every kind, in document order (cached).
  const DomXMLNodeList& children() const;
  std::size_t childCount() const;
  // nullptr when index is not below childCount().
  DomXMLNodeRef childAtIndex(std::size_t index) const;
  unsigned kind() const;

  _xmlNode* XMLNode() const { return xmlNode_; }
  // A deep copy that the caller owns (and frees).
  _xmlNode* XMLNodeCopy() const;
  bool shouldFreeXMLNode() const { return shouldFreeXMLNode_; }
  // true: this wrapper takes ownership of its node (which must belong to
  // no tree); false: it gives ownership up to the caller.
  void setShouldFreeXMLNode(bool shouldFree);

  // A consuming wrapper of the same class over a deep copy, or nullptr.
  DomXMLNodeRef copy() const;

  // --- Changing (does nothing without a node; drops this wrapper's caches).
  // A namespace declaration gets the text as its URI; any other node as
  // its content (literal text).
  void setStringValue(const std::string& text);

  // --- XPath, evaluated with this node as the context node. Without
  // `namespaces` (prefix to URI) the namespaces declared on this element
  // are registered, the default one as "_def_ns". nullopt on failure, with
  // *error set (domain kDomXMLErrorDomain, libxml2's code, "error" = its
  // message).
  std::optional<DomXMLNodeList> nodesForXPath(const std::string& xpath, platform::ErrorRef* error) const;
  std::optional<DomXMLNodeList> nodesForXPath(const std::string& xpath, const platform::DictionaryRef& namespaces,
                                              platform::ErrorRef* error) const;

  // --- Object.
  std::string className() const override;
  // "DomXMLElement 0x...: {type:1 name:file xml:\"<file/>\"}"
  std::string description() const override;
  // Same object or same node; else the same kind, equal names and the same
  // number of children.
  bool isEqual(const platform::Object& other) const override;
  std::size_t hash() const { return 0x4E4F4445; }

 protected:
  DomXMLNode(_xmlNode* node, bool consuming, std::shared_ptr<XmlTreeKeeper> keeper);

  // A borrowing wrapper, of the right class, of a node of this tree.
  DomXMLNodeRef borrow(_xmlNode* node) const;
  // Drops the cached name, children and attributes.
  void releaseCachedValues() const;
  const std::shared_ptr<XmlTreeKeeper>& keeper() const { return keeper_; }
  // The wrapper no longer reaches its node (after it was removed).
  void forgetNode();

  // Wraps a node of any tree; the keeper (may be null) keeps it alive.
  static DomXMLNodeRef wrap(_xmlNode* node, bool consuming, std::shared_ptr<XmlTreeKeeper> keeper);

  mutable std::optional<DomXMLNodeList> cachedAttributes_;

 private:
  friend class DomXMLElement;
  friend class DomXMLDocument;

  _xmlNode* xmlNode_;
  bool shouldFreeXMLNode_;
  std::shared_ptr<XmlTreeKeeper> keeper_;  // null only for a borrowing wrapper made from a bare pointer
  mutable bool nameCached_ = false;
  mutable std::optional<std::string> cachedName_;
  mutable std::optional<DomXMLNodeList> cachedChildren_;
};

}  // namespace talvenor
