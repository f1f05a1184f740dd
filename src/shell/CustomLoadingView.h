// The loading overlay: a dimmed screen with a dark rounded panel holding a
// spinner and a message. Screens block the screen with it while a request
// runs and find it again by the tag they gave it; its message label has
// the tag 873.
//
// Each build step (initWithLoadingView) adds one full set of layers on top
// of the previous ones, so the overlay helpers, which build it twice, dim
// the screen twice and show their text on the upper panel.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace talvenor {

inline constexpr int kLoadingViewTextTag = 873;
// What the overlay shows when no text was given.
inline constexpr const char* kLoadingViewDefaultText = "正在加载,请稍后...";

class CustomLoadingView : public platform::View {
 public:
  using ClickBlock = std::function<void(int)>;

  // Use create(): the build step needs the view owned by a shared_ptr.
  explicit CustomLoadingView(platform::Rect frame) : View(frame) {}
  // A view with the frame and one set of layers built.
  static std::shared_ptr<CustomLoadingView> create(platform::Rect frame);

  // Adds one set of layers: the dimming, the panel (y 190 on a tall
  // screen, else 140), the spinning spinner and the message label showing
  // labelText, or the default text when that is empty.
  void initWithLoadingView();

  // Kept for screens that set it; the overlay itself never shows it.
  std::shared_ptr<platform::Label> tittle() const { return tittle_; }
  void setTittle(std::shared_ptr<platform::Label> label) { tittle_ = std::move(label); }
  const std::string& labelText() const { return labelText_; }
  void setLabelText(std::string text) { labelText_ = std::move(text); }
  const ClickBlock& myClick() const { return myClick_; }
  void setMyClick(ClickBlock block) { myClick_ = std::move(block); }

  // The tap target of the tappable overlay: calls myClick with 5.
  void bgClicked();

 private:
  std::shared_ptr<platform::Label> tittle_;
  std::string labelText_;
  ClickBlock myClick_;
};

}  // namespace talvenor
