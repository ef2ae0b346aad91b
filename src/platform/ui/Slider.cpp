/*
 * Maps a value in a range to the places of three layers, and a finger's place back to a value.
 * thumbCentreForValue and valueAtX are the two directions of that mapping; show writes the result
 * to the layers, and the setters, layout and frame changes end there. A drag lives in dragging_,
 * grab_ and valueAtGrab_ from touchesBegan until touchesEnded or touchesCancelled.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/Console.h"
#include "platform/ui/detail/LayerMotion.h"

namespace platform::ui {

namespace {

bool refused(double value, const char* what) {
  if (std::isfinite(value)) return false;
  Console::write(std::string("Slider: refused a ") + what + " that is not finite");
  return true;
}

}  // namespace

Slider::Slider(const Rect& frame)
    : Control(frame), minimumTrack_(Layer::create()), maximumTrack_(Layer::create()), thumb_(Layer::create()) {
  minimumTrack_->name = "minimumTrack";
  maximumTrack_->name = "maximumTrack";
  thumb_->name = "thumb";
  // Anchored at the middle of its left end, a track grows to the right when only its width
  // changes.
  for (const auto& track : {minimumTrack_, maximumTrack_}) {
    track->setAnchorPoint({0, 0.5});
    track->setCornerRadius(kTrackHeight / 2);
  }
  thumb_->setBounds(Rect::make(0, 0, kThumbSize, kThumbSize));
  thumb_->setCornerRadius(kThumbSize / 2);
  thumb_->setBorderWidth(0.5);
  thumb_->setBorderColor(Color::fromWhite(0, 0.1));
  thumb_->setShadowOpacity(0.2);
  thumb_->setShadowRadius(2);
  thumb_->setShadowOffset({0, 2});
  layer()->addSublayer(minimumTrack_);
  layer()->addSublayer(maximumTrack_);
  layer()->addSublayer(thumb_);
  show(0);
}

// The finite check comes first because a NaN would pass through std::clamp into value_. An
// unchanged value returns early and leaves a running slide alone.
void Slider::setValue(double value, bool animated) {
  if (refused(value, "value")) return;
  value = std::clamp(value, minimum_, maximum_);
  if (value == value_) return;
  value_ = value;
  show(animated ? kSlideDuration : 0);
}

void Slider::setMinimumValue(double minimum) {
  if (refused(minimum, "minimum")) return;
  minimum_ = minimum;
  // Raised before the clamp, which needs minimum_ not above maximum_: on 0 to 1 with value 0.5, a
  // minimum of 2 gives maximum 2 and value 2.
  maximum_ = std::max(maximum_, minimum);
  value_ = std::clamp(value_, minimum_, maximum_);
  show(0);
}

void Slider::setMaximumValue(double maximum) {
  if (refused(maximum, "maximum")) return;
  maximum_ = maximum;
  minimum_ = std::min(minimum_, maximum);
  value_ = std::clamp(value_, minimum_, maximum_);
  show(0);
}

Point Slider::thumbCentreForValue(double value) const {
  const Size size = bounds().size;
  const double span = maximum_ - minimum_;
  // An empty range puts the thumb at the left end instead of dividing by zero. With width 228 and
  // range 0 to 1, value 0.25 gives a run of 200 and a centre at 14 + 50 = 64.
  const double fraction = span > 0 ? std::clamp((value - minimum_) / span, 0.0, 1.0) : 0;
  const double run = std::max(size.width - kThumbSize, 0.0);
  return {kThumbSize / 2 + run * fraction, size.height / 2};
}

double Slider::valueAtX(double x) const {
  const double run = bounds().size.width - kThumbSize;
  if (run <= 0) return minimum_;
  const double fraction = std::clamp((x - kThumbSize / 2) / run, 0.0, 1.0);
  return minimum_ + (maximum_ - minimum_) * fraction;
}

void Slider::show(double duration) {
  const Size size = bounds().size;
  const Point thumb = thumbCentreForValue(value_);
  const double y = size.height / 2;
  detail::moveLayer(*thumb_, "backgroundColor", thumbTintColor, 0);
  detail::moveLayer(*minimumTrack_, "backgroundColor", minimumTrackTintColor, duration);
  detail::moveLayer(*maximumTrack_, "backgroundColor", maximumTrackTintColor, duration);
  detail::moveLayer(*minimumTrack_, "position", Point{0, y}, 0);
  detail::moveLayer(*minimumTrack_, "bounds", Rect::make(0, 0, thumb.x, kTrackHeight), duration);
  detail::moveLayer(*maximumTrack_, "position", Point{thumb.x, y}, duration);
  detail::moveLayer(*maximumTrack_, "bounds", Rect::make(0, 0, std::max(size.width - thumb.x, 0.0), kTrackHeight),
                    duration);
  detail::moveLayer(*thumb_, "position", thumb, duration);
}

void Slider::layoutSubviews() {
  Control::layoutSubviews();
  // A layout pass during a slide must not jump the layers to their end places.
  if (thumb_->animationKeys().empty()) show(0);
}

bool Slider::tracksDragAt(const Point& point) const {
  const Point c = thumbCentreForValue(value_);
  const double reach = kThumbSize / 2 + kThumbSlop;
  return std::abs(point.x - c.x) <= reach && std::abs(point.y - c.y) <= reach;
}

void Slider::touchesBegan(const std::vector<Touch>& touches) {
  Control::touchesBegan(touches);
  if (!isEnabled() || touches.empty()) return;
  const Point at = touches.front().locationInView(this);
  dragging_ = tracksDragAt(at);
  // Keeps the thumb from jumping under the finger: down at 70 with the centre at 64 stores 6, so a
  // move to 90 puts the centre at 84.
  grab_ = at.x - thumbCentreForValue(value_).x;
  valueAtGrab_ = value_;
}

void Slider::touchesMoved(const std::vector<Touch>& touches) {
  Control::touchesMoved(touches);
  if (!dragging_ || touches.empty()) return;
  const double before = value_;
  setValue(valueAtX(touches.front().locationInView(this).x - grab_));
  if (continuous && value_ != before) sendActionsForControlEvents(kValueChanged);
}

void Slider::touchesEnded(const std::vector<Touch>& touches) {
  // Worked out before dragging_ is cleared, since it depends on it.
  const bool changed = dragging_ && !continuous && value_ != valueAtGrab_;
  dragging_ = false;
  Control::touchesEnded(touches);
  if (changed) sendActionsForControlEvents(kValueChanged);
}

void Slider::touchesCancelled(const std::vector<Touch>& touches) {
  // The value reached so far stays, and no value-changed is sent.
  dragging_ = false;
  Control::touchesCancelled(touches);
}

}  // namespace platform::ui
