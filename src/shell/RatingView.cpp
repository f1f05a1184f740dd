#include "shell/RatingView.h"

#include "shell/BundlePicture.h"

namespace talvenor {

using platform::Rect;

std::shared_ptr<RatingView> RatingView::create(Rect frame) {
  auto view = std::make_shared<RatingView>(frame);
  view->commonInit();
  return view;
}

void RatingView::commonInit() {
  const platform::Size size = frame().size;
  const Rect whole(0, 0, size.width, size.height);
  background_ = std::make_shared<platform::ImageView>(whole);
  background_->setImage(bundlePicture("进度条.png"));
  foreground_ = std::make_shared<platform::ImageView>(whole);
  foreground_->setImage(bundlePicture("进度条2.png"));
  // Anchored at the left without scaling, so cutting the view's width
  // uncovers the bar instead of squeezing it.
  foreground_->setContentMode(platform::ContentMode::Left);
  foreground_->setClipsToBounds(true);
  addSubview(background_);
  addSubview(foreground_);
}

void RatingView::setRating(float rating) {
  rating_ = rating;
  foreground_->setFrame(Rect(0, 0, frame().size.width * rating, foreground_->frame().size.height));
}

}  // namespace talvenor
