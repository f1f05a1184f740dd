/*
 * Gives XMLNode its tree behaviour: children kept in order, depth renumbered through a subtree
 * whenever a parent is set, a breadth-first search by name, recursive clearing and indented text.
 * Depth and parent stay in step only through setNodeParent; addChildNode does not touch them.
 */
#include "codec/xml/xml_node.h"

#include <deque>

#include "platform/foundation/format.h"

namespace talvenor {

using platform::format;

namespace {
// Room made in a children list when its first child arrives.
constexpr std::size_t kInitialChildCapacity = 5;
}  // namespace

void XMLNode::addChildNode(XMLNodeRef node) {
  // Reserved once, on the first child.
  if (children_.capacity() == 0) children_.reserve(kInitialChildCapacity);
  children_.push_back(std::move(node));
}

void XMLNode::setNodeParent(const XMLNodeRef& parent) {
  nodeParent_ = parent;
  // Example: a parent at depth 2 makes this node 3 and its children 4.
  nodeDepth_ = parent ? parent->nodeDepth_ + 1 : 0;
  // Throws if this node is not held by a shared_ptr.
  const XMLNodeRef self = shared_from_this();
  for (const XMLNodeRef& child : children_) child->setNodeParent(self);
}

XMLNodeList XMLNode::findNodesWithNodeName(const std::string& name) {
  XMLNodeList found;
  // A queue visits the subtree level by level.
  std::deque<XMLNodeRef> queue{shared_from_this()};
  while (!queue.empty()) {
    XMLNodeRef node = std::move(queue.front());
    queue.pop_front();
    if (node->nodeName_ == name) found.push_back(node);
    queue.insert(queue.end(), node->children_.begin(), node->children_.end());
  }
  return found;
}

void XMLNode::clear() {
  // Children are cleared before the list is dropped, so nodes still held elsewhere come out empty
  // too.
  for (const XMLNodeRef& child : children_) child->clear();
  nodeDepth_ = 0;
  nodeName_.reset();
  nodeValue_.reset();
  nodeAttributesDict_.reset();
  nodeParent_.reset();
  children_.clear();
}

std::string XMLNode::description() const {
  // A nameless node prints nothing, its children included.
  if (!nodeName_ || nodeName_->empty()) return "";
  const std::string indentation(nodeDepth_, ' ');
  // Indentation appears both before and after the line break: depth 2 gives "  \r\n  <name".
  std::string text = indentation + format("\r\n%@<%@", indentation, *nodeName_);
  if (nodeAttributesDict_) {
    nodeAttributesDict_->forEach(
        [&](const std::string& key, const platform::Value& value) { text += format(" \"%@\"=\"%@\"", key, value); });
  }
  text += ">";
  // Text comes right after the opening tag, before any children.
  if (nodeValue_ && !nodeValue_->empty()) text += *nodeValue_;
  if (!children_.empty()) {
    for (const XMLNodeRef& child : children_) text += child->description();
    text += format("\r\n%@", indentation);
  }
  text += format("</%@>", *nodeName_);
  return text;
}

}  // namespace talvenor
