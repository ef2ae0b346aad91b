#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

// Control states as bits; normal is none of them.
enum class ControlState : uint32_t {
  normal = 0,
  highlighted = 1u << 0,
  disabled = 1u << 1,
  selected = 1u << 2,
};
constexpr ControlState operator|(ControlState a, ControlState b) {
  return static_cast<ControlState>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool has(ControlState set, ControlState bit) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(bit)) != 0;
}

// Control events as bits.
enum ControlEvent : uint32_t {
  kTouchDown = 1u << 0,
  kTouchDragInside = 1u << 2,
  kTouchDragOutside = 1u << 3,
  kTouchUpInside = 1u << 6,
  kTouchUpOutside = 1u << 7,
  kTouchCancel = 1u << 8,
  kValueChanged = 1u << 12,
  kEditingDidBegin = 1u << 16,
  kEditingChanged = 1u << 17,
  kEditingDidEnd = 1u << 18,
  kEditingDidEndOnExit = 1u << 19,
  kAllTouchEvents = 0x0fff,
  kAllEvents = 0xffffffff,
};

// A view that tracks a touch and sends actions for control events. A touch
// that begins on an enabled control highlights it and sends touch-down; it
// stays highlighted while the finger is inside, and each move sends
// drag-inside or drag-outside; lifting sends touch-up-inside
// or touch-up-outside, and a cancelled touch touch-cancel.
//
// State changes (enabled, selected, highlighted) reach stateDidChange and
// the state observers only when the state really changed. Actions run in the
// order added; an action with a target runs only while the target lives.
class Control : public View {
 public:
  UI_VIEW_CLASS(Control, View)
  using Action = std::function<void(Control&)>;

  explicit Control(const Rect& frame = {}) : View(frame) {}

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  // Disabled wins; then highlighted and selected together.
  ControlState state() const;
  void addStateObserver(std::function<void(Control&)> observer);

  void addTarget(std::weak_ptr<void> target, Action action, uint32_t events);
  void addAction(Action action, uint32_t events);
  // Every action of every target listening for one of `events`, runs now.
  void sendActionsForControlEvents(uint32_t events);
  // The events some action listens for.
  uint32_t allControlEvents() const;

  void touchesBegan(const std::vector<Touch>& touches) override;
  void touchesMoved(const std::vector<Touch>& touches) override;
  void touchesEnded(const std::vector<Touch>& touches) override;
  void touchesCancelled(const std::vector<Touch>& touches) override;
  // Whether a finger that goes down at `point` (bounds) drags the control
  // itself, as a slider's thumb: the pan and swipe recognisers of the views
  // above it then stand back, so a slider in a list moves, not the list.
  virtual bool tracksDragAt(const Point& /*point*/) const { return false; }

 protected:
  virtual void stateDidChange() {}

 private:
  void changed();

  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  struct Entry {
    bool weakTarget = false;
    std::weak_ptr<void> target;
    Action action;
    uint32_t events = 0;
  };
  std::vector<Entry> actions_;
  std::vector<std::function<void(Control&)>> observers_;
};

}  // namespace platform::ui
