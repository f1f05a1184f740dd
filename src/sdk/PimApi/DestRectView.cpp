/*
 * Strokes a one-point white rectangle along the view's bounds into the current drawing context,
 * and does nothing when there is none.
 */
#include "sdk/PimApi/DestRectView.h"

#include "platform/graphics/drawing_context.h"

namespace talvenor {

void DestRectView::drawRect(const platform::Rect&) {
  platform::DrawingContext* context = platform::DrawingContext::current();
  if (!context) return;
  context->setStrokeColor(platform::Color::whiteColor());
  context->setLineWidth(1);
  context->strokeRect(bounds());
}

}  // namespace talvenor
