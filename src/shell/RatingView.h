// A horizontal fill bar: the picture "进度条.png" with "进度条2.png" over
// it, cut at its right to the rated fraction of the width. The user's-banks
// tab shows download progress with it.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/image_view.h"
#include "platform/ui/view.h"

namespace talvenor {

class RatingView : public platform::View {
 public:
  // Use create(): the view must be owned by a shared_ptr to build itself.
  explicit RatingView(platform::Rect frame) : View(frame) {}
  static std::shared_ptr<RatingView> create(platform::Rect frame);

  float rating() const { return rating_; }
  // Stores the fraction (0 to 1) and cuts the upper picture to it.
  void setRating(float rating);

  std::shared_ptr<platform::ImageView> backgroundImageView() const { return background_; }
  std::shared_ptr<platform::ImageView> foregroundImageView() const { return foreground_; }

 private:
  void commonInit();

  float rating_ = 0;
  std::shared_ptr<platform::ImageView> background_;
  std::shared_ptr<platform::ImageView> foreground_;
};

}  // namespace talvenor
