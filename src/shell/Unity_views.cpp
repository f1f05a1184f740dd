// Unity's measuring, the indicators and dialog over the key window, and
// the loading overlays over the root controller's view.
#include <algorithm>
#include <memory>

#include "shell/AppShellHost.h"
#include "shell/STProgressView.h"
#include "shell/Unity.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/image_context.h"
#include "platform/ui/string_drawing.h"
#include "platform/ui/window.h"

namespace talvenor {

using platform::Rect;
using platform::Size;
using platform::View;

namespace {

std::shared_ptr<platform::Window> keyWindow() {
  return platform::Application::sharedApplication()->keyWindow();
}

void addOverlay(const std::shared_ptr<View>& host, int tag, const std::string& text,
                CustomLoadingView::ClickBlock clickBlock) {
  // The overlay takes the host's frame as its own, so it covers the host only when the host's
  // origin is at zero.
  auto overlay = CustomLoadingView::create(host->frame());
  overlay->setLabelText(text);
  // A second set of layers: the upper panel shows the caller's text.
  overlay->initWithLoadingView();
  overlay->setTag(tag);
  if (clickBlock) {
    overlay->setMyClick(std::move(clickBlock));
    overlay->setUserInteractionEnabled(true);
    // The recognizer belongs to the overlay, so a strong capture here would keep the overlay alive
    // through its own gesture.
    std::weak_ptr<CustomLoadingView> weak = overlay;
    overlay->addGestureRecognizer(
        std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
          if (auto view = weak.lock()) view->bgClicked();
        }));
  }
  host->addSubview(overlay);
}

// The host's direct subviews with the tag (a copy: callers remove them).
std::vector<std::shared_ptr<View>> overlaysTagged(const std::shared_ptr<View>& host, int tag) {
  std::vector<std::shared_ptr<View>> found;
  if (!host) return found;
  // Only direct subviews are checked; tagged views nested deeper are not found.
  for (const auto& view : host->subviews()) {
    if (view->tag() == tag) found.push_back(view);
  }
  return found;
}

}  // namespace

Size Unity::getLabelRealSizeAccording(const platform::Font& font, double width, std::string_view text) {
  // The height is capped at 1000, so very long text measures no taller than that.
  const Size limit{width, 1000};
  if (platform::Device::currentDevice().systemVersionNumber() >= 7.0) {
    platform::TextAttributes attributes;
    attributes.font = font;
    // Systems 7.0 and later measure with the bounding-rect call, and older ones fall back to
    // sizeWithFont.
    return platform::boundingRectWithSize(text, limit, platform::kStringDrawingUsesLineFragmentOrigin, attributes).size;
  }
  return platform::sizeWithFont(text, font, limit, platform::LineBreakMode::WordWrap);
}

double Unity::getLabelHeightWithWidth(double width, double defaultHeight, double fontSize, std::string_view text) {
  const Size size = platform::sizeWithFont(text, platform::Font::systemFontOfSize(fontSize), Size{width, 20000},
                                           platform::LineBreakMode::WordWrap);
  // The result is never below defaultHeight. For example, text measuring 34 with a default of 44
  // gives 44.
  return std::max(size.height, defaultHeight);
}

void Unity::setExtraCellLineHidden(platform::TableView& table) {
  auto footer = View::create();
  footer->setBackgroundColor(platform::Color::clearColor());
  // An empty, clear footer view makes the table stop drawing separator lines under its last row.
  table.setTableFooterView(footer);
}

std::shared_ptr<platform::Image> Unity::imageWithImageSimple(const platform::Image& image, Size size) {
  platform::beginImageContext(size);
  // The image is stretched to exactly this size, with no aspect-ratio fitting.
  image.drawInRect(Rect(0, 0, size.width, size.height));
  auto scaled = platform::imageFromCurrentImageContext();
  platform::endImageContext();
  return scaled;
}

std::shared_ptr<platform::Image> Unity::imageFromImage(const platform::Image& image, Rect rect) {
  // The rect is in pixels, rounded outward to whole pixels and clipped to the image, and the
  // result is null when nothing overlaps.
  const Rect pixels = rect.integral().intersection(Rect(0, 0, image.pixelWidth(), image.pixelHeight()));
  if (pixels.isNull() || pixels.isEmpty()) return nullptr;
  const int left = static_cast<int>(pixels.minX()), top = static_cast<int>(pixels.minY());
  const int width = static_cast<int>(pixels.width()), height = static_cast<int>(pixels.height());
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = top; y < top + height; ++y) {
    // Each row is copied from its byte offset. For example, rect (10,10,20,5) on a 100-pixel-wide
    // image starts row 10 at (10·100+10)·4 = 4040 and copies 80 bytes.
    const auto row = image.rgba().begin() + (static_cast<std::ptrdiff_t>(y) * image.pixelWidth() + left) * 4;
    rgba.insert(rgba.end(), row, row + static_cast<std::ptrdiff_t>(width) * 4);
  }
  return platform::Image::imageWithPixels(width, height, std::move(rgba), image.scale());
}

void Unity::fadeIn(const std::shared_ptr<View>& view, double duration, bool wait) {
  if (!view) return;
  // The flag is shared because the completion block can run after this call has returned, when
  // wait is false.
  auto finished = std::make_shared<bool>(false);
  view->setAlpha(0);
  View::animateWithDuration(
      duration, [view] { view->setAlpha(1); }, [finished](bool) { *finished = true; });
  if (!wait) return;
  auto loop = platform::RunLoop::current();
  while (!*finished) loop->runUntilDate(platform::Date::now().dateByAddingTimeInterval(0.01));
}

void Unity::logMemoryInfo() {
  // The host's memory statistics were only ever read and dropped; there is
  // nothing to ask for here.
}

Rect Unity::indicatorFrame() {
  const Size mode = platform::Screen::mainScreen().currentModeSize();
  // Only a 640×1136 screen mode gets the 320×568 frame; every other mode gets 320×480.
  return mode == Size{640, 1136} ? Rect(0, 0, 320, 568) : Rect(0, 0, 320, 480);
}

void Unity::ShowWait(const std::string& text) {
  auto window = keyWindow();
  if (!window) return;
  auto wait = STProgressView::create(indicatorFrame(), STProgressViewTypeWait);
  wait->setTag(kWaitIndicatorTag);
  window->addSubview(wait);
  wait->show(text);
}

void Unity::HideWait() {
  auto window = keyWindow();
  if (!window) return;
  // One per call: two ShowWait calls need two HideWait calls.
  const auto waits = overlaysTagged(window, kWaitIndicatorTag);
  if (!waits.empty()) waits.front()->removeFromSuperview();
}

void Unity::removeSTPFromSuperview() {
  auto window = keyWindow();
  if (!window) return;
  // Iterates over a copy of the subviews, since each removal changes the window's list.
  const std::vector<std::shared_ptr<View>> subviews = window->subviews();
  for (const auto& view : subviews) {
    // Every progress view is removed whatever its tag, including wait indicators and earlier
    // messages.
    if (std::dynamic_pointer_cast<STProgressView>(view)) view->removeFromSuperview();
  }
}

void Unity::showAlert(const std::string& text) {
  // Earlier progress views are cleared first so the message does not stack on a wait indicator;
  // the dialog overload below does not clear them.
  removeSTPFromSuperview();
  auto window = keyWindow();
  if (!window) return;
  auto message = STProgressView::create(indicatorFrame(), STProgressViewTypeAlert);
  message->setTag(kMessageIndicatorTag);
  window->addSubview(message);
  message->show(text);
}

void Unity::showAlert(const std::string& title, const std::string& content, const std::string& leftTitle,
                      const std::string& rightTitle, std::shared_ptr<STDialogViewDelegate> delegate) {
  auto window = keyWindow();
  if (!window) return;
  auto dialog = STDialogView::create(indicatorFrame(), title, content, leftTitle, rightTitle);
  dialog->setTag(kDialogTag);
  dialog->setDelegate(std::move(delegate));
  window->addSubview(dialog);
}

// The view argument is ignored, and the overlay always goes on the shell's overlay host; nothing
// is added when there is no host.
void Unity::addLoadingView(const std::shared_ptr<View>&, int tag, const std::string& text) {
  if (auto host = AppShellHost::overlayHostView()) addOverlay(host, tag, text, {});
}

void Unity::addLoadingView(const std::shared_ptr<View>&, int tag, const std::string& text,
                           CustomLoadingView::ClickBlock clickBlock) {
  if (auto host = AppShellHost::overlayHostView()) addOverlay(host, tag, text, std::move(clickBlock));
}

void Unity::removeLoadingView(const std::shared_ptr<View>&, int tag) {
  // Every direct overlay with the tag is removed, so repeated addLoadingView calls with one tag
  // are cleared together.
  for (const auto& view : overlaysTagged(AppShellHost::overlayHostView(), tag)) view->removeFromSuperview();
}

void Unity::changeLoadingViewText(const std::shared_ptr<View>&, int tag, const std::string& text) {
  for (const auto& view : overlaysTagged(AppShellHost::overlayHostView(), tag)) {
    // The text label is found by tag anywhere inside each overlay, and overlays without such a
    // label are skipped.
    if (auto label = std::dynamic_pointer_cast<platform::Label>(view->viewWithTag(kLoadingViewTextTag))) {
      label->setText(text);
    }
  }
}

void Unity::addLoadingView(const std::shared_ptr<View>&, int tag, const std::string& text,
                           const std::shared_ptr<View>& superView) {
  // The explicit superview is used instead of the shell's host, and a null one adds nothing.
  if (superView) addOverlay(superView, tag, text, {});
}

void Unity::removeLoadingView(const std::shared_ptr<View>&, int tag, const std::shared_ptr<View>& superView) {
  for (const auto& view : overlaysTagged(superView, tag)) view->removeFromSuperview();
}

}  // namespace talvenor
