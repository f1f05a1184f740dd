/*
 * Implements a scrollable multi-line text view whose content size follows its laid-out text and
 * whose editing runs through simulated keyboard focus. Changing the text, font or inset lays the
 * text out again to size the content. drawRect repeats that layout and draws each line offset by
 * the inset. Editing goes through replace, which works only while the view is both editing and
 * focused; insertText and deleteBackward both call it.
 */
#include "platform/ui/text_view.h"

#include <cmath>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/keyboard.h"

namespace talvenor::platform {

TextView::TextView(Rect frame) : ScrollView(frame) {}

void TextView::setDelegate(TextViewDelegate* delegate) {
  textDelegate_ = delegate;
  ScrollView::setDelegate(delegate);
}

void TextView::setText(std::string text) {
  text_ = std::move(text);
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setFont(const Font& font) {
  font_ = font;
  updateContentSize();
}

void TextView::setTextContainerInset(EdgeInsets inset) {
  inset_ = inset;
  updateContentSize();
}

TextLayout TextView::layout() const {
  TextLayoutOptions options;
  // The layout width is the bounds width less both horizontal insets, floored at 0; bounds 100
  // wide with side insets of 10 and 10 gives 80.
  options.width = std::max(0.0, bounds().width() - inset_.left - inset_.right);
  options.alignment = alignment_;
  return TextLayout::layout(text_, font_, options);
}

void TextView::updateContentSize() {
  Size text = layout().size();
  // The content is exactly as wide as the bounds; the text height is rounded up before the
  // vertical insets are added, so 40.2 with insets of 8 and 8 gives 57.
  setContentSize(Size{bounds().width(), std::ceil(text.height) + inset_.top + inset_.bottom});
}

void TextView::boundsSizeDidChange(Size) { updateContentSize(); }

bool TextView::isFirstResponder() const { return Keyboard::hasFocus(*this); }

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  auto keep = self<TextView>();
  // A delegate refusal returns before focus is taken, so nothing has changed yet.
  if (textDelegate_ && !textDelegate_->textViewShouldBeginEditing(*this)) return false;
  if (!Keyboard::takeFocus(*this)) return false;
  editing_ = true;
  if (textDelegate_) textDelegate_->textViewDidBeginEditing(*this);
  NotificationCenter::defaultCenter()->postNotificationName(kTextViewTextDidBeginEditingNotification, keep);
  return true;
}

bool TextView::resignFirstResponder() {
  // When not focused, the editing flag is cleared and success is reported without asking the
  // delegate or posting anything.
  if (!isFirstResponder()) {
    editing_ = false;
    return true;
  }
  auto keep = self<TextView>();
  // A refusal leaves focus and the editing flag as they were.
  if (textDelegate_ && !textDelegate_->textViewShouldEndEditing(*this)) return false;
  editing_ = false;
  Keyboard::dropFocus(*this);
  if (textDelegate_) textDelegate_->textViewDidEndEditing(*this);
  NotificationCenter::defaultCenter()->postNotificationName(kTextViewTextDidEndEditingNotification, keep);
  return true;
}

bool TextView::replace(Range range, const std::string& replacement) {
  if (!editing_ || !isFirstResponder()) return false;
  auto keep = self<TextView>();
  if (textDelegate_ && !textDelegate_->textViewShouldChangeTextInRange(*this, range, replacement)) return false;
  // Ranges count UTF-16 code units, so the text is converted, spliced and converted back. setText
  // resizes the content and marks the view for redraw before the delegate and observers hear of
  // the change.
  std::u16string units = toUtf16(text_);
  units.replace(range.location, range.length, toUtf16(replacement));
  setText(fromUtf16(units));
  if (textDelegate_) textDelegate_->textViewDidChange(*this);
  NotificationCenter::defaultCenter()->postNotificationName(kTextViewTextDidChangeNotification, keep);
  return true;
}

bool TextView::insertText(const std::string& text) { return replace(Range{utf16Length(text_), 0}, text); }

bool TextView::deleteBackward() {
  std::u16string units = toUtf16(text_);
  if (units.empty()) return false;
  // Two units are removed when the last one is a low surrogate (0xDC00 to 0xDFFF), so a surrogate
  // pair goes as a whole; otherwise one unit is removed.
  std::size_t length = units.size() >= 2 && (units.back() & 0xFC00) == 0xDC00 ? 2 : 1;
  return replace(Range{units.size() - length, length}, "");
}

void TextView::touchesEnded(const TouchSet& touches, const Event* event) {
  // Editable views take focus on a tap instead of passing the touch to the scroll view.
  if (editable_) {
    becomeFirstResponder();
  } else {
    ScrollView::touchesEnded(touches, event);
  }
}

void TextView::describeForDump(DumpAttributes& attributes) const {
  attributes.emplace_back("text", text_);
  if (!editable_) attributes.emplace_back("editable", "NO");
  if (isFirstResponder()) attributes.emplace_back("focused", "YES");
  ScrollView::describeForDump(attributes);
}

void TextView::drawRect(const Rect&) {
  DrawingContext* context = DrawingContext::current();
  // With no current drawing context, nothing is drawn.
  if (!context) return;
  context->setFont(font_);
  context->setFillColor(textColor_);
  TextLayout laidOut = layout();
  for (const TextLine& line : laidOut.lines()) {
    context->showTextAtPoint(line.text, Point{inset_.left + line.origin.x, inset_.top + line.origin.y});
  }
}

}  // namespace talvenor::platform
