// A table view cell: a view with a content view holding a text label, a
// detail label (in the styles that have one) and an image view, plus an
// accessory, selection state and the reuse identifier the table view files
// it under when it scrolls out of sight.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace talvenor::platform {

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellEditingStyle { None, Delete, Insert };

class TableViewCell : public View {
 public:
  TableViewCell(TableViewCellStyle style, std::optional<std::string> reuseIdentifier);

  TableViewCellStyle style() const { return style_; }
  const std::optional<std::string>& reuseIdentifier() const { return reuseIdentifier_; }
  // Subviews of a cell go here, so that the cell can make room for its
  // accessory.
  std::shared_ptr<View> contentView() const { return contentView_; }
  std::shared_ptr<Label> textLabel() const { return textLabel_; }
  // nullptr in the default style.
  std::shared_ptr<Label> detailTextLabel() const { return detailTextLabel_; }
  std::shared_ptr<ImageView> imageView() const { return imageView_; }
  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType type) { accessoryType_ = type; }
  std::shared_ptr<View> accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> view);
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> view) { selectedBackgroundView_ = std::move(view); }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);
  long indentationLevel() const { return indentationLevel_; }
  void setIndentationLevel(long level) { indentationLevel_ = level; }

  // Called before a cell is handed out again by dequeueReusableCell.
  virtual void prepareForReuse();

  void layoutSubviews() override;
  void describeForDump(DumpAttributes& attributes) const override;

 private:
  TableViewCellStyle style_;
  std::optional<std::string> reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
  std::shared_ptr<View> accessoryView_;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  bool selected_ = false;
  bool highlighted_ = false;
  long indentationLevel_ = 0;
};

}  // namespace talvenor::platform
