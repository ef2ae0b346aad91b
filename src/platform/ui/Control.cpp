/*
 * Turns touches into highlight changes and control events, and calls the actions registered for
 * them. A touch counts only if touchesBegan accepted it and set tracking_; the later handlers
 * return early without it. State setters skip equal values, then go through changed, which runs
 * the subclass hook before the observers.
 */
#include "platform/ui/Control.h"

namespace platform::ui {

void Control::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Cleared directly, not through setHighlighted, so that one notification covers both changes.
  if (!enabled) highlighted_ = false;
  changed();
}

void Control::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  changed();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  changed();
}

ControlState Control::state() const {
  if (!enabled_) return ControlState::disabled;
  ControlState s = ControlState::normal;
  if (highlighted_) s = s | ControlState::highlighted;
  if (selected_) s = s | ControlState::selected;
  return s;
}

void Control::changed() {
  stateDidChange();
  // Iterates over a copy, since an observer that adds another could reallocate the list during the
  // loop.
  std::vector<std::function<void(Control&)>> observers = observers_;
  for (const auto& o : observers) o(*this);
}

void Control::addStateObserver(std::function<void(Control&)> observer) {
  if (observer) observers_.push_back(std::move(observer));
}

void Control::addTarget(std::weak_ptr<void> target, Action action, uint32_t events) {
  // The flag tells a target that has died from no target at all; an empty weak_ptr also reads as
  // expired, so actions from addAction would otherwise be skipped.
  if (action) actions_.push_back({true, std::move(target), std::move(action), events});
}

void Control::addAction(Action action, uint32_t events) {
  if (action) actions_.push_back({false, {}, std::move(action), events});
}

void Control::sendActionsForControlEvents(uint32_t events) {
  // An action may drop the last outside reference to this control; this one keeps it alive until
  // the loop ends.
  std::shared_ptr<View> keep = weak_from_this().lock();
  // An action may add another; it runs from the next event on.
  std::vector<Entry> entries = actions_;
  for (const auto& e : entries) {
    if ((e.events & events) == 0) continue;
    if (e.weakTarget && e.target.expired()) continue;
    e.action(*this);
  }
}

uint32_t Control::allControlEvents() const {
  uint32_t all = 0;
  for (const auto& e : actions_) all |= e.events;
  return all;
}

void Control::touchesBegan(const std::vector<Touch>&) {
  if (!enabled_) return;
  tracking_ = true;
  setHighlighted(true);
  sendActionsForControlEvents(kTouchDown);
}

void Control::touchesMoved(const std::vector<Touch>& touches) {
  if (!tracking_ || touches.empty()) return;
  const bool inside = pointInside(touches.front().locationInView(this));
  setHighlighted(inside);
  sendActionsForControlEvents(inside ? kTouchDragInside : kTouchDragOutside);
}

void Control::touchesEnded(const std::vector<Touch>& touches) {
  if (!tracking_ || touches.empty()) return;
  tracking_ = false;
  // The highlight goes before the event is sent, so touch-up actions already see the control at
  // rest.
  setHighlighted(false);
  const bool inside = pointInside(touches.front().locationInView(this));
  sendActionsForControlEvents(inside ? kTouchUpInside : kTouchUpOutside);
}

void Control::touchesCancelled(const std::vector<Touch>&) {
  if (!tracking_) return;
  tracking_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(kTouchCancel);
}

}  // namespace platform::ui
