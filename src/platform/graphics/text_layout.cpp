#include "platform/graphics/text_layout.h"

#include <unicode/ubrk.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/foundation/utf8.h"

namespace talvenor::platform {

namespace {

constexpr char32_t kEllipsis = 0x2026;

struct Glyph {
  char32_t codePoint;
  std::size_t utf16Offset;
  double advance;
  double lineHeight;
  Font font;
};

bool isNewline(char32_t cp) { return cp == '\n' || cp == '\r' || cp == 0x2028 || cp == 0x2029; }
bool isSpace(char32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000 || cp == 0xA0; }

// A source line being filled: glyph indices [begin, end).
struct Span {
  std::size_t begin;
  std::size_t end;
};

class Layouter {
 public:
  Layouter(const AttributedString& text, const TextLayoutOptions& options) : options_(options) {
    mode_ = options.lineBreakMode;
    alignment_ = options.alignment;
    lineSpacing_ = options.lineSpacing;
    if (!text.runs().empty() && text.runs().front().attributes.paragraphStyle) {
      const ParagraphStyle& style = *text.runs().front().attributes.paragraphStyle;
      mode_ = style.lineBreakMode;
      alignment_ = style.alignment;
      lineSpacing_ = style.lineSpacing;
    }
    const std::string& s = text.string();
    std::size_t index = 0, offset = 0;
    while (index < s.size()) {
      char32_t cp = utf8::decode(s, &index).value_or(utf8::kReplacementCharacter);
      Font font = text.length() ? text.attributesAtIndex(offset).font.value_or(options.defaultFont)
                                : options.defaultFont;
      glyphs_.push_back({cp, offset, font.advanceOf(cp), font.lineHeight(), font});
      offset += utf8::utf16Units(cp);
    }
    totalUtf16_ = offset;
    // Running sums of the advances, so that any span's width is one
    // subtraction however long the text.
    prefix_.assign(glyphs_.size() + 1, 0);
    for (std::size_t i = 0; i < glyphs_.size(); ++i) prefix_[i + 1] = prefix_[i] + glyphs_[i].advance;
  }

  void run(std::vector<TextLine>* lines, bool* truncated) {
    std::vector<Span> spans;
    if (options_.singleLine) {
      spans.push_back({0, glyphs_.size()});
    } else {
      std::size_t start = 0;
      for (std::size_t i = 0; i < glyphs_.size(); ++i) {
        if (isNewline(glyphs_[i].codePoint)) {
          // "\r\n" is one break.
          wrapParagraph(start, i, &spans);
          if (glyphs_[i].codePoint == '\r' && i + 1 < glyphs_.size() && glyphs_[i + 1].codePoint == '\n') ++i;
          start = i + 1;
        }
      }
      wrapParagraph(start, glyphs_.size(), &spans);
    }

    std::size_t keep = spans.size();
    if (options_.maximumLines > 0) keep = std::min(keep, options_.maximumLines);
    // Only whole lines fit the height; the first one always shows.
    double used = 0;
    for (std::size_t i = 0; i < keep; ++i) {
      double h = heightOf(spans[i]) + (i ? lineSpacing_ : 0);
      if (i > 0 && used + h > options_.height + 1e-9) {
        keep = i;
        break;
      }
      used += h;
    }
    bool cut = keep < spans.size();
    double y = 0;
    for (std::size_t i = 0; i < keep; ++i) {
      Span span = spans[i];
      bool last = i + 1 == keep;
      TextLine line;
      line.height = heightOf(span);
      bool overflows = widthOf(span.begin, trimmedEnd(span)) > options_.width + 1e-9;
      if (last && (cut || overflows) && isTruncating()) {
        // The last line shows as much as fits of what is left of its
        // paragraph, cut with an ellipsis.
        Span rest{span.begin, cut ? paragraphEnd(span.begin) : span.end};
        truncate(rest, &line);
        *truncated = true;
      } else {
        Span shown = span;
        if (overflows) {
          shown.end = fitEnd(span.begin, span.end, options_.width);
          *truncated = true;
        }
        line.text = textOf(shown.begin, shown.end);
        line.width = widthOf(shown.begin, trimmedEnd(shown));
      }
      if (last && cut) {
        line.truncated = true;
        *truncated = true;
      }
      line.range = rangeOf(span);
      line.origin = Point{xFor(line.width), y};
      y += line.height + lineSpacing_;
      lines->push_back(std::move(line));
    }
  }

  double defaultLineHeight() const { return options_.defaultFont.lineHeight(); }
  double lineSpacing() const { return lineSpacing_; }

 private:
  bool isTruncating() const {
    return mode_ == LineBreakMode::TruncatingTail || mode_ == LineBreakMode::TruncatingHead ||
           mode_ == LineBreakMode::TruncatingMiddle;
  }

  double widthOf(std::size_t begin, std::size_t end) const { return prefix_[end] - prefix_[begin]; }

  std::size_t trimmedEnd(Span span) const {
    std::size_t end = span.end;
    while (end > span.begin && (isSpace(glyphs_[end - 1].codePoint) || isNewline(glyphs_[end - 1].codePoint))) --end;
    return end;
  }

  double heightOf(Span span) const {
    if (span.begin == span.end) {
      return span.begin < glyphs_.size() ? glyphs_[span.begin].lineHeight : defaultLineHeight();
    }
    double h = 0;
    for (std::size_t i = span.begin; i < span.end; ++i) h = std::max(h, glyphs_[i].lineHeight);
    return h;
  }

  std::size_t paragraphEnd(std::size_t begin) const {
    std::size_t i = begin;
    while (i < glyphs_.size() && !isNewline(glyphs_[i].codePoint)) ++i;
    return i;
  }

  // The end of the longest run from begin that fits the width (at least one
  // character, so that layout always moves on).
  std::size_t fitEnd(std::size_t begin, std::size_t end, double width) const {
    double w = 0;
    std::size_t i = begin;
    while (i < end && (w + glyphs_[i].advance <= width + 1e-9 || isSpace(glyphs_[i].codePoint))) {
      w += glyphs_[i].advance;
      ++i;
    }
    return std::max(i, std::min(begin + 1, end));
  }

  std::string textOf(std::size_t begin, std::size_t end) const {
    std::string out;
    for (std::size_t i = begin; i < end; ++i) {
      if (!isNewline(glyphs_[i].codePoint)) utf8::append(out, glyphs_[i].codePoint);
    }
    return out;
  }

  Range rangeOf(Span span) const {
    std::size_t from = span.begin < glyphs_.size() ? glyphs_[span.begin].utf16Offset : totalUtf16_;
    std::size_t to = span.end < glyphs_.size() ? glyphs_[span.end].utf16Offset : totalUtf16_;
    return Range{from, to - from};
  }

  double xFor(double lineWidth) const {
    if (std::isinf(options_.width)) return 0;
    switch (alignment_) {
      case TextAlignment::Center:
        return (options_.width - lineWidth) / 2;
      case TextAlignment::Right:
        return options_.width - lineWidth;
      default:
        return 0;
    }
  }

  void truncate(Span span, TextLine* line) const {
    const Font& font = span.begin < glyphs_.size() ? glyphs_[span.begin].font : options_.defaultFont;
    double ellipsis = font.advanceOf(kEllipsis);
    std::size_t end = trimmedEnd(span);
    double room = std::max(0.0, options_.width - ellipsis);
    std::string text;
    double width = ellipsis;
    std::string mark;
    utf8::append(mark, kEllipsis);
    if (mode_ == LineBreakMode::TruncatingTail) {
      std::size_t cut = span.begin;
      double w = 0;
      while (cut < end && w + glyphs_[cut].advance <= room + 1e-9) w += glyphs_[cut++].advance;
      while (cut > span.begin && isSpace(glyphs_[cut - 1].codePoint)) w -= glyphs_[--cut].advance;
      text = textOf(span.begin, cut) + mark;
      width += w;
    } else if (mode_ == LineBreakMode::TruncatingHead) {
      std::size_t cut = end;
      double w = 0;
      while (cut > span.begin && w + glyphs_[cut - 1].advance <= room + 1e-9) w += glyphs_[--cut].advance;
      text = mark + textOf(cut, end);
      width += w;
    } else {
      std::size_t head = span.begin, tail = end;
      double w = 0;
      bool front = true;
      while (head < tail) {
        std::size_t next = front ? head : tail - 1;
        if (w + glyphs_[next].advance > room + 1e-9) break;
        w += glyphs_[next].advance;
        if (front) ++head; else --tail;
        front = !front;
      }
      text = textOf(span.begin, head) + mark + textOf(tail, end);
      width += w;
    }
    line->text = std::move(text);
    line->width = width;
  }

  // Breaks one paragraph (no newlines inside) into lines.
  void wrapParagraph(std::size_t begin, std::size_t end, std::vector<Span>* spans) {
    if (begin == end) {
      spans->push_back({begin, end});
      return;
    }
    std::vector<std::size_t> breaks = breakOpportunities(begin, end);
    bool unlimited = std::isinf(options_.width);
    std::size_t lineStart = begin;
    std::size_t fitted = begin;  // end of what is on the line so far
    for (std::size_t b : breaks) {
      if (unlimited || widthOf(lineStart, trimmedEnd({lineStart, b})) <= options_.width + 1e-9) {
        fitted = b;
        continue;
      }
      if (fitted > lineStart) {
        spans->push_back({lineStart, fitted});
        lineStart = fitted;
      }
      // The piece alone may still be too wide: break it between characters.
      while (widthOf(lineStart, trimmedEnd({lineStart, b})) > options_.width + 1e-9) {
        std::size_t cut = fitEnd(lineStart, b, options_.width);
        if (cut >= b) break;
        spans->push_back({lineStart, cut});
        lineStart = cut;
      }
      fitted = b;
    }
    if (lineStart < end || spans->empty()) spans->push_back({lineStart, end});
  }

  // Glyph indices (exclusive ends) after which a line may break, ending
  // with `end`.
  std::vector<std::size_t> breakOpportunities(std::size_t begin, std::size_t end) const {
    std::vector<std::size_t> out;
    if (mode_ == LineBreakMode::CharWrap) {
      for (std::size_t i = begin + 1; i <= end; ++i) out.push_back(i);
      return out;
    }
    std::u16string units;
    std::vector<std::size_t> glyphAtUnit;
    for (std::size_t i = begin; i < end; ++i) {
      char32_t cp = glyphs_[i].codePoint;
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
    glyphAtUnit.push_back(end);
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_LINE, "", reinterpret_cast<const UChar*>(units.data()),
                                   static_cast<int32_t>(units.size()), &status);
    if (U_FAILURE(status) || !it) {
      out.push_back(end);
      return out;
    }
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> guard(it, &ubrk_close);
    for (int32_t p = ubrk_next(it); p != UBRK_DONE; p = ubrk_next(it)) {
      out.push_back(glyphAtUnit[static_cast<std::size_t>(p)]);
    }
    if (out.empty() || out.back() != end) out.push_back(end);
    return out;
  }

  const TextLayoutOptions& options_;
  LineBreakMode mode_;
  TextAlignment alignment_;
  double lineSpacing_;
  std::vector<Glyph> glyphs_;
  std::vector<double> prefix_;
  std::size_t totalUtf16_ = 0;
};

}  // namespace

TextLayout TextLayout::layout(const AttributedString& text, const TextLayoutOptions& options) {
  TextLayout result;
  Layouter layouter(text, options);
  if (text.length() == 0) return result;
  layouter.run(&result.lines_, &result.truncated_);
  double width = 0, height = 0;
  for (std::size_t i = 0; i < result.lines_.size(); ++i) {
    width = std::max(width, result.lines_[i].width);
    height += result.lines_[i].height + (i ? layouter.lineSpacing() : 0);
  }
  result.size_ = Size{width, height};
  return result;
}

TextLayout TextLayout::layout(std::string_view text, const Font& font, const TextLayoutOptions& options) {
  TextLayoutOptions withFont = options;
  withFont.defaultFont = font;
  return layout(AttributedString(std::string(text)), withFont);
}

}  // namespace talvenor::platform
