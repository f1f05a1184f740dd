// The style a tag of the tag markup names: font, colour, underline,
// alignment, paragraph values (leading, line heights, insets), what a bullet
// element draws before its text, a character put after an element's
// content, and a closure called for each self-closing tag of the style.
// A plain value: copying it copies every field.
//
// Thread safety: a plain value.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"

namespace talvenor {

inline constexpr const char* kTagTextDefaultStyleName = "_default";

class TagTextStyle final {
 public:
  // Called with "components" (the tag's blank-separated parts) and "range"
  // (the node's range as text).
  using Block = std::function<void(const platform::DictionaryRef& info)>;

  TagTextStyle() = default;
  // styleWithName: the defaults under a name.
  static TagTextStyle styleWithName(std::string name);

  bool isUnderLined() const { return underlined_; }
  void setUnderlined(bool on) { underlined_ = on; }
  // Core Text alignment: 0 left, 1 right, 2 centre, 3 justified, 4 natural.
  std::uint8_t textAlignment() const { return textAlignment_; }
  void setTextAlignment(std::uint8_t alignment) { textAlignment_ = alignment; }
  bool applyParagraphStyling() const { return applyParagraphStyling_; }
  void setApplyParagraphStyling(bool on) { applyParagraphStyling_ = on; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& appendedCharacter() const { return appendedCharacter_; }
  void setAppendedCharacter(std::string text) { appendedCharacter_ = std::move(text); }
  const platform::Font& font() const { return font_; }
  void setFont(const platform::Font& font) { font_ = font; }
  platform::Color color() const { return color_; }
  void setColor(platform::Color color) { color_ = color; }
  const std::string& bulletCharacter() const { return bulletCharacter_; }
  void setBulletCharacter(std::string text) { bulletCharacter_ = std::move(text); }
  // Fall back to the style's font and colour.
  const platform::Font& bulletFont() const { return bulletFont_ ? *bulletFont_ : font_; }
  void setBulletFont(std::optional<platform::Font> font) { bulletFont_ = std::move(font); }
  platform::Color bulletColor() const { return bulletColor_.value_or(color_); }
  void setBulletColor(std::optional<platform::Color> color) { bulletColor_ = color; }
  float leading() const { return leading_; }
  void setLeading(float points) { leading_ = points; }
  float maxLineHeight() const { return maxLineHeight_; }  // 0: no maximum
  void setMaxLineHeight(float points) { maxLineHeight_ = points; }
  float minLineHeight() const { return minLineHeight_; }
  void setMinLineHeight(float points) { minLineHeight_ = points; }
  const Block& block() const { return block_; }
  void setBlock(Block block) { block_ = std::move(block); }
  // Top: spacing line before the element; left and right: indents;
  // bottom: the space after a paragraph.
  const platform::EdgeInsets& paragraphInset() const { return paragraphInset_; }
  void setParagraphInset(const platform::EdgeInsets& inset) { paragraphInset_ = inset; }
  double spaceBetweenParagraphs() const { return paragraphInset_.bottom; }
  void setSpaceBetweenParagraphs(double points) { paragraphInset_.bottom = points; }

 private:
  bool underlined_ = false;
  std::uint8_t textAlignment_ = 0;
  bool applyParagraphStyling_ = true;
  std::string name_ = kTagTextDefaultStyleName;
  std::string appendedCharacter_;
  platform::Font font_ = platform::Font::systemFontOfSize(12);
  platform::Color color_ = platform::Color::blackColor();
  std::string bulletCharacter_ = "•";
  std::optional<platform::Font> bulletFont_;
  std::optional<platform::Color> bulletColor_;
  float leading_ = 0;
  float maxLineHeight_ = 0;
  float minLineHeight_ = 0;
  Block block_;
  platform::EdgeInsets paragraphInset_;
};

}  // namespace talvenor
