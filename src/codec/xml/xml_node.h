// XMLNode: one element of the plain tree that the event-driven XML reader
// (XMLParser) builds: its name, attributes, text, depth, children and a
// back-reference to its parent. A node owns its children, never its parent.
//
// Thread safety: none; a tree is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/collections.h"

namespace talvenor {

class XMLNode;
using XMLNodeRef = std::shared_ptr<XMLNode>;
using XMLNodeList = std::vector<XMLNodeRef>;

class XMLNode final : public std::enable_shared_from_this<XMLNode> {
 public:
  static XMLNodeRef make() { return XMLNodeRef(new XMLNode()); }

  XMLNode(const XMLNode&) = delete;
  XMLNode& operator=(const XMLNode&) = delete;

  const std::optional<std::string>& nodeName() const { return nodeName_; }
  void setNodeName(std::optional<std::string> name) { nodeName_ = std::move(name); }
  // Shared with whoever set it, not copied.
  const platform::DictionaryRef& nodeAttributesDict() const { return nodeAttributesDict_; }
  void setNodeAttributesDict(platform::DictionaryRef attributes) { nodeAttributesDict_ = std::move(attributes); }
  const std::optional<std::string>& nodeValue() const { return nodeValue_; }
  void setNodeValue(std::optional<std::string> value) { nodeValue_ = std::move(value); }
  // 0 without a parent, else the parent's depth plus 1.
  std::uint32_t nodeDepth() const { return nodeDepth_; }
  // nullptr without a parent (or when the parent is gone).
  XMLNodeRef nodeParent() const { return nodeParent_.lock(); }

  void addChildNode(XMLNodeRef node);
  // A copy of the children list; empty when there are none.
  XMLNodeList children() const { return children_; }
  // Sets the parent (not owned) and renumbers the depth of the whole
  // subtree. REQUIRES: this node is held by a shared_ptr.
  void setNodeParent(const XMLNodeRef& parent);
  // The nodes of this subtree (this node included) named `name`, level by
  // level, left to right.
  XMLNodeList findNodesWithNodeName(const std::string& name);
  // Empties the subtree: name, value, attributes, parent and children.
  void clear();
  // The subtree as indented text ("\r\n" line breaks, one space per level).
  std::string description() const;

 private:
  XMLNode() = default;

  XMLNodeList children_;
  std::optional<std::string> nodeName_;
  platform::DictionaryRef nodeAttributesDict_;
  std::optional<std::string> nodeValue_;
  std::uint32_t nodeDepth_ = 0;
  std::weak_ptr<XMLNode> nodeParent_;  // not owned: a node owns its children only
};

}  // namespace talvenor
