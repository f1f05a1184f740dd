/*
 * Builds the loading overlay's layers: a light dimming view, a translucent dark rounded panel, a
 * running spinner and a top-aligned label tagged for later lookup. create runs the build once,
 * right after construction. The label copies labelText when it is built, so a text set afterwards
 * shows only in a set added by a later initWithLoadingView call.
 */
#include "shell/CustomLoadingView.h"

#include "shell/ScreenLayout.h"
#include "shell/VerticalAlignmentLabel.h"
#include "platform/ui/small_controls.h"

namespace talvenor {

using platform::Color;
using platform::Rect;
using platform::View;

std::shared_ptr<CustomLoadingView> CustomLoadingView::create(Rect frame) {
  auto view = std::make_shared<CustomLoadingView>(frame);
  view->initWithLoadingView();
  return view;
}

void CustomLoadingView::initWithLoadingView() {
  setBackgroundColor(Color::clearColor());

  auto dimming = View::create(Rect(0, 0, 320, 568));
  dimming->setBackgroundColor(Color::blackColor());
  dimming->setAlpha(0.2);
  addSubview(dimming);

  // The panel is 200 wide at x 60, so it is centred across 320 points; on a tall screen it sits
  // lower.
  auto panel = View::create(Rect(60, isTallScreen() ? 190 : 140, 200, 120));
  panel->setBackgroundColor(Color::blackColor());
  panel->layer().setBackgroundColor(Color::blackColor());
  panel->setAlpha(0.7);
  panel->layer().setCornerRadius(5);
  panel->setClipsToBounds(true);
  addSubview(panel);

  auto spinner = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
  // Centres the 37-point spinner in the 200-wide panel: (200 - 37) / 2 = 81.5, taken as 81.
  spinner->setFrame(Rect(81, 30, 37, 37));
  spinner->startAnimating();
  panel->addSubview(spinner);

  auto label = VerticalAlignmentLabel::create(Rect(10, 78, 180, 60));
  label->setVerticalAlignment(VerticalAlignmentTop);
  label->setTag(kLoadingViewTextTag);
  label->setBackgroundColor(Color::clearColor());
  label->setFont(platform::Font::fontWithName("Arial", 15));
  label->setTextColor(Color::whiteColor());
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setNumberOfLines(100);
  label->setLineBreakMode(platform::LineBreakMode::WordWrap);
  label->setText(labelText_.empty() ? std::string(kLoadingViewDefaultText) : labelText_);
  panel->addSubview(label);
}

void CustomLoadingView::bgClicked() {
  // Nothing happens when no block was set.
  if (myClick_) myClick_(5);
}

}  // namespace talvenor
