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

// The view as a failure names it: its class, and its tag when it has one.
std::string described(const View& view) {
  return "the " + view.className() + (view.tag() != 0 ? " of tag " + std::to_string(view.tag()) : "");
}

std::string quotedList(const std::vector<std::string>& texts) {
  std::string list;
  for (const auto& text : texts) list += (list.empty() ? "" : ", ") + ScreenDump::quoted(text);
  return list;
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
  if (!window()) return refuse("no window shows");
  std::shared_ptr<View> view;
  std::shared_ptr<WebView> page;
  bool outOfReach = false;
  for (auto& candidate : visibleViews()) {
    if (showsText(*candidate, text) || showsTextWithin(*candidate, text)) {
      if (!centreIsWithinEveryEnclosingView(*candidate)) {
        outOfReach = true;
        continue;
      }
      view = candidate;
      page.reset();
    }
    auto webView = std::dynamic_pointer_cast<WebView>(candidate);
    if (webView && hasLinkWithText(*webView, text)) {
      page = webView;
      view.reset();
    }
  }
  const std::string quotedText = ScreenDump::quoted(text);
  if (page) return page->tapLinkWithText(text) ? succeed() : refuse("the page's link " + quotedText + " did not open");
  if (view) return tap(view);
  if (outOfReach) return refuse(quotedText + " is out of reach (scrolled out of sight)");
  return refuse("nothing on screen reads " + quotedText);
}

bool Driver::tapTag(int tag) {
  if (!window()) return refuse("no window shows");
  auto view = findByTag(tag);
  return view ? tap(view) : refuse("no view on screen has tag " + std::to_string(tag));
}

bool Driver::tapAccessibilityLabel(const std::string& label) {
  if (!window()) return refuse("no window shows");
  auto view = findByAccessibilityLabel(label);
  return view ? tap(view) : refuse("no view on screen is labelled " + ScreenDump::quoted(label));
}

std::shared_ptr<View> Driver::findByTag(int tag) const {
  return find([&](const View& view) { return view.tag() == tag; });
}

std::shared_ptr<View> Driver::findByAccessibilityLabel(const std::string& label) const {
  return find([&](const View& view) { return view.accessibilityLabel() == label; });
}

bool Driver::refuse(std::string why) {
  failure_ = std::move(why);
  return false;
}

bool Driver::succeed() {
  failure_.clear();
  return true;
}

bool Driver::centreOf(const std::shared_ptr<View>& view, const char* act, Point* point) {
  auto w = window();
  if (!w) return refuse("no window shows");
  if (!view) return refuse(std::string("no view to ") + act);
  if (view->window() != w) return refuse(described(*view) + " is not in the window on screen");
  if (!ScreenDump::isVisible(*view)) return refuse(described(*view) + " is hidden");
  Rect b = view->bounds();
  *point = view->convertPointToView(Point{b.midX(), b.midY()}, nullptr);
  if (!w->bounds().containsPoint(*point)) return refuse("the centre of " + described(*view) + " lies off the screen");
  return true;
}

bool Driver::deliver(const GestureInput& input, const View& target) {
  auto w = window();
  if (!w) return refuse("no window shows");
  if (!w->deliverGesture(input)) return refuse("no view takes a touch at the centre of " + described(target));
  return succeed();
}

bool Driver::tap(const std::shared_ptr<View>& view, int tapCount) {
  Point p;
  if (!centreOf(view, "tap", &p)) return false;
  GestureInput input;
  input.kind = GestureInput::Kind::Tap;
  input.start = input.end = p;
  input.tapCount = tapCount;
  return deliver(input, *view);
}

bool Driver::typeText(const std::shared_ptr<View>& input, const std::string& text) {
  if (!input) return refuse("no text input to type into");
  auto field = std::dynamic_pointer_cast<TextField>(input);
  auto textView = std::dynamic_pointer_cast<TextView>(input);
  if (!field && !textView) return refuse(described(*input) + " is not a text input");
  if (!input->isFirstResponder()) tap(input);
  if (!input->isFirstResponder() && !input->becomeFirstResponder()) {
    return refuse(described(*input) + " does not take the focus");
  }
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
  return succeed();
}

bool Driver::swipe(const std::shared_ptr<View>& view, SwipeDirection direction, double distance) {
  Point p;
  if (!centreOf(view, "swipe", &p)) return false;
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
  return deliver(input, *view);
}

bool Driver::drag(const std::shared_ptr<View>& view, Point translation, Point velocity) {
  Point p;
  if (!centreOf(view, "drag", &p)) return false;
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
    return succeed();
  }
  GestureInput input;
  input.kind = GestureInput::Kind::Drag;
  input.start = p;
  input.end = Point{p.x + translation.x, p.y + translation.y};
  input.duration = 0.5;
  return deliver(input, *view);
}

bool Driver::longPress(const std::shared_ptr<View>& view, double seconds) {
  Point p;
  if (!centreOf(view, "press", &p)) return false;
  GestureInput input;
  input.kind = GestureInput::Kind::Hold;
  input.start = input.end = p;
  input.duration = seconds;
  return deliver(input, *view);
}

bool Driver::endMoviePlayback() {
  return Application::sharedApplication()->playingMedia().finishNewest("movie") ? succeed()
                                                                                 : refuse("no movie is playing");
}

bool Driver::pressAlertButton(const std::string& title) {
  auto& alerts = Application::sharedApplication()->presentedAlerts();
  const auto prompt = alerts.front();
  if (!prompt) return refuse("no alert is showing");
  if (!alerts.pressButton(title)) {
    return refuse("the " + prompt->kind() + " " + ScreenDump::quoted(prompt->promptTitle()) + " has no button " +
                  ScreenDump::quoted(title) + " (its buttons: " + quotedList(prompt->promptButtonTitles()) + ")");
  }
  return succeed();
}

std::string Driver::dump() const {
  auto w = window();
  if (w) w->layoutIfNeeded();
  if (!w || window_ == nullptr) return ScreenDump::dumpKeyWindow();
  return ScreenDump::dump(*w);
}

}  // namespace talvenor::platform
