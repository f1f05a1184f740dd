// Small conversions between libxml2's node records and the wrappers' C++
// types, shared by the document reader's files.
//
// Thread safety: pure functions.
#pragma once

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/format.h"

namespace talvenor {

inline const xmlChar* xmlText(const std::string& text) {
  return reinterpret_cast<const xmlChar*>(text.c_str());
}

inline std::optional<std::string> fromXmlText(const xmlChar* text) {
  if (!text) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(text));
}

// A namespace declaration stands in a wrapper's node slot; libxml2 gives
// both records the same leading layout (the type field), so the type tells
// which one it is.
inline xmlNsPtr asNamespace(xmlNodePtr node) {
  return reinterpret_cast<xmlNsPtr>(node);
}

// The namespace a node is bound to. Only elements and attributes carry one
// (other records have no such field).
inline xmlNsPtr namespaceOf(xmlNodePtr node) {
  if (!node || (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE)) return nullptr;
  return node->ns;
}

// The name given to nodes made for a namespace that is not declared yet:
// "{URI}:local". Grafting the node into a tree that declares URI binds it.
inline std::string placeholderName(const std::string& uri, const std::string& localName) {
  return platform::format("{%@}:%@", uri, localName);
}

}  // namespace talvenor
