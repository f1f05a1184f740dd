// XPath over a wrapped node (DomXMLNode::nodesForXPath).
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "codec/xml/dom_xml_node.h"
#include "codec/xml/xml_node_helpers.h"
#include "codec/xml/xml_tree_keeper.h"
#include "platform/foundation/collections.h"

namespace talvenor {

using platform::Dictionary;
using platform::DictionaryRef;
using platform::Error;
using platform::ErrorRef;

namespace {

// The prefix under which a default namespace is registered.
constexpr const char* kDefaultNamespacePrefix = "_def_ns";

// No-op handler installed while an expression runs, so libxml2 prints nothing.
void ignoreStructuredError(void*, xmlErrorPtr) {}

// Keeps libxml2 from printing XPath errors while an expression runs, and
// keeps the error it raised (libxml2 holds the message per thread).
class QuietXPathErrors final {
 public:
  // Saves the current handler and its context so the destructor can put them back.
  QuietXPathErrors() : handler_(xmlStructuredError), context_(xmlStructuredErrorContext) {
    // Clears the last error so that messageFor cannot pick up one raised before this expression.
    xmlResetLastError();
    xmlSetStructuredErrorFunc(nullptr, ignoreStructuredError);
  }
  ~QuietXPathErrors() { xmlSetStructuredErrorFunc(context_, handler_); }
  QuietXPathErrors(const QuietXPathErrors&) = delete;
  QuietXPathErrors& operator=(const QuietXPathErrors&) = delete;

  // The message of the last error raised with this code, if any.
  static std::optional<std::string> messageFor(int code) {
    xmlErrorPtr last = xmlGetLastError();
    // A message is only given when the last error has the same code as the XPath context's error;
    // otherwise nullopt.
    if (!last || last->code != code || !last->message) return std::nullopt;
    // Trailing newlines that libxml2 appends are dropped.
    std::string message = last->message;
    while (!message.empty() && message.back() == '\n') message.pop_back();
    return message;
  }

 private:
  xmlStructuredErrorFunc handler_;
  void* context_;
};

// A node outside any document is evaluated inside a temporary document that
// holds its topmost ancestor, taken apart again afterwards.
class TemporaryDocument final {
 public:
  explicit TemporaryDocument(xmlNodePtr node) {
    // Namespace declarations and nodes already in a document need nothing; document_ stays null,
    // so the destructor does nothing.
    if (node->type == XML_NAMESPACE_DECL || node->doc) return;
    // Walks up to the topmost ancestor so the whole detached tree is placed in the document.
    top_ = node;
    while (top_->parent) top_ = top_->parent;
    document_ = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (!document_) return;
    // The top node becomes the document's only child, and xmlSetTreeDoc points every node of the
    // subtree at the document.
    document_->children = document_->last = top_;
    top_->parent = reinterpret_cast<xmlNodePtr>(document_);
    xmlSetTreeDoc(top_, document_);
  }
  ~TemporaryDocument() {
    if (!document_) return;
    // Undoes the attachment before freeing, so xmlFreeDoc does not free the tree that other
    // wrappers hold.
    top_->parent = nullptr;
    document_->children = document_->last = nullptr;
    xmlSetTreeDoc(top_, nullptr);
    xmlFreeDoc(document_);
  }
  TemporaryDocument(const TemporaryDocument&) = delete;
  TemporaryDocument& operator=(const TemporaryDocument&) = delete;

 private:
  xmlNodePtr top_ = nullptr;
  xmlDocPtr document_ = nullptr;
};

void registerDeclaredNamespaces(xmlXPathContextPtr context, xmlNodePtr node) {
  if (node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE) {
    // For a document, the namespaces declared on its root element are used.
    node = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(node));
  }
  // Only element nodes carry namespace declarations.
  if (!node || node->type != XML_ELEMENT_NODE) return;
  for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) {
    // XPath has no default namespace for names, so xmlns="u" is registered as "_def_ns" and is
    // matched as "_def_ns:item".
    const xmlChar* prefix = ns->prefix ? ns->prefix : reinterpret_cast<const xmlChar*>(kDefaultNamespacePrefix);
    xmlXPathRegisterNs(context, prefix, ns->href);
  }
}

// XPath hands namespace nodes out as copies that die with the result; find
// the declaration in the tree instead, which lives as long as the tree.
xmlNodePtr declarationInTree(xmlNsPtr copy) {
  // libxml2 stores the element that owns a copied namespace node in its next field.
  auto element = reinterpret_cast<xmlNodePtr>(copy->next);
  if (!element || element->type != XML_ELEMENT_NODE) return nullptr;
  // Searches that element and then its element ancestors for a declaration with the same prefix
  // and URI.
  for (xmlNodePtr scope = element; scope && scope->type == XML_ELEMENT_NODE; scope = scope->parent) {
    for (xmlNsPtr ns = scope->nsDef; ns; ns = ns->next) {
      if (xmlStrEqual(ns->prefix, copy->prefix) && xmlStrEqual(ns->href, copy->href)) {
        return reinterpret_cast<xmlNodePtr>(ns);
      }
    }
  }
  return nullptr;
}

}  // namespace

std::optional<DomXMLNodeList> DomXMLNode::nodesForXPath(const std::string& xpath, ErrorRef* error) const {
  return nodesForXPath(xpath, nullptr, error);
}

std::optional<DomXMLNodeList> DomXMLNode::nodesForXPath(const std::string& xpath, const DictionaryRef& namespaces,
                                                        ErrorRef* error) const {
  xmlNodePtr node = xmlNode_;
  auto invalid = [&] {
    if (error) {
      *error = std::make_shared<Error>(kDomXMLErrorDomain, -1, Dictionary::make({{"error", "invalid node"}}));
    }
    return std::nullopt;
  };
  // A namespace declaration cannot serve as the context node.
  if (!node || node->type == XML_NAMESPACE_DECL) return invalid();
  ensureXmlParserInitialised();

  // Destroyed only at function exit, after the XPath context has been freed.
  TemporaryDocument temporary(node);
  // A document wrapper is its own document.
  xmlDocPtr document = node->type == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDocPtr>(node) : node->doc;
  // Null when a detached node's temporary document could not be made.
  if (!document) return invalid();

  xmlXPathContextPtr context = xmlXPathNewContext(document);
  if (!context) return invalid();
  // Relative paths start from this node.
  context->node = node;
  // An explicit map replaces the declared namespaces entirely; nothing from the tree is
  // registered.
  if (namespaces) {
    namespaces->forEach([&](const std::string& prefix, const platform::Value& uri) {
      xmlXPathRegisterNs(context, xmlText(prefix), xmlText(uri.stringValue()));
    });
  } else {
    registerDeclaredNamespaces(context, node);
  }

  std::optional<DomXMLNodeList> result;
  QuietXPathErrors quiet;
  xmlXPathObjectPtr found = xmlXPathEvalExpression(xmlText(xpath), context);
  if (found) {
    // Any result gives a list, so a non-node-set result such as count() gives an empty one.
    result.emplace();
    if (found->type == XPATH_NODESET && found->nodesetval) {
      for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
        xmlNodePtr hit = found->nodesetval->nodeTab[i];
        // Namespace hits are swapped for the declaration in the tree, and are dropped when none is
        // found.
        if (hit->type == XML_NAMESPACE_DECL) hit = declarationInTree(reinterpret_cast<xmlNsPtr>(hit));
        // Borrowed with this wrapper's keeper, so the hits outlive the XPath result.
        if (hit) result->push_back(borrow(hit));
      }
    }
    xmlXPathFreeObject(found);
  } else if (error) {
    DictionaryRef info = Dictionary::make();
    // The info dictionary only gets "error" when the message matches the context's code.
    if (auto message = QuietXPathErrors::messageFor(context->lastError.code)) info->setObject(*message, "error");
    *error = std::make_shared<Error>(kDomXMLErrorDomain, context->lastError.code, info);
  }
  // Freed on both paths; on failure the result stays nullopt.
  xmlXPathFreeContext(context);
  return result;
}

}  // namespace talvenor
