/*
 * Holds a libxml2 document together with an XmlTreeKeeper. The keeper is shared with every node
 * wrapper the document hands out, so the tree lives as long as any of them. Documents come from
 * parsing bytes through readXmlDocument or from deep-copying an element into a fresh xmlNewDoc.
 * Node access and XPath go through DomXMLNode::wrap in borrowing mode with that keeper. The
 * version and encoding setters replace the document's own header strings in place.
 */
#include "codec/xml/dom_xml_document.h"

#include <libxml/tree.h>

#include <cstdint>

#include "codec/xml/xml_node_helpers.h"
#include "codec/xml/xml_read_options.h"
#include "codec/xml/xml_tree_keeper.h"
#include "platform/foundation/format.h"

namespace talvenor {

using platform::Data;
using platform::Error;
using platform::ErrorRef;

// Every way of making a document passes through here, so the keeper is tied to the tree from the
// start.
DomXMLDocument::DomXMLDocument(xmlDocPtr document) : xmlDoc_(document), keeper_(XmlTreeKeeper::forDocument(document)) {}

std::shared_ptr<DomXMLDocument> DomXMLDocument::initWithData(const Data& data, unsigned /*options*/, ErrorRef* error) {
  // libxml2's parser state is set up before any parse or build call.
  ensureXmlParserInitialised();
  std::string refusal;
  xmlDocPtr document = readXmlDocument(reinterpret_cast<const char*>(data.data()), data.size(), &refusal);
  if (!document) {
    // The reason readXmlDocument gave for refusing becomes the error message.
    if (error) *error = Error::make(kDomXMLErrorDomain, -1, refusal);
    return nullptr;
  }
  // A successful parse also clears *error, so a caller never sees an error left over from an
  // earlier call.
  if (error) *error = nullptr;
  return std::shared_ptr<DomXMLDocument>(new DomXMLDocument(document));
}

std::shared_ptr<DomXMLDocument> DomXMLDocument::initWithXMLString(const std::string& text, unsigned options,
                                                                  ErrorRef* error) {
  // The string's bytes are copied into Data with their length, so no terminating NUL is relied on.
  return initWithData(Data(text.begin(), text.end()), options, error);
}

std::shared_ptr<DomXMLDocument> DomXMLDocument::initWithRootElement(const DomXMLElement& element) {
  ensureXmlParserInitialised();
  xmlDocPtr document = xmlNewDoc(nullptr);
  if (!document) return nullptr;
  // A recursive copy is made into the new document. If the element has no node, or the copy fails,
  // the document is still returned, but without a root.
  if (xmlNodePtr source = element.XMLNode()) {
    if (xmlNodePtr root = xmlDocCopyNode(source, document, 1)) xmlDocSetRootElement(document, root);
  }
  return std::shared_ptr<DomXMLDocument>(new DomXMLDocument(document));
}

DomXMLElementRef DomXMLDocument::rootElement() const {
  xmlNodePtr root = xmlDocGetRootElement(xmlDoc_);
  if (!root) return nullptr;
  // The root is wrapped in borrowing mode, and the keeper keeps the tree alive for as long as the
  // wrapper lives.
  return std::static_pointer_cast<DomXMLElement>(DomXMLNode::wrap(root, false, keeper_));
}

std::optional<Data> DomXMLDocument::XMLData() const {
  xmlChar* bytes = nullptr;
  int length = 0;
  // libxml2 allocates the dump, which is copied into Data and then released with xmlFree. No
  // buffer means no data.
  xmlDocDumpMemory(xmlDoc_, &bytes, &length);
  if (!bytes) return std::nullopt;
  Data data(bytes, bytes + length);
  xmlFree(bytes);
  return data;
}

namespace {

// Frees the old libxml2 string and stores an xmlStrdup copy, so the document owns the new text and
// frees it along with the rest of itself.
void replaceText(const xmlChar*& slot, const std::optional<std::string>& text) {
  if (slot) xmlFree(const_cast<xmlChar*>(slot));
  slot = text ? xmlStrdup(xmlText(*text)) : nullptr;
}

}  // namespace

void DomXMLDocument::setVersion(const std::optional<std::string>& version) {
  replaceText(xmlDoc_->version, version);
}

void DomXMLDocument::setCharacterEncoding(const std::optional<std::string>& encoding) {
  replaceText(xmlDoc_->encoding, encoding);
}

std::optional<DomXMLNodeList> DomXMLDocument::nodesForXPath(const std::string& xpath, ErrorRef* error) const {
  return nodesForXPath(xpath, nullptr, error);
}

std::optional<DomXMLNodeList> DomXMLDocument::nodesForXPath(const std::string& xpath,
                                                            const platform::DictionaryRef& namespaces,
                                                            ErrorRef* error) const {
  // The document node itself, wrapped as a borrowing node, is the context.
  DomXMLNodeRef whole = DomXMLNode::wrap(reinterpret_cast<xmlNodePtr>(xmlDoc_), false, keeper_);
  // Namespace binding and error reporting are left entirely to DomXMLNode's XPath code.
  return whole->nodesForXPath(xpath, namespaces, error);
}

std::string DomXMLDocument::description() const {
  // The object's address is passed as an integer for the %p conversion.
  return platform::format("%@ %p", className(),
                          static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
}

}  // namespace talvenor
