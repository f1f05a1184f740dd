/*
 * Builds, places, shows, hides and draws a pop-up menu. showMenuInView runs the steps in order:
 * mkContentView makes one equal-sized row per item, setupFrameInView picks the arrow side and sets
 * arrowDirection_ and arrowPosition_, then the menu is put on a new overlay and grown out of the
 * arrow's tip. arrowPoint, dismissMenu and drawBackground all read the arrow fields, so they rely
 * on placement having run. A row's button calls performAction, which starts the shrinking
 * dismissal and then runs the item.
 */
#include <algorithm>

#include "platform/graphics/bezier_path.h"
#include "platform/ui/image_context.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/string_drawing.h"
#include "ui/PopMenu.h"

namespace talvenor {

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// The body colour when no class-wide tint is set.
const Color kDefaultTint{0.267, 0.303, 0.335, 1};
// Down and right arrows are drawn near-black whatever the tint.
const Color kDarkArrow{0.04, 0.04, 0.04, 1};
constexpr double kDefaultTitleFontSize = 16;
// The arrow's triangle reaches this far from its tip.
constexpr double kArrowReach = kPopMenuArrowSize + kPopMenuArrowOverlap;

platform::Font titleFont() { return PopMenu::titleFont().value_or(platform::Font::boldSystemFontOfSize(kDefaultTitleFontSize)); }

// A 1-by-1 rectangle at the point: the frame the menu grows from and shrinks into.
Rect pointRect(Point point) { return Rect(point.x, point.y, 1, 1); }

}  // namespace

PopMenuView::PopMenuView() : View(Rect()) {
  setBackgroundColor(Color::clearColor());
  setOpaque(true);
  // Alpha 0 keeps the menu invisible until the show animation raises it.
  setAlpha(0);
  layer().setShadowOpacity(0.5);
  layer().setShadowOffset(Size{2, 2});
  layer().setShadowRadius(2);
}

// ---- Rows ----

std::shared_ptr<platform::View> PopMenuView::mkContentView() {
  // The list is copied because removing subviews changes the live list; a rebuild drops the
  // previous content view too.
  const auto current = subviews();
  for (const auto& subview : current) subview->removeFromSuperview();
  // With no items nothing is built, and placement then works with a content size of 0 by 0.
  if (menuItems_.empty()) return nullptr;

  const platform::Font font = titleFont();
  // The widest image sets one image column for all rows, so titles line up whether or not their
  // row has an image.
  double imageColumn = 0;
  for (const auto& item : menuItems_) {
    if (item->image) imageColumn = std::max(imageColumn, item->image->size().width);
  }

  double rowHeight = 0;
  double rowWidth = 0;
  for (const auto& item : menuItems_) {
    const Size title = item->title.empty() ? Size{} : platform::sizeWithFont(item->title, font);
    const Size image = item->image ? item->image->size() : Size{};
    // Every row gets the tallest height found; e.g. a 19-point title beside a 24-point image gives
    // 24 + 10 = 34, which beats the 32 floor.
    rowHeight = std::max(rowHeight, std::max(title.height, image.height) + kPopMenuRowVerticalInset);
    // e.g. an 80-point title with a 24-point image column gives 80 + 24 + 8 + 32 = 144; a row
    // without an image skips the column and the gap.
    const double width =
        title.width + (item->image ? imageColumn + kPopMenuImageTitleGap : 0) + kPopMenuRowWidthAllowance;
    rowWidth = std::max(rowWidth, width);
  }
  rowHeight = std::max(rowHeight, kPopMenuLeastRowSize);
  rowWidth = std::max(rowWidth, kPopMenuLeastRowSize);

  // With that column, titles start at 24 + 16 + 8 = 48 and get 144 − 48 − 8 = 88 points of width;
  // without images they start at 16.
  const double titleLeft = imageColumn > 0 ? imageColumn + kPopMenuRowLeftInset + kPopMenuImageTitleGap
                                           : kPopMenuRowLeftInset;
  const double titleWidth = rowWidth - titleLeft - kPopMenuImageTitleGap;
  const Size separatorSize{rowWidth - 2 * kPopMenuRowLeftInset, 1};
  // None when the rows leave it no width.
  const auto separator = gradientLine(separatorSize);

  auto content = platform::View::create();
  content->setAutoresizingMask(0);
  content->setBackgroundColor(Color::clearColor());
  content->setOpaque(false);

  // The pointer is weak so a button does not keep its menu alive; shared_from_this requires the
  // menu to be owned by a shared_ptr, as create makes it.
  std::weak_ptr<PopMenuView> weakSelf = std::static_pointer_cast<PopMenuView>(shared_from_this());
  const double inset = kPopMenuRowVerticalInset / 2;
  double y = kPopMenuContentSpace;
  for (std::size_t i = 0; i < menuItems_.size(); ++i) {
    const auto& item = *menuItems_[i];
    auto row = platform::View::create(Rect(0, y, rowWidth, rowHeight));
    row->setAutoresizingMask(0);
    row->setBackgroundColor(Color::clearColor());
    row->setOpaque(false);
    content->addSubview(row);

    if (item.enabled()) {
      auto button = std::make_shared<platform::Button>(platform::ButtonType::Custom, row->bounds());
      // The tag is the item's index, which performAction reads back.
      button->setTag(static_cast<int>(i));
      button->setEnabled(true);
      button->setBackgroundColor(Color::clearColor());
      button->setOpaque(false);
      button->setAutoresizingMask(0);
      button->addTarget(
          this,
          [weakSelf](platform::Control& control) {
            if (auto menu = weakSelf.lock()) menu->performAction(static_cast<platform::Button&>(control));
          },
          platform::kControlEventTouchUpInside);
      row->addSubview(button);
    }

    if (!item.title.empty()) {
      // A title with neither a button nor an image spans the row between the two 16-point insets,
      // instead of starting after the image column.
      const Rect frame = item.enabled() || item.image
                             ? Rect(titleLeft, inset, titleWidth, rowHeight - kPopMenuRowVerticalInset)
                             : Rect(kPopMenuRowLeftInset, inset, rowWidth - 2 * kPopMenuRowLeftInset,
                                    rowHeight - kPopMenuRowVerticalInset);
      auto label = platform::Label::create(frame);
      label->setText(item.title);
      label->setFont(font);
      label->setTextAlignment(item.alignment);
      // Without either colour, the label keeps its default text colour.
      if (auto colour = item.foreColor ? item.foreColor : item.normalColor) label->setTextColor(*colour);
      label->setBackgroundColor(Color::clearColor());
      label->setAutoresizingMask(0);
      row->addSubview(label);
    }

    if (item.image) {
      auto imageView = std::make_shared<platform::ImageView>(
          Rect(kPopMenuRowLeftInset, inset, imageColumn, rowHeight - kPopMenuRowVerticalInset));
      imageView->setImage(item.image);
      imageView->setClipsToBounds(true);
      // The image is centred and clipped, so an image taller than the row is cut rather than
      // scaled.
      imageView->setContentMode(platform::ContentMode::Center);
      imageView->setAutoresizingMask(0);
      row->addSubview(imageView);
    }

    if (i + 1 < menuItems_.size()) {
      auto line = std::make_shared<platform::ImageView>(separator);
      // Every row but the last gets a separator one point below its bottom, inside the 2-point gap
      // added next; when gradientLine gives no image, the line view takes the planned size.
      line->setFrame(Rect(Point{kPopMenuRowLeftInset, rowHeight + 1}, separator ? separator->size() : separatorSize));
      line->setContentMode(platform::ContentMode::Left);
      row->addSubview(line);
      y += kPopMenuRowGap;
    }
    y += rowHeight;
  }
  // The content height is both margins plus the rows and the gaps; e.g. three 34-point rows give
  // 10 + 102 + 4 + 10 = 126.
  content->setFrame(Rect(0, 0, rowWidth, y + kPopMenuContentSpace));
  return content;
}

// ---- Placement ----

void PopMenuView::setupFrameInView(const platform::View& container, Rect rect) {
  const Size bounds = container.bounds().size;
  const double W = bounds.width, H = bounds.height;
  const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
  const Size content = contentView_ ? contentView_->frame().size : Size{};
  const double cw = content.width, ch = content.height;
  const double xm = x + w / 2, ym = y + h / 2;
  const double margin = kPopMenuContainerMargin;
  const double arrow = kPopMenuArrowSize;

  auto clampedLeft = [&] {
    // The menu is centred on the rectangle's middle, then pushed inside the 5-point margins; the
    // right check runs last, so content wider than the container ends up against the right margin.
    double left = xm - cw / 2;
    if (left < margin) left = margin;
    if (left + cw + margin > W) left = W - cw - margin;
    return left;
  };
  auto clampedTop = [&] {
    double top = ym - ch / 2;
    if (top < margin) top = margin;
    if (top + ch + margin > H) top = H - ch - margin;
    return top;
  };
  auto setContentFrame = [&](Rect frame) {
    if (contentView_) contentView_->setFrame(frame);
  };

  // Sides are tried in the order below, above, right, left, and a side is taken only when the menu
  // plus the 12-point arrow strictly fits. E.g. with container height 480, rectangle y 100 and h
  // 40, and content height 126: 138 < 340, so the arrow points up and the menu starts at y 140.
  if (ch + arrow < H - (y + h)) {
    arrowDirection_ = PopMenuArrowDirection::Up;
    const double left = clampedLeft();
    // This is the tip's offset from the menu's left edge, so the arrow still points at the
    // rectangle's middle after clamping; e.g. xm 20, cw 144 and W 320 clamp left to 5, and the tip
    // sits 15 points in.
    arrowPosition_ = xm - left;
    // The content sits below the 12-point arrow strip, which the frame's height includes.
    setContentFrame(Rect(0, arrow, cw, ch));
    setFrame(Rect(left, y + h, cw, ch + arrow));
  } else if (ch + arrow < y) {
    arrowDirection_ = PopMenuArrowDirection::Down;
    const double left = clampedLeft();
    arrowPosition_ = xm - left;
    setContentFrame(Rect(0, 0, cw, ch));
    // The menu's bottom edge meets the rectangle's top.
    setFrame(Rect(left, y - (ch + arrow), cw, ch + arrow));
  } else if (cw + arrow < W - (x + w)) {
    arrowDirection_ = PopMenuArrowDirection::Left;
    const double top = clampedTop();
    arrowPosition_ = ym - top;
    setContentFrame(Rect(arrow, 0, cw, ch));
    // The arrow strip is on the menu's left, and the menu starts at the rectangle's right edge.
    setFrame(Rect(x + w, top, cw + arrow, ch));
  } else if (cw + arrow < x) {
    arrowDirection_ = PopMenuArrowDirection::Right;
    const double top = clampedTop();
    arrowPosition_ = ym - top;
    setContentFrame(Rect(0, 0, cw, ch));
    setFrame(Rect(x - (cw + arrow), top, cw + arrow, ch));
  } else {
    arrowDirection_ = PopMenuArrowDirection::None;
    setFrame(Rect((W - cw) / 2, (H - ch) / 2, cw, ch));
  }
}

Point PopMenuView::arrowPoint() const {
  const Rect f = frame();
  switch (arrowDirection_) {
    case PopMenuArrowDirection::Up: return Point{f.minX() + arrowPosition_, f.minY()};
    case PopMenuArrowDirection::Down: return Point{f.minX() + arrowPosition_, f.maxY()};
    case PopMenuArrowDirection::Left: return Point{f.minX(), f.minY() + arrowPosition_};
    case PopMenuArrowDirection::Right: return Point{f.maxX(), f.minY() + arrowPosition_};
    case PopMenuArrowDirection::None: break;
  }
  // With no arrow, the menu grows from and shrinks to its centre.
  return center();
}

// ---- Showing and dismissal ----

void PopMenuView::showMenuInView(const std::shared_ptr<platform::View>& container, Rect rect,
                                 const PopMenuItems& items) {
  // The order matters: the rows must exist before placement measures them, and placement must run
  // before arrowPoint.
  menuItems_ = items;
  contentView_ = mkContentView();
  if (contentView_) addSubview(contentView_);
  setupFrameInView(*container, rect);

  auto overlay = std::make_shared<PopMenuOverlay>(container->bounds());
  // The overlay, and through it the container, now own the menu, so it stays on screen without
  // PopMenu holding it.
  overlay->addSubview(std::static_pointer_cast<platform::View>(shared_from_this()));
  container->addSubview(overlay);

  // The rows are hidden while the frame grows from a point, and are shown only in the completion,
  // whether or not the animation finished.
  if (contentView_) contentView_->setHidden(true);
  // The placed frame is saved as the animation's end before the menu shrinks to the tip.
  const Rect target = frame();
  setFrame(pointRect(arrowPoint()));
  // The captured shared_ptr keeps the menu alive through the animation.
  auto self = std::static_pointer_cast<PopMenuView>(shared_from_this());
  View::animateWithDuration(
      kPopMenuAnimationSeconds,
      [self, target] {
        self->setAlpha(1);
        self->setFrame(target);
      },
      [self](bool) {
        if (self->contentView_) self->contentView_->setHidden(false);
      });
}

void PopMenuView::removeFromScreen() {
  auto parent = superview();
  // The overlay is removed only when it is the parent, so a menu added elsewhere just leaves its
  // superview.
  if (std::dynamic_pointer_cast<PopMenuOverlay>(parent)) parent->removeFromSuperview();
  removeFromSuperview();
}

void PopMenuView::dismissMenu(bool animated) {
  // No superview means the menu is already off screen, so repeated non-animated calls do nothing.
  if (!superview()) return;
  if (!animated) {
    removeFromScreen();
    return;
  }
  if (contentView_) contentView_->setHidden(true);
  // The tip is computed from the current frame and the arrow fields kept from placement.
  const Rect tip = pointRect(arrowPoint());
  auto self = std::static_pointer_cast<PopMenuView>(shared_from_this());
  View::animateWithDuration(
      kPopMenuAnimationSeconds,
      [self, tip] {
        self->setAlpha(0);
        self->setFrame(tip);
      },
      [self](bool) { self->removeFromScreen(); });
}

void PopMenuView::performAction(platform::Button& sender) {
  // The dismissal animation starts first; the item then runs at once, without waiting for the
  // animation.
  dismissMenu(true);
  // The tag is checked against the item count, so an index out of range runs nothing.
  const auto index = static_cast<std::size_t>(sender.tag());
  if (index < menuItems_.size()) menuItems_[index]->performAction();
}

// ---- Drawing ----

std::shared_ptr<platform::Image> PopMenuView::gradientImageWithSize(Size size, const std::vector<double>& locations,
                                                                    const std::vector<Color>& colours) {
  std::vector<platform::GradientStop> stops;
  // Stops pair locations and colours by index; extra entries in the longer list are dropped.
  for (std::size_t i = 0; i < std::min(locations.size(), colours.size()); ++i) stops.push_back({locations[i], colours[i]});
  platform::beginImageContextWithOptions(size, false, 0);
  if (auto* context = platform::DrawingContext::current()) {
    // The gradient runs left to right across the full width, so the image varies only
    // horizontally.
    context->drawLinearGradient(stops, Point{0, 0}, Point{size.width, 0});
  }
  auto image = platform::imageFromCurrentImageContext();
  platform::endImageContext();
  return image;
}

std::shared_ptr<platform::Image> PopMenuView::gradientLine(Size size) {
  const Color grey{0.44, 0.44, 0.44, 1};
  // Alpha climbs through 0.1, 0.4 and 0.7 to the middle and falls back, so the line fades at both
  // ends.
  return gradientImageWithSize(size, {0, 0.2, 0.5, 0.8, 1},
                               {grey.withAlpha(0.1), grey.withAlpha(0.4), grey.withAlpha(0.7), grey.withAlpha(0.4),
                                grey.withAlpha(0.1)});
}

std::shared_ptr<platform::Image> PopMenuView::selectedImage(Size size) {
  return gradientImageWithSize(size, {0, 1}, {Color{0.216, 0.471, 0.871, 1}, Color{0.059, 0.353, 0.839, 1}});
}

void PopMenuView::drawRect(const Rect& rect) {
  (void)rect;
  // Draws over the whole bounds, not just the rectangle passed in.
  if (auto* context = platform::DrawingContext::current()) drawBackground(bounds(), *context);
}

void PopMenuView::drawBackground(Rect frame, platform::DrawingContext& context) const {
  double x0 = frame.minX(), y0 = frame.minY(), x1 = frame.maxX(), y1 = frame.maxY();
  Color tint = kDefaultTint;
  // Only the tint's red, green and blue are used; its alpha is replaced with 1.
  if (auto set = PopMenu::tintColor()) tint = Color{set->red, set->green, set->blue, 1};

  const double tip = arrowPosition_;
  // Half the arrow's base equals its depth, so the triangle is 24 points wide.
  const double half = kPopMenuArrowSize;
  auto triangle = [&context](Color colour, Point a, Point b, Point c) {
    platform::BezierPath path;
    path.moveToPoint(a);
    path.addLineToPoint(b);
    path.addLineToPoint(c);
    context.setFillColor(colour);
    platform::DrawingContext::pushContext(&context);
    path.fill();
    platform::DrawingContext::popContext();
  };
  switch (arrowDirection_) {
    case PopMenuArrowDirection::Up:
      // The base lies 15 points from the tip, 3 past the 12-point strip, so the triangle reaches
      // into the body and leaves no seam; the body's edge then moves in by the strip.
      triangle(tint, {tip, y0}, {tip + half, y0 + kArrowReach}, {tip - half, y0 + kArrowReach});
      y0 += kPopMenuArrowSize;
      break;
    case PopMenuArrowDirection::Down:
      triangle(kDarkArrow, {tip, y1}, {tip + half, y1 - kArrowReach}, {tip - half, y1 - kArrowReach});
      y1 -= kPopMenuArrowSize;
      break;
    case PopMenuArrowDirection::Left:
      triangle(tint, {x0, tip}, {x0 + kArrowReach, tip - half}, {x0 + kArrowReach, tip + half});
      x0 += kPopMenuArrowSize;
      break;
    case PopMenuArrowDirection::Right:
      triangle(kDarkArrow, {x1, tip}, {x1 - kArrowReach, tip - half}, {x1 - kArrowReach, tip + half});
      x1 -= kPopMenuArrowSize;
      break;
    case PopMenuArrowDirection::None: break;
  }

  const auto body = platform::BezierPath::pathWithRoundedRect(Rect(x0, y0, x1 - x0, y1 - y0), kPopMenuCornerRadius);
  // pushContext makes this context current for the path's clip; the clip comes after the
  // triangle's fill, so it cannot cut the arrow.
  platform::DrawingContext::pushContext(&context);
  body.addClip();
  platform::DrawingContext::popContext();
  const bool sideways =
      arrowDirection_ == PopMenuArrowDirection::Left || arrowDirection_ == PopMenuArrowDirection::Right;
  // Both stops are the tint, so the body is a flat tint fill confined to the rounded clip; only
  // the gradient's axis changes with the arrow's side.
  context.drawLinearGradient({{0, tint}, {1, tint}}, Point{x0, y0}, sideways ? Point{x1, y0} : Point{x0, y1});
}

}  // namespace talvenor
