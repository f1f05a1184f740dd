/*
 * Frees the tree a keeper holds when it dies, and picks libxml2's free and copy calls by record
 * type, since documents, namespace declarations and attributes each need their own call. Parser
 * initialisation runs under std::call_once.
 */
#include "codec/xml/xml_tree_keeper.h"

#include <libxml/parser.h>

#include <mutex>

namespace talvenor {

std::shared_ptr<XmlTreeKeeper> XmlTreeKeeper::forDocument(xmlDocPtr document) {
  return std::shared_ptr<XmlTreeKeeper>(new XmlTreeKeeper(document, nullptr));
}

std::shared_ptr<XmlTreeKeeper> XmlTreeKeeper::forNode(xmlNodePtr node) {
  return std::shared_ptr<XmlTreeKeeper>(new XmlTreeKeeper(nullptr, node));
}

XmlTreeKeeper::~XmlTreeKeeper() {
  // Parked subtrees are freed even after release(), being no longer part of the tree someone else
  // frees.
  for (xmlNodePtr node : detached_) freeXmlNodeOfAnyKind(node);
  if (!frees_) return;
  if (document_) xmlFreeDoc(document_);
  if (node_) freeXmlNodeOfAnyKind(node_);
}

void freeXmlNodeOfAnyKind(xmlNodePtr node) {
  if (!node) return;
  switch (node->type) {
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
      xmlFreeDoc(reinterpret_cast<xmlDocPtr>(node));
      break;
    // A namespace record shares only the type field with a node, so it needs its own free call.
    case XML_NAMESPACE_DECL:
      xmlFreeNs(reinterpret_cast<xmlNsPtr>(node));
      break;
    case XML_ATTRIBUTE_NODE:
      xmlFreeProp(reinterpret_cast<xmlAttrPtr>(node));
      break;
    default:
      xmlFreeNode(node);
      break;
  }
}

xmlNodePtr copyXmlNodeOfAnyKind(xmlNodePtr node) {
  if (!node) return nullptr;
  switch (node->type) {
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
      // The 1 asks for a recursive copy.
      return reinterpret_cast<xmlNodePtr>(xmlCopyDoc(reinterpret_cast<xmlDocPtr>(node), 1));
    case XML_NAMESPACE_DECL:
      return reinterpret_cast<xmlNodePtr>(xmlCopyNamespace(reinterpret_cast<xmlNsPtr>(node)));
    case XML_ATTRIBUTE_NODE:
      // The attribute copy belongs to no element.
      return reinterpret_cast<xmlNodePtr>(xmlCopyProp(nullptr, reinterpret_cast<xmlAttrPtr>(node)));
    default:
      return xmlCopyNode(node, 1);
  }
}

void ensureXmlParserInitialised() {
  static std::once_flag once;
  // Concurrent first callers wait for the single initialisation.
  std::call_once(once, [] { xmlInitParser(); });
}

}  // namespace talvenor
