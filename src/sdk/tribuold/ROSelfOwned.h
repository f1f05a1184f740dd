// ROSelfOwned: how the older Tribu client's screens own themselves while
// shown. The creator makes one, calls show() and keeps no reference; the
// screen holds itself here from show() until its views have left the
// window, so an exit animation, its web view or a late reply never finds
// it gone.
//
// Thread safety: main thread only.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace talvenor {

template <typename Self>
class ROSelfOwned {
 public:
  // The screens of this kind that hold themselves now, oldest first.
  static std::vector<std::shared_ptr<Self>>& shownControllers() {
    static std::vector<std::shared_ptr<Self>> shown;
    return shown;
  }
  static std::shared_ptr<Self> lastShown() {
    return shownControllers().empty() ? nullptr : shownControllers().back();
  }
  // The last of them that is a T, or nullptr.
  template <typename T>
  static std::shared_ptr<T> lastShownOfKind() {
    const auto& shown = shownControllers();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
      if (auto controller = std::dynamic_pointer_cast<T>(*it)) return controller;
    }
    return nullptr;
  }

 protected:
  void holdSelf(std::shared_ptr<Self> self) {
    auto& shown = shownControllers();
    if (std::find(shown.begin(), shown.end(), self) == shown.end()) shown.push_back(std::move(self));
  }
  void releaseSelf(const Self* self) {
    auto& shown = shownControllers();
    std::erase_if(shown, [self](const std::shared_ptr<Self>& each) { return each.get() == self; });
  }
};

}  // namespace talvenor
