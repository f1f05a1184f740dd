// One element of a tag-markup parse tree: its style, where its content
// starts and the range it covers in the text with the tags taken out,
// whether it is closed and whether it is a link, an image or a bullet. A
// node owns its subnodes; its supernode is not owned. Walking, describing
// and destroying a tree use no recursion, so a deep tree cannot exhaust
// the stack.
//
// Thread safety: none; used on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/text.h"
#include "ui/TagTextStyle.h"

namespace talvenor {

class TagTextNode final : public std::enable_shared_from_this<TagTextNode> {
 public:
  static constexpr std::size_t kNotFound = platform::Range::kNotFound;

  explicit TagTextNode(TagTextStyle style = {}) : style_(std::move(style)) {}
  // Takes the subtree apart level by level rather than by recursion.
  ~TagTextNode();
  TagTextNode(const TagTextNode&) = delete;
  TagTextNode& operator=(const TagTextNode&) = delete;
  static std::shared_ptr<TagTextNode> create(TagTextStyle style = {}) {
    return std::make_shared<TagTextNode>(std::move(style));
  }

  bool isClosed() const { return isClosed_; }
  void setClosed(bool on) { isClosed_ = on; }
  bool isLink() const { return isLink_; }
  void setLink(bool on) { isLink_ = on; }
  bool isImage() const { return isImage_; }
  void setImage(bool on) { isImage_ = on; }
  bool isBullet() const { return isBullet_; }
  void setBullet(bool on) { isBullet_ = on; }
  std::shared_ptr<TagTextNode> supernode() const { return supernode_.lock(); }
  const TagTextStyle& style() const { return style_; }
  TagTextStyle& style() { return style_; }
  void setStyle(TagTextStyle style) { style_ = std::move(style); }
  std::int32_t startLocation() const { return startLocation_; }
  void setStartLocation(std::int32_t location) { startLocation_ = location; }
  const std::string& imageName() const { return imageName_; }
  void setImageName(std::string name) { imageName_ = std::move(name); }
  // UTF-16 units of the text with the tags taken out.
  const platform::Range& styleRange() const { return styleRange_; }
  void setStyleRange(platform::Range range) { styleRange_ = range; }

  const std::vector<std::shared_ptr<TagTextNode>>& subnodes() const { return subnodes_; }
  void addSubnode(const std::shared_ptr<TagTextNode>& node);
  // An index past the end appends.
  void insertSubnode(const std::shared_ptr<TagTextNode>& node, std::size_t index);
  // Before a child; appended when `sibling` is not one.
  void insertSubnodeBeforeNode(const std::shared_ptr<TagTextNode>& node, const TagTextNode* sibling);

  // Position among the supernode's children; kNotFound without one.
  std::size_t nodeIndex() const;
  std::shared_ptr<TagTextNode> subnodeAtIndex(std::size_t index) const;
  std::shared_ptr<TagTextNode> previousNode() const;
  std::shared_ptr<TagTextNode> nextNode() const;
  // How many supernodes lie above.
  std::size_t numberOfParents() const;
  // This node, then every descendant depth first in child order.
  std::vector<std::shared_ptr<TagTextNode>> allSubnodes();
  // Every node here and below whose range ends after `range.location`
  // moves on by `range.length`.
  void adjustStylesAndSubstylesRangesByRange(platform::Range range);

  // "<node>\t-\t<style name> - \t{location, length}".
  std::string description() const;
  // One description line a node, indented a tab per level.
  std::string descriptionOfTree() const;
  // The descriptions from this node up to the root, one a line.
  std::string descriptionToRoot() const;

 private:
  void collectDescendants(std::vector<std::shared_ptr<TagTextNode>>& out);

  bool isClosed_ = false;
  bool isLink_ = false;
  bool isImage_ = false;
  bool isBullet_ = false;
  std::weak_ptr<TagTextNode> supernode_;
  std::vector<std::shared_ptr<TagTextNode>> subnodes_;
  TagTextStyle style_;
  std::int32_t startLocation_ = 0;
  std::string imageName_;
  platform::Range styleRange_{0, 0};
};

// "{location, length}", as the platform writes a range.
std::string stringFromRange(const platform::Range& range);
// Reads that form back; nullopt for anything else.
std::optional<platform::Range> rangeFromString(const std::string& text);

}  // namespace talvenor
