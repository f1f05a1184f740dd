/*
 * Shows one bank-list row as styled text. create() adds a non-interactive TagTextView inset 10
 * points on each side, with this view as its delegate. updateItemData must come first: it stores
 * the row, sizes the text view and adds the default style in the row's font size. setTextView then
 * adds the "colored" style chosen by the row's kind and sets the text.
 */
#include "catalogue/STBookTableItemView.h"

namespace talvenor {

using platform::Rect;

namespace {

// Starts from the named style and swaps in the system font at the given size.
TagTextStyle styleOf(const char* name, double fontSize) {
  TagTextStyle style = TagTextStyle::styleWithName(name);
  style.setFont(platform::Font::systemFontOfSize(fontSize));
  return style;
}

}  // namespace

std::shared_ptr<STBookTableItemView> STBookTableItemView::create(Rect frame) {
  auto view = std::make_shared<STBookTableItemView>(frame);
  view->build();
  return view;
}

void STBookTableItemView::build() {
  const Rect area = bounds();
  textView_ = TagTextView::create(Rect(10, 0, area.width() - 20, area.height()));
  textView_->setBackgroundColor(platform::Color::clearColor());
  textView_->setUserInteractionEnabled(false);
  textView_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
  // shared_from_this needs an owning shared_ptr, which is why construction goes through create().
  textView_->setDelegate(std::static_pointer_cast<STBookTableItemView>(shared_from_this()));
  textView_->fitToSuggestedHeight();
  addSubview(textView_);
}

void STBookTableItemView::updateItemData(const std::shared_ptr<STBookTableItem>& item) {
  if (!item) return;
  const platform::Point origin = textView_->frame().origin;
  // Only the size changes: a row 300 wide and 40 high keeps the text view's x at 10.
  textView_->setFrame(Rect(origin.x, origin.y, item->itemWidth, item->itemHeight));
  itemData_ = item;
  TagTextStyle plain = styleOf(kTagTextDefaultTag, item->itemFont);
  plain.setTextAlignment(static_cast<std::uint8_t>(platform::TextAlignment::Left));
  textView_->addStyle(plain);
}

void STBookTableItemView::setTextView(const std::string& text) {
  // Without a row the kind counts as 0 and the font as 16, so no colored style is added.
  const int kind = itemData_ ? itemData_->type : 0;
  const double fontSize = itemData_ ? itemData_->itemFont : 16;
  // Search results (4) draw the colored text in red; the popular and newest lists (1 and 2) draw
  // it in light grey.
  if (kind == 4 || kind == 1 || kind == 2) {
    TagTextStyle colored = styleOf(kColoredTextStyle, fontSize);
    colored.setColor(kind == 4 ? platform::Color::redColor() : platform::Color::lightGrayColor());
    textView_->addStyle(colored);
  }
  textView_->setText(text);
}

}  // namespace talvenor
