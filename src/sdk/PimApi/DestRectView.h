// The avatar screen's crop frame: a clear view that draws a white line one
// point wide along its bounds (stroke only), showing the square that is
// cut out of the picture.
//
// Thread safety: main thread only.
#pragma once

#include "platform/ui/view.h"

namespace talvenor {

class DestRectView final : public platform::View {
 public:
  using View::View;

  void drawRect(const platform::Rect& rect) override;
};

}  // namespace talvenor
