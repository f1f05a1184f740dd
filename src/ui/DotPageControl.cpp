/*
 * Draws and drives the dot page indicator. All layout comes from one measured cell size, taken
 * from the diameter and the shared images, and the margin between cells: sizeForNumberOfPages,
 * leftOffset, topOffset, renderPages and the tap test all step by cell plus margin. currentPage_
 * is the page chosen; displayedPage_ is the page drawn, and it lags behind only when a deferred
 * set is allowed. Setters that change the layout mark the view for redraw; drawRect then paints
 * every cell through renderPages.
 */
#include "ui/DotPageControl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/touch.h"

namespace talvenor {

using platform::Rect;
using platform::Size;

// initialize sets the same defaults as the member initializers and makes the background clear.
DotPageControl::DotPageControl(Rect frame) : Control(frame) { initialize(); }

void DotPageControl::initialize() {
  displayedPage_ = 0;
  measuredIndicatorWidth_ = 4;
  measuredIndicatorHeight_ = 4;
  numberOfPages_ = 0;
  currentPage_ = 0;
  indicatorMargin_ = 5;
  indicatorDiameter_ = 4;
  alignment_ = kDotPageControlAlignmentCenter;
  verticalAlignment_ = kDotPageControlVerticalAlignmentMiddle;
  hidesForSinglePage_ = false;
  defersCurrentPageDisplay_ = false;
  setBackgroundColor(platform::Color::clearColor());
}

// Neither image: a 4 x 4 cell at diameter 4. Only a 10 x 6 page image: max(4, 10) by max(4, 6) =
// 10 x 6. Both, 8 x 8 and 12 x 6: the diameter is ignored, giving 12 x 8.
void DotPageControl::updateMeasuredIndicatorSizes() {
  // Both images set: the images alone decide the cell.
  bool imagesOnly = pageIndicatorImage_ && currentPageIndicatorImage_;
  float width = imagesOnly ? 0 : indicatorDiameter_;
  float height = width;
  for (const auto* image : {&pageIndicatorImage_, &currentPageIndicatorImage_}) {
    if (!*image) continue;
    Size size = (*image)->size();
    width = std::max(width, static_cast<float>(size.width));
    height = std::max(height, static_cast<float>(size.height));
  }
  measuredIndicatorWidth_ = width;
  measuredIndicatorHeight_ = height;
}

void DotPageControl::setNumberOfPages(std::int32_t pages) {
  if (pages == numberOfPages_) return;
  // A negative count is stored as 0, for example -3 becomes 0.
  numberOfPages_ = std::max(pages, 0);
  setNeedsDisplay();
}

void DotPageControl::setCurrentPage(std::int32_t page, bool sendEvent, bool canDefer) {
  // With 0 pages every page is out of range, so nothing is set.
  if (page < 0 || page >= numberOfPages_) return;
  currentPage_ = page;
  // The one-argument setter passes canDefer false, so it always redraws at once.
  if (!(defersCurrentPageDisplay_ && canDefer)) {
    displayedPage_ = currentPage_;
    setNeedsDisplay();
  }
  // The event goes out even when the drawing is deferred.
  if (sendEvent) sendActionsForControlEvents(platform::kControlEventValueChanged);
}

void DotPageControl::updateCurrentPageDisplay() {
  displayedPage_ = currentPage_;
  setNeedsDisplay();
}

void DotPageControl::updatePageNumberForScrollView(const platform::ScrollView& scrollView) {
  double width = scrollView.frame().width();
  if (width <= 0) return;  // no page to tell
  // Width 320 and offset 650 give floor(2.03) = page 2; a negative offset gives -1, which is
  // ignored.
  double page = std::floor(scrollView.contentOffset().x / width);
  if (page < 0 || page >= numberOfPages_) return;
  // The plain setter sends no event and never defers.
  setCurrentPage(static_cast<std::int32_t>(page));
}

Size DotPageControl::sizeForNumberOfPages(std::int32_t pages) const {
  double count = pages;
  // Three pages, cell 4 and margin 5 give 3 * 4 + 2 * 5 = 22; the gap count stops at 0, so one
  // page has no margin and zero pages have zero width.
  double gaps = std::max(pages - 1, 0);
  return Size{count * measuredIndicatorWidth_ + gaps * indicatorMargin_, measuredIndicatorHeight_};
}

Rect DotPageControl::rectForPageIndicator(std::int32_t page) const {
  if (page < 0 || page >= numberOfPages_) return Rect();
  // The cell ends where a row of page + 1 cells ends; page 2 in the row above is at 22 - 4 = 18
  // past leftOffset.
  double x = leftOffset() + sizeForNumberOfPages(page + 1).width - measuredIndicatorWidth_;
  return Rect(x, 0, measuredIndicatorWidth_, measuredIndicatorWidth_);
}

void DotPageControl::sizeToFit() {
  Size size = sizeForNumberOfPages(numberOfPages_);
  // The height is raised to 36 points if the cell is shorter; the width is the row's own.
  size.height = std::max(size.height, kDotPageControlMinimumHeight);
  Rect frame = this->frame();
  frame.size = size;
  setFrame(frame);
}

void DotPageControl::setIndicatorMargin(float margin) {
  if (margin == indicatorMargin_) return;
  indicatorMargin_ = margin;
  setNeedsDisplay();
}

void DotPageControl::setIndicatorDiameter(float diameter) {
  if (diameter == indicatorDiameter_) return;
  indicatorDiameter_ = diameter;
  // Only the diameter and the images change the measured cell, so the margin setter skips this
  // step.
  updateMeasuredIndicatorSizes();
  setNeedsDisplay();
}

void DotPageControl::setPageIndicatorImage(std::shared_ptr<platform::Image> image) {
  // The pointers are compared, so setting the same image object again does nothing.
  if (image == pageIndicatorImage_) return;
  pageIndicatorImage_ = std::move(image);
  updateMeasuredIndicatorSizes();
  setNeedsDisplay();
}

void DotPageControl::setCurrentPageIndicatorImage(std::shared_ptr<platform::Image> image) {
  if (image == currentPageIndicatorImage_) return;
  currentPageIndicatorImage_ = std::move(image);
  updateMeasuredIndicatorSizes();
  setNeedsDisplay();
}

void DotPageControl::setImage(std::shared_ptr<platform::Image> image, std::int32_t page, bool current) {
  if (page < 0 || page >= numberOfPages_) return;
  auto& images = current ? currentPageImages_ : pageImages_;
  if (image) {
    // A null image erases the page's entry, so drawing falls back to the shared image or the dot.
    images[page] = std::move(image);
  } else {
    images.erase(page);
  }
}

std::shared_ptr<platform::Image> DotPageControl::imageForPage(std::int32_t page, bool current) const {
  if (page < 0 || page >= numberOfPages_) return nullptr;
  const auto& images = current ? currentPageImages_ : pageImages_;
  auto it = images.find(page);
  return it == images.end() ? nullptr : it->second;
}

void DotPageControl::setFrame(const Rect& frame) {
  Control::setFrame(frame);
  // The offsets depend on the bounds, so a new frame needs a redraw.
  setNeedsDisplay();
}

double DotPageControl::leftOffset() const {
  Rect b = bounds();
  Size size = sizeForNumberOfPages(numberOfPages_);
  switch (alignment_) {
    case kDotPageControlAlignmentRight:
      return b.maxX() - size.width;
    case kDotPageControlAlignmentCenter:
      // Bounds 0 to 100 and a row of 22 give 50 - 11 = 39; left and any unknown value give 0.
      return b.midX() - size.width * 0.5;
    default:
      return 0;
  }
}

double DotPageControl::topOffset() const {
  Rect b = bounds();
  Size size = sizeForNumberOfPages(numberOfPages_);
  switch (verticalAlignment_) {
    case kDotPageControlVerticalAlignmentBottom:
      return b.maxY() - size.height;
    case kDotPageControlVerticalAlignmentMiddle:
      // Middle centres one cell height on the bounds' middle; top and any unknown value give 0.
      return b.midY() - measuredIndicatorHeight_ * 0.5;
    default:
      return 0;
  }
}

void DotPageControl::drawRect(const Rect& rect) {
  // Without a current drawing context nothing is drawn.
  if (auto* context = platform::DrawingContext::current()) renderPages(*context, rect);
}

void DotPageControl::renderPages(platform::DrawingContext& context, const Rect&) const {
  // Zero or one page is drawn unless hidesForSinglePage is on.
  if (numberOfPages_ <= 1 && hidesForSinglePage_) return;
  double x = leftOffset(), y = topOffset();
  for (std::int32_t i = 0; i < numberOfPages_; ++i) {
    platform::Color colour;
    std::shared_ptr<platform::Image> image;
    // displayedPage_, not currentPage_, picks the current look, so a deferred tap keeps the old
    // dot lit.
    if (i == displayedPage_) {
      // With no tints the current dot is white and the others are white at 0.3 alpha.
      colour = currentPageIndicatorTintColor_.value_or(platform::Color::whiteColor());
      // The per-page image comes first, then the shared image; with neither, an ellipse the size
      // of the cell is filled with the tint.
      image = currentImageForPage(i);
      if (!image) image = currentPageIndicatorImage_;
    } else {
      colour = pageIndicatorTintColor_.value_or(platform::Color::whiteColor().withAlpha(0.3));
      image = imageForPage(i);
      if (!image) image = pageIndicatorImage_;
    }
    context.setFillColor(colour);
    if (image) {
      image->drawAtPoint(platform::Point{x, y});
    } else {
      context.beginPath();
      context.addEllipseInRect(Rect(x, y, measuredIndicatorWidth_, measuredIndicatorHeight_));
      context.fillPath();
    }
    // This step matches sizeForNumberOfPages, so the row fills exactly the width leftOffset allows
    // for.
    x += measuredIndicatorWidth_ + indicatorMargin_;
  }
}

void DotPageControl::touchesEnded(const platform::TouchSet& touches, const platform::Event*) {
  // The tap is taken here, not passed on; the control's own tracking ends.
  setHighlighted(false);
  if (touches.empty()) return;
  // Only the first touch counts.
  platform::Point location = touches.front()->locationInView(this);
  // The row's middle, not the view's: with leftOffset 39 and a row of 22 it lies at 50, so a tap
  // at x 45 goes one page back.
  double middle = leftOffset() + sizeForNumberOfPages(numberOfPages_).width * 0.5;
  // Stepping from currentPage_ below 0 or past the last page is rejected by setCurrentPage, so no
  // event is sent.
  std::int32_t target = location.x < middle ? currentPage_ - 1 : currentPage_ + 1;
  setCurrentPage(target, true, true);
}

void DotPageControl::describeForDump(platform::DumpAttributes& attributes) const {
  Control::describeForDump(attributes);
  // Adds "page" as current/count, for example "2/5".
  attributes.emplace_back("page", std::to_string(currentPage_) + "/" + std::to_string(numberOfPages_));
}

}  // namespace talvenor
