/*
 * Tests for ZoomPhotoView with a scroller that counts chrome toggles and an observer that counts
 * display-image notifications. A single tap posts the notification at once and toggles the chrome
 * only after a delay. A double tap cancels that pending toggle and switches the zoom between 1 and
 * the 5× maximum. The fixture's virtual clock and runUntil drive the delays and zoom animations.
 */
#include "shell/ZoomPhotoView.h"

#include <gtest/gtest.h>

#include "shell/app_fixture.h"
#include "platform/foundation/notification_center.h"

namespace talvenor::testing {
namespace {

using platform::Point;
using platform::Rect;

// Counts how often the viewer asks to toggle the chrome.
class CountingScroller final : public ZoomPhotoScroller {
 public:
  void toggleChromeDisplay() override { ++toggles; }
  int toggles = 0;
};

class ZoomPhotoViewTest : public AppTest {
 protected:
  // Members are initialised before this body runs, so scroller_ already exists when setScroller is
  // called and announcements_ is zero before the observer can fire.
  ZoomPhotoViewTest() {
    showRoot();
    viewer_ = ZoomPhotoView::create(Rect(0, 0, 320, 480));
    viewer_->setImage(platform::Image::imageNamed("wzd.png"));
    viewer_->setScroller(scroller_);
    root_->view()->addSubview(viewer_);
    // The returned token is kept as a member for the whole fixture's lifetime.
    token_ = platform::NotificationCenter::defaultCenter()->addObserver(
        kDisplayImageNotification, nullptr, [this](const platform::Notification&) { ++announcements_; });
  }

  std::shared_ptr<ZoomPhotoView> viewer_;
  std::shared_ptr<CountingScroller> scroller_ = std::make_shared<CountingScroller>();
  platform::NotificationToken token_;
  int announcements_ = 0;
};

TEST_F(ZoomPhotoViewTest, BuiltToFitItsPicture) {
  EXPECT_EQ(viewer_->maximumZoomScale(), 5.0);
  EXPECT_FALSE(viewer_->showsHorizontalScrollIndicator());
  EXPECT_FALSE(viewer_->showsVerticalScrollIndicator());
  EXPECT_EQ(viewer_->imageView()->frame(), Rect(0, 0, 320, 480));
  EXPECT_EQ(viewer_->imageView()->contentMode(), platform::ContentMode::ScaleAspectFit);
  EXPECT_FALSE(viewer_->isZoomed());
  // At scale 4 the rect is a quarter of the 320 x 480 view, 80 x 120, centred on the point: 100 −
  // 40 = 60 and 100 − 60 = 40.
  EXPECT_EQ(viewer_->zoomRectForScale(4, Point{100, 100}), Rect(60, 40, 80, 120));
}

// The notification is posted on the tap itself, but the toggle waits; after 0.5 seconds of virtual
// time it has fired once.
TEST_F(ZoomPhotoViewTest, SingleTapAnnouncesAtOnceAndTogglesLater) {
  window_->tapAt(Point{100, 100}, 1);
  EXPECT_EQ(announcements_, 1);
  EXPECT_EQ(scroller_->toggles, 0);
  clock_.advance(0.5);
  ASSERT_TRUE(runUntil([&] { return scroller_->toggles == 1; }));
}

// Only the first tap of a pair posts the notification. The second tap zooms to the 5× maximum and
// cancels the pending toggle.
TEST_F(ZoomPhotoViewTest, DoubleTapZoomsInAndBackOut) {
  window_->tapAt(Point{100, 100}, 1);
  window_->tapAt(Point{100, 100}, 2);
  EXPECT_EQ(announcements_, 1);  // the first tap of the pair announced
  ASSERT_TRUE(runUntil([&] { return viewer_->zoomScale() == 5.0; }));
  EXPECT_TRUE(viewer_->isZoomed());
  // Running a full second gives a pending toggle time to fire, so a count of zero shows it was
  // cancelled.
  runFor(1);
  EXPECT_EQ(scroller_->toggles, 0);  // the second tap cancelled the toggle

  // A second double tap while zoomed returns to scale 1.
  window_->tapAt(Point{100, 100}, 1);
  window_->tapAt(Point{100, 100}, 2);
  ASSERT_TRUE(runUntil([&] { return viewer_->zoomScale() == 1.0; }));
  EXPECT_FALSE(viewer_->isZoomed());
}

}  // namespace
}  // namespace talvenor::testing
