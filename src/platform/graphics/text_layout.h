// Line layout of attributed text with the program's metrics model (see
// font.h): lines are filled greedily, breaking where ICU's line-break rules
// allow (or after any character in character-wrap mode); a word wider than
// the line is broken between characters. Trailing spaces of a line hang and
// do not count towards its width. When the lines are limited, the last kept
// line is cut and, in the truncating modes, ends (or starts, or is split)
// with "…".
//
// Each paragraph follows the paragraph style of its first character (the
// options stand in where it has none): break mode, alignment, line spacing,
// line height multiple, minimum and maximum line height, spacing before and after it, the head
// indent of its first and of its other lines, the tail indent (kept free
// at the trailing edge) and tab stops (a tab reaches the next stop after
// where it stands on the paragraph's first line; without stops it advances
// like any character). Spacing after a paragraph separates it from the
// next one; the text's last paragraph adds none.
//
// Thread safety: layouts are values; laying out may run on any thread.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/text_line.h"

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

class TextLayout final {
 public:
  static TextLayout layout(const AttributedString& text, const TextLayoutOptions& options);
  static TextLayout layout(std::string_view text, const Font& font, const TextLayoutOptions& options);

  const std::vector<TextLine>& lines() const { return lines_; }
  // The widest line's width (with its indent) and the height down to the
  // last line's bottom. An empty text has size zero.
  Size size() const { return size_; }
  bool isTruncated() const { return truncated_; }

 private:
  std::vector<TextLine> lines_;
  Size size_;
  bool truncated_ = false;
};

}  // namespace talvenor::platform
