// The on-screen keyboard's part in text input: text views and fields take
// the window's focus through here, and the keyboard's show and hide
// notifications go out with the keyboard's frame (as "{{x, y}, {w, h}}"
// text, the platform's rectangle string form) under
// kKeyboardFrameEndUserInfoKey.
//
// Thread safety: main thread only.
#pragma once

#include "platform/graphics/geometry.h"

namespace talvenor::platform {

class View;

inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* kKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* kKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

class Keyboard final {
 public:
  // The keyboard's frame in screen coordinates when shown: 216 points high
  // at the bottom of the screen.
  static Rect frame();
  // Moves the window's focus to `view` (which must be in a window): the
  // old first responder resigns first, and the keyboard shows if it was
  // not up. False when the old one refuses to resign or view has no window.
  static bool takeFocus(View& view);
  // Drops the focus if `view` has it; the keyboard hides unless another
  // text input took the focus meanwhile.
  static void dropFocus(View& view);
  static bool hasFocus(const View& view);
};

}  // namespace talvenor::platform
