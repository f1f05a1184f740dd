// An image view: shows an image (or its highlighted image) placed by the
// view's content mode, and can cycle through animation images. It takes no
// touches by default.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/image.h"
#include "platform/ui/view.h"

namespace talvenor::platform {

class ImageView : public View {
 public:
  explicit ImageView(Rect frame = {});
  // Sized to the image.
  explicit ImageView(std::shared_ptr<Image> image);

  std::shared_ptr<Image> image() const { return image_; }
  void setImage(std::shared_ptr<Image> image);
  std::shared_ptr<Image> highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(std::shared_ptr<Image> image) { highlightedImage_ = std::move(image); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool on) { highlighted_ = on; }

  const std::vector<std::shared_ptr<Image>>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<std::shared_ptr<Image>> images) { animationImages_ = std::move(images); }
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  int animationRepeatCount() const { return animationRepeatCount_; }
  void setAnimationRepeatCount(int count) { animationRepeatCount_ = count; }
  void startAnimating() { animating_ = !animationImages_.empty(); }
  void stopAnimating() { animating_ = false; }
  bool isAnimating() const { return animating_; }

  // Where the shown image lands within the bounds under the content mode.
  Rect imageRect() const;

  void drawRect(const Rect& rect) override;
  Size sizeThatFits(Size size) const override;
  void describeForDump(DumpAttributes& attributes) const override;

 private:
  std::shared_ptr<Image> shownImage() const;

  std::shared_ptr<Image> image_;
  std::shared_ptr<Image> highlightedImage_;
  bool highlighted_ = false;
  std::vector<std::shared_ptr<Image>> animationImages_;
  double animationDuration_ = 0;
  int animationRepeatCount_ = 0;
  bool animating_ = false;
};

}  // namespace talvenor::platform
