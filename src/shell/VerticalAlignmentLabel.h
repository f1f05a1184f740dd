// A label whose text sits at the top, the middle or the bottom of its
// frame, instead of always in the vertical centre. The loading overlay uses
// it top-aligned for its message.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/label.h"

namespace talvenor {

enum VerticalAlignment : int {
  VerticalAlignmentTop = 0,
  VerticalAlignmentMiddle = 1,
  VerticalAlignmentBottom = 2,
};

class VerticalAlignmentLabel : public platform::Label {
 public:
  explicit VerticalAlignmentLabel(platform::Rect frame = {}) : Label(frame) {}
  static std::shared_ptr<VerticalAlignmentLabel> create(platform::Rect frame = {}) {
    return std::make_shared<VerticalAlignmentLabel>(frame);
  }

  int verticalAlignment() const { return verticalAlignment_; }
  // Stores the alignment and asks for a redraw.
  void setVerticalAlignment(int alignment);

  // The platform's text rectangle moved vertically: to the bounds' top,
  // to their bottom, or centred for any other alignment value.
  platform::Rect textRectForBounds(const platform::Rect& bounds, int numberOfLines) const override;
  // Draws the text in the rectangle textRectForBounds gives for `rect`.
  void drawTextInRect(const platform::Rect& rect) override;

 private:
  int verticalAlignment_ = VerticalAlignmentTop;
};

// The label category: pads a label's text with line breaks so that it
// shows at the top (or bottom) of a label with a line limit. With L the
// height of one line in the label's font, M = L x the line limit and T the
// height of the text within the label's width and M, whole((M - T) / L)
// lines are added; nothing happens below one (so a label without a line
// limit is left alone).
void alignTop(platform::Label& label);
void alignBottom(platform::Label& label);

}  // namespace talvenor
