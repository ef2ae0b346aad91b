#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Control.h"

namespace platform::ui {

// An on/off switch of the platform's size (51 by 31 points whatever frame
// it is given): a rounded track, grey when off and onTintColor when on, and
// a white knob at the left (off) or right (on), both stand-alone layers. A
// tap flips it and sends value-changed; setOn does not send. Asked to
// animate, the knob slides and the track's colour fades over
// kToggleDuration on the clock. Changes of onTintColor show at the next
// change or layout.
class Switch : public Control {
 public:
  UI_VIEW_CLASS(Switch, Control)
  static constexpr Size kSize{51, 31};
  static constexpr double kToggleDuration = 0.25;
  static constexpr double kKnobInset = 2;

  explicit Switch(const Rect& frame = {});
  static std::shared_ptr<Switch> create(const Rect& frame = {}) { return std::make_shared<Switch>(frame); }

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  Color onTintColor{0.298, 0.851, 0.392, 1};
  static constexpr Color kOffTrackColor{0.9, 0.9, 0.9, 1};

  const std::shared_ptr<Layer>& trackLayer() const { return track_; }
  const std::shared_ptr<Layer>& knobLayer() const { return knob_; }

  void touchesEnded(const std::vector<Touch>& touches) override;

 protected:
  void layoutSubviews() override;

 private:
  void show(double duration);

  bool on_ = false;
  std::shared_ptr<Layer> track_;
  std::shared_ptr<Layer> knob_;
};

}  // namespace platform::ui
