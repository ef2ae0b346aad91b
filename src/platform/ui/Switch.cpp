/*
 * Keeps one boolean and shows it by the knob's place and the track's colour, both set in show. A
 * lifted finger goes through touchesEnded to setOn and then to the value-changed event; code
 * calling setOn directly takes the same path without the event.
 */
#include "platform/ui/Switch.h"

#include "platform/ui/detail/LayerMotion.h"

namespace platform::ui {

Switch::Switch(const Rect& frame) : Control({frame.origin, kSize}), track_(Layer::create()), knob_(Layer::create()) {
  track_->name = "track";
  track_->setFrame({{0, 0}, kSize});
  track_->setCornerRadius(kSize.height / 2);
  const double knob = kSize.height - 2 * kKnobInset;
  knob_->name = "knob";
  knob_->setFrame(Rect::make(kKnobInset, kKnobInset, knob, knob));
  knob_->setCornerRadius(knob / 2);
  knob_->setBackgroundColor(Color::white());
  knob_->setShadowOpacity(0.25);
  knob_->setShadowRadius(1);
  knob_->setShadowOffset({0, 2});
  layer()->addSublayer(track_);
  layer()->addSublayer(knob_);
  show(0);
}

void Switch::setOn(bool on, bool animated) {
  if (on == on_) return;
  on_ = on;
  show(animated ? kToggleDuration : 0);
}

void Switch::show(double duration) {
  const double knob = kSize.height - 2 * kKnobInset;
  // The centre for a knob of 31 - 4 = 27 points: 51 - 2 - 13.5 = 35.5 when on, 2 + 13.5 = 15.5
  // when off.
  const double x = on_ ? kSize.width - kKnobInset - knob / 2 : kKnobInset + knob / 2;
  detail::moveLayer(*knob_, "position", Point{x, kSize.height / 2}, duration);
  detail::moveLayer(*track_, "backgroundColor", on_ ? onTintColor : kOffTrackColor, duration);
}

void Switch::layoutSubviews() {
  Control::layoutSubviews();
  if (track_->animationKeys().empty()) show(0);
}

void Switch::touchesEnded(const std::vector<Touch>& touches) {
  const bool inside = !touches.empty() && pointInside(touches.front().locationInView(this));
  // Flipped before the base class handles the touch, so whatever that runs already reads the new
  // state.
  if (inside && isEnabled()) setOn(!on_, true);
  Control::touchesEnded(touches);
  if (inside && isEnabled()) sendActionsForControlEvents(kValueChanged);
}

}  // namespace platform::ui
