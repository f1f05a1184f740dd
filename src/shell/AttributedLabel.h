// A label that draws an attributed copy of its text, so that colour, font
// and underline can be set on ranges of characters (UTF-16 units). Its
// paragraphs wrap at words, align left and have 5-point line spacing.
// Ranges outside the text are ignored.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/attributed_string.h"
#include "platform/ui/label.h"

namespace talvenor {

class AttributedLabel : public platform::Label {
 public:
  // A label with a clear background.
  explicit AttributedLabel(platform::Rect frame = {});
  static std::shared_ptr<AttributedLabel> create(platform::Rect frame = {}) {
    return std::make_shared<AttributedLabel>(frame);
  }

  // Sets the label's text and starts a fresh attributed copy of it (none
  // for an absent text).
  void setText(std::optional<std::string> text);
  const std::optional<platform::AttributedString>& attString() const { return attString_; }

  void setColor(platform::Color color, long index, long length);
  void setFont(const platform::Font& font, long index, long length);
  void setStyle(int underlineStyle, long index, long length);
  // Does nothing.
  void setTextView(const std::string& text, const std::string& keyword);

  // Draws the attributed copy and nothing else, line by line, in a flipped
  // space framed by the bounds.
  void drawRect(const platform::Rect& rect) override;

 private:
  // The range when it lies within the text.
  std::optional<platform::Range> rangeWithin(long index, long length) const;
  void addAttributes(const platform::TextAttributes& attributes, long index, long length);

  std::optional<platform::AttributedString> attString_;
};

}  // namespace talvenor
