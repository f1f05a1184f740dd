// One laid-out line of attributed text and its glyph runs, as the line
// layout (text_layout.h) makes them: where the line sits, how high it
// reaches above and below its baseline, the runs of equal attributes it
// shows and the caret positions between its characters, so that a point
// can be turned into a string index and an index into an offset.
//
// Thread safety: plain values.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/geometry.h"

namespace talvenor::platform {

// Characters of one line that share their attributes. A truncation token
// ("…") is a run of its own with an empty range at the cut.
struct GlyphRun {
  Range range;                // UTF-16 range of the source text
  TextAttributes attributes;  // of the source text over the range
  std::string text;           // what the run shows
  double offset = 0;          // from the line's origin to the run's start
  double width = 0;           // advance of the run, trailing spaces included
  double ascent = 0;          // above the baseline, of the run's font
  double descent = 0;         // below the baseline (positive)
};

// A place between two characters of a line: the string index of the
// character after it and its distance from the line's origin.
struct Caret {
  std::size_t index = 0;
  double offset = 0;
};

struct TextLine {
  std::string text;    // what the line shows, "…" included
  Range range;         // UTF-16 range of the source text the line holds
  Point origin;        // top-left of the line box, in layout coordinates
  double width = 0;    // advance of the shown text, trailing spaces left out
  double height = 0;   // line box height, paragraph line heights applied
  double ascent = 0;   // the largest ascent of the line's fonts
  double descent = 0;  // the largest descent (positive)
  bool truncated = false;
  std::size_t glyphCount = 0;  // characters shown, a truncation token as one
  std::vector<GlyphRun> runs;
  std::vector<Caret> carets;  // left to right, one more than the characters

  // Distance from the top of the layout to the baseline: the line box's
  // extra height (a minimum line height) goes above the text.
  double baseline() const { return origin.y + height - descent; }
  // The string index of the caret nearest to `x` (from the line's origin):
  // the line's start left of it, its end right of it.
  std::size_t stringIndexForPosition(double x) const;
  // The distance of the caret before `index` from the line's origin; the
  // nearest end for an index outside the line.
  double offsetForStringIndex(std::size_t index) const;
};

}  // namespace talvenor::platform
