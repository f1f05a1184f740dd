// Line layout of attributed text with the program's metrics model (see
// font.h): lines are filled greedily, breaking where ICU's line-break rules
// allow (or after any character in character-wrap mode); a word wider than
// the line is broken between characters. Trailing spaces of a line hang and
// do not count towards its width. When the lines are limited, the last kept
// line is cut and, in the truncating modes, ends (or starts, or is split)
// with "…".
//
// Thread safety: layouts are values; laying out may run on any thread.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/geometry.h"

namespace talvenor::platform {

struct TextLayoutOptions {
  // Width available to a line; infinity for no limit.
  double width = std::numeric_limits<double>::infinity();
  // Height available to the lines; infinity for no limit. Only whole lines
  // fit, but the first line is always kept.
  double height = std::numeric_limits<double>::infinity();
  std::size_t maximumLines = 0;  // 0 for no limit
  // Used where the text carries no paragraph style.
  LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
  TextAlignment alignment = TextAlignment::Natural;
  double lineSpacing = 0;
  // Lay the whole text out on one line (newlines included) and truncate it
  // there, as single-line measuring does.
  bool singleLine = false;
  // Font of characters that carry none.
  Font defaultFont = Font::systemFontOfSize(17);
};

struct TextLine {
  std::string text;    // what the line shows, "…" included
  Range range;         // UTF-16 range of the source text the line holds
  Point origin;        // top-left of the line box, in layout coordinates
  double width = 0;    // advance of the shown text, trailing spaces left out
  double height = 0;   // line height of the line's largest font
  bool truncated = false;
};

class TextLayout final {
 public:
  static TextLayout layout(const AttributedString& text, const TextLayoutOptions& options);
  static TextLayout layout(std::string_view text, const Font& font, const TextLayoutOptions& options);

  const std::vector<TextLine>& lines() const { return lines_; }
  // The widest line's width and the lines' total height (line spacing
  // between lines). An empty text has height 0.
  Size size() const { return size_; }
  bool isTruncated() const { return truncated_; }

 private:
  std::vector<TextLine> lines_;
  Size size_;
  bool truncated_ = false;
};

}  // namespace talvenor::platform
