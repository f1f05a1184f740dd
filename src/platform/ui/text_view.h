// A multi-line, scrollable text view: text, font, colour, alignment,
// editable and selectable flags, a delegate and the first-responder focus.
// Typing is simulated as for text fields; the content size follows the
// laid-out text.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/text.h"
#include "platform/graphics/attributed_string.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"

namespace talvenor::platform {

class TextView;

inline constexpr const char* kTextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* kTextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr const char* kTextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

// Delegate methods (and the scroll view's); all optional.
class TextViewDelegate : public ScrollViewDelegate {
 public:
  virtual bool textViewShouldBeginEditing(TextView&) { return true; }
  virtual void textViewDidBeginEditing(TextView&) {}
  virtual bool textViewShouldEndEditing(TextView&) { return true; }
  virtual void textViewDidEndEditing(TextView&) {}
  virtual bool textViewShouldChangeTextInRange(TextView&, Range range, const std::string& replacement) {
    (void)range;
    (void)replacement;
    return true;
  }
  virtual void textViewDidChange(TextView&) {}
};

class TextView : public ScrollView {
 public:
  explicit TextView(Rect frame = {});

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  Color textColor() const { return textColor_; }
  void setTextColor(Color color) { textColor_ = color; }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
  bool isEditable() const { return editable_; }
  void setEditable(bool on) { editable_ = on; }
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool on) { selectable_ = on; }
  EdgeInsets textContainerInset() const { return inset_; }
  void setTextContainerInset(EdgeInsets inset);
  TextInputTraits& traits() { return traits_; }
  // Non-owning: the delegate outlives the view or is reset.
  void setDelegate(TextViewDelegate* delegate);
  TextViewDelegate* delegate() const { return textDelegate_; }
  bool isEditing() const { return editing_; }

  bool canBecomeFirstResponder() const override { return editable_ && window(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool isFirstResponder() const override;

  // Simulated typing at the end of the text; false when not editing or the
  // delegate refuses.
  bool insertText(const std::string& text);
  bool deleteBackward();

  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void describeForDump(DumpAttributes& attributes) const override;
  void drawRect(const Rect& rect) override;

 protected:
  void boundsSizeDidChange(Size oldSize) override;

 private:
  bool replace(Range range, const std::string& replacement);
  TextLayout layout() const;
  void updateContentSize();

  std::string text_;
  Font font_ = Font::systemFontOfSize(12);
  Color textColor_ = Color::blackColor();
  TextAlignment alignment_ = TextAlignment::Left;
  bool editable_ = true;
  bool selectable_ = true;
  EdgeInsets inset_{8, 0, 8, 0};
  TextInputTraits traits_;
  TextViewDelegate* textDelegate_ = nullptr;
  bool editing_ = false;
};

}  // namespace talvenor::platform
