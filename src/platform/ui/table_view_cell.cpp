/*
 * Builds a cell's subviews and places them on each layout pass. The constructor fixes the style's
 * labels and fonts, the setters only store views and mark the cell for layout, and layoutSubviews
 * adds any view not yet in place: the background at the back, the accessory at the right edge, and
 * the content view over the remaining width holding the image and labels. prepareForReuse clears
 * selection and highlight before the table hands the cell out again.
 */
#include "platform/ui/table_view_cell.h"

#include <algorithm>

namespace talvenor::platform {

// The cell and its content view both start at 320 by 44; the content view's flexible width and
// height make it follow the cell until layoutSubviews gives it an exact frame.
TableViewCell::TableViewCell(TableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : View(Rect(0, 0, 320, 44)),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(std::make_shared<View>(Rect(0, 0, 320, 44))),
      textLabel_(std::make_shared<Label>()),
      imageView_(std::make_shared<ImageView>()) {
  textLabel_->setFont(Font::boldSystemFontOfSize(style == TableViewCellStyle::Default ? 20 : 17));
  // Only the Value1, Value2 and Subtitle styles get a detail label, so it stays nullptr in the
  // default style and every use below checks it.
  if (style != TableViewCellStyle::Default) {
    detailTextLabel_ = std::make_shared<Label>();
    detailTextLabel_->setFont(Font::systemFontOfSize(style == TableViewCellStyle::Subtitle ? 14 : 17));
    detailTextLabel_->setTextColor(Color::grayColor());
  }
  contentView_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
  // The new view is not added here; layoutSubviews adds it on the next pass.
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool) {
  selected_ = selected;
  // Only the labels follow selection; the background views are not swapped here.
  textLabel_->setHighlighted(selected);
  if (detailTextLabel_) detailTextLabel_->setHighlighted(selected);
}

void TableViewCell::setHighlighted(bool highlighted, bool) { highlighted_ = highlighted; }

void TableViewCell::prepareForReuse() {
  // Goes through the virtual setters, so a subclass's overrides also run on reuse.
  setSelected(false);
  setHighlighted(false);
}

void TableViewCell::layoutSubviews() {
  Rect b = bounds();
  if (backgroundView_) {
    backgroundView_->setFrame(b);
    // Index 0 puts the background behind the content view and the accessory.
    if (backgroundView_->superview().get() != this) insertSubviewAtIndex(backgroundView_, 0);
  }
  double accessoryWidth = 0;
  if (accessoryView_) {
    Rect f = accessoryView_->frame();
    // The accessory keeps its own size, with a 10-point margin on its right, and is centred
    // vertically. For example, with a 320-wide cell and a 20-wide accessory, accessoryWidth is 30,
    // the accessory sits at x 290, and the content view is 290 wide.
    accessoryWidth = f.width() + 10;
    accessoryView_->setFrame(Rect(b.width() - accessoryWidth, (b.height() - f.height()) / 2, f.width(), f.height()));
    if (accessoryView_->superview().get() != this) addSubview(accessoryView_);
  } else if (accessoryType_ != TableViewCellAccessoryType::None) {
    // A built-in accessory type with no accessory view still reserves 30 points of width.
    accessoryWidth = 30;
  }
  Rect content(0, 0, std::max(0.0, b.width() - accessoryWidth), b.height());
  contentView_->setFrame(content);
  if (contentView_->superview().get() != this) addSubview(contentView_);

  // Each indentation level moves the content 10 points to the right of the 15-point left margin;
  // an image moves the labels past its width plus 15 more.
  double x = 15 + indentationLevel_ * 10;
  if (auto image = imageView_->image()) {
    Size s = image->size();
    imageView_->setFrame(Rect(x, (content.height() - s.height) / 2, s.width, s.height));
    if (!imageView_->superview()) contentView_->addSubview(imageView_);
    x += s.width + 15;
  }
  double width = std::max(0.0, content.width() - x - 15);
  bool hasText = textLabel_->text().has_value();
  bool hasDetail = detailTextLabel_ && detailTextLabel_->text().has_value();
  // Labels are added only once they have text, but their frames are set below either way.
  if (hasText && !textLabel_->superview()) contentView_->addSubview(textLabel_);
  if (hasDetail && !detailTextLabel_->superview()) contentView_->addSubview(detailTextLabel_);
  double textHeight = textLabel_->font().lineHeight();
  if (style_ == TableViewCellStyle::Subtitle && hasDetail) {
    double detailHeight = detailTextLabel_->font().lineHeight();
    double top = (content.height() - textHeight - detailHeight) / 2;
    textLabel_->setFrame(Rect(x, top, width, textHeight));
    detailTextLabel_->setFrame(Rect(x, top + textHeight, width, detailHeight));
  } else if ((style_ == TableViewCellStyle::Value1 || style_ == TableViewCellStyle::Value2) && hasDetail) {
    // Value1 and Value2 split the width in half. For example, with a 290-wide content view and x
    // 15, width is 260, so the text label is 130 wide at x 15 and the detail label is 130 wide at
    // x 145, right-aligned in Value1 and left-aligned in Value2.
    textLabel_->setFrame(Rect(x, (content.height() - textHeight) / 2, width / 2, textHeight));
    double detailHeight = detailTextLabel_->font().lineHeight();
    detailTextLabel_->setTextAlignment(style_ == TableViewCellStyle::Value1 ? TextAlignment::Right
                                                                            : TextAlignment::Left);
    detailTextLabel_->setFrame(Rect(x + width / 2, (content.height() - detailHeight) / 2, width / 2, detailHeight));
  } else {
    textLabel_->setFrame(Rect(x, (content.height() - textHeight) / 2, width, textHeight));
  }
}

void TableViewCell::describeForDump(DumpAttributes& attributes) const {
  if (reuseIdentifier_) attributes.emplace_back("reuse", *reuseIdentifier_);
  if (selected_) attributes.emplace_back("selected", "YES");
  // Only the checkmark and disclosure accessories are reported; the other accessory types add
  // nothing.
  if (accessoryType_ == TableViewCellAccessoryType::Checkmark) attributes.emplace_back("accessory", "checkmark");
  if (accessoryType_ == TableViewCellAccessoryType::DisclosureIndicator) {
    attributes.emplace_back("accessory", "disclosure");
  }
  View::describeForDump(attributes);
}

}  // namespace talvenor::platform
