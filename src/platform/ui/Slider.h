#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Control.h"

namespace platform::ui {

// A horizontal slider: a track across the bounds at mid height, tinted
// minimumTrackTintColor left of the thumb and maximumTrackTintColor right of
// it, and a round white thumb of kThumbSize whose centre runs from half a
// thumb in from the left edge (minimumValue) to half a thumb in from the
// right (maximumValue). Parts are stand-alone layers.
//
// Values: the value stays within minimum and maximum; a minimum above the
// maximum takes the maximum with it (and a maximum below the minimum the
// minimum). A value, minimum or maximum that is not finite is refused with a
// console line. setValue sends nothing; asked to animate, the thumb and the
// tints slide over kSlideDuration on the clock.
//
// Touches: a finger that goes down on the thumb (kThumbSize plus
// kThumbSlop around it) drags it; the value follows the finger along the
// track. A continuous slider sends value-changed with every move that
// changed the value, another once when the finger lifts, if the value
// changed. A touch elsewhere does nothing but the control's touch events. A
// drag on the thumb wins over the pan of a scroll view around it. Changes of
// the tints show at the next change or layout.
class Slider : public Control {
 public:
  UI_VIEW_CLASS(Slider, Control)
  static constexpr double kThumbSize = 28;
  static constexpr double kThumbSlop = 10;
  static constexpr double kTrackHeight = 2;
  static constexpr double kSlideDuration = 0.25;

  explicit Slider(const Rect& frame = {});
  static std::shared_ptr<Slider> create(const Rect& frame = {}) { return std::make_shared<Slider>(frame); }

  double value() const { return value_; }
  void setValue(double value, bool animated = false);
  double minimumValue() const { return minimum_; }
  void setMinimumValue(double minimum);
  double maximumValue() const { return maximum_; }
  void setMaximumValue(double maximum);
  bool continuous = true;
  Color minimumTrackTintColor{0, 0.478, 1, 1};
  Color maximumTrackTintColor{0.72, 0.72, 0.72, 1};
  Color thumbTintColor = Color::white();

  // The thumb's centre for a value, in bounds coordinates.
  Point thumbCentreForValue(double value) const;
  const std::shared_ptr<Layer>& thumbLayer() const { return thumb_; }
  const std::shared_ptr<Layer>& minimumTrackLayer() const { return minimumTrack_; }

  bool tracksDragAt(const Point& point) const override;
  void touchesBegan(const std::vector<Touch>& touches) override;
  void touchesMoved(const std::vector<Touch>& touches) override;
  void touchesEnded(const std::vector<Touch>& touches) override;
  void touchesCancelled(const std::vector<Touch>& touches) override;

 protected:
  void layoutSubviews() override;
  void frameDidChange() override { show(0); }

 private:
  void show(double duration);
  double valueAtX(double x) const;

  double value_ = 0;
  double minimum_ = 0;
  double maximum_ = 1;
  std::shared_ptr<Layer> minimumTrack_;
  std::shared_ptr<Layer> maximumTrack_;
  std::shared_ptr<Layer> thumb_;
  bool dragging_ = false;
  double grab_ = 0;  // finger x less the thumb's centre when it went down
  double valueAtGrab_ = 0;
};

}  // namespace platform::ui
