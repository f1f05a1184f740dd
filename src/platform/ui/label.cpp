/*
 * Draws and measures a label's text by turning the plain or attributed text into an attributed
 * string, laying it out with TextLayout at the label's width, line limit, break mode and
 * alignment, then drawing it line by line or taking its size. Setting either form of text replaces
 * the other, so text_ always holds the characters shown. fittingFont shrinks the font for a plain
 * one-line text too wide for its width. layoutText and drawTextInRect pass it the same width, so
 * what is measured and what is drawn use one font. sizeThatFits always measures at the unshrunk
 * font.
 */
#include "platform/ui/label.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvenor::platform {

Label::Label(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::setText(std::optional<std::string> text) {
  text_ = std::move(text);
  // Dropping the attributed form makes attributedText() rebuild from the plain text with the
  // current font, colour and alignment.
  attributedText_.reset();
  setNeedsDisplay();
}

// Without a set attributed text, the result is built fresh on each call, so a later setFont or
// setTextColor shows without setting the text again; a nullopt text becomes an empty string.
AttributedString Label::attributedText() const {
  if (attributedText_) return *attributedText_;
  ParagraphStyle style;
  style.alignment = alignment_;
  style.lineBreakMode = lineBreakMode_;
  return AttributedString(text_.value_or(""), TextAttributes{font_, textColor_, 0, style});
}

void Label::setAttributedText(std::optional<AttributedString> text) {
  attributedText_ = std::move(text);
  // Keeps text_ in step, so text(), the empty check in sizeThatFits and describeForDump see the
  // attributed string's characters; nullopt clears both forms.
  text_ = attributedText_ ? std::optional<std::string>(attributedText_->string()) : std::nullopt;
  setNeedsDisplay();
}

Font Label::fittingFont(double width) const {
  // Only a plain single-line text shrinks: an attributed text keeps its own fonts, and a zero or
  // negative width would give a zero or negative scale.
  if (!adjustsFontSize_ || numberOfLines_ != 1 || attributedText_ || !text_ || width <= 0) return font_;
  double needed = font_.widthOf(*text_);
  if (needed <= width) return font_;
  // Shrinks to fit, but not below the minimum scale.
  double scale = std::max(minimumScaleFactor_, width / needed);
  // A 17-point font needing 200 points in a 150-point width gets scale 0.75, so 12.75 points; with
  // minimumScaleFactor 0.8 it stays at 13.6 points and overflows.
  return font_.fontWithSize(font_.pointSize() * scale);
}

TextLayout Label::layoutText(const Rect& bounds, int numberOfLines) const {
  TextLayoutOptions options;
  options.width = bounds.width();
  // Negative line counts are treated like 0, meaning no limit.
  options.maximumLines = numberOfLines > 0 ? static_cast<std::size_t>(numberOfLines) : 0;
  options.lineBreakMode = lineBreakMode_;
  options.alignment = alignment_;
  Font font = fittingFont(bounds.width());
  options.defaultFont = font;
  options.singleLine = numberOfLines == 1;
  // An unchanged font lays out attributedText() as is, including one set directly. A shrunk font
  // only comes back when attributedText_ is empty and text_ is set, so *text_ below always holds a
  // value.
  if (font == font_) return TextLayout::layout(attributedText(), options);
  ParagraphStyle style;
  style.alignment = alignment_;
  style.lineBreakMode = lineBreakMode_;
  return TextLayout::layout(AttributedString(*text_, TextAttributes{font, textColor_, 0, style}), options);
}

Rect Label::textRectForBounds(const Rect& bounds, int numberOfLines) const {
  TextLayout layout = layoutText(bounds, numberOfLines);
  Size size = layout.size();
  // Text is measured in whole points, as the platform rounds its rects up.
  return Rect(bounds.origin.x, bounds.origin.y, std::min(std::ceil(size.width), bounds.width()),
              std::min(std::ceil(size.height), bounds.height()));
}

TextLayout Label::layoutInBounds() const { return layoutText(bounds(), numberOfLines_); }

void Label::drawTextInRect(const Rect& rect) {
  DrawingContext* context = DrawingContext::current();
  if (!context) return;
  TextLayout layout = layoutText(rect, numberOfLines_);
  // A 20-point-high layout in a 44-point rect starts 12 points below the rect's top; a taller
  // layout starts above it.
  double top = rect.origin.y + (rect.height() - layout.size().height) / 2;
  context->saveGState();
  // Every line is drawn in this one font and fill colour; the save and restore around it keep both
  // from leaking into later drawing.
  context->setFont(fittingFont(rect.width()));
  // The highlighted colour is used only while highlighted and only when one is set.
  context->setFillColor(highlighted_ && highlightedTextColor_ ? *highlightedTextColor_ : textColor_);
  for (const TextLine& line : layout.lines()) {
    context->showTextAtPoint(line.text, Point{rect.origin.x + line.origin.x, top + line.origin.y});
  }
  context->restoreGState();
}

void Label::drawRect(const Rect& rect) { drawTextInRect(rect); }

Size Label::sizeThatFits(Size size) const {
  // No text takes no room; a button lays out its empty title at every change.
  if (!text_ || text_->empty()) return Size{0, 0};
  // One line, or no proposed width, measures without a width limit, so the natural width comes
  // back even when it is wider than the proposal.
  double width = numberOfLines_ == 1 || size.width <= 0 ? std::numeric_limits<double>::infinity() : size.width;
  TextLayoutOptions options;
  options.width = width;
  options.maximumLines = numberOfLines_ > 0 ? static_cast<std::size_t>(numberOfLines_) : 0;
  options.lineBreakMode = lineBreakMode_;
  options.defaultFont = font_;
  TextLayout layout = TextLayout::layout(attributedText(), options);
  // Both sides are rounded up, and neither is clamped to the proposed size.
  return Size{std::ceil(layout.size().width), std::ceil(layout.size().height)};
}

void Label::describeForDump(DumpAttributes& attributes) const {
  // A nullopt text adds no entry; the view's own attributes follow.
  if (text_) attributes.emplace_back("text", *text_);
  View::describeForDump(attributes);
}

}  // namespace talvenor::platform
