// Fuzzes the two XML readers: parsing, walking every node the way the
// catalogue reads file lists, XPath, grafting the tree into another
// document, and the event-driven reader over the same bytes.
#include <cstddef>
#include <cstdint>

#include "codec/xml/dom_xml_document.h"
#include "codec/xml/xml_parser.h"

namespace {

void walk(const talvenor::DomXMLNodeRef& node, int depth) {
  if (!node || depth > 64) return;
  (void)node->name();
  (void)node->stringValue();
  (void)node->XMLString();
  (void)node->URI();
  if (auto element = std::dynamic_pointer_cast<talvenor::DomXMLElement>(node)) {
    for (const auto& attribute : element->attributes()) (void)attribute->stringValue();
    (void)element->elementsForName("file");
    (void)element->namespaces();
  }
  for (const auto& child : node->children()) walk(child, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const talvenor::platform::Data bytes(data, data + size);
  auto document = talvenor::DomXMLDocument::initWithData(bytes, 0, nullptr);
  if (document) {
    auto root = document->rootElement();
    walk(root, 0);
    (void)document->nodesForXPath("//*", nullptr);
    if (root) {
      auto target = talvenor::DomXMLNode::elementWithName("target");
      target->addChild(*root);
      (void)target->XMLString();
    }
  }
  (void)talvenor::XMLParser::xmlNode(bytes);
  return 0;
}
