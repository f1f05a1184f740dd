/*
 * Implements the page control, the activity indicator and the switch. Every page change goes
 * through setCurrentPage, which keeps the page within 0 to pages-1. A tap on the page control
 * sends value-changed only when the page actually moved. The indicator's visibility follows
 * animating_ and hidesWhenStopped_. The switch flips on each tap and always sends value-changed,
 * while setOn sends nothing.
 */
#include "platform/ui/small_controls.h"

#include <algorithm>

#include "platform/ui/touch.h"

namespace talvenor::platform {

// ---- Page control ----

void PageControl::setNumberOfPages(long pages) {
  // Negative counts become 0. The current page is clamped again, so page 4 becomes 2 when the
  // count drops to 3.
  numberOfPages_ = std::max(0L, pages);
  setCurrentPage(currentPage_);
  // The hidden state is touched only while the flag is on: 0 or 1 page hides the control, 2 or
  // more shows it.
  if (hidesForSinglePage_) setHidden(numberOfPages_ <= 1);
}

void PageControl::setCurrentPage(long page) {
  // With no pages the range is 0..0, so the page reads 0.
  currentPage_ = std::clamp(page, 0L, std::max(0L, numberOfPages_ - 1));
}

void PageControl::didTapInside(const Touch& touch) {
  Point p = touch.locationInView(this);
  long before = currentPage_;
  // A tap on the left half goes back and one on the right half goes forward. At either end the
  // clamp leaves the page as it was, and no event is sent.
  setCurrentPage(p.x < bounds().midX() ? currentPage_ - 1 : currentPage_ + 1);
  if (currentPage_ != before) sendActionsForControlEvents(kControlEventValueChanged);
}

void PageControl::describeForDump(DumpAttributes& attributes) const {
  // Shown one-based: page 0 of 3 reads "1/3", and with no pages it reads "1/0".
  attributes.emplace_back("page", std::to_string(currentPage_ + 1) + "/" + std::to_string(numberOfPages_));
  Control::describeForDump(attributes);
}

// ---- Activity indicator ----

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(Rect(0, 0, style == ActivityIndicatorViewStyle::WhiteLarge ? 37 : 20,
                style == ActivityIndicatorViewStyle::WhiteLarge ? 37 : 20)),
      style_(style) {
  // The indicator starts hidden and ignores touches. The large style is 37 points square; the
  // other styles are 20.
  setHidden(true);
  setUserInteractionEnabled(false);
}

void ActivityIndicatorView::setHidesWhenStopped(bool on) {
  hidesWhenStopped_ = on;
  // While animating, the indicator stays visible whatever the flag.
  if (!animating_) setHidden(on);
}

void ActivityIndicatorView::startAnimating() {
  animating_ = true;
  setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::describeForDump(DumpAttributes& attributes) const {
  attributes.emplace_back("animating", animating_ ? "YES" : "NO");
  View::describeForDump(attributes);
}

// ---- Switch ----

Switch::Switch(Rect frame) : Control(Rect(frame.origin, Size{51, 31})) {}

// The animated argument is ignored, and no value-changed event is sent.
void Switch::setOn(bool on, bool) { on_ = on; }

void Switch::didTapInside(const Touch&) {
  on_ = !on_;
  sendActionsForControlEvents(kControlEventValueChanged);
}

void Switch::describeForDump(DumpAttributes& attributes) const {
  attributes.emplace_back("on", on_ ? "YES" : "NO");
  Control::describeForDump(attributes);
}

}  // namespace talvenor::platform
