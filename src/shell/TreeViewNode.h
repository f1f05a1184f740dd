// A node of an expandable tree for a tree-style list: its depth, whether
// it is expanded, its children, what it shows and the catalogue entry it
// stands for. Nothing in the application builds a tree yet.
//
// Thread safety: none; one thread at a time.
#pragma once

#include <memory>

#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"

namespace talvenor {

class TreeViewNode final {
 public:
  // Collapsed, with an empty mutable children array.
  TreeViewNode();
  ~TreeViewNode();
  TreeViewNode(const TreeViewNode&) = delete;
  TreeViewNode& operator=(const TreeViewNode&) = delete;

  bool isExpanded() const { return isExpanded_; }
  void setIsExpanded(bool expanded) { isExpanded_ = expanded; }
  unsigned nodeLevel() const { return nodeLevel_; }
  void setNodeLevel(unsigned level) { nodeLevel_ = level; }
  const platform::ArrayRef& nodeChildren() const { return nodeChildren_; }
  void setNodeChildren(platform::ArrayRef children) { nodeChildren_ = std::move(children); }
  const platform::Value& nodeObject() const { return nodeObject_; }
  void setNodeObject(platform::Value object) { nodeObject_ = std::move(object); }
  // The catalogue entry of the node.
  const platform::Value& dataItem() const { return dataItem_; }
  void setDataItem(platform::Value item) { dataItem_ = std::move(item); }

 private:
  bool isExpanded_ = false;
  unsigned nodeLevel_ = 0;
  platform::ArrayRef nodeChildren_;
  platform::Value nodeObject_;
  platform::Value dataItem_;
};

}  // namespace talvenor
