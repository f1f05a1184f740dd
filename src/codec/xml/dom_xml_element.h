// DomXMLElement: the wrapper of an element node. Adds lookups of child
// elements and attributes by name (with and without namespaces), namespace
// resolution, and the changes that graft nodes into a tree, repairing their
// namespaces against the element they join.
//
// Thread safety: as DomXMLNode (one thread at a time per tree).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "codec/xml/dom_xml_node.h"

namespace talvenor {

class DomXMLElement final : public DomXMLNode {
 public:
  // Parses the text's UTF-8 bytes as a document and keeps a deep copy of
  // its root element, which the new element owns. nullptr (and *error,
  // code -1) when the text has no root element.
  static DomXMLElementRef initWithXMLString(const std::string& text, platform::ErrorRef* error);

  // Direct child elements whose qualified name equals `name`. A prefix
  // bound in scope here turns the search into one by local name and URI.
  DomXMLElementList elementsForName(const std::string& name) const;
  // Direct child elements in namespace `uri` with local name `localName`
  // (or, when `uri` is not declared in scope, elements still named with the
  // "{uri}:localName" placeholder).
  DomXMLElementList elementsForLocalName(const std::string& localName, const std::string& uri) const;
  // The attributes in the order they stand in the element (cached).
  const DomXMLNodeList& attributes() const;
  DomXMLNodeRef attributeForName(const std::string& name) const;
  DomXMLNodeRef attributeForLocalName(const std::string& localName, const std::string& uri) const;
  // The prefix bound to `uri` in scope ("" for a default namespace).
  std::optional<std::string> resolvePrefixForNamespaceURI(const std::string& uri) const;
  // The namespaces this element declares, without "xml".
  DomXMLNodeList namespaces() const;

  // Appends a deep copy of `child` (attributes go to addAttribute,
  // namespace declarations to addNamespace); the caller keeps its node.
  void addChild(const DomXMLNode& child);
  // Unlinks the child's node. A borrowing child wrapper stops reaching its
  // node (its subtree is kept until the tree is freed); a consuming one
  // keeps owning it.
  void removeChild(DomXMLNode& child);
  // Adds a copy of the attribute unless one of that name (in that
  // namespace) is already there; declares its namespace when missing.
  void addAttribute(const DomXMLNode& attribute);
  void addNamespace(const DomXMLNode& aNamespace);
  // Replaces the declared namespaces. Nodes bound to a removed declaration
  // are rebound to a new one with the same URI, or left without namespace.
  void setNamespaces(const DomXMLNodeList& namespaces);

  std::string className() const override { return "DomXMLElement"; }

 private:
  friend class DomXMLNode;
  using DomXMLNode::DomXMLNode;
};

}  // namespace talvenor
