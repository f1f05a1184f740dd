// MySuspentionPointsBtn: the bank menus' "more" button, three white dots
// spread over `pointsWidth` and centred in the button, drawn as full discs.
// It has no title or image.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/button.h"

namespace talvenor {

class MySuspentionPointsBtn final : public platform::Button {
 public:
  explicit MySuspentionPointsBtn(platform::Rect frame);
  static std::shared_ptr<MySuspentionPointsBtn> create(platform::Rect frame) {
    return std::make_shared<MySuspentionPointsBtn>(frame);
  }

  // Stores the width the dots spread over and their radius.
  void setSuspentionPointsWidthAndPointRadius(double width, int radius);
  double pointsWidth() const { return pointsWidth_; }
  int pointRadius() const { return pointRadius_; }

  void drawRect(const platform::Rect& rect) override;

 private:
  double pointsWidth_ = 0;
  int pointRadius_ = 0;
};

}  // namespace talvenor
