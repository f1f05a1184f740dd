#include "shell/TreeViewNode.h"

namespace talvenor {

TreeViewNode::TreeViewNode() : nodeChildren_(platform::Array::make(true)) {}

TreeViewNode::~TreeViewNode() {
  dataItem_ = platform::Value();
  // Children shared with someone else are emptied too, as the node lets
  // go of its subtree.
  if (nodeChildren_ && nodeChildren_->isMutable()) nodeChildren_->removeAllObjects();
}

}  // namespace talvenor
