// A one-line text field: text, placeholder, font and colour, secure entry,
// keyboard traits, a delegate and the first-responder focus. Typing is
// simulated (insertText, deleteBackward, pressReturn), with the delegate's
// questions and the editing events and notifications as a user's typing
// gives them. A tap on the field focuses it.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/text.h"
#include "platform/ui/control.h"
#include "platform/ui/label.h"

namespace talvenor::platform {

class TextField;

inline constexpr const char* kTextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* kTextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* kTextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class TextAutocapitalizationType { None, Words, Sentences, AllCharacters };
enum class TextAutocorrectionType { Default, No, Yes };
enum class KeyboardType { Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad,
                          EmailAddress, DecimalPad };
enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };

// Delegate methods; all optional.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual bool textFieldShouldEndEditing(TextField&) { return true; }
  virtual void textFieldDidEndEditing(TextField&) {}
  // range counts UTF-16 units of the current text.
  virtual bool textFieldShouldChangeCharactersInRange(TextField&, Range range, const std::string& replacement) {
    (void)range;
    (void)replacement;
    return true;
  }
  virtual bool textFieldShouldClear(TextField&) { return true; }
  virtual bool textFieldShouldReturn(TextField&) { return true; }
};

// The text input traits text fields and text views share.
struct TextInputTraits {
  TextAutocapitalizationType autocapitalizationType = TextAutocapitalizationType::Sentences;
  TextAutocorrectionType autocorrectionType = TextAutocorrectionType::Default;
  KeyboardType keyboardType = KeyboardType::Default;
  ReturnKeyType returnKeyType = ReturnKeyType::Default;
  bool secureTextEntry = false;
  bool enablesReturnKeyAutomatically = false;
};

class TextField : public Control {
 public:
  explicit TextField(Rect frame = {});

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::optional<std::string>& placeholder() const { return placeholder_; }
  void setPlaceholder(std::optional<std::string> placeholder) { placeholder_ = std::move(placeholder); }
  const Font& font() const { return font_; }
  void setFont(const Font& font) { font_ = font; }
  Color textColor() const { return textColor_; }
  void setTextColor(Color color) { textColor_ = color; }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle style) { borderStyle_ = style; }
  TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode mode) { clearButtonMode_ = mode; }
  bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
  void setClearsOnBeginEditing(bool on) { clearsOnBeginEditing_ = on; }
  std::shared_ptr<View> leftView() const { return leftView_; }
  void setLeftView(std::shared_ptr<View> view) { leftView_ = std::move(view); }
  std::shared_ptr<View> rightView() const { return rightView_; }
  void setRightView(std::shared_ptr<View> view) { rightView_ = std::move(view); }
  TextInputTraits& traits() { return traits_; }
  const TextInputTraits& traits() const { return traits_; }
  bool isSecureTextEntry() const { return traits_.secureTextEntry; }
  void setSecureTextEntry(bool on) { traits_.secureTextEntry = on; }
  void setAutocapitalizationType(TextAutocapitalizationType t) { traits_.autocapitalizationType = t; }
  void setAutocorrectionType(TextAutocorrectionType t) { traits_.autocorrectionType = t; }
  void setKeyboardType(KeyboardType t) { traits_.keyboardType = t; }
  void setReturnKeyType(ReturnKeyType t) { traits_.returnKeyType = t; }
  // Non-owning: the delegate outlives the field or is reset.
  TextFieldDelegate* delegate() const { return delegate_; }
  void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }
  bool isEditing() const { return editing_; }

  // ---- Focus ----
  bool canBecomeFirstResponder() const override;
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool isFirstResponder() const override;

  // ---- Simulated typing (the caret is at the end) ----
  // False when the field is not editing or the delegate refuses.
  bool insertText(const std::string& text);
  bool deleteBackward();
  // The clear button: empties the field if the delegate agrees.
  bool clear();
  // The return key: asks the delegate and sends editing-did-end-on-exit.
  void pressReturn();

  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void describeForDump(DumpAttributes& attributes) const override;
  void drawRect(const Rect& rect) override;

 private:
  // Replaces a range after asking the delegate; sends the change events.
  bool replace(Range range, const std::string& replacement);

  std::string text_;
  std::optional<std::string> placeholder_;
  Font font_ = Font::systemFontOfSize(17);
  Color textColor_ = Color::blackColor();
  TextAlignment alignment_ = TextAlignment::Left;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
  bool clearsOnBeginEditing_ = false;
  std::shared_ptr<View> leftView_;
  std::shared_ptr<View> rightView_;
  TextInputTraits traits_;
  TextFieldDelegate* delegate_ = nullptr;
  bool editing_ = false;
};

// The text as a secure field shows it: one bullet per character.
std::string maskedText(const std::string& text);

}  // namespace talvenor::platform
