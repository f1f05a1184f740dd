/*
 * Builds a navigation bar's buttons, title and prompt from a stack of navigation items the bar
 * holds by plain pointer, not owning them. A BarButtonItem hands back its custom view or makes a
 * system button whose touch calls press() through a weak reference. Each change to the stack, and
 * each layout pass whose signature differs from the one last shown, removes the shown views and
 * rebuilds them from the top item and the back item. When the top item has no left button, a back
 * button is made that pops through the delegate's should/did calls.
 */
#include "platform/ui/navigation_bar.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace talvenor::platform {

namespace {
// Any other system item gets an empty title, which makeView then leaves off the button.
std::string systemItemTitle(BarButtonSystemItem item) {
  switch (item) {
    case BarButtonSystemItem::Done: return "Done";
    case BarButtonSystemItem::Cancel: return "Cancel";
    case BarButtonSystemItem::Edit: return "Edit";
    case BarButtonSystemItem::Save: return "Save";
    case BarButtonSystemItem::Undo: return "Undo";
    case BarButtonSystemItem::Redo: return "Redo";
    default: return {};
  }
}
}  // namespace

BarButtonItem::BarButtonItem(std::string title, BarButtonItemStyle style, Action action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(BarButtonSystemItem item, Action action)
    : title_(systemItemTitle(item)),
      style_(item == BarButtonSystemItem::Done ? BarButtonItemStyle::Done : BarButtonItemStyle::Bordered),
      systemItem_(item),
      action_(std::move(action)) {}

BarButtonItem::BarButtonItem(std::shared_ptr<Image> image, BarButtonItemStyle style, Action action)
    : image_(std::move(image)), style_(style), action_(std::move(action)) {}

// makeView returns this same view on every call.
BarButtonItem::BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}

void BarButtonItem::press() {
  if (!enabled_ || !action_) return;
  // Holding the item and copying the action keeps both alive while the action runs, even if the
  // action drops the item's last owner or replaces its action.
  auto keep = shared_from_this();
  auto action = action_;
  action(*this);
}

// Makes a new button on each call; the item must be owned by a shared_ptr, or shared_from_this
// throws std::bad_weak_ptr.
std::shared_ptr<View> BarButtonItem::makeView(const void* owner) {
  if (customView_) return customView_;
  auto button = Button::buttonWithType(ButtonType::System);
  if (!title_.empty()) button->setTitle(title_, kControlStateNormal);
  if (image_) button->setImage(image_, kControlStateNormal);
  button->setEnabled(enabled_);
  button->setTag(tag_);
  if (tint_) button->setTintColor(tint_);
  // A weak reference, so the button does not keep the item alive; a tap after the item is gone
  // does nothing.
  std::weak_ptr<BarButtonItem> weak = std::static_pointer_cast<BarButtonItem>(shared_from_this());
  button->addTarget(owner, [weak](Control&) {
    if (auto strong = weak.lock()) strong->press();
  }, kControlEventTouchUpInside);
  // Sized here because refresh places the button using its frame.
  button->sizeToFit();
  return button;
}

// The animated flag is ignored, and nothing is rebuilt here: the next layoutSubviews sees a
// changed signature.
void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) { left_ = std::move(item); }
void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) { right_ = std::move(item); }
void NavigationItem::setHidesBackButton(bool on, bool) { hidesBackButton_ = on; }

NavigationBar::NavigationBar(Rect frame)
    : View(frame), titleLabel_(std::make_shared<Label>()), promptLabel_(std::make_shared<Label>()) {
  titleLabel_->setFont(Font::boldSystemFontOfSize(17));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  promptLabel_->setFont(Font::systemFontOfSize(13));
  promptLabel_->setTextAlignment(TextAlignment::Center);
}

// The animated flag is unused; the bar is rebuilt at once.
void NavigationBar::setItems(std::vector<NavigationItem*> items, bool) {
  items_ = std::move(items);
  refresh();
}

void NavigationBar::pushNavigationItem(NavigationItem* item, bool) {
  if (!item) return;
  items_.push_back(item);
  refresh();
}

NavigationItem* NavigationBar::popNavigationItem(bool) {
  // An empty stack returns nullptr without a rebuild.
  if (items_.empty()) return nullptr;
  NavigationItem* top = items_.back();
  items_.pop_back();
  refresh();
  return top;
}

std::shared_ptr<View> NavigationBar::viewForItem(const std::shared_ptr<BarButtonItem>& item) {
  return item->makeView(this);
}

void NavigationBar::backPressed() {
  NavigationItem* top = topItem();
  if (!top) return;
  // A delegate may veto the pop; without a delegate the pop always happens.
  if (delegate_ && !delegate_->navigationBarShouldPopItem(*this, *top)) return;
  popNavigationItem(true);
  // The delegate is told after the bar has been rebuilt for the new top.
  if (delegate_) delegate_->navigationBarDidPopItem(*this, *top);
}

// Strings together everything refresh reads, separated by '|', starting with the width as
// std::to_string prints it, such as "320.000000". Pointer identities catch a swapped button or
// title view even when the titles match.
std::string NavigationBar::signature() const {
  std::string out = std::to_string(bounds().width());
  auto field = [&out](std::string_view text) {
    out.push_back('|');
    out += text;
  };
  field(std::to_string(items_.size()));
  if (NavigationItem* top = topItem()) {
    field(top->title());
    field(top->prompt().value_or("\x01"));
    field(std::to_string(top->hidesBackButton()));
    for (const void* p : {static_cast<const void*>(top->leftBarButtonItem().get()),
                          static_cast<const void*>(top->rightBarButtonItem().get()),
                          static_cast<const void*>(top->titleView().get())}) {
      field(std::to_string(reinterpret_cast<std::uintptr_t>(p)));
    }
    for (const auto& item : {top->leftBarButtonItem(), top->rightBarButtonItem()}) {
      if (item) {
        field(item->title());
        // The enabled flag is appended right after the title, as "0" or "1".
        out += std::to_string(item->isEnabled());
      }
    }
  }
  if (NavigationItem* back = backItem()) {
    field(back->title());
    if (back->backBarButtonItem()) field(back->backBarButtonItem()->title());
  }
  return out;
}

void NavigationBar::layoutSubviews() {
  // Items may have changed since they were pushed (a prompt, a title, a
  // button); rebuild only then.
  if (signature() != shownSignature_) refresh();
}

void NavigationBar::refresh() {
  // Recorded first, so layoutSubviews does not rebuild again until something changes.
  shownSignature_ = signature();
  // Earlier buttons and title views are removed; the two labels are reused.
  for (auto& v : shown_) v->removeFromSuperview();
  shown_.clear();
  titleLabel_->removeFromSuperview();
  promptLabel_->removeFromSuperview();
  NavigationItem* top = topItem();
  // An empty stack leaves the bar blank.
  if (!top) return;
  double inset = 8;
  if (top->prompt()) {
    promptLabel_->setText(*top->prompt());
    promptLabel_->setFrame(Rect(0, 0, bounds().width(), 30));
    addSubview(promptLabel_);
  }
  // A prompt takes the top 30 points and the 44-point bar row sits below it, which matches the 74
  // from sizeThatFits.
  double barTop = top->prompt() ? 30 : 0;
  double barHeight = 44;
  std::shared_ptr<View> left;
  if (top->leftBarButtonItem()) {
    left = viewForItem(top->leftBarButtonItem());
  } else if (NavigationItem* back = backItem(); back && !top->hidesBackButton()) {
    std::string title = back->backBarButtonItem() ? back->backBarButtonItem()->title()
                                                  : (back->title().empty() ? "Back" : back->title());
    auto button = Button::buttonWithType(ButtonType::System);
    button->setTitle(title, kControlStateNormal);
    button->addTarget(this, [this](Control&) { backPressed(); }, kControlEventTouchUpInside);
    button->sizeToFit();
    left = button;
  }
  if (left) {
    Rect f = left->frame();
    // A 30-point-high button in the 44-point row at barTop 0 lands at y 7.
    left->setFrame(Rect(inset, barTop + (barHeight - f.height()) / 2, f.width(), f.height()));
    addSubview(left);
    shown_.push_back(left);
  }
  if (top->rightBarButtonItem()) {
    auto right = viewForItem(top->rightBarButtonItem());
    Rect f = right->frame();
    // Right-aligned with an 8-point inset: in a 320-point bar a 50-point button lands at x 262.
    right->setFrame(Rect(bounds().width() - inset - f.width(), barTop + (barHeight - f.height()) / 2, f.width(),
                         f.height()));
    addSubview(right);
    shown_.push_back(right);
  }
  if (top->titleView()) {
    auto titleView = top->titleView();
    // The title view is centred in the bar row and keeps its own size.
    titleView->setCenter(Point{bounds().midX(), barTop + barHeight / 2});
    addSubview(titleView);
    shown_.push_back(titleView);
  } else {
    titleLabel_->setText(top->title());
    // Leaves 80 points free on each side: a 320-point bar gives a 160-point title; widths under
    // 160 give 0.
    titleLabel_->setFrame(Rect(80, barTop, std::max(0.0, bounds().width() - 160), barHeight));
    addSubview(titleLabel_);
  }
}

// Positions depend on the width, so any size change rebuilds.
void NavigationBar::boundsSizeDidChange(Size) { refresh(); }

Size NavigationBar::sizeThatFits(Size size) const {
  NavigationItem* top = topItem();
  // The width passes through unchanged; the height is 74 with a prompt and 44 without.
  return Size{size.width, top && top->prompt() ? 74.0 : 44.0};
}

}  // namespace talvenor::platform
