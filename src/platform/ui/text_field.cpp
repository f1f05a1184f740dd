/*
 * Simulates a one-line text field's editing cycle. Focus comes from the Keyboard.
 * becomeFirstResponder and resignFirstResponder ask the delegate, flip editing_, then call the
 * delegate, send the control event and post the notification, in that order. All typing goes
 * through replace, which needs both editing_ and focus and works on UTF-16 units. Dumps and
 * drawing mask the text when secure entry is on.
 */
#include "platform/ui/text_field.h"

#include "platform/foundation/notification_center.h"
#include "platform/foundation/utf8.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/touch.h"

namespace talvenor::platform {

// Each pass lets utf8::decode step past one encoded code point, so a character that takes several
// bytes still yields one bullet.
std::string maskedText(const std::string& text) {
  std::string out;
  std::size_t index = 0;
  while (index < text.size()) {
    utf8::decode(text, &index);
    out += "\u2022";
  }
  return out;
}

TextField::TextField(Rect frame) : Control(frame) { setContentVerticalAlignment(ContentVerticalAlignment::Center); }

void TextField::setText(std::string text) {
  text_ = std::move(text);
  setNeedsDisplay();
}

bool TextField::canBecomeFirstResponder() const { return isEnabled() && window(); }

bool TextField::isFirstResponder() const { return Keyboard::hasFocus(*this); }

// The delegate is asked before the keyboard focus is taken. If the Keyboard refuses focus, nothing
// changes and the call returns false.
bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  auto keep = self<TextField>();
  if (delegate_ && !delegate_->textFieldShouldBeginEditing(*this)) return false;
  if (!Keyboard::takeFocus(*this)) return false;
  editing_ = true;
  // Clearing on begin editing sends no change event or notification.
  if (clearsOnBeginEditing_) text_.clear();
  if (delegate_) delegate_->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(kControlEventEditingDidBegin);
  NotificationCenter::defaultCenter()->postNotificationName(kTextFieldTextDidBeginEditingNotification, keep);
  return true;
}

bool TextField::resignFirstResponder() {
  // With no focus, the field only drops its editing flag and returns true, without asking the
  // delegate.
  if (!isFirstResponder()) {
    editing_ = false;
    return true;
  }
  // keep is taken before any delegate call and is posted as the notification's object.
  auto keep = self<TextField>();
  if (delegate_ && !delegate_->textFieldShouldEndEditing(*this)) return false;
  editing_ = false;
  Keyboard::dropFocus(*this);
  if (delegate_) delegate_->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(kControlEventEditingDidEnd);
  NotificationCenter::defaultCenter()->postNotificationName(kTextFieldTextDidEndEditingNotification, keep);
  return true;
}

bool TextField::replace(Range range, const std::string& replacement) {
  // Text set with setText while the field is unfocused cannot be changed here.
  if (!editing_ || !isFirstResponder()) return false;
  auto keep = self<TextField>();
  if (delegate_ && !delegate_->textFieldShouldChangeCharactersInRange(*this, range, replacement)) return false;
  // The range counts UTF-16 units, so the whole text is converted to UTF-16 and back around the
  // replacement.
  std::u16string units = toUtf16(text_);
  units.replace(range.location, range.length, toUtf16(replacement));
  text_ = fromUtf16(units);
  setNeedsDisplay();
  sendActionsForControlEvents(kControlEventEditingChanged);
  NotificationCenter::defaultCenter()->postNotificationName(kTextFieldTextDidChangeNotification, keep);
  return true;
}

bool TextField::insertText(const std::string& text) {
  // A newline is never inserted: it acts as the return key and reports true even if the delegate
  // refuses the return.
  if (text == "\n") {
    pressReturn();
    return true;
  }
  // The range starts at the current length and is 0 long, so the text is appended at the end,
  // where the caret always is.
  return replace(Range{utf16Length(text_), 0}, text);
}

bool TextField::deleteBackward() {
  std::u16string units = toUtf16(text_);
  if (units.empty()) return false;
  // A trailing low surrogate means the last character is a surrogate pair, so both units go. For
  // example, "a😀" is 3 units, which gives Range{1, 2}.
  std::size_t length = units.size() >= 2 && (units.back() & 0xFC00) == 0xDC00 ? 2 : 1;
  return replace(Range{units.size() - length, length}, "");
}

// Unlike replace, this needs neither editing nor focus and posts no notification.
bool TextField::clear() {
  if (delegate_ && !delegate_->textFieldShouldClear(*this)) return false;
  text_.clear();
  sendActionsForControlEvents(kControlEventEditingChanged);
  return true;
}

void TextField::pressReturn() {
  auto keep = self<TextField>();
  if (delegate_ && !delegate_->textFieldShouldReturn(*this)) return;
  sendActionsForControlEvents(kControlEventEditingDidEndOnExit);
}

void TextField::touchesEnded(const TouchSet& touches, const Event* event) {
  Control::touchesEnded(touches, event);
  // The base class handles the touch first; the tap then focuses the field if it is enabled.
  if (isEnabled()) becomeFirstResponder();
}

void TextField::describeForDump(DumpAttributes& attributes) const {
  attributes.emplace_back("text", traits_.secureTextEntry ? maskedText(text_) : text_);
  if (placeholder_) attributes.emplace_back("placeholder", *placeholder_);
  if (traits_.secureTextEntry) attributes.emplace_back("secure", "YES");
  if (isFirstResponder()) attributes.emplace_back("focused", "YES");
  Control::describeForDump(attributes);
}

void TextField::drawRect(const Rect& rect) {
  DrawingContext* context = DrawingContext::current();
  if (!context) return;
  // The placeholder shows only when the text is empty and a placeholder is set. It is drawn in
  // light grey and never masked.
  bool showPlaceholder = text_.empty() && placeholder_;
  std::string shown = showPlaceholder ? *placeholder_ : traits_.secureTextEntry ? maskedText(text_) : text_;
  context->setFont(font_);
  context->setFillColor(showPlaceholder ? Color::fromWhite(0.7) : textColor_);
  // The text is vertically centred by placing its line's top half a line height above the rect's
  // middle.
  context->showTextAtPoint(shown, Point{rect.minX(), rect.midY() - font_.lineHeight() / 2});
}

}  // namespace talvenor::platform
