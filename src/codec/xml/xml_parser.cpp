/*
 * Turns the shared libxml2 event run into an XMLNode tree: a start event makes a node under the
 * open element, character events append trimmed text to it, and an end event moves the open
 * element back to its parent. rootNode_ owns the tree during a run while currentNode_ only
 * observes it; both are reset before each run and the root is dropped afterwards, so one parser
 * object can run again.
 */
#include "codec/xml/xml_parser.h"

#include "platform/foundation/text.h"

namespace talvenor {

using platform::Data;
using platform::DictionaryRef;

void XMLParser::run(const Data& data) { runXmlEvents(data, *this); }

XMLNodeRef XMLParser::parse(const Data& data) {
  // nodeName_ is cleared so a plain parse collects nothing.
  rootNode_.reset();
  currentNode_.reset();
  nodeName_.clear();
  run(data);
  // Handed over so the parser keeps no reference to the tree.
  XMLNodeRef root = std::move(rootNode_);
  rootNode_.reset();
  return root;
}

XMLNodeList XMLParser::findXMLNodesWithNodeName(const std::string& name, const Data& data) {
  rootNode_.reset();
  currentNode_.reset();
  marrNode_.clear();
  nodeName_ = name;
  run(data);
  // A copy; marrNode_ keeps its entries until the next collecting call.
  XMLNodeList found = marrNode_;
  // The collected nodes keep their parents' tree only through the caller's
  // references to the nodes themselves; the root goes with the parser.
  rootNode_.reset();
  return found;
}

void XMLParser::parserDidStartElement(const std::string& elementName, const std::optional<std::string>&,
                                      const std::optional<std::string>&, const DictionaryRef& attributes) {
  XMLNodeRef node = XMLNode::make();
  node->setNodeName(elementName);
  node->setNodeAttributesDict(attributes);
  // The first element becomes the root; a later one with no open element is linked nowhere and
  // survives only if collected below.
  if (!rootNode_) {
    rootNode_ = node;
    node->setNodeParent(nullptr);
  } else if (XMLNodeRef parent = currentNode_.lock()) {
    // Parent set first, so the new node's depth is the parent's plus 1.
    node->setNodeParent(parent);
    parent->addChildNode(node);
  }
  currentNode_ = node;
  // Collected in start order; an empty name collects nothing.
  if (!nodeName_.empty() && nodeName_ == elementName) marrNode_.push_back(node);
}

void XMLParser::parserFoundCharacters(const std::string& characters) {
  XMLNodeRef node = currentNode_.lock();
  if (!node) return;
  // Control characters are trimmed from each piece's ends, not the joined value: "\n  a\n" adds "
  // a".
  std::string piece = platform::stringByTrimmingCharactersInSet(characters, platform::CharacterSet::ControlCharacters);
  const std::optional<std::string>& old = node->nodeValue();
  // The first piece sets the value; later pieces append to it.
  node->setNodeValue(old ? *old + piece : piece);
}

void XMLParser::parserDidEndElement(const std::string&, const std::optional<std::string>&,
                                    const std::optional<std::string>&) {
  // The end event's name is not checked; after the root ends, the open element is nullptr.
  if (XMLNodeRef node = currentNode_.lock()) currentNode_ = node->nodeParent();
}

XMLNodeRef XMLParser::xmlNode(const Data& data) {
  XMLParser parser;
  // The tree outlives this local parser because parse hands the root over.
  return parser.parse(data);
}

XMLNodeList XMLParser::findXMLNodesWithNodeName(const Data& data, const std::string& name) {
  XMLParser parser;
  return parser.findXMLNodesWithNodeName(name, data);
}

XMLNodeRef XMLParser::xmlNodeWithEncoding(const std::string& text, platform::Encoding encoding) {
  return xmlNode(platform::dataUsingEncoding(text, encoding).value_or(Data{}));
}

XMLNodeList XMLParser::findXMLNodesWithNodeName(const std::string& text, const std::string& name,
                                                platform::Encoding encoding) {
  return findXMLNodesWithNodeName(platform::dataUsingEncoding(text, encoding).value_or(Data{}), name);
}

}  // namespace talvenor
