/*
 * Maps between horizontal positions and string indices of one laid-out line by scanning its carets
 * from left to right.
 */
#include "platform/graphics/text_line.h"

namespace talvenor::platform {

std::size_t TextLine::stringIndexForPosition(double x) const {
  if (carets.empty()) return range.location;
  if (x <= carets.front().offset) return carets.front().index;
  for (std::size_t i = 0; i + 1 < carets.size(); ++i) {
    const Caret& left = carets[i];
    const Caret& right = carets[i + 1];
    // Between two carets the nearer one wins. With offsets 10 and 20, x = 14 gives the left index
    // and x = 15 (the midpoint) the right one.
    if (x < right.offset) return x < (left.offset + right.offset) / 2 ? left.index : right.index;
  }
  return carets.back().index;
}

double TextLine::offsetForStringIndex(std::size_t index) const {
  if (carets.empty()) return 0;
  if (index <= carets.front().index) return carets.front().offset;
  for (const Caret& caret : carets) {
    if (caret.index >= index) return caret.offset;
  }
  return carets.back().offset;
}

}  // namespace talvenor::platform
