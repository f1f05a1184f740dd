// Measuring and drawing text with the platform's string additions, on the
// program's text metrics (see platform/graphics/font.h):
//   - sizeWithFont forms (systems before 7) answer whole points, rounded up;
//   - boundingRectWithSize (system 7) answers the exact layout, one line
//     unless kStringDrawingUsesLineFragmentOrigin asks for wrapping within
//     the width;
//   - drawAtPoint / drawInRect record the text in the current context.
//
// Thread safety: measuring may run on any thread; drawing uses the calling
// thread's current context.
#pragma once

#include <string_view>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"

namespace talvenor::platform {

enum StringDrawingOptions : unsigned {
  kStringDrawingTruncatesLastVisibleLine = 1 << 5,
  kStringDrawingUsesLineFragmentOrigin = 1 << 0,
  kStringDrawingUsesFontLeading = 1 << 1,
  kStringDrawingUsesDeviceMetrics = 1 << 3,
};

// One line, no limit.
Size sizeWithFont(std::string_view text, const Font& font);
// Wrapped within the width, whole lines within the height.
Size sizeWithFont(std::string_view text, const Font& font, Size constrainedToSize,
                  LineBreakMode lineBreakMode = LineBreakMode::WordWrap);
// One line, cut to the width by the line-break mode.
Size sizeWithFont(std::string_view text, const Font& font, double forWidth, LineBreakMode lineBreakMode);
Size sizeWithAttributes(std::string_view text, const TextAttributes& attributes);

Rect boundingRectWithSize(std::string_view text, Size size, unsigned options, const TextAttributes& attributes);
Rect boundingRectWithSize(const AttributedString& text, Size size, unsigned options);

// Draw into DrawingContext::current() and answer the size drawn.
Size drawAtPoint(std::string_view text, Point point, const Font& font);
Size drawInRect(std::string_view text, const Rect& rect, const Font& font,
                LineBreakMode lineBreakMode = LineBreakMode::WordWrap,
                TextAlignment alignment = TextAlignment::Left);

}  // namespace talvenor::platform
