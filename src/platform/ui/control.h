// A control: a view that turns touches into control events (touch down,
// touch up inside, value changed, editing events) and sends them to its
// target/action pairs. A disabled control ignores touches.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace talvenor::platform {

enum ControlEvents : unsigned {
  kControlEventTouchDown = 1 << 0,
  kControlEventTouchDownRepeat = 1 << 1,
  kControlEventTouchDragInside = 1 << 2,
  kControlEventTouchDragOutside = 1 << 3,
  kControlEventTouchDragEnter = 1 << 4,
  kControlEventTouchDragExit = 1 << 5,
  kControlEventTouchUpInside = 1 << 6,
  kControlEventTouchUpOutside = 1 << 7,
  kControlEventTouchCancel = 1 << 8,
  kControlEventValueChanged = 1 << 12,
  kControlEventEditingDidBegin = 1 << 16,
  kControlEventEditingChanged = 1 << 17,
  kControlEventEditingDidEnd = 1 << 18,
  kControlEventEditingDidEndOnExit = 1 << 19,
  kControlEventAllTouchEvents = 0x00000FFF,
  kControlEventAllEditingEvents = 0x000F0000,
  kControlEventAllEvents = 0xFFFFFFFF,
};

// Control state bits; Normal is none of them.
enum ControlState : unsigned {
  kControlStateNormal = 0,
  kControlStateHighlighted = 1 << 0,
  kControlStateDisabled = 1 << 1,
  kControlStateSelected = 1 << 2,
};

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;

  using View::View;

  // Adds an action for the events; `target` identifies the pair for
  // removeTarget and is never dereferenced.
  void addTarget(const void* target, Action action, unsigned events);
  // Removes the target's actions for the events (every target when target
  // is nullptr).
  void removeTarget(const void* target, unsigned events);
  // Calls, in the order they were added, the actions for any of the events.
  void sendActionsForControlEvents(unsigned events);
  unsigned allControlEvents() const;

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool on) { enabled_ = on; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool on) { selected_ = on; }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool on) { highlighted_ = on; }
  unsigned state() const;
  ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontal_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment a) { horizontal_ = a; }
  ContentVerticalAlignment contentVerticalAlignment() const { return vertical_; }
  void setContentVerticalAlignment(ContentVerticalAlignment a) { vertical_ = a; }

  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesMoved(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void touchesCancelled(const TouchSet& touches, const Event* event) override;

  void describeForDump(DumpAttributes& attributes) const override;

 protected:
  // A completed tap inside: subclasses that change their value on a tap
  // (switch, page control) do it here, before touch-up-inside is sent.
  virtual void didTapInside(const Touch& touch) { (void)touch; }

 private:
  struct Target {
    const void* target;
    Action action;
    unsigned events;
  };
  std::vector<Target> targets_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  ContentHorizontalAlignment horizontal_ = ContentHorizontalAlignment::Center;
  ContentVerticalAlignment vertical_ = ContentVerticalAlignment::Center;
};

}  // namespace talvenor::platform
