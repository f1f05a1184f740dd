// The Pim SDK's short notice: a rounded translucent black box (280 x 45 by
// default, corner radius 10) with a picture and a line of text centred
// together as one line. Presented, it fades in to its destination opacity
// (0.75), holds, and fades out; the text and picture show only while the
// opacity is above 0.
//
// The background, picture and label are made on first use. The picture is
// shown at half its pixel size (pictures are made at twice the point size).
//
// Make notices with std::make_shared (the delayed fade holds them weakly).
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace talvenor {

class UINotifyView final : public platform::View {
 public:
  static constexpr double kDefaultRoundness = 10;
  static constexpr float kDefaultDestinationOpacity = 0.75f;
  static constexpr double kFontSize = 14;

  static platform::Rect defaultFrame() { return platform::Rect(0, 0, 280, 45); }
  static std::shared_ptr<UINotifyView> notifyViewWithImage(std::shared_ptr<platform::Image> image,
                                                           std::optional<std::string> text);

  // Use notifyViewWithImage, which also builds the parts.
  UINotifyView();
  // Sets the picture and text, the roundness, a clear border and the
  // opacities; adds the background, the picture and the label in that
  // order and lays them out. REQUIRES: owned by a shared_ptr.
  void initWithImage(std::shared_ptr<platform::Image> image, std::optional<std::string> text);

  // Fades in over `speed` seconds and, once faded in, fadeAfter(duration,
  // speed, completion). The notice is added to `view` when it is not in it.
  void presentWithDuration(double duration, double speed, const std::shared_ptr<platform::View>& view,
                           std::function<void()> completion);
  // After `delay` seconds fades out over `speed` seconds; then isAnimating
  // NO and the completion, when given.
  void fadeAfter(double delay, double speed, std::function<void()> completion);

  bool isAnimating() const { return isAnimating_; }
  void setIsAnimating(bool animating) { isAnimating_ = animating; }
  float currentOpacity() const { return currentOpacity_; }
  // The picture and text show when above 0; the background is black with
  // the value as its alpha.
  void setCurrentOpacity(float opacity);
  float destinationOpacity() const { return destinationOpacity_; }
  void setDestinationOpacity(float opacity) { destinationOpacity_ = opacity; }
  double roundness() const { return roundness_; }
  void setRoundness(double roundness);
  platform::Color borderColor() const { return borderColor_; }
  void setBorderColor(platform::Color color);
  bool bordered() const { return bordered_; }
  void setBordered(bool bordered) { bordered_ = bordered; }
  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> text);
  const std::shared_ptr<platform::Image>& image() const { return image_; }
  void setImage(std::shared_ptr<platform::Image> image);

  const std::shared_ptr<platform::View>& backgroundView();
  const std::shared_ptr<platform::ImageView>& imageView();
  const std::shared_ptr<platform::Label>& textLabel();

  // Puts the picture and the text side by side, centred together.
  void ajustTextAndImagePosition();

 private:
  platform::Size imageSize() const;

  platform::Color borderColor_ = platform::Color::clearColor();
  std::shared_ptr<platform::Image> image_;
  std::optional<std::string> text_;
  bool isAnimating_ = false;
  float destinationOpacity_ = kDefaultDestinationOpacity;
  std::shared_ptr<platform::View> backgroundView_;
  float currentOpacity_ = 0;
  std::shared_ptr<platform::Label> textLabel_;
  double roundness_ = kDefaultRoundness;
  bool bordered_ = false;
  std::shared_ptr<platform::ImageView> imageView_;
};

}  // namespace talvenor
