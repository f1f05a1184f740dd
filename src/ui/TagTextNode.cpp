#include "ui/TagTextNode.h"

#include <algorithm>
#include <cstdio>

namespace talvenor {

std::string stringFromRange(const platform::Range& range) {
  return "{" + std::to_string(range.location) + ", " + std::to_string(range.length) + "}";
}

std::optional<platform::Range> rangeFromString(const std::string& text) {
  unsigned long long location = 0, length = 0;
  int consumed = 0;
  if (std::sscanf(text.c_str(), "{%llu, %llu}%n", &location, &length, &consumed) != 2 ||
      static_cast<std::size_t>(consumed) != text.size()) {
    return std::nullopt;
  }
  return platform::Range{static_cast<std::size_t>(location), static_cast<std::size_t>(length)};
}

void TagTextNode::addSubnode(const std::shared_ptr<TagTextNode>& node) { insertSubnode(node, subnodes_.size()); }

void TagTextNode::insertSubnode(const std::shared_ptr<TagTextNode>& node, std::size_t index) {
  if (!node) return;
  node->supernode_ = weak_from_this();
  subnodes_.insert(subnodes_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subnodes_.size())), node);
}

void TagTextNode::insertSubnodeBeforeNode(const std::shared_ptr<TagTextNode>& node, const TagTextNode* sibling) {
  auto it = std::find_if(subnodes_.begin(), subnodes_.end(), [&](const auto& n) { return n.get() == sibling; });
  insertSubnode(node, static_cast<std::size_t>(it - subnodes_.begin()));
}

std::size_t TagTextNode::nodeIndex() const {
  auto parent = supernode();
  if (!parent) return kNotFound;
  const auto& siblings = parent->subnodes_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& n) { return n.get() == this; });
  return it == siblings.end() ? kNotFound : static_cast<std::size_t>(it - siblings.begin());
}

std::shared_ptr<TagTextNode> TagTextNode::subnodeAtIndex(std::size_t index) const {
  return index < subnodes_.size() ? subnodes_[index] : nullptr;
}

std::shared_ptr<TagTextNode> TagTextNode::previousNode() const {
  auto parent = supernode();
  std::size_t index = nodeIndex();
  if (!parent || index == kNotFound || index == 0) return nullptr;
  return parent->subnodeAtIndex(index - 1);
}

std::shared_ptr<TagTextNode> TagTextNode::nextNode() const {
  auto parent = supernode();
  std::size_t index = nodeIndex();
  if (!parent || index == kNotFound) return nullptr;
  return parent->subnodeAtIndex(index + 1);
}

std::size_t TagTextNode::numberOfParents() const {
  std::size_t depth = 0;
  for (auto parent = supernode(); parent; parent = parent->supernode()) ++depth;
  return depth;
}

std::vector<std::shared_ptr<TagTextNode>> TagTextNode::allSubnodes() {
  std::vector<std::shared_ptr<TagTextNode>> out{shared_from_this()};
  collectDescendants(out);
  return out;
}

void TagTextNode::collectDescendants(std::vector<std::shared_ptr<TagTextNode>>& out) {
  for (const auto& node : subnodes_) {
    out.push_back(node);
    node->collectDescendants(out);
  }
}

void TagTextNode::adjustStylesAndSubstylesRangesByRange(platform::Range range) {
  for (const auto& node : allSubnodes()) {
    if (node->styleRange_.end() > range.location) node->styleRange_.location += range.length;
  }
}

std::string TagTextNode::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "<TagTextNode: %p>", static_cast<const void*>(this));
  return std::string(address) + "\t-\t" + style_.name() + " - \t" + stringFromRange(styleRange_);
}

void TagTextNode::describeTree(std::string& out, std::size_t depth) const {
  out += std::string(depth, '\t') + description() + "\n";
  for (const auto& node : subnodes_) node->describeTree(out, depth + 1);
}

std::string TagTextNode::descriptionOfTree() const {
  std::string out;
  describeTree(out, 0);
  return out;
}

std::string TagTextNode::descriptionToRoot() const {
  std::string out = description() + "\n";
  for (auto parent = supernode(); parent; parent = parent->supernode()) out += parent->description() + "\n";
  return out;
}

}  // namespace talvenor
