#include "ui/TagTextNode.h"

#include <algorithm>
#include <cstdio>
#include <utility>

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

TagTextNode::~TagTextNode() {
  // The subnodes this node alone owns are emptied one by one before they
  // go, so none of them destroys a subtree of its own; a subnode someone
  // else still holds keeps its subtree.
  std::vector<std::shared_ptr<TagTextNode>> pending = std::move(subnodes_);
  while (!pending.empty()) {
    std::shared_ptr<TagTextNode> node = std::move(pending.back());
    pending.pop_back();
    if (node.use_count() != 1) continue;
    for (auto& child : node->subnodes_) pending.push_back(std::move(child));
    node->subnodes_.clear();
  }
}

void TagTextNode::addSubnode(const std::shared_ptr<TagTextNode>& node) { insertSubnode(node, subnodes_.size()); }

void TagTextNode::insertSubnode(const std::shared_ptr<TagTextNode>& node, std::size_t index) {
  if (!node) return;
  node->supernode_ = weak_from_this();
  subnodes_.insert(subnodes_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subnodes_.size())), node);
}

void TagTextNode::insertSubnodeBeforeNode(const std::shared_ptr<TagTextNode>& node, const TagTextNode* sibling) {
  // Searched from the end: the parse inserts before the child it has just
  // closed, the last one, and a long row of siblings stays cheap.
  auto it = std::find_if(subnodes_.rbegin(), subnodes_.rend(), [&](const auto& n) { return n.get() == sibling; });
  insertSubnode(node, it == subnodes_.rend() ? subnodes_.size() : static_cast<std::size_t>(subnodes_.rend() - it - 1));
}

std::size_t TagTextNode::nodeIndex() const {
  auto parent = supernode();
  if (!parent) return kNotFound;
  // Searched from the end: the parse asks it of the element it is closing,
  // its parent's last child. A node occurs once among its siblings, so the
  // direction does not change the index.
  const auto& siblings = parent->subnodes_;
  auto it = std::find_if(siblings.rbegin(), siblings.rend(), [this](const auto& n) { return n.get() == this; });
  return it == siblings.rend() ? kNotFound : static_cast<std::size_t>(siblings.rend() - it - 1);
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
  // Depth first in child order: the children of a node are stacked last
  // to first, so the first is taken next.
  std::vector<TagTextNode*> stack;
  auto pushChildren = [&stack](const TagTextNode& node) {
    for (auto it = node.subnodes_.rbegin(); it != node.subnodes_.rend(); ++it) stack.push_back(it->get());
  };
  pushChildren(*this);
  while (!stack.empty()) {
    TagTextNode* node = stack.back();
    stack.pop_back();
    out.push_back(node->shared_from_this());
    pushChildren(*node);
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

std::string TagTextNode::descriptionOfTree() const {
  std::string out;
  std::vector<std::pair<const TagTextNode*, std::size_t>> stack{{this, 0}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    out += std::string(depth, '\t') + node->description() + "\n";
    for (auto it = node->subnodes_.rbegin(); it != node->subnodes_.rend(); ++it) stack.emplace_back(it->get(), depth + 1);
  }
  return out;
}

std::string TagTextNode::descriptionToRoot() const {
  std::string out = description() + "\n";
  for (auto parent = supernode(); parent; parent = parent->supernode()) out += parent->description() + "\n";
  return out;
}

}  // namespace talvenor
