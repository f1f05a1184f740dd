/*
 * Implements a label that keeps its own attributed text, finds and stores links in it, and draws
 * it line by line in place of the base label. Text setters put the label's attributes over the
 * text, clear `links_` and run detection again; each added link restyles `attributedText_` through
 * `setAttributedText`, which marks the layout source stale so that `framesetter()` copies the text
 * again on its next use. Drawing runs `drawTextInRect`, which may shrink fonts for one draw, flips
 * the context, aligns the text vertically, chooses the plain or highlighted source, then draws
 * lines and strike-outs. A tap reaches a delegate only on a link: the point becomes a character
 * index, the index becomes the first stored link covering it, and the link's type picks the
 * delegate method.
 */
#include "ui/RichLabel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/text.h"
#include "platform/ui/touch.h"

namespace talvenor {

using platform::AttributedString;
using platform::Range;
using platform::Rect;
using platform::Size;
using platform::TextCheckingResult;
using platform::TextFrame;
using platform::TextLine;

namespace {

// The platform's text-checking types of the detector kinds.
std::uint64_t checkingTypesFor(std::uint32_t detectorTypes) {
  // Each detector bit adds its platform type, so detector types 3 (phone numbers and links) give
  // the phone-number and link types OR-ed together, and 0 gives 0.
  std::uint64_t types = 0;
  if (detectorTypes & kRichLabelDetectPhoneNumbers) types |= platform::kTextCheckingTypePhoneNumber;
  if (detectorTypes & kRichLabelDetectLinks) types |= platform::kTextCheckingTypeLink;
  if (detectorTypes & kRichLabelDetectAddresses) types |= platform::kTextCheckingTypeAddress;
  if (detectorTypes & kRichLabelDetectDates) types |= platform::kTextCheckingTypeDate;
  return types;
}

bool isTruncating(platform::LineBreakMode mode) {
  return mode == platform::LineBreakMode::TruncatingHead || mode == platform::LineBreakMode::TruncatingTail ||
         mode == platform::LineBreakMode::TruncatingMiddle;
}

// Line feed, carriage return, and the Unicode line and paragraph separators.
bool isLineBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029; }

// Whether anything but line breaks follows `from`.
bool textGoesOn(const std::u16string& text, std::size_t from) {
  // `from` is clamped to the size so a start past the end gives an empty range and false.
  return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(),
                     [](char16_t c) { return !isLineBreak(c); });
}

// Where the paragraph holding `from` ends.
std::size_t paragraphEnd(const std::u16string& text, std::size_t from) {
  // The index of the first line break at or after `from`, or the text size when none follows.
  std::size_t end = std::min(from, text.size());
  while (end < text.size() && !isLineBreak(text[end])) ++end;
  return end;
}

}  // namespace

std::shared_ptr<RichLabel> RichLabel::create(Rect frame) {
  // The private `Made` tag keeps construction inside `create`, and set-up runs only after the
  // shared owner exists.
  auto label = std::make_shared<RichLabel>(Made{}, frame);
  label->commonInit();
  return label;
}

void RichLabel::commonInit() {
  dataDetectorTypes_ = 0;
  links_.clear();
  linkAttributes_ = platform::TextAttributes{};
  linkAttributes_.foregroundColor = platform::Color::blueColor();
  linkAttributes_.underlineStyle = 1;
  textInsets_ = platform::EdgeInsets{};
  setUserInteractionEnabled(true);
  // The recognizer is owned by the label (through its view), so the action
  // and the delegate pointer never outlive it.
  tapGestureRecognizer_ = std::make_shared<platform::TapGestureRecognizer>();
  // The action captures `this`; it stays valid because the label owns the recognizer.
  tapGestureRecognizer_->addTarget(this, [this](platform::GestureRecognizer& recognizer) { handleTap(recognizer); });
  // As delegate, the label decides through `gestureRecognizerShouldReceiveTouch` whether a touch
  // reaches the recognizer.
  tapGestureRecognizer_->setDelegate(this);
  addGestureRecognizer(tapGestureRecognizer_);
}

// ---- Text ----

void RichLabel::setAttributedText(const AttributedString& text) {
  // Returning on equal text keeps the layout source and any highlighted copy as they are.
  if (attributedText_ && *attributedText_ == text) return;
  attributedText_ = text;
  setNeedsFramesetter();
  setNeedsDisplay();
}

platform::TextAttributes RichLabel::labelAttributes() const {
  platform::TextAttributes attributes;
  attributes.font = platform::Font::fontWithName(font().fontName(), font().pointSize());
  attributes.foregroundColor = textColor();
  platform::ParagraphStyle style;
  // Any alignment besides left, centre and right, such as justified, becomes natural.
  switch (textAlignment()) {
    case platform::TextAlignment::Left:
    case platform::TextAlignment::Center:
    case platform::TextAlignment::Right:
      style.alignment = textAlignment();
      break;
    default:
      style.alignment = platform::TextAlignment::Natural;
      break;
  }
  // Only a one-line label keeps its own break mode here; multi-line text wraps by word, and
  // `drawFramesetter` truncates the last line itself.
  style.lineBreakMode = numberOfLines() == 1 ? lineBreakMode() : platform::LineBreakMode::WordWrap;
  style.lineSpacing = leading_;
  style.lineHeightMultiple = lineHeightMultiple_;
  // The insets become paragraph indents and spacing; with a left inset of 8 and a first-line
  // indent of 12, the first line starts at 20 and the others at 8.
  style.firstLineHeadIndent = textInsets_.left + firstLineIndent_;
  style.paragraphSpacingBefore = textInsets_.top;
  style.paragraphSpacing = textInsets_.bottom;
  style.headIndent = textInsets_.left;
  style.tailIndent = textInsets_.right;
  attributes.paragraphStyle = style;
  return attributes;
}

void RichLabel::setText(const std::string& text) { setTextAfterInheritingLabelAttributes(text, nullptr); }

// Links are rebuilt from scratch: cleared, then found again over the whole string, each one
// restyling the text with `linkAttributes_`.
void RichLabel::setText(const AttributedString& text) {
  setAttributedText(text);
  links_.clear();
  if (dataDetectorTypes_ != 0) {
    for (const TextCheckingResult& result : detectedLinksInString(text.string(), Range{0, text.length()})) {
      addLinkWithTextCheckingResult(result);
    }
  }
  // `attributedText_` holds a value here, set just above; the base label gets the plain
  // characters, links included.
  Label::setText(attributedText_->string());
}

void RichLabel::setTextAfterInheritingLabelAttributes(const std::string& text, const Configure& configure) {
  setTextAfterInheritingLabelAttributes(AttributedString(text), configure);
}

void RichLabel::setTextAfterInheritingLabelAttributes(const AttributedString& text, const Configure& configure) {
  AttributedString inherited = text;
  // Empty text takes no attributes, as a zero-length range is skipped.
  if (inherited.length() > 0) inherited.addAttributes(labelAttributes(), Range{0, inherited.length()});
  // `configure` gets the text with the label's attributes, and what it returns replaces it.
  if (configure) inherited = configure(inherited);
  setText(inherited);
}

// ---- Layout sources ----

std::shared_ptr<const AttributedString> RichLabel::framesetter() {
  // A rebuild also drops the highlighted copy, so the next highlighted draw makes it from the new
  // text.
  if (needsFramesetter_) {
    std::lock_guard<std::mutex> hold(framesetterLock_);
    framesetter_.reset();
    highlightFramesetter_.reset();
    if (attributedText_) framesetter_ = std::make_shared<const AttributedString>(*attributedText_);
    needsFramesetter_ = false;
  }
  return framesetter_;
}

std::shared_ptr<const AttributedString> RichLabel::drawnFramesetter() {
  std::shared_ptr<const AttributedString> plain = framesetter();
  std::optional<platform::Color> highlighted = highlightedTextColor();
  // The plain source is used when not highlighted, when there is no highlighted colour, or when
  // there is no text.
  if (!isHighlighted() || !highlighted || !plain) return plain;
  // The highlighted copy is cached until `framesetter()` rebuilds after a text change.
  if (!highlightFramesetter_) {
    AttributedString copy = *plain;
    platform::TextAttributes colour;
    colour.foregroundColor = *highlighted;
    if (copy.length() > 0) copy.addAttributes(colour, Range{0, copy.length()});
    highlightFramesetter_ = std::make_shared<const AttributedString>(std::move(copy));
  }
  return highlightFramesetter_;
}

// ---- Links ----

void RichLabel::setDataDetectorTypes(std::uint32_t types) {
  dataDetectorTypes_ = types;
  // A non-zero value builds a new detector, but links already found stay until the next `setText`.
  if (types != 0) dataDetector_.emplace(checkingTypesFor(types));
}

std::vector<TextCheckingResult> RichLabel::detectedLinksInString(const std::string& text, Range range) const {
  if (!dataDetector_) return {};
  return dataDetector_->matchesInString(text, range);
}

void RichLabel::addLinkWithTextCheckingResult(const TextCheckingResult& result) {
  addLinkWithTextCheckingResult(result, linkAttributes_);
}

void RichLabel::addLinkWithTextCheckingResult(const TextCheckingResult& result,
                                              const std::optional<platform::TextAttributes>& attributes) {
  // The link is stored even when no styling follows, so it is still found by a tap.
  links_.push_back(result);
  if (!attributes || !attributedText_) return;
  // A range reaching past the text styles only what is there.
  const std::size_t length = attributedText_->length();
  // A range starting at or past the end styles nothing; with text of length 10, a range {8, 5}
  // styles only {8, 2}.
  if (!result.range.found() || result.range.location >= length) return;
  AttributedString copy = *attributedText_;
  copy.addAttributes(*attributes, Range{result.range.location,
                                        std::min(result.range.length, length - result.range.location)});
  // Going through `setAttributedText` marks the layout source stale so the new styling gets drawn.
  setAttributedText(copy);
}

void RichLabel::addLinkToURL(const platform::URL& url, Range range) {
  addLinkWithTextCheckingResult(TextCheckingResult::linkCheckingResult(range, url));
}

void RichLabel::addLinkToAddress(const std::map<std::string, std::string>& components, Range range) {
  addLinkWithTextCheckingResult(TextCheckingResult::addressCheckingResult(range, components));
}

void RichLabel::addLinkToPhoneNumber(const std::string& number, Range range) {
  addLinkWithTextCheckingResult(TextCheckingResult::phoneNumberCheckingResult(range, number));
}

void RichLabel::addLinkToDate(const platform::Date& date, Range range) {
  addLinkWithTextCheckingResult(TextCheckingResult::dateCheckingResult(range, date));
}

void RichLabel::addLinkToDate(const platform::Date& date, const platform::TimeZone& zone, double duration,
                              Range range) {
  addLinkWithTextCheckingResult(TextCheckingResult::dateCheckingResult(range, date, zone, duration));
}

std::optional<TextCheckingResult> RichLabel::linkAtCharacterIndex(std::size_t index) const {
  for (const TextCheckingResult& link : links_) {
    // Ranges include their last index, location + length - 1; zero-length links never match, and
    // the first stored link wins where ranges overlap.
    if (link.range.length > 0 && index >= link.range.location && index <= link.range.location + link.range.length - 1) {
      return link;
    }
  }
  return std::nullopt;
}

std::optional<TextCheckingResult> RichLabel::linkAtPoint(platform::Point point) {
  std::size_t index = characterIndexAtPoint(point);
  // Outside the text there is no index, so there is no link.
  if (index == Range::kNotFound) return std::nullopt;
  return linkAtCharacterIndex(index);
}

std::size_t RichLabel::characterIndexAtPoint(platform::Point point) {
  // The point must lie inside both the bounds and the text rectangle.
  if (!bounds().containsPoint(point)) return Range::kNotFound;
  const Rect textRect = textRectForBounds(bounds(), numberOfLines());
  if (!textRect.containsPoint(point)) return Range::kNotFound;
  std::shared_ptr<const AttributedString> text = framesetter();
  if (!text) return Range::kNotFound;
  // The text is laid out anew for every query.
  const TextFrame frame = TextFrame::make(*text, textRect);
  if (frame.lines().empty()) return Range::kNotFound;
  // Bottom-up within the text rectangle, as the line origins are.
  const double y = textRect.height() - (point.y - textRect.minY());
  // The last line is kept when no origin lies at or below y; otherwise the first line from the top
  // whose baseline origin is at or below the point is taken.
  const TextLine* hit = &frame.lines().back();
  for (const TextLine& line : frame.lines()) {
    if (frame.lineOrigin(line).y <= y) {
      hit = &line;
      break;
    }
  }
  const std::size_t index = hit->stringIndexForPosition(point.x - textRect.minX() - frame.lineOrigin(*hit).x);
  // An index one past the line's last glyph means the point lies right of the line's end.
  if (index - hit->range.location == hit->glyphCount) return Range::kNotFound;
  return index;
}

// ---- Appearance ----

void RichLabel::setHighlighted(bool on) {
  // Redrawing lets `drawnFramesetter` switch between the plain and highlighted sources.
  Label::setHighlighted(on);
  setNeedsDisplay();
}

// ---- Drawing and sizing ----

Size RichLabel::sizeThatFits(Size size) const {
  if (!attributedText_) return Label::sizeThatFits(size);
  const int lines = numberOfLines();
  // One line is measured at infinite width so it never wraps; both one line and unlimited lines
  // pass 0 as the line limit.
  const double width = lines == 1 ? std::numeric_limits<double>::infinity() : size.width;
  const std::size_t permitted = lines > 1 ? static_cast<std::size_t>(lines) : 0;
  Size needed = TextFrame::suggestFrameSize(*attributedText_, Size{width, 0}, permitted);
  // Rounded up to whole units so the text is not clipped.
  return Size{std::ceil(needed.width), std::ceil(needed.height)};
}

AttributedString RichLabel::scaledText(double scale) const {
  AttributedString scaled = *attributedText_;
  for (const AttributedString::Run& run : attributedText_->runs()) {
    if (!run.attributes.font) continue;
    platform::TextAttributes sized;
    // A 17-point font at scale 0.5 floors to 8, then rises to the minimum font size if that is
    // larger.
    const double size = std::max(std::floor(run.attributes.font->pointSize() * scale), minimumFontSize());
    sized.font = run.attributes.font->fontWithSize(size);
    scaled.addAttributes(sized, run.range);
  }
  return scaled;
}

Rect RichLabel::verticallyAlignedRect(Rect rect, Size textSize) const {
  // Text at least as tall as the rectangle takes all of it.
  if (textSize.height >= rect.height()) return rect;
  const double spare = rect.height() - textSize.height;
  switch (verticalAlignment_) {
    // With a rectangle 100 high and text 40 high, the spare 60 moves the origin up by 30 and the
    // height becomes 70; bottom alignment keeps the origin and takes the text's height.
    case kRichLabelVerticalAlignmentCenter:
      rect.origin.y += std::floor(spare * 0.5);
      rect.size.height = std::floor(spare * 0.5) + textSize.height;
      break;
    case kRichLabelVerticalAlignmentTop:
      break;
    default:
      rect.size.height = textSize.height;
      break;
  }
  return rect;
}

void RichLabel::drawTextInRect(const Rect& rect) {
  if (!attributedText_) {
    Label::drawTextInRect(rect);
    return;
  }
  platform::DrawingContext* context = platform::DrawingContext::current();
  if (!context) return;

  // Shrink to fit: every font scaled so that the text's width fits the
  // lines at hand, for this draw only.
  std::optional<AttributedString> kept;
  const int lines = numberOfLines();
  // Shrinking happens only with a fixed line count of at least one; 0 lines never shrinks.
  if (adjustsFontSizeToFitWidth() && lines >= 1) {
    double textWidth = sizeThatFits(Size{}).width;
    // Wrapped multi-line text has its single-line width raised by a fixed factor before it is
    // compared.
    if (lines > 1 && lineBreakMode() == platform::LineBreakMode::WordWrap) textWidth *= 1.1557273497909217;
    // The room is the frame width times the line count: width 100 and 2 lines give 200, so text
    // 300 wide scales by 2/3.
    const double room = frame().width() * lines;
    if (textWidth > 0 && textWidth > room) {
      // The original is kept and restored after drawing; both swaps mark the layout source stale.
      kept = *attributedText_;
      setAttributedText(scaledText(room / textWidth));
    }
  }

  // Flipping makes y grow upward for text; the save and restore keep the flip, matrix and shadow
  // from reaching later drawing.
  context->saveGState();
  context->setTextMatrix(platform::AffineTransform());
  context->translateCTM(0, rect.height());
  context->scaleCTM(1, -1);
  Size textSize = TextFrame::suggestFrameSize(*attributedText_, rect.size);
  textSize = Size{std::ceil(textSize.width), std::ceil(textSize.height)};
  const Rect textRect = verticallyAlignedRect(rect, textSize);
  // No shadow is drawn while highlighted.
  if (shadowColor() && !isHighlighted()) context->setShadowWithColor(shadowOffset(), shadowRadius_, shadowColor());
  std::shared_ptr<const AttributedString> drawn = drawnFramesetter();
  if (drawn) drawFramesetter(*drawn, Range{0, drawn->length()}, textRect, *context);
  context->restoreGState();

  // Puts back the unscaled text, so the shrink lasts this draw only.
  if (kept) setAttributedText(*kept);
}

void RichLabel::drawFramesetter(const AttributedString& framesetter, Range textRange, const Rect& rect,
                                platform::DrawingContext& context) {
  // A range covering the whole text uses it as is; any other range takes a substring.
  const AttributedString text = textRange.location == 0 && textRange.length >= framesetter.length()
                                    ? framesetter
                                    : framesetter.attributedSubstringFromRange(textRange);
  const TextFrame frame = TextFrame::make(text, rect);
  const int lines = numberOfLines();
  // With unlimited lines the frame is drawn whole, with no truncation.
  if (lines == 0) {
    frame.draw(context);
    drawStrike(frame, rect, context);
    return;
  }
  // No more lines than `numberOfLines` are drawn.
  const std::size_t count = std::min(static_cast<std::size_t>(lines), frame.lines().size());
  // The line-break checks below index this copy with the lines' ranges.
  const std::u16string units = platform::toUtf16(text.string());
  for (std::size_t i = 0; i < count; ++i) {
    const TextLine& line = frame.lines()[i];
    const platform::Point origin = frame.lineOrigin(line);
    const platform::Point at{rect.minX() + origin.x, rect.minY() + origin.y};
    const bool last = i + 1 == count;
    // Only the last drawn line is cut, and only in a truncating mode when non-break text follows
    // it.
    if (!last || !isTruncating(lineBreakMode()) || !textGoesOn(units, line.range.end())) {
      TextFrame::drawLine(line, at, context);
      continue;
    }
    // The token carries the attributes of the line's last character.
    const std::size_t lastCharacter = line.range.length > 0 ? line.range.end() - 1 : line.range.location;
    platform::TextAttributes tokenAttributes =
        lastCharacter < text.length() ? text.attributesAtIndex(lastCharacter) : platform::TextAttributes{};
    TextLine truncated;
    // With several lines the token goes after the last line's text, and the tail is cut so the
    // token stays at the end.
    if (count > 1) {
      AttributedString withToken = text.attributedSubstringFromRange(line.range);
      withToken.append(AttributedString("\xE2\x80\xA6", tokenAttributes));
      truncated = TextFrame::truncatedLine(withToken, rect.width(), platform::LineBreakMode::TruncatingTail);
    } else {
      // One line drawn: its whole paragraph cut at the label's place.
      const std::size_t end = paragraphEnd(units, line.range.location);
      truncated = TextFrame::truncatedLine(
          text.attributedSubstringFromRange(Range{line.range.location, end - line.range.location}), rect.width(),
          lineBreakMode());
    }
    TextFrame::drawLine(truncated, at, context);
  }
  drawStrike(frame, rect, context);
}

void RichLabel::drawStrike(const TextFrame& frame, const Rect& rect, platform::DrawingContext& context) {
  // Every strike-out uses the label font's underline thickness, whatever the run's own font.
  const double thickness = font().underlineThickness();
  for (const TextLine& line : frame.lines()) {
    const platform::Point origin = frame.lineOrigin(line);
    for (const platform::GlyphRun& run : line.runs) {
      auto strike = run.attributes.named.find(kRichStrikeOutAttribute);
      // Only runs whose strike-out attribute is exactly "1" are struck.
      if (strike == run.attributes.named.end() || strike->second != "1") continue;
      // The box starts at the descent below the baseline, as wide as the run but never wider than
      // its line.
      Rect box(rect.minX() + origin.x + run.offset, rect.minY() + origin.y - run.descent,
               std::min(run.width, line.width), run.ascent + run.descent);
      // Raised and lowered runs take their line with them (y grows
      // upwards here).
      box.origin.y += TextFrame::baselineShift(run);
      context.setStrokeColor(run.attributes.foregroundColor.value_or(platform::Color::blackColor()));
      context.setLineWidth(thickness);
      // The line runs across the box's rounded middle.
      const double y = std::round(box.midY());
      context.beginPath();
      context.moveToPoint(box.minX(), y);
      context.addLineToPoint(box.maxX(), y);
      context.strokePath();
    }
  }
}

// ---- Taps ----

void RichLabel::handleTap(platform::GestureRecognizer& recognizer) {
  // Only a finished tap is acted on.
  if (recognizer.state() != platform::GestureRecognizerState::Ended) return;
  std::optional<TextCheckingResult> link = linkAtPoint(recognizer.locationInView(this));
  std::shared_ptr<RichLabelDelegate> delegate = delegate_.lock();
  // Nothing happens without a link under the point or once the delegate is gone.
  if (!link || !delegate) return;
  using Method = RichLabelDelegate::Method;
  switch (link->resultType) {
    case platform::kTextCheckingTypeLink:
      // A link without a URL is ignored.
      if (link->url && delegate->answers(Method::SelectURL)) {
        delegate->attributedLabelDidSelectLinkWithURL(*this, *link->url);
      }
      break;
    case platform::kTextCheckingTypeAddress:
      if (delegate->answers(Method::SelectAddress)) {
        delegate->attributedLabelDidSelectLinkWithAddress(*this, link->addressComponents);
      }
      break;
    case platform::kTextCheckingTypeDate:
      // A date link without a date does nothing; with a time zone the fuller method is tried
      // first, then the date-only one.
      if (!link->date) break;
      if (link->timeZone && delegate->answers(Method::SelectDateWithTimeZone)) {
        delegate->attributedLabelDidSelectLinkWithDateTimeZoneDuration(*this, *link->date, *link->timeZone,
                                                                        link->duration);
      } else if (delegate->answers(Method::SelectDate)) {
        delegate->attributedLabelDidSelectLinkWithDate(*this, *link->date);
      }
      break;
    case platform::kTextCheckingTypePhoneNumber:
      if (delegate->answers(Method::SelectPhoneNumber)) {
        delegate->attributedLabelDidSelectLinkWithPhoneNumber(*this, link->phoneNumber);
      }
      break;
    default:
      break;
  }
}

bool RichLabel::gestureRecognizerShouldReceiveTouch(platform::GestureRecognizer& recognizer,
                                                    const platform::Touch& touch) {
  (void)recognizer;
  // The recognizer receives only touches that land on a link.
  return linkAtPoint(touch.locationInView(this)).has_value();
}

}  // namespace talvenor
