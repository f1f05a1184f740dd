// The zoomable picture viewer: a scroll view holding one picture that fits
// the view with its aspect kept. A double tap zooms to 5 x around the tap
// (or back out when zoomed); a single tap announces "displayimg", on which
// the screen that opened the viewer closes it.
//
// The first tap of a double tap is a single tap too, so it announces
// "displayimg" as well; the second tap cancels the chrome toggle that the
// first one scheduled.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/scroll_view.h"

namespace talvenor {

inline constexpr const char* kDisplayImageNotification = "displayimg";

// What a viewer's scroller hears half a second after a single tap.
class ZoomPhotoScroller {
 public:
  virtual ~ZoomPhotoScroller() = default;
  virtual void toggleChromeDisplay() = 0;
};

class ZoomPhotoView : public platform::ScrollView, private platform::ScrollViewDelegate {
 public:
  // Use create(): the view must be owned by a shared_ptr to build itself.
  explicit ZoomPhotoView(platform::Rect frame) : ScrollView(frame) {}
  ~ZoomPhotoView() override;
  static std::shared_ptr<ZoomPhotoView> create(platform::Rect frame);

  std::shared_ptr<platform::ImageView> imageView() const { return imageView_; }
  void setImage(std::shared_ptr<platform::Image> image);
  // Not held; nothing in the application sets one.
  void setScroller(const std::shared_ptr<ZoomPhotoScroller>& scroller) { scroller_ = scroller; }
  int index() const { return index_; }
  void setIndex(int index) { index_ = index; }

  bool isZoomed() const;
  // The rectangle of frame size / scale centred on the point.
  platform::Rect zoomRectForScale(double scale, platform::Point center) const;
  // Zooms back to the bounds when zoomed, else to the maximum scale
  // around the point (animated).
  void zoomToLocation(platform::Point point);
  void toggleChromeDisplay();

  void layoutSubviews() override;
  void touchesBegan(const platform::TouchSet& touches, const platform::Event* event) override;
  void touchesEnded(const platform::TouchSet& touches, const platform::Event* event) override;

  // Kept for rotation and resetting; nothing calls them.
  void turnOffZoom();
  void changeTheSubviews();
  void setMaxMinZoomScalesForCurrentBounds();
  platform::Point pointToCenterAfterRotation() const;
  double scaleToRestoreAfterRotation() const;
  void restoreCenterPoint(platform::Point oldCenter, double oldScale);

 private:
  void loadSubviewsWithFrame(platform::Rect frame);
  std::shared_ptr<platform::View> viewForZoomingInScrollView(platform::ScrollView&) override { return imageView_; }

  std::shared_ptr<platform::ImageView> imageView_;
  std::weak_ptr<ZoomPhotoScroller> scroller_;
  int index_ = 0;
};

}  // namespace talvenor
