#include "codec/xml/xml_parser.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <cstring>

#include "codec/xml/xml_tree_keeper.h"
#include "platform/foundation/text.h"

namespace talvenor {

using platform::Data;
using platform::DictionaryRef;

namespace {

// One run of libxml2's streaming parser: the delegate that gets the events
// and the context, so an error can stop the run.
struct SaxRun {
  XMLParser* parser;
  xmlParserCtxtPtr context;
};

SaxRun& runOf(void* userData) {
  return *static_cast<SaxRun*>(userData);
}

std::string text(const xmlChar* bytes) {
  return bytes ? reinterpret_cast<const char*>(bytes) : "";
}

void onStartElement(void* userData, const xmlChar* name, const xmlChar** attributes) {
  DictionaryRef dictionary = platform::Dictionary::make();
  for (const xmlChar** pair = attributes; pair && pair[0]; pair += 2) {
    dictionary->setObject(text(pair[1]), text(pair[0]));
  }
  runOf(userData).parser->parserDidStartElement(text(name), std::nullopt, std::nullopt, dictionary);
}

void onEndElement(void* userData, const xmlChar* name) {
  runOf(userData).parser->parserDidEndElement(text(name), std::nullopt, std::nullopt);
}

void onCharacters(void* userData, const xmlChar* bytes, int length) {
  runOf(userData).parser->parserFoundCharacters(
      std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)));
}

// CDATA sections have an event of their own, which this reader does not
// take: their text is not part of any value.
void onCDataBlock(void*, const xmlChar*, int) {}

void onError(void* userData, const char*, ...) {
  SaxRun& run = runOf(userData);
  run.parser->parserParseErrorOccurred();
  xmlStopParser(run.context);
}

void onWarning(void*, const char*, ...) {}

}  // namespace

void XMLParser::run(const Data& data) {
  if (data.empty() || data.size() > static_cast<std::size_t>(INT_MAX)) return;
  ensureXmlParserInitialised();
  xmlParserCtxtPtr context =
      xmlCreateMemoryParserCtxt(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()));
  if (!context) return;
  xmlCtxtUseOptions(context, XML_PARSE_NONET);

  // A first-generation handler: libxml2 then reports qualified names and
  // every attribute as written, without namespace processing. With no
  // entity lookup, no entity other than the predefined ones is expanded.
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.initialized = 1;
  handler.startElement = onStartElement;
  handler.endElement = onEndElement;
  handler.characters = onCharacters;
  handler.ignorableWhitespace = onCharacters;
  handler.cdataBlock = onCDataBlock;
  handler.error = onError;
  handler.fatalError = onError;
  handler.warning = onWarning;
  *context->sax = handler;

  SaxRun saxRun{this, context};
  context->userData = &saxRun;
  xmlParseDocument(context);
  if (context->myDoc) xmlFreeDoc(context->myDoc);
  context->myDoc = nullptr;
  xmlFreeParserCtxt(context);
}

XMLNodeRef XMLParser::parse(const Data& data) {
  rootNode_.reset();
  currentNode_.reset();
  nodeName_.clear();
  run(data);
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
  if (!rootNode_) {
    rootNode_ = node;
    node->setNodeParent(nullptr);
  } else if (XMLNodeRef parent = currentNode_.lock()) {
    node->setNodeParent(parent);
    parent->addChildNode(node);
  }
  currentNode_ = node;
  if (!nodeName_.empty() && nodeName_ == elementName) marrNode_.push_back(node);
}

void XMLParser::parserFoundCharacters(const std::string& characters) {
  XMLNodeRef node = currentNode_.lock();
  if (!node) return;
  std::string piece = platform::stringByTrimmingCharactersInSet(characters, platform::CharacterSet::ControlCharacters);
  const std::optional<std::string>& old = node->nodeValue();
  node->setNodeValue(old ? *old + piece : piece);
}

void XMLParser::parserDidEndElement(const std::string&, const std::optional<std::string>&,
                                    const std::optional<std::string>&) {
  if (XMLNodeRef node = currentNode_.lock()) currentNode_ = node->nodeParent();
}

XMLNodeRef XMLParser::xmlNode(const Data& data) {
  XMLParser parser;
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
