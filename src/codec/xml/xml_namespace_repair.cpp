/*
 * Walks a grafted element or attribute and its descendants, first binding each unbound node whose
 * name still holds a "{URI}:" or "prefix:" part to a declaration found from the graft point, then
 * dropping declarations that repeat one in scope there. One RepairState runs through the whole
 * walk, so a declaration dropped on an ancestor is still substituted on the descendants and
 * attributes that use it. Dropped declarations are freed only after the walk.
 */
#include "codec/xml/xml_namespace_repair.h"

#include <map>
#include <string>
#include <vector>

#include "codec/xml/xml_node_helpers.h"

namespace talvenor {

namespace {

struct RepairState {
  // Key is the dropped declaration, value the in-scope one that replaces it.
  std::map<xmlNsPtr, xmlNsPtr> substitutions;  // removed declaration -> the one in scope
  // Removed declarations are freed only at the end, so that no new record
  // can take the address of one that is still a key above.
  std::vector<xmlNsPtr> removed;
};

// A node without a namespace whose name still says which one it wants.
void fixQualifiedNamesForNode(xmlNodePtr node, xmlNodePtr graftPoint) {
  // Nodes already bound, and nameless nodes, are left as they are.
  if (namespaceOf(node) || !node->name) return;
  const std::string name(reinterpret_cast<const char*>(node->name));
  const std::size_t colon = name.rfind(':');
  // A name ending in ':' (such as "a:") has an empty local part and stays unbound.
  if (colon != std::string::npos && colon + 1 == name.size()) return;

  // Example: "{urn:x}:item" splits at its last colon into prefix "{urn:x}" and local "item";
  // "p:item" gives prefix "p"; "item" has no prefix.
  std::optional<std::string> prefix;
  std::string local = name;
  if (colon != std::string::npos) {
    prefix = name.substr(0, colon);
    local = name.substr(colon + 1);
  }
  xmlNsPtr found = nullptr;
  // A braced prefix is looked up by URI first; "{}" is too short to count as one.
  if (prefix && prefix->size() > 2 && prefix->front() == '{' && prefix->back() == '}') {
    const std::string uri = prefix->substr(1, prefix->size() - 2);
    found = xmlSearchNsByHref(graftPoint->doc, graftPoint, xmlText(uri));
  }
  // Otherwise looked up as a prefix; with no prefix, libxml2 searches for the default namespace.
  if (!found) found = xmlSearchNs(graftPoint->doc, graftPoint, prefix ? xmlText(*prefix) : nullptr);
  if (!found) return;
  xmlSetNs(node, found);
  // The name is shortened only when a prefix was split off.
  if (local != name) xmlNodeSetName(node, xmlText(local));
}

void fixDuplicateNamespacesForNode(xmlNodePtr node, xmlNodePtr graftPoint, RepairState& state) {
  if (node->type == XML_ELEMENT_NODE) {
    // `link` points at the slot holding the current declaration, so a match is spliced out of
    // nsDef without tracking the previous record.
    xmlNsPtr* link = &node->nsDef;
    while (xmlNsPtr declared = *link) {
      xmlNsPtr inScope = xmlSearchNs(graftPoint->doc, graftPoint, declared->prefix);
      // Same prefix and same URI only; a local declaration that rebinds the prefix to another URI
      // is kept.
      if (inScope && inScope != declared && xmlStrEqual(inScope->href, declared->href)) {
        state.substitutions[declared] = inScope;
        *link = declared->next;
        // Cut loose so the parked record no longer points into the node's list.
        declared->next = nullptr;
        state.removed.push_back(declared);
      } else {
        link = &declared->next;
      }
    }
  }
  // The node's own binding follows any substitution, including one made just above on this very
  // node.
  if (xmlNsPtr own = namespaceOf(node)) {
    auto substitute = state.substitutions.find(own);
    if (substitute != state.substitutions.end()) node->ns = substitute->second;
  }
}

void fixUpNamespaces(xmlNodePtr node, xmlNodePtr graftPoint, RepairState& state) {
  if (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE) return;
  fixQualifiedNamesForNode(node, graftPoint);
  fixDuplicateNamespacesForNode(node, graftPoint, state);
  if (node->type != XML_ELEMENT_NODE) return;
  // Children are walked before attributes; both see every substitution made so far.
  for (xmlNodePtr child = node->children; child; child = child->next) fixUpNamespaces(child, graftPoint, state);
  for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
    fixUpNamespaces(reinterpret_cast<xmlNodePtr>(attribute), graftPoint, state);
  }
}

}  // namespace

void fixUpNamespacesForNode(xmlNodePtr node, xmlNodePtr graftPoint) {
  // A null node or graft point does nothing.
  if (!node || !graftPoint) return;
  RepairState state;
  fixUpNamespaces(node, graftPoint, state);
  for (xmlNsPtr ns : state.removed) xmlFreeNs(ns);
}

}  // namespace talvenor
