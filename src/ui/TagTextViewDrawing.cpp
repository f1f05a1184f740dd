// The text area, drawing with images and shadow, and sizing of TagTextView.
#include <cmath>
#include <limits>

#include "platform/ui/image.h"
#include "ui/TagTextView.h"

namespace talvenor {

using platform::DrawingContext;
using platform::Rect;
using platform::TextFrame;

// Moving or removing the path changes the text area, so the converted text and layout are dropped
// and made again at next use, then a redraw is asked for.
void TagTextView::setPath(std::optional<platform::BezierPath> path) {
  path_ = std::move(path);
  didMakeChanges();
  askForRedraw();
}

// The shadow only affects drawing, so the layout is kept and only a redraw is asked for.
void TagTextView::setShadowColor(std::optional<platform::Color> color) {
  shadowColor_ = color;
  askForRedraw();
}

void TagTextView::setShadowOffset(platform::Size offset) {
  shadowOffset_ = offset;
  askForRedraw();
}

// A path's bounds may have a non-zero origin; without a path the area always starts at (0, 0),
// whatever the view's bounds origin.
Rect TagTextView::textArea() const {
  if (path_) return path_->bounds();
  return Rect(0, 0, bounds().width(), bounds().height());
}

// Without text this is an empty frame, so callers that walk its lines find none.
TextFrame TagTextView::layoutFrame() {
  updateFramesetterIfNeeded();
  if (!framesetter_) return TextFrame();
  return TextFrame::make(*framesetter_, textArea());
}

// Returns at once until the flag is cleared by a change; attributedString() may parse the text
// again before its result is copied in.
void TagTextView::updateFramesetterIfNeeded() {
  if (updatedFramesetter_) return;
  framesetter_ = attributedString();
  updatedAttrString_ = true;
  updatedFramesetter_ = true;
}

platform::Size TagTextView::suggestedSizeConstrainedToSize(platform::Size size) {
  updateFramesetterIfNeeded();
  if (!framesetter_) return platform::Size{};
  platform::Size needed = TextFrame::suggestFrameSize(*framesetter_, size);
  // Both sides are rounded up to whole points: a needed 100.2 x 40.5 becomes 101 x 41.
  return platform::Size{std::ceil(needed.width), std::ceil(needed.height)};
}

void TagTextView::fitToSuggestedHeight() {
  Rect frame = this->frame();
  platform::Size suggested =
      suggestedSizeConstrainedToSize(platform::Size{frame.width(), std::numeric_limits<float>::max()});
  frame.size.height = suggested.height;
  setFrame(frame);
}

void TagTextView::drawRect(const Rect& rect) {
  DrawingContext* context = DrawingContext::current();
  if (!context) return;
  // The background is filled before any text, in clear when the view has no background colour.
  context->setFillColor(backgroundColor().value_or(platform::Color::clearColor()));
  context->fillRect(rect);
  updateFramesetterIfNeeded();
  TextFrame frame = layoutFrame();
  if (framesetter_) {
    // Images are drawn before the shadow is set and before the coordinate flip, so they get no
    // shadow and are placed in top-down view coordinates.
    if (!images_.empty()) drawImages();
    if (shadowColor_) context->setShadowWithColor(shadowOffset_, 0, shadowColor_);
    // The text frame draws in bottom-up coordinates: moving the origin down by the height and
    // mirroring y puts its lines the right way up in the view.
    context->setTextMatrix(platform::AffineTransform());
    context->translateCTM(0, bounds().height());
    context->scaleCTM(1, -1);
    frame.draw(*context);
  }
  // The delegate is told after every draw, including one with no text.
  if (auto delegate = delegate_.lock(); delegate && delegate->answersFinishedRendering()) {
    delegate->tagTextViewfinishedRendering(*this);
  }
}

void TagTextView::drawImages() {
  TextFrame frame = layoutFrame();
  // Sizes come from the frame, not the bounds.
  const double H = this->frame().height();
  const double W = this->frame().width();
  // Index of the next image element to place; each image is placed at most once, in text order.
  std::size_t next = 0;
  for (const platform::TextLine& line : frame.lines()) {
    if (next >= images_.size()) break;
    const TagTextNode& node = *images_[next];
    // The image shows below the line of its "\n": at the first line that
    // starts after it.
    if (line.range.location <= node.styleRange().location) continue;
    // With an image at location 10 and lines starting at 0, 8 and 15, the lines at 0 and 8 are
    // skipped and the image goes with the line at 15.
    ++next;
    std::shared_ptr<platform::Image> image = platform::Image::imageNamed(node.imageName());
    if (!image) continue;
    const platform::EdgeInsets& inset = node.style().paragraphInset();
    const platform::Size size = image->size();
    double x = 0;
    // Alignment 0 puts the image at the left inset, 2 centres it in the full width ignoring
    // insets, and any other value puts it against the right edge less the right inset.
    switch (node.style().textAlignment()) {
      case 0:
        x = inset.left;
        break;
      case 2:
        x = (W - size.width) * 0.5;
        break;
      default:
        x = W - size.width - inset.right;
        break;
    }
    // When the insets and image overflow the width, the image is squeezed to the full width: W
    // 300, insets 10 + 10, image 290 gives 310 > 300, so width 300; the height is kept.
    const double width = inset.left + inset.right + size.width > W ? W : size.width;
    // The image ends at the top of its line: H 200, origin y 150, ascent 12 and image height 30
    // put it at y 8, reaching the line top at 38, moved down by the top inset.
    const double y = H - frame.lineOrigin(line).y - line.ascent - size.height + inset.top;
    image->drawInRect(Rect(x, y, width, size.height).integral());
  }
}

}  // namespace talvenor
