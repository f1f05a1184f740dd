// XMLParser: the event-driven XML reader. It takes the events of the shared
// libxml2 run (runXmlEvents: namespace processing off, no entity or network
// access) and from them builds a plain tree of XMLNode, or
// collects the elements of one name. A parse error ends the run; what was
// built until then is the result.
//
// The static entry points work on bytes and on text: each makes a fresh
// parser, makes one call, and drops the parser.
//
// Thread safety: none; one parser object per call, on the calling thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "codec/xml/xml_event_run.h"
#include "codec/xml/xml_node.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/collections.h"

namespace talvenor {

class XMLParser final : public XMLEventDelegate {
 public:
  // Entry points on bytes and on text (the text is turned into bytes in
  // the given encoding first; text the encoding cannot hold reads as no
  // data).
  static XMLNodeRef xmlNode(const platform::Data& data);
  static XMLNodeList findXMLNodesWithNodeName(const platform::Data& data, const std::string& name);
  static XMLNodeRef xmlNodeWithEncoding(const std::string& text, platform::Encoding encoding);
  static XMLNodeList findXMLNodesWithNodeName(const std::string& text, const std::string& name,
                                              platform::Encoding encoding);

  XMLParser() = default;
  XMLParser(const XMLParser&) = delete;
  XMLParser& operator=(const XMLParser&) = delete;

  // Builds the tree and returns its root; nullptr when no element starts.
  XMLNodeRef parse(const platform::Data& data);
  // Builds the tree and returns every element named `name`, in the order
  // the elements start in the document.
  XMLNodeList findXMLNodesWithNodeName(const std::string& name, const platform::Data& data);

  // The name to collect; empty collects nothing.
  const std::string& nodeName() const { return nodeName_; }
  void setNodeName(std::string name) { nodeName_ = std::move(name); }

  // Parser events.
  void parserDidStartElement(const std::string& elementName, const std::optional<std::string>& namespaceURI,
                             const std::optional<std::string>& qualifiedName,
                             const platform::DictionaryRef& attributes) override;
  void parserFoundCharacters(const std::string& characters) override;
  void parserDidEndElement(const std::string& elementName, const std::optional<std::string>& namespaceURI,
                           const std::optional<std::string>& qualifiedName) override;

 private:
  // Runs libxml2 over the bytes, sending its events to this object.
  void run(const platform::Data& data);

  XMLNodeRef rootNode_;
  std::weak_ptr<XMLNode> currentNode_;  // the open element; owned by the tree
  XMLNodeList marrNode_;
  std::string nodeName_;
};

}  // namespace talvenor
