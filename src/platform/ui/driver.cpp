#include "platform/ui/driver.h"

#include <cmath>

#include "platform/foundation/utf8.h"
#include "platform/ui/application.h"
#include "platform/ui/playing_media.h"
#include "platform/ui/presented_alerts.h"
#include "platform/ui/screen_dump.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view.h"
#include "platform/ui/web_view.h"
#include "platform/ui/window.h"

namespace talvenor::platform {

std::shared_ptr<Window> Driver::window() const {
  return window_ ? window_ : Application::sharedApplication()->keyWindow();
}

std::vector<std::shared_ptr<View>> Driver::visibleViews() const {
  std::vector<std::shared_ptr<View>> out;
  auto w = window();
  if (!w) return out;
  // A layout pass first, as before the screen is drawn.
  w->layoutIfNeeded();
  ScreenDump::walk(*w, [&](const View& view, int) {
    out.push_back(std::static_pointer_cast<View>(const_cast<View&>(view).shared_from_this()));
  });
  return out;
}

std::shared_ptr<View> Driver::find(const std::function<bool(const View&)>& match) const {
  std::shared_ptr<View> found;
  for (auto& view : visibleViews()) {
    if (match(*view)) found = view;  // later in the walk is further in front
  }
  return found;
}

namespace {

bool showsText(const View& view, const std::string& text) {
  DumpAttributes attributes;
  view.describeForDump(attributes);
  for (auto& [key, value] : attributes) {
    if ((key == "text" || key == "title" || key == "placeholder") && value == text) return true;
  }
  return false;
}

// Whether a view that keeps its subviews out of the dump (a button) shows
// the text on a visible view of its own, such as the caption label of a
// button drawn as an icon over a caption.
bool aVisibleSubviewShowsText(const View& view, const std::string& text) {
  for (const auto& child : view.subviews()) {
    if (child->isHidden() || child->alpha() < 0.01) continue;
    if (showsText(*child, text) || aVisibleSubviewShowsText(*child, text)) return true;
  }
  return false;
}

bool showsTextWithin(const View& view, const std::string& text) {
  return !view.dumpsSubviews() && aVisibleSubviewShowsText(view, text);
}

// Whether a finger can land on the view's centre: touches reach a view only
// through its enclosing views, so the centre must lie within each of them.
// A row on a paging list's page scrolled out of sight, or in the part of a
// list scrolled away, fails this even though it is not hidden.
bool centreIsWithinEveryEnclosingView(const View& view) {
  const Rect b = view.bounds();
  const Point centre{b.midX(), b.midY()};
  for (auto parent = view.superview(); parent; parent = parent->superview()) {
    if (!parent->bounds().containsPoint(view.convertPointToView(centre, parent.get()))) return false;
  }
  return true;
}

bool hasLinkWithText(const WebView& webView, const std::string& text) {
  for (const PageLink& link : webView.pageLinks()) {
    if (link.text == text) return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<View> Driver::findByText(const std::string& text) const {
  return find([&](const View& view) { return showsText(view, text); });
}

bool Driver::tapText(const std::string& text) {
  // Later in the walk is further in front; a page's links lie in front of
  // its web view and behind the views after it. Views a finger cannot reach
  // (scrolled out of sight) are passed over, so a text shown both on screen
  // and on a page out of sight taps the one on screen.
  std::shared_ptr<View> view;
  std::shared_ptr<WebView> page;
  for (auto& candidate : visibleViews()) {
    if ((showsText(*candidate, text) || showsTextWithin(*candidate, text)) &&
        centreIsWithinEveryEnclosingView(*candidate)) {
      view = candidate;
      page.reset();
    }
    auto webView = std::dynamic_pointer_cast<WebView>(candidate);
    if (webView && hasLinkWithText(*webView, text)) {
      page = webView;
      view.reset();
    }
  }
  if (page) return page->tapLinkWithText(text);
  return tap(view);
}

std::shared_ptr<View> Driver::findByTag(int tag) const {
  return find([&](const View& view) { return view.tag() == tag; });
}

std::shared_ptr<View> Driver::findByAccessibilityLabel(const std::string& label) const {
  return find([&](const View& view) { return view.accessibilityLabel() == label; });
}

bool Driver::centreOf(const View& view, Point* point) const {
  auto w = window();
  if (!w || view.window() != w || !ScreenDump::isVisible(view)) return false;
  Rect b = view.bounds();
  *point = view.convertPointToView(Point{b.midX(), b.midY()}, nullptr);
  return w->bounds().containsPoint(*point);
}

bool Driver::deliver(const GestureInput& input) {
  auto w = window();
  return w && w->deliverGesture(input) != nullptr;
}

bool Driver::tap(const std::shared_ptr<View>& view, int tapCount) {
  Point p;
  if (!view || !centreOf(*view, &p)) return false;
  GestureInput input;
  input.kind = GestureInput::Kind::Tap;
  input.start = input.end = p;
  input.tapCount = tapCount;
  return deliver(input);
}

bool Driver::typeText(const std::shared_ptr<View>& input, const std::string& text) {
  if (!input) return false;
  auto field = std::dynamic_pointer_cast<TextField>(input);
  auto textView = std::dynamic_pointer_cast<TextView>(input);
  if (!field && !textView) return false;
  if (!input->isFirstResponder()) tap(input);
  if (!input->isFirstResponder() && !input->becomeFirstResponder()) return false;
  std::size_t index = 0;
  while (index < text.size()) {
    std::size_t start = index;
    utf8::decode(text, &index);
    std::string character = text.substr(start, index - start);
    if (field) {
      field->insertText(character);
    } else {
      textView->insertText(character);
    }
  }
  return true;
}

bool Driver::swipe(const std::shared_ptr<View>& view, SwipeDirection direction, double distance) {
  Point p;
  if (!view || !centreOf(*view, &p)) return false;
  GestureInput input;
  input.kind = GestureInput::Kind::Drag;
  input.start = p;
  input.end = p;
  switch (direction) {
    case kSwipeDirectionRight: input.end.x += distance; break;
    case kSwipeDirectionLeft: input.end.x -= distance; break;
    case kSwipeDirectionUp: input.end.y -= distance; break;
    case kSwipeDirectionDown: input.end.y += distance; break;
  }
  input.duration = 0.1;
  return deliver(input);
}

bool Driver::drag(const std::shared_ptr<View>& view, Point translation, Point velocity) {
  Point p;
  if (!view || !centreOf(*view, &p)) return false;
  // As on the phone, a scroll view that cannot move along the drag's main
  // direction passes the drag to the one around it (a vertical list inside
  // a horizontally paging area); when none along the way can, the nearest
  // enabled one takes it.
  const bool horizontal = std::abs(translation.x) > std::abs(translation.y);
  std::shared_ptr<ScrollView> nearest;
  for (auto v = view; v; v = v->superview()) {
    auto scroll = std::dynamic_pointer_cast<ScrollView>(v);
    if (!scroll || !scroll->isScrollEnabled()) continue;
    if (!nearest) nearest = scroll;
    if (horizontal ? scroll->scrollsHorizontally() : scroll->scrollsVertically()) {
      nearest = scroll;
      break;
    }
  }
  if (nearest) {
    nearest->simulateDrag(translation, velocity);
    return true;
  }
  GestureInput input;
  input.kind = GestureInput::Kind::Drag;
  input.start = p;
  input.end = Point{p.x + translation.x, p.y + translation.y};
  input.duration = 0.5;
  return deliver(input);
}

bool Driver::longPress(const std::shared_ptr<View>& view, double seconds) {
  Point p;
  if (!view || !centreOf(*view, &p)) return false;
  GestureInput input;
  input.kind = GestureInput::Kind::Hold;
  input.start = input.end = p;
  input.duration = seconds;
  return deliver(input);
}

bool Driver::endMoviePlayback() { return Application::sharedApplication()->playingMedia().finishNewest("movie"); }

bool Driver::pressAlertButton(const std::string& title) {
  return Application::sharedApplication()->presentedAlerts().pressButton(title);
}

std::string Driver::dump() const {
  auto w = window();
  if (w) w->layoutIfNeeded();
  if (!w || window_ == nullptr) return ScreenDump::dumpKeyWindow();
  return ScreenDump::dump(*w);
}

}  // namespace talvenor::platform
