// A page indicator: a row of dots (or small images), one per page, the
// current page drawn differently. It draws the row itself, placed left,
// centred or right and top, middle or bottom in its bounds, takes images
// per page, and turns a tap left or right of the row's middle into a step
// to the previous or next page, sent as value-changed. With deferred
// display a tap changes the current page but the drawing keeps the old one
// until updateCurrentPageDisplay.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/graphics/drawing_context.h"
#include "platform/ui/control.h"
#include "platform/ui/image.h"
#include "platform/ui/scroll_view.h"

namespace talvenor {

enum DotPageControlAlignment : unsigned {
  kDotPageControlAlignmentLeft = 1,
  kDotPageControlAlignmentCenter = 2,
  kDotPageControlAlignmentRight = 3,
};

enum DotPageControlVerticalAlignment : unsigned {
  kDotPageControlVerticalAlignmentTop = 1,
  kDotPageControlVerticalAlignmentMiddle = 2,
  kDotPageControlVerticalAlignmentBottom = 3,
};

// The least height sizeToFit gives, in points.
inline constexpr double kDotPageControlMinimumHeight = 36;

class DotPageControl : public platform::Control {
 public:
  // initWithFrame: with the defaults (see _initialize).
  explicit DotPageControl(platform::Rect frame = {});
  static std::shared_ptr<DotPageControl> create(platform::Rect frame = {}) {
    return std::make_shared<DotPageControl>(frame);
  }

  std::int32_t numberOfPages() const { return numberOfPages_; }
  // A different count is stored (never below 0) and redrawn; the current
  // page is left as it is.
  void setNumberOfPages(std::int32_t pages);
  std::int32_t currentPage() const { return currentPage_; }
  void setCurrentPage(std::int32_t page) { setCurrentPage(page, false, false); }
  // Ignored outside 0 .. pages - 1. Redraws unless both deferred display
  // and canDefer are on; sends value-changed when asked.
  void setCurrentPage(std::int32_t page, bool sendEvent, bool canDefer);
  // Draws the current page as current.
  void updateCurrentPageDisplay();
  // The page a horizontally paging scroll view shows.
  void updatePageNumberForScrollView(const platform::ScrollView& scrollView);
  std::int32_t displayedPage() const { return displayedPage_; }

  // The row's size for a count of pages.
  platform::Size sizeForNumberOfPages(std::int32_t pages) const;
  // Where a page's indicator sits (a square of the cell width); the zero
  // rectangle for a page out of range.
  platform::Rect rectForPageIndicator(std::int32_t page) const;
  // Keeps the origin; the row's size, at least 36 points high.
  void sizeToFit();

  float indicatorMargin() const { return indicatorMargin_; }
  void setIndicatorMargin(float margin);
  float indicatorDiameter() const { return indicatorDiameter_; }
  void setIndicatorDiameter(float diameter);
  unsigned alignment() const { return alignment_; }
  void setAlignment(unsigned alignment) { alignment_ = alignment; }
  unsigned verticalAlignment() const { return verticalAlignment_; }
  void setVerticalAlignment(unsigned alignment) { verticalAlignment_ = alignment; }
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool on) { hidesForSinglePage_ = on; }
  bool defersCurrentPageDisplay() const { return defersCurrentPageDisplay_; }
  void setDefersCurrentPageDisplay(bool on) { defersCurrentPageDisplay_ = on; }
  const std::shared_ptr<platform::Image>& pageIndicatorImage() const { return pageIndicatorImage_; }
  void setPageIndicatorImage(std::shared_ptr<platform::Image> image);
  const std::shared_ptr<platform::Image>& currentPageIndicatorImage() const { return currentPageIndicatorImage_; }
  void setCurrentPageIndicatorImage(std::shared_ptr<platform::Image> image);
  // Tints show at the next redraw; setting one does not redraw.
  std::optional<platform::Color> pageIndicatorTintColor() const { return pageIndicatorTintColor_; }
  void setPageIndicatorTintColor(std::optional<platform::Color> c) { pageIndicatorTintColor_ = c; }
  std::optional<platform::Color> currentPageIndicatorTintColor() const { return currentPageIndicatorTintColor_; }
  void setCurrentPageIndicatorTintColor(std::optional<platform::Color> c) { currentPageIndicatorTintColor_ = c; }

  // Images of single pages (an absent image removes one); pages out of
  // range are ignored. No redraw.
  void setImage(std::shared_ptr<platform::Image> image, std::int32_t page) { setImage(std::move(image), page, false); }
  void setCurrentImage(std::shared_ptr<platform::Image> image, std::int32_t page) {
    setImage(std::move(image), page, true);
  }
  std::shared_ptr<platform::Image> imageForPage(std::int32_t page) const { return imageForPage(page, false); }
  std::shared_ptr<platform::Image> currentImageForPage(std::int32_t page) const { return imageForPage(page, true); }

  float measuredIndicatorWidth() const { return measuredIndicatorWidth_; }
  float measuredIndicatorHeight() const { return measuredIndicatorHeight_; }

  void setFrame(const platform::Rect& frame) override;
  void drawRect(const platform::Rect& rect) override;
  // A tap left of the row's middle goes one page back, right of it one on.
  void touchesEnded(const platform::TouchSet& touches, const platform::Event* event) override;
  void describeForDump(platform::DumpAttributes& attributes) const override;

 private:
  void initialize();
  void updateMeasuredIndicatorSizes();
  double leftOffset() const;
  double topOffset() const;
  void renderPages(platform::DrawingContext& context, const platform::Rect& rect) const;
  void setImage(std::shared_ptr<platform::Image> image, std::int32_t page, bool current);
  std::shared_ptr<platform::Image> imageForPage(std::int32_t page, bool current) const;

  std::int32_t displayedPage_ = 0;  // lags currentPage_ while display is deferred
  float measuredIndicatorWidth_ = 4;
  float measuredIndicatorHeight_ = 4;
  std::map<std::int32_t, std::shared_ptr<platform::Image>> pageImages_;
  std::map<std::int32_t, std::shared_ptr<platform::Image>> currentPageImages_;
  bool hidesForSinglePage_ = false;
  bool defersCurrentPageDisplay_ = false;
  std::int32_t numberOfPages_ = 0;
  std::int32_t currentPage_ = 0;
  float indicatorMargin_ = 5;    // points between cells
  float indicatorDiameter_ = 4;  // points
  unsigned alignment_ = kDotPageControlAlignmentCenter;
  unsigned verticalAlignment_ = kDotPageControlVerticalAlignmentMiddle;
  std::shared_ptr<platform::Image> pageIndicatorImage_;
  std::optional<platform::Color> pageIndicatorTintColor_;
  std::shared_ptr<platform::Image> currentPageIndicatorImage_;
  std::optional<platform::Color> currentPageIndicatorTintColor_;
};

}  // namespace talvenor
