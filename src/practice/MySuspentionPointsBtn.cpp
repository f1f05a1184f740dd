/*
 * Draws the "more" button's three white dots; the setter stores their spread and radius and asks
 * for a redraw, and drawRect reads those stored values.
 */
#include "practice/MySuspentionPointsBtn.h"

#include <numbers>

#include "platform/graphics/drawing_context.h"

namespace talvenor {

MySuspentionPointsBtn::MySuspentionPointsBtn(platform::Rect frame) : Button(platform::ButtonType::Custom, frame) {}

void MySuspentionPointsBtn::setSuspentionPointsWidthAndPointRadius(double width, int radius) {
  pointsWidth_ = width;
  pointRadius_ = radius;
  setNeedsDisplay();
}

void MySuspentionPointsBtn::drawRect(const platform::Rect& rect) {
  (void)rect;
  auto* context = platform::DrawingContext::current();
  if (!context) return;
  const platform::Size size = bounds().size;
  // Dots centre at one third, two thirds and all of pointsWidth_ past left: width 30 in a 44-wide
  // button gives left 7 and centres 17, 27, 37.
  const double left = (size.width - pointsWidth_) / 2;
  const double middle = size.height / 2;
  context->setLineWidth(2);
  context->setFillColor(platform::Color::whiteColor());
  context->beginPath();
  // Whole discs: a full turn about each centre.
  for (const double share : {1.0 / 3, 2.0 / 3, 1.0}) {
    // Moving to the arc's start point first keeps each disc a separate subpath, with no line
    // joining it to the previous one.
    context->moveToPoint(left + pointsWidth_ * share + pointRadius_, middle);
    context->addArc(left + pointsWidth_ * share, middle, pointRadius_, 0, 2 * std::numbers::pi, true);
    context->closePath();
  }
  context->fillPath();
}

}  // namespace talvenor
