/*
 * Lays out attributed text in the Layouter class. Its constructor decodes the UTF-8 string into
 * glyphs carrying their UTF-16 offset, font, advance and run, splits paragraphs at newlines,
 * widens tabs to tab stops and builds prefix sums of the advances. run() wraps each paragraph into
 * spans at ICU line-break opportunities and keeps as many spans as maximumLines and the height
 * allow. It then turns each kept span into a TextLine, truncating the last one when spans were
 * dropped or it overflows. Every offset reported in lines, runs and carets is in UTF-16 units, and
 * each thread reuses one ICU break iterator.
 */
#include "platform/graphics/text_layout.h"

#include <unicode/ubrk.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/foundation/utf8.h"

namespace talvenor::platform {

namespace {

// Text for an iterator between uses.
constexpr UChar kNoText[1] = {0};

// This thread's line-break iterator, opened once and given each text in
// turn: opening one loads the break rules, which costs more than laying out
// a short label. Null when ICU cannot open one.
UBreakIterator* lineBreakIterator() {
  // The holder closes the iterator when its thread ends.
  struct Holder {
    UBreakIterator* iterator = nullptr;
    ~Holder() {
      if (iterator) ubrk_close(iterator);
    }
  };
  thread_local Holder holder;
  if (!holder.iterator) {
    UErrorCode status = U_ZERO_ERROR;
    // Opened on empty text; each paragraph's text is supplied later through ubrk_setText.
    holder.iterator = ubrk_open(UBRK_LINE, "", kNoText, 0, &status);
    // Clearing the holder on failure means the next call tries to open an iterator again.
    if (U_FAILURE(status) && holder.iterator) {
      ubrk_close(holder.iterator);
      holder.iterator = nullptr;
    }
  }
  return holder.iterator;
}

constexpr char32_t kEllipsis = 0x2026;
// Tolerance for width and height comparisons, so sums of advances that land exactly on a limit
// still fit despite rounding.
constexpr double kEpsilon = 1e-9;

struct Glyph {
  char32_t codePoint;
  // Code points above U+FFFF take two UTF-16 units, so offsets can run ahead of glyph indices.
  std::size_t utf16Offset;
  double advance;
  Font font;
  std::size_t run;        // index of the attributed text's run
  std::size_t paragraph;  // index into the paragraphs
};

bool isNewline(char32_t cp) { return cp == '\n' || cp == '\r' || cp == 0x2028 || cp == 0x2029; }
// These blanks are trimmed from line ends and may hang past the margin in fitEnd.
bool isSpace(char32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000 || cp == 0xA0; }

// Glyphs [begin, end) of one paragraph, newline left out, with the style
// that governs them.
struct Paragraph {
  std::size_t begin;
  std::size_t end;
  ParagraphStyle style;
};

// A source line being filled: glyph indices [begin, end).
struct Span {
  std::size_t begin;
  std::size_t end;
  std::size_t paragraph;
};

// What a line shows: glyphs [begin, end), or the truncation token.
struct Piece {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool token = false;
};

class Layouter {
 public:
  // The fallback style follows the options, so paragraphs without a style of their own use the
  // options' break mode, alignment and spacing.
  Layouter(const AttributedString& text, const TextLayoutOptions& options) : text_(text), options_(options) {
    fallback_.lineBreakMode = options.lineBreakMode;
    fallback_.alignment = options.alignment;
    fallback_.lineSpacing = options.lineSpacing;
    const std::string& s = text.string();
    const auto& runs = text.runs();
    std::size_t index = 0, offset = 0, run = 0;
    while (index < s.size()) {
      char32_t cp = utf8::decode(s, &index).value_or(utf8::kReplacementCharacter);
      while (run + 1 < runs.size() && offset >= runs[run].range.end()) ++run;
      // The run index only moves forward as the offset grows and stops at the last run. Text
      // without runs, or a run without a font, uses options.defaultFont.
      Font font = runs.empty() ? options.defaultFont : runs[run].attributes.font.value_or(options.defaultFont);
      glyphs_.push_back({cp, offset, font.advanceOf(cp), font, run, 0});
      // For example, "a", "é" and a code point above U+FFFF get offsets 0, 1 and 2, for a total of
      // 4.
      offset += utf8::utf16Units(cp);
    }
    totalUtf16_ = offset;
    findParagraphs();
    // placeTabs needs the paragraph styles from findParagraphs, and it must finish before prefix_
    // is built because it changes advances.
    placeTabs();
    // Running sums of the advances, so that any span's width is one
    // subtraction however long the text.
    prefix_.assign(glyphs_.size() + 1, 0);
    // For example, advances 7, 7, 3 give prefix 0, 7, 14, 17, so widthOf(1, 3) = 17 - 7 = 10.
    for (std::size_t i = 0; i < glyphs_.size(); ++i) prefix_[i + 1] = prefix_[i] + glyphs_[i].advance;
  }

  void run(std::vector<TextLine>* lines, bool* truncated, Size* size) {
    std::vector<Span> spans;
    for (std::size_t p = 0; p < paragraphs_.size(); ++p) wrapParagraph(p, &spans);

    std::size_t keep = spans.size();
    // maximumLines 0 means no limit.
    if (options_.maximumLines > 0) keep = std::min(keep, options_.maximumLines);
    // Only whole lines fit the height; the first one always shows.
    std::vector<double> tops(keep);
    double y = 0;
    for (std::size_t i = 0; i < keep; ++i) {
      const ParagraphStyle& style = styleOf(spans[i]);
      if (i > 0) {
        const ParagraphStyle& previous = styleOf(spans[i - 1]);
        // The gap after a line uses the previous line's style; paragraphSpacingBefore applies to
        // each paragraph's first line, the very first line included.
        y += previous.lineSpacing;
        if (spans[i].paragraph != spans[i - 1].paragraph) y += previous.paragraphSpacing;
      }
      if (isFirstOfParagraph(spans[i])) y += style.paragraphSpacingBefore;
      if (i > 0 && y + heightOf(spans[i]) > options_.height + kEpsilon) {
        keep = i;
        break;
      }
      tops[i] = y;
      y += heightOf(spans[i]);
    }
    // True when spans were dropped, either by maximumLines or by the height.
    bool cut = keep < spans.size();
    double width = 0, bottom = 0;
    for (std::size_t i = 0; i < keep; ++i) {
      Span span = spans[i];
      const ParagraphStyle& style = styleOf(span);
      const double indent = indentOf(span);
      const double room = roomOf(span);
      bool last = i + 1 == keep;
      std::vector<Piece> pieces;
      // Trailing blanks do not count. A span can still overflow in single-line layout or when one
      // character is wider than the room.
      bool overflows = widthOf(span.begin, trimmedEnd(span)) > room + kEpsilon;
      if (last && (cut || overflows) && isTruncating(style.lineBreakMode)) {
        // The last line shows as much as fits of what is left of its
        // paragraph, cut with an ellipsis.
        Span rest{span.begin, cut ? paragraphs_[span.paragraph].end : span.end, span.paragraph};
        pieces = truncate(rest, room, style.lineBreakMode);
        *truncated = true;
      } else {
        Span shown = span;
        if (overflows) {
          // Modes that do not truncate clip the line to what fits, at least one character, with no
          // token.
          shown.end = fitEnd(span.begin, span.end, room);
          *truncated = true;
        }
        pieces.push_back({shown.begin, shown.end, false});
      }
      TextLine line = makeLine(span, pieces);
      if (last && cut) {
        line.truncated = true;
        *truncated = true;
      }
      // For example, room 100 and line width 40 give an offset of 30 when centered and 60 when
      // right-aligned; infinite room gives 0.
      line.origin = Point{indent + xFor(line.width, room, style.alignment), tops[i]};
      // The size counts indent plus line width but not the alignment offset; its height ends at
      // the last kept line's bottom.
      width = std::max(width, indent + line.width);
      bottom = line.origin.y + line.height;
      lines->push_back(std::move(line));
    }
    *size = Size{width, bottom};
  }

 private:
  static bool isTruncating(LineBreakMode mode) {
    return mode == LineBreakMode::TruncatingTail || mode == LineBreakMode::TruncatingHead ||
           mode == LineBreakMode::TruncatingMiddle;
  }

  void findParagraphs() {
    auto styleAt = [&](std::size_t glyph) {
      if (glyph >= glyphs_.size()) {
        // With no glyphs there is no run to read a style from.
        if (glyphs_.empty()) return fallback_;
        glyph = glyphs_.size() - 1;
      }
      const auto& attributes = text_.runs()[glyphs_[glyph].run].attributes;
      return attributes.paragraphStyle.value_or(fallback_);
    };
    auto add = [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) glyphs_[i].paragraph = paragraphs_.size();
      // An empty paragraph after a trailing newline has begin == glyph count, so it takes the
      // style of the last glyph, that newline.
      paragraphs_.push_back({begin, end, styleAt(begin)});
    };
    if (glyphs_.empty()) return;
    if (options_.singleLine) {
      add(0, glyphs_.size());
      return;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < glyphs_.size(); ++i) {
      if (!isNewline(glyphs_[i].codePoint)) continue;
      add(start, i);
      // The newline belongs to the paragraph it ends but lies outside that paragraph's [begin,
      // end).
      glyphs_[i].paragraph = paragraphs_.size() - 1;
      // "\r\n" is one break.
      if (glyphs_[i].codePoint == '\r' && i + 1 < glyphs_.size() && glyphs_[i + 1].codePoint == '\n') {
        // The '\n' of a "\r\n" pair joins the same paragraph and is skipped, so no empty paragraph
        // appears between them.
        glyphs_[++i].paragraph = paragraphs_.size() - 1;
      }
      start = i + 1;
    }
    // Text ending in a newline gets a final empty paragraph here, which becomes a blank last line.
    add(start, glyphs_.size());
  }

  // A tab in a paragraph with tab stops reaches the first stop after where
  // it stands, measured as on the paragraph's first line.
  void placeTabs() {
    for (const Paragraph& paragraph : paragraphs_) {
      const std::vector<double>& stops = paragraph.style.tabStops;
      if (stops.empty()) continue;
      // Positions are measured as if the paragraph were one line, so tabs on wrapped lines keep
      // the widths set here.
      double x = paragraph.style.firstLineHeadIndent;
      for (std::size_t i = paragraph.begin; i < paragraph.end; ++i) {
        if (glyphs_[i].codePoint == '\t') {
          // For example, with stops 50 and 100 and x at 50, the first stop strictly past x is 100,
          // so the tab advances 50. Past the last stop, the tab keeps its font advance.
          auto stop = std::find_if(stops.begin(), stops.end(), [&](double s) { return s > x + kEpsilon; });
          if (stop != stops.end()) glyphs_[i].advance = *stop - x;
        }
        x += glyphs_[i].advance;
      }
    }
  }

  const ParagraphStyle& styleOf(Span span) const { return paragraphs_[span.paragraph].style; }
  bool isFirstOfParagraph(Span span) const { return span.begin == paragraphs_[span.paragraph].begin; }
  double indentOf(std::size_t paragraph, bool firstLine) const {
    const ParagraphStyle& style = paragraphs_[paragraph].style;
    return firstLine ? style.firstLineHeadIndent : style.headIndent;
  }
  double indentOf(Span span) const { return indentOf(span.paragraph, isFirstOfParagraph(span)); }
  // The width a line may fill.
  double roomOf(std::size_t paragraph, bool firstLine) const {
    // Infinite width means unlimited room whatever the indents.
    if (std::isinf(options_.width)) return options_.width;
    // The tail indent's absolute value is taken, so either sign narrows the room; for example,
    // width 200, indent 10 and tailIndent -20 give 170.
    return options_.width - indentOf(paragraph, firstLine) - std::abs(paragraphs_[paragraph].style.tailIndent);
  }
  double roomOf(Span span) const { return roomOf(span.paragraph, isFirstOfParagraph(span)); }

  double widthOf(std::size_t begin, std::size_t end) const { return prefix_[end] - prefix_[begin]; }

  std::size_t trimmedEnd(Span span) const {
    std::size_t end = span.end;
    while (end > span.begin && (isSpace(glyphs_[end - 1].codePoint) || isNewline(glyphs_[end - 1].codePoint))) --end;
    return end;
  }

  const Font& fontAt(std::size_t glyph) const {
    if (glyph < glyphs_.size()) return glyphs_[glyph].font;
    return glyphs_.empty() ? options_.defaultFont : glyphs_.back().font;
  }

  // The natural height of the span's largest font, times the paragraph's
  // line height multiple, held between its minimum and maximum line
  // heights.
  double heightOf(Span span) const {
    double h = 0;
    if (span.begin == span.end) {
      // An empty span has no glyphs, so it uses the font at begin: for a blank line that is the
      // newline ending it, and at the text's end the last glyph's font.
      h = fontAt(span.begin).lineHeight();
    } else {
      for (std::size_t i = span.begin; i < span.end; ++i) h = std::max(h, glyphs_[i].font.lineHeight());
    }
    const ParagraphStyle& style = styleOf(span);
    // For example, a line height of 18 with multiple 1.5 gives 27, which a minimum of 30 raises to
    // 30; a maximum of 0 sets no cap.
    if (style.lineHeightMultiple > 0) h *= style.lineHeightMultiple;
    h = std::max(h, style.minimumLineHeight);
    if (style.maximumLineHeight > 0) h = std::min(h, style.maximumLineHeight);
    return h;
  }

  // The end of the longest run from begin that fits the width (at least one
  // character, so that layout always moves on).
  std::size_t fitEnd(std::size_t begin, std::size_t end, double width) const {
    double w = 0;
    std::size_t i = begin;
    // Blanks are taken even past the width, so trailing spaces hang in the margin instead of
    // starting the next line.
    while (i < end && (w + glyphs_[i].advance <= width + kEpsilon || isSpace(glyphs_[i].codePoint))) {
      w += glyphs_[i].advance;
      ++i;
    }
    // For example, a 20-wide glyph with 10 of room still returns begin + 1; an empty range returns
    // begin.
    return std::max(i, std::min(begin + 1, end));
  }

  std::size_t offsetOf(std::size_t glyph) const {
    // An index at the text's end maps to the total length, so ranges that end there can be
    // measured.
    return glyph < glyphs_.size() ? glyphs_[glyph].utf16Offset : totalUtf16_;
  }

  static double xFor(double lineWidth, double room, TextAlignment alignment) {
    if (std::isinf(room)) return 0;
    switch (alignment) {
      case TextAlignment::Center:
        return (room - lineWidth) / 2;
      case TextAlignment::Right:
        return room - lineWidth;
      default:
        return 0;
    }
  }

  // The line of a span showing `pieces`: its text, runs of equal
  // attributes, carets, width and vertical extent.
  TextLine makeLine(Span span, const std::vector<Piece>& pieces) const {
    TextLine line;
    // The range covers [begin, end) and leaves out the newline that ends a paragraph.
    line.range = Range{offsetOf(span.begin), offsetOf(span.end) - offsetOf(span.begin)};
    line.height = heightOf(span);
    const Font& first = fontAt(span.begin);
    // Starting from the font at begin gives even an empty span metrics; the maxima over the span's
    // fonts follow, with the descent kept positive.
    line.ascent = first.ascender();
    line.descent = -first.descender();
    for (std::size_t i = span.begin; i < span.end; ++i) {
      line.ascent = std::max(line.ascent, glyphs_[i].font.ascender());
      line.descent = std::max(line.descent, -glyphs_[i].font.descender());
    }
    double x = 0;
    double shownEnd = 0;  // right end of the last character that is not a blank
    for (const Piece& piece : pieces) {
      if (piece.token) {
        // The token takes the attributes of the character before it.
        std::size_t at = piece.begin > span.begin ? piece.begin - 1 : piece.begin;
        const Font& font = fontAt(at);
        GlyphRun run;
        run.range = Range{offsetOf(piece.begin), 0};
        if (at < glyphs_.size()) run.attributes = text_.runs()[glyphs_[at].run].attributes;
        utf8::append(run.text, kEllipsis);
        run.offset = x;
        run.width = font.advanceOf(kEllipsis);
        run.ascent = font.ascender();
        run.descent = -font.descender();
        line.text += run.text;
        x += run.width;
        shownEnd = x;
        ++line.glyphCount;
        line.runs.push_back(std::move(run));
        continue;
      }
      for (std::size_t i = piece.begin; i < piece.end; ++i) {
        const Glyph& g = glyphs_[i];
        // Newlines add no text, run or caret.
        if (isNewline(g.codePoint)) continue;
        // A new run starts at each piece's start, after a token (whose run has length 0) and
        // wherever the attributed run changes.
        bool sameRun = !line.runs.empty() && i > piece.begin && glyphs_[i - 1].run == g.run &&
                       line.runs.back().range.length > 0;
        if (!sameRun) {
          GlyphRun run;
          run.range = Range{g.utf16Offset, 0};
          run.attributes = text_.runs()[g.run].attributes;
          run.offset = x;
          run.ascent = g.font.ascender();
          run.descent = -g.font.descender();
          line.runs.push_back(std::move(run));
        }
        GlyphRun& run = line.runs.back();
        // A caret sits before each character, and one more follows each piece, so a piece of n
        // characters adds n + 1 carets.
        line.carets.push_back({g.utf16Offset, x});
        utf8::append(run.text, g.codePoint);
        utf8::append(line.text, g.codePoint);
        run.range.length = offsetOf(i + 1) - run.range.location;
        run.width += g.advance;
        x += g.advance;
        // Trailing blanks widen x but not shownEnd, so line.width and alignment follow the visible
        // text only.
        if (!isSpace(g.codePoint)) shownEnd = x;
        ++line.glyphCount;
      }
      line.carets.push_back({offsetOf(piece.end), x});
    }
    line.width = shownEnd;
    return line;
  }

  std::vector<Piece> truncate(Span span, double room, LineBreakMode mode) const {
    double ellipsis = fontAt(span.begin).advanceOf(kEllipsis);
    std::size_t end = trimmedEnd(span);
    // The token's width is reserved first; clamping at 0 leaves a too-narrow line showing just the
    // token.
    room = std::max(0.0, room - ellipsis);
    if (mode == LineBreakMode::TruncatingTail) {
      // For example, glyphs 7 wide with room 30 and a 7.7 token leave 22.3, so three glyphs (21)
      // stay; blanks before the cut are dropped.
      std::size_t cut = span.begin;
      double w = 0;
      while (cut < end && w + glyphs_[cut].advance <= room + kEpsilon) w += glyphs_[cut++].advance;
      while (cut > span.begin && isSpace(glyphs_[cut - 1].codePoint)) --cut;
      return {{span.begin, cut, false}, {cut, cut, true}};
    }
    if (mode == LineBreakMode::TruncatingHead) {
      // Keeps as many characters from the trimmed end as fit, then puts the token in front of
      // them.
      std::size_t cut = end;
      double w = 0;
      while (cut > span.begin && w + glyphs_[cut - 1].advance <= room + kEpsilon) w += glyphs_[--cut].advance;
      return {{cut, cut, true}, {cut, end, false}};
    }
    // Takes characters alternately from the front and the back, so the kept head and tail differ
    // by at most one character; it stops at the first one that does not fit.
    std::size_t head = span.begin, tail = end;
    double w = 0;
    bool front = true;
    while (head < tail) {
      std::size_t next = front ? head : tail - 1;
      if (w + glyphs_[next].advance > room + kEpsilon) break;
      w += glyphs_[next].advance;
      if (front) ++head; else --tail;
      front = !front;
    }
    return {{span.begin, head, false}, {head, head, true}, {tail, end, false}};
  }

  // Breaks one paragraph (no newlines inside) into lines.
  void wrapParagraph(std::size_t paragraph, std::vector<Span>* spans) const {
    const std::size_t begin = paragraphs_[paragraph].begin;
    const std::size_t end = paragraphs_[paragraph].end;
    // An empty paragraph becomes one empty span, a blank line; single-line layout keeps a
    // paragraph as one span whatever its width.
    if (begin == end || options_.singleLine) {
      spans->push_back({begin, end, paragraph});
      return;
    }
    std::vector<std::size_t> breaks = breakOpportunities(begin, end, paragraphs_[paragraph].style.lineBreakMode);
    const double firstRoom = roomOf(paragraph, true);
    const double otherRoom = roomOf(paragraph, false);
    std::size_t lineStart = begin;
    std::size_t fitted = begin;  // end of what is on the line so far
    // Only the paragraph's first line uses the first-line indent's room.
    auto room = [&] { return lineStart == begin ? firstRoom : otherRoom; };
    auto tooWide = [&](std::size_t to) {
      return widthOf(lineStart, trimmedEnd({lineStart, to, paragraph})) > room() + kEpsilon;
    };
    for (std::size_t b : breaks) {
      // Greedy: the line grows to the farthest break whose trimmed width fits.
      if (!tooWide(b)) {
        fitted = b;
        continue;
      }
      if (fitted > lineStart) {
        spans->push_back({lineStart, fitted, paragraph});
        lineStart = fitted;
      }
      // The piece alone may still be too wide: break it between characters.
      while (tooWide(b)) {
        // cut reaching b means fitEnd would take the whole piece, and stopping there keeps the
        // loop from pushing empty or repeated spans.
        std::size_t cut = fitEnd(lineStart, b, room());
        if (cut >= b) break;
        spans->push_back({lineStart, cut, paragraph});
        lineStart = cut;
      }
      fitted = b;
    }
    // The rest, including a last piece that fit, ends at the paragraph's end and never takes in
    // its newline.
    if (lineStart < end) spans->push_back({lineStart, end, paragraph});
  }

  // Glyph indices (exclusive ends) after which a line may break, ending
  // with `end`.
  std::vector<std::size_t> breakOpportunities(std::size_t begin, std::size_t end, LineBreakMode mode) const {
    std::vector<std::size_t> out;
    if (mode == LineBreakMode::CharWrap) {
      // Character wrap allows a break after every glyph.
      for (std::size_t i = begin + 1; i <= end; ++i) out.push_back(i);
      return out;
    }
    std::u16string units;
    std::vector<std::size_t> glyphAtUnit;
    for (std::size_t i = begin; i < end; ++i) {
      char32_t cp = glyphs_[i].codePoint;
      // A code point above U+FFFF becomes a surrogate pair, and both units map to the same glyph,
      // so ICU's unit offsets convert back to glyphs.
      if (cp > 0xFFFF) {
        units.push_back(static_cast<char16_t>(U16_LEAD(cp)));
        units.push_back(static_cast<char16_t>(U16_TRAIL(cp)));
        glyphAtUnit.push_back(i);
        glyphAtUnit.push_back(i);
      } else {
        units.push_back(static_cast<char16_t>(cp));
        glyphAtUnit.push_back(i);
      }
    }
    // Maps ICU's final offset, units.size(), to the paragraph's end.
    glyphAtUnit.push_back(end);
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = lineBreakIterator();
    if (it) ubrk_setText(it, reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()), &status);
    // Without an iterator the paragraph is one unbreakable piece, which wrapParagraph can only
    // split between characters.
    if (U_FAILURE(status) || !it) {
      out.push_back(end);
      return out;
    }
    for (int32_t p = ubrk_next(it); p != UBRK_DONE; p = ubrk_next(it)) {
      // ICU reports the offset after each break; for "ab cd" that is 3 and 5, giving glyphs begin
      // + 3 and begin + 5.
      out.push_back(glyphAtUnit[static_cast<std::size_t>(p)]);
    }
    // The iterator keeps no pointer into this call's text.
    ubrk_setText(it, kNoText, 0, &status);
    // The list always ends with the paragraph's end, so wrapping reaches its last character.
    if (out.empty() || out.back() != end) out.push_back(end);
    return out;
  }

  // Both are references to layout()'s arguments, so a Layouter lives only within that call.
  const AttributedString& text_;
  const TextLayoutOptions& options_;
  ParagraphStyle fallback_;  // for paragraphs without a style
  std::vector<Glyph> glyphs_;
  std::vector<Paragraph> paragraphs_;
  std::vector<double> prefix_;
  std::size_t totalUtf16_ = 0;
};

}  // namespace

TextLayout TextLayout::layout(const AttributedString& text, const TextLayoutOptions& options) {
  TextLayout result;
  // Empty text gives no lines, a zero size and no truncation, without building a Layouter.
  if (text.length() == 0) return result;
  Layouter layouter(text, options);
  layouter.run(&result.lines_, &result.truncated_, &result.size_);
  return result;
}

TextLayout TextLayout::layout(std::string_view text, const Font& font, const TextLayoutOptions& options) {
  TextLayoutOptions withFont = options;
  withFont.defaultFont = font;
  // The given font becomes defaultFont, which Layouter uses for any text or run without a font of
  // its own.
  return layout(AttributedString(std::string(text)), withFont);
}

}  // namespace talvenor::platform
