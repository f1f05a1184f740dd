// The small controls: a page control (dots for pages, a tap on either side
// moves one page and sends value-changed), an activity indicator (spinning
// or not, hidden when stopped if asked) and a switch (a tap toggles it and
// sends value-changed).
//
// Thread safety: main thread only.
#pragma once

#include <optional>

#include "platform/ui/control.h"

namespace talvenor::platform {

class PageControl : public Control {
 public:
  explicit PageControl(Rect frame = {}) : Control(frame) {}

  long numberOfPages() const { return numberOfPages_; }
  void setNumberOfPages(long pages);
  long currentPage() const { return currentPage_; }
  // Clamped to the pages there are.
  void setCurrentPage(long page);
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool on) { hidesForSinglePage_ = on; }
  std::optional<Color> pageIndicatorTintColor() const { return pageTint_; }
  void setPageIndicatorTintColor(std::optional<Color> c) { pageTint_ = c; }
  std::optional<Color> currentPageIndicatorTintColor() const { return currentTint_; }
  void setCurrentPageIndicatorTintColor(std::optional<Color> c) { currentTint_ = c; }
  // The size the dots need: 16 points a page, 36 high.
  Size sizeForNumberOfPages(long pages) const { return Size{16.0 * static_cast<double>(pages), 36}; }

  void describeForDump(DumpAttributes& attributes) const override;

 protected:
  void didTapInside(const Touch& touch) override;

 private:
  long numberOfPages_ = 0;
  long currentPage_ = 0;
  bool hidesForSinglePage_ = false;
  std::optional<Color> pageTint_;
  std::optional<Color> currentTint_;
};

enum class ActivityIndicatorViewStyle { WhiteLarge, White, Gray };

class ActivityIndicatorView : public View {
 public:
  explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);

  ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
  void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style) { style_ = style; }
  std::optional<Color> color() const { return color_; }
  void setColor(std::optional<Color> c) { color_ = c; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool on);
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }

  void describeForDump(DumpAttributes& attributes) const override;

 private:
  ActivityIndicatorViewStyle style_;
  std::optional<Color> color_;
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
};

class Switch : public Control {
 public:
  // A switch has the platform's fixed size, 51 x 31.
  explicit Switch(Rect frame = {});

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  std::optional<Color> onTintColor() const { return onTint_; }
  void setOnTintColor(std::optional<Color> c) { onTint_ = c; }

  void describeForDump(DumpAttributes& attributes) const override;

 protected:
  void didTapInside(const Touch& touch) override;

 private:
  bool on_ = false;
  std::optional<Color> onTint_;
};

}  // namespace talvenor::platform
