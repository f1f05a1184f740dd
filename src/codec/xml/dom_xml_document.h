// DomXMLDocument: an XML document parsed by libxml2 (or built around a
// root element) that hands out borrowing wrappers of its nodes.
//
// Parsing never reaches the network, loads no DTD and substitutes no
// entities; CDATA sections become text and blank text between elements is
// dropped, so an element holding only indented elements has exactly those
// elements as children.
//
// Thread safety: none; a document and the wrappers of its nodes are used by
// one thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "codec/xml/dom_xml_element.h"
#include "platform/foundation/value.h"

struct _xmlDoc;

namespace talvenor {

class DomXMLDocument final : public platform::Object {
 public:
  // Parses the bytes. `options` is accepted and ignored. nullptr on
  // failure (empty input included), with *error (when given) set to
  // kDomXMLErrorDomain, code -1, and cleared on success.
  static std::shared_ptr<DomXMLDocument> initWithData(const platform::Data& data, unsigned options,
                                                      platform::ErrorRef* error);
  static std::shared_ptr<DomXMLDocument> initWithXMLString(const std::string& text, unsigned options,
                                                           platform::ErrorRef* error);
  // A new document whose root is a deep copy of the element.
  static std::shared_ptr<DomXMLDocument> initWithRootElement(const DomXMLElement& element);

  DomXMLDocument(const DomXMLDocument&) = delete;
  DomXMLDocument& operator=(const DomXMLDocument&) = delete;

  // A borrowing wrapper of the root element, or nullptr.
  DomXMLElementRef rootElement() const;
  // The whole document serialised, XML declaration included.
  std::optional<platform::Data> XMLData() const;
  // nullopt clears the version or encoding.
  void setVersion(const std::optional<std::string>& version);
  void setCharacterEncoding(const std::optional<std::string>& encoding);

  // XPath over the whole document (see DomXMLNode::nodesForXPath).
  std::optional<DomXMLNodeList> nodesForXPath(const std::string& xpath, platform::ErrorRef* error) const;
  std::optional<DomXMLNodeList> nodesForXPath(const std::string& xpath, const platform::DictionaryRef& namespaces,
                                              platform::ErrorRef* error) const;

  _xmlDoc* XMLDocument() const { return xmlDoc_; }

  std::string className() const override { return "DomXMLDocument"; }
  // "DomXMLDocument 0x..."
  std::string description() const override;

 private:
  explicit DomXMLDocument(_xmlDoc* document);

  _xmlDoc* xmlDoc_;
  std::shared_ptr<XmlTreeKeeper> keeper_;  // frees the document with the last wrapper
};

}  // namespace talvenor
