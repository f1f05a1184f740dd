// AllClassityView: the home tab's all-categories page. For now an empty
// page; `refreshTheView` reloads it once it has content.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/view.h"

namespace talvenor {

class AllClassityView final : public platform::View {
 public:
  explicit AllClassityView(platform::Rect frame) : View(frame) {}
  // Reloads the page; counted so the home tab's pull-down can be seen.
  void refreshTheView() { ++refreshCount_; }
  int refreshCount() const { return refreshCount_; }

 private:
  int refreshCount_ = 0;
};

}  // namespace talvenor
