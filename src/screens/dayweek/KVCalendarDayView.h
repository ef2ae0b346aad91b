#pragma once

#include <memory>

#include "platform/ui/Color.h"
#include "platform/ui/calendar/CalendarDayView.h"

namespace platform::ui {
class Label;
class ShapeLayer;
}  // namespace platform::ui

// The goal ring of a calendar day: a track circle and, over it, an arc from
// the top (-90 degrees) clockwise over progress x 360 degrees with square
// caps, neither filled, both around (frameWidth / 2, frameWidth / 2) with
// radius (frameWidth - progressWidth) / 2. Set up with a diameter of 23, a
// line width of 1, a track of black at alpha 0.12 and an arc of "F86D39".
// Progress outside 0 to 1 (or not a number) draws as its nearest end.
// Main thread.
class KVCalendarCircleView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVCalendarCircleView, View)
  static constexpr double kFrameWidth = 23;
  static constexpr double kProgressWidth = 1;

  explicit KVCalendarCircleView(const platform::ui::Rect& frame = {});
  static std::shared_ptr<KVCalendarCircleView> create(const platform::ui::Rect& frame = {}) {
    return std::make_shared<KVCalendarCircleView>(frame);
  }

  void setProgress(float progress);
  void setProgressWidth(double width);
  void setTrackColor(const platform::ui::Color& color);
  void setProgressColor(const platform::ui::Color& color);
  // The diameter of the next drawing.
  void setFrameWidth(double width) { frameWidth_ = width; }

  float progress() const { return progress_; }
  double frameWidth() const { return frameWidth_; }
  double progressWidth() const { return progressWidth_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& trackLayer() const { return track_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& progressLayer() const { return arc_; }

 private:
  void drawTrack();
  void drawProgress();

  double frameWidth_ = kFrameWidth;
  double progressWidth_ = kProgressWidth;
  float progress_ = 0;
  std::shared_ptr<platform::ui::ShapeLayer> track_;
  std::shared_ptr<platform::ui::ShapeLayer> arc_;
};

// A day of the detail screens' calendars: the number (black, centred,
// system 12; "%d" below 10, two digits from 10), a selection background
// (23 x 23, radius 11.5, (51, 179, 236)/256 at alpha 0.5, hidden), a dot
// under the number ("F86D39", round(min side / 9) across, centred at half
// the width and at half the height + 2.5 d + 5, hidden) and the goal ring
// (23 x 23, centred, on top). Reloading sets the number and hands the view
// to the calendar's delegate relay, where the screen colours it, shows its
// marks and sets the ring. Its parts take no touches: the day does.
class KVCalendarDayView : public platform::ui::CalendarDayView {
 public:
  UI_VIEW_CLASS(KVCalendarDayView, CalendarDayView)
  static constexpr double kDotRatio = 1.0 / 9;
  static constexpr double kSelectionSide = 23;

  static std::shared_ptr<KVCalendarDayView> create();

  void reload() override;

  std::shared_ptr<platform::ui::Label> textLabel;
  std::shared_ptr<platform::ui::View> bgcircleView;
  std::shared_ptr<platform::ui::View> dotView;
  std::shared_ptr<KVCalendarCircleView> circleView;
  double dotRatio = kDotRatio;

 protected:
  void layoutSubviews() override;
};
