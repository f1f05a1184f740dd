/*
 * Implements the pad check and ROCloseButton. The factory gives the button a 30 × 30 frame, and
 * drawRect paints the rim, the black disc and the white cross with whatever drawing context is
 * current.
 */
#include "sdk/tribuold/ROGlobalStyle.h"

#include "platform/graphics/drawing_context.h"
#include "platform/ui/device.h"

namespace talvenor {

bool ROGlobalStyle::isPad() {
  return platform::Device::currentDevice().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

std::shared_ptr<ROCloseButton> ROCloseButton::closeButtonForRODialog() {
  auto button = std::make_shared<ROCloseButton>();
  button->setFrame(platform::Rect{0, 0, 30, 30});
  return button;
}

void ROCloseButton::drawRect(const platform::Rect&) {
  auto* context = platform::DrawingContext::current();
  // With no current context the button draws nothing.
  if (context == nullptr) return;
  const auto white = platform::Color::whiteColor();
  context->setLineWidth(2);
  context->setStrokeColor(white);
  context->beginPath();
  // Inset 2.5 with a line width of 2 keeps the rim's stroke within 1.5 to 28.5, inside the
  // 30-point frame.
  context->addEllipseInRect(platform::Rect{2.5, 2.5, 25, 25});
  context->strokePath();

  context->setFillColor(platform::Color::blackColor());
  context->beginPath();
  context->addEllipseInRect(platform::Rect{3, 3, 24, 24});
  context->fillPath();
  context->beginPath();
  context->addEllipseInRect(platform::Rect{3, 3, 24, 24});
  // The stroke colour is still white, so this draws a white edge over the black disc's border.
  context->strokePath();

  context->beginPath();
  // The cross is two diagonals, from (6,6) to (24,24) and from (6,24) to (24,6), stroked in white
  // at width 2.
  context->moveToPoint(6, 6);
  context->addLineToPoint(24, 24);
  context->moveToPoint(6, 24);
  context->addLineToPoint(24, 6);
  context->strokePath();
}

}  // namespace talvenor
