// Hit testing, touches on links and the line look-ups of TagTextView.
#include "platform/foundation/format.h"
#include "platform/ui/touch.h"
#include "ui/TagTextView.h"

namespace talvenor {

using platform::DictionaryRef;
using platform::Range;
using platform::Rect;
using platform::TextFrame;
using platform::TextLine;

namespace {

// Half-open: an empty range holds no index.
bool holds(const Range& range, std::size_t index) { return index >= range.location && index < range.end(); }

// The first line holding the index.
const TextLine* lineHolding(const TextFrame& frame, std::size_t index) {
  for (const TextLine& line : frame.lines()) {
    if (holds(line.range, index)) return &line;
  }
  return nullptr;
}

// A run's attributes as the touch data hands them out: the font as
// "<name> <size>", the colour as "#RRGGBB", the underline style and the
// owner's named attributes.
DictionaryRef dictionaryOfAttributes(const platform::TextAttributes& attributes) {
  DictionaryRef out = platform::Dictionary::make();
  if (attributes.font) {
    // The font is given as "<name> <size>", e.g. a 14-point font as "<name> 14".
    out->setObject(platform::format("%@ %g", attributes.font->fontName(), attributes.font->pointSize()), "NSFont");
  }
  if (attributes.foregroundColor) out->setObject(attributes.foregroundColor->hexString(), "NSColor");
  // The underline style is set even when it is zero.
  out->setObject(attributes.underlineStyle, "NSUnderline");
  // Named attributes are copied last, so one named like a key above replaces that entry.
  for (const auto& [name, value] : attributes.named) out->setObject(value, name);
  return out;
}

}  // namespace

Rect TagTextView::lineRect(const TextFrame& frame, const TextLine& line) const {
  const platform::Point origin = frame.lineOrigin(line);
  // The frame's origins count up from the bottom: height 100, origin y 80 and ascent 12 put the
  // line's top at 8.
  return Rect(origin.x, this->frame().height() - origin.y - line.ascent, line.width, line.ascent + line.descent);
}

std::vector<std::string> TagTextView::highlightRects(const TextFrame& frame, Range link) const {
  std::vector<std::string> rects;
  // An empty link yields no rectangles, and this also keeps link.end() - 1 from wrapping below
  // zero.
  if (link.length == 0) return rects;
  const TextLine* first = lineHolding(frame, link.location);
  const TextLine* last = lineHolding(frame, link.end() - 1);
  if (!first || !last) return rects;
  // Walks the lines from first to last by pointer, so the frame's lines must sit side by side in
  // storage.
  for (const TextLine* line = first; line <= last; ++line) {
    const Rect box = lineRect(frame, *line);
    // Only the line holding the link's start begins at the link's offset; later lines begin at
    // their left edge.
    const double from = line->range.location <= link.location
                            ? box.minX() + line->offsetForStringIndex(link.location)
                            : box.minX();
    // Only the line holding the link's end stops at its offset; earlier lines run to their full
    // width.
    const double to = link.end() <= line->range.end() ? box.minX() + line->offsetForStringIndex(link.end())
                                                      : box.minX() + line->width;
    // Each rectangle is widened by one point on either side.
    rects.push_back(platform::stringFromRect(Rect(from - 1, box.minY(), to - from + 2, box.height())));
  }
  return rects;
}

DictionaryRef TagTextView::dataForPoint(platform::Point point, std::vector<std::string>* activeRects) {
  DictionaryRef data = platform::Dictionary::make();
  // The caller's rectangles are cleared even when nothing is hit.
  if (activeRects) activeRects->clear();
  TextFrame frame = layoutFrame();
  for (const TextLine& line : frame.lines()) {
    const Rect box = lineRect(frame, line);
    if (!box.containsPoint(point)) continue;
    // The touch's x is made relative to the line before finding the character under it.
    const std::size_t index = line.stringIndexForPosition(point.x - box.minX());
    // Keys are range strings parsed back into ranges; the first key in map order whose range holds
    // the character gives the URL.
    for (const auto& [key, url] : URLs_) {
      std::optional<Range> range = rangeFromString(key);
      if (!range || !holds(*range, index)) continue;
      data->setObject(url.absoluteString(), kTagTextDataURL);
      if (activeRects && highlightTouch_) *activeRects = highlightRects(frame, *range);
      break;
    }
    // Each link-styled run of the line writes the same two keys, so the data keeps the line's last
    // such run, not necessarily the touched one.
    for (const platform::GlyphRun& run : line.runs) {
      auto name = run.attributes.named.find(kTagTextDataName);
      if (name == run.attributes.named.end() || name->second != kTagTextLinkTag) continue;
      const Rect runRect(box.minX() + this->frame().minX() + run.offset, box.minY(), run.width,
                         run.ascent + run.descent);
      data->setObject(dictionaryOfAttributes(run.attributes), kTagTextDataAttributes);
      data->setObject(platform::stringFromRect(runRect), kTagTextDataFrame);
    }
    // Lines are tried top to bottom until one yields any data.
    if (!data->empty()) break;
  }
  return data;
}

void TagTextView::removeSelections() {
  for (const auto& view : selectionsViews_) view->removeFromSuperview();
  selectionsViews_.clear();
}

void TagTextView::touchesBegan(const platform::TouchSet& touches, const platform::Event* event) {
  View::touchesBegan(touches, event);
  auto delegate = delegate_.lock();
  // Touches are ignored unless a delegate wants link touches.
  if (!delegate || !delegate->answersReceivedTouchOnData() || touches.empty()) return;
  std::vector<std::string> rects;
  // Only the first touch of the set is tested.
  DictionaryRef data = dataForPoint(touches.front()->locationInView(this), &rects);
  // A miss returns before removing highlights, so any shown earlier stay.
  if (data->empty()) return;
  removeSelections();
  for (const std::string& text : rects) {
    // A rectangle string that does not parse gives a zero rectangle.
    auto highlight = platform::View::create(platform::rectFromString(text).value_or(Rect()));
    highlight->layer().setCornerRadius(3);
    highlight->setClipsToBounds(true);
    highlight->setBackgroundColor(platform::Color::blackColor().withAlpha(0.25));
    addSubview(highlight);
    selectionsViews_.push_back(highlight);
  }
  // Kept for touchesEnded, which reports it.
  touchedData_ = data;
}

void TagTextView::touchesMoved(const platform::TouchSet& touches, const platform::Event* event) {
  View::touchesMoved(touches, event);
  // Any move cancels the touch: touchesEnded will then report nothing.
  touchedData_.reset();
  removeSelections();
}

void TagTextView::touchesEnded(const platform::TouchSet& touches, const platform::Event* event) {
  View::touchesEnded(touches, event);
  auto delegate = delegate_.lock();
  // The delegate is checked again because it is held weakly and may be gone by now.
  if (touchedData_ && delegate && delegate->answersReceivedTouchOnData()) {
    DictionaryRef data = touchedData_;
    delegate->tagTextViewReceivedTouchOnData(*this, data);
  }
  touchedData_.reset();
  removeSelections();
}

// ---- Look-ups in the laid-out lines ----

Range TagTextView::getLineRangeForYCoordinate(double y) {
  TextFrame frame = layoutFrame();
  for (const TextLine& line : frame.lines()) {
    const Rect box = lineRect(frame, line);
    // Bounds are inclusive, so a y on the edge between two lines returns the upper line.
    if (y >= box.minY() && y <= box.maxY()) return line.range;
  }
  return Range{Range::kNotFound, 0};
}

std::optional<std::string> TagTextView::getNodeIndexYCoordinate(double y) {
  Range line = getLineRangeForYCoordinate(y);
  if (!line.found()) return std::nullopt;
  // A zero-length range at the line's first character.
  return getNodeIndexThatContainLocationFormNSRange(Range{line.location, 0});
}

std::optional<std::string> TagTextView::getTextInLineByRange(Range range) {
  TextFrame frame = layoutFrame();
  if (!processedString_) return std::nullopt;
  for (const TextLine& line : frame.lines()) {
    // The range must lie wholly in one line; one spanning two lines matches none.
    if (range.location < line.range.location || range.end() > line.range.end()) continue;
    // Line ranges are cut from the UTF-16 form of the processed text, then converted back.
    return platform::fromUtf16(platform::toUtf16(*processedString_).substr(line.range.location, line.range.length));
  }
  return std::nullopt;
}

Rect TagTextView::getLineRectFromNSRange(Range range) {
  TextFrame frame = layoutFrame();
  for (const TextLine& line : frame.lines()) {
    if (range.location < line.range.location || range.end() > line.range.end()) continue;
    return lineRect(frame, line);
  }
  return Rect(-1, -1, -1, -1);
}

}  // namespace talvenor
