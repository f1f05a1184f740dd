// ROGlobalStyle: the older Tribu client's colours and the pad test, and
// ROCloseButton, the round close control drawn in code.
//
// Thread safety: ROGlobalStyle's functions may be called from any thread;
// ROCloseButton belongs to the main thread.
#pragma once

#include <memory>

#include "platform/graphics/color.h"
#include "platform/ui/button.h"

namespace talvenor {

class ROGlobalStyle final {
 public:
  ROGlobalStyle() = delete;
  static platform::Color tribuBlueColor() { return platform::Color::fromRGB255(0, 94, 172); }
  static platform::Color tribuPageColor() { return platform::Color::fromRGB255(243, 250, 255); }
  static platform::Color borderGrayColor() { return platform::Color::fromRGBA(0.3, 0.3, 0.3, 0.8); }
  static platform::Color borderBlackColor() { return platform::Color::fromRGBA(0.3, 0.3, 0.3, 1); }
  static platform::Color borderBlueColor() { return platform::Color::fromRGBA(58.7 / 255, 89.3 / 255, 153.0 / 255, 1); }
  static bool isPad();
};

// A 30 × 30 button drawing a white-rimmed black circle with a white cross.
class ROCloseButton final : public platform::Button {
 public:
  static std::shared_ptr<ROCloseButton> closeButtonForRODialog();
  void drawRect(const platform::Rect& rect) override;
};

}  // namespace talvenor
