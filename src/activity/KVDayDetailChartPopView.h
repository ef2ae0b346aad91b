#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/AttributedString.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Label;
class ShapeLayer;
}  // namespace platform::ui

// The white bubble with an arrow that names a selected span (first line) and
// its value (second line) over a chart. The body is 115 pt wide, or the
// content's width + 15 when that is wider than 100 pt, and 58 pt high; the
// view adds a 5-pt margin round it and 6 pt below for the arrow, whose tip
// stays over the point it was shown at, also where the bubble is moved to
// stay inside its host. One bubble per host: showing one removes the others.
// Main thread.
class KVDayDetailChartPopView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVDayDetailChartPopView, View)
  using Text = platform::graphics::AttributedString;

  static constexpr double kBodyWidth = 115;
  static constexpr double kWideContent = 100;
  static constexpr double kBodyHeight = 58;
  static constexpr double kAutoHideSeconds = 1;

  static std::shared_ptr<KVDayDetailChartPopView> initWithTimeWithContent(const Text& time, const Text& content);

  // `point`: x where the arrow points, y the top of the bubble, in the
  // host's coordinates. With `autoHide` the bubble removes itself a second
  // later unless it was shown again meanwhile.
  void showInViewAtPointAutoHide(const std::shared_ptr<platform::ui::View>& host, const platform::ui::Point& point,
                                 bool autoHide);
  // The frame, label places and arrow tip for `point` in `host`.
  void setFrameInViewAtPoint(const platform::ui::View& host, const platform::ui::Point& point);

  double popViewWidth() const { return popViewWidth_; }
  double popViewheight() const { return kBodyHeight; }
  // The arrow's tip in the bubble's own coordinates.
  const platform::ui::Point& arrowPoint() const { return arrowPoint_; }
  const std::shared_ptr<platform::ui::Label>& timeLabel() const { return timeLabel_; }
  const std::shared_ptr<platform::ui::Label>& contentLabel() const { return contentLabel_; }

  KVDayDetailChartPopView();

 private:
  // The body and arrow layers' paths for the current tip.
  void drawGraph();

  std::shared_ptr<platform::ui::Label> timeLabel_;
  std::shared_ptr<platform::ui::Label> contentLabel_;
  std::shared_ptr<platform::ui::ShapeLayer> body_;
  std::shared_ptr<platform::ui::ShapeLayer> arrow_;
  double popViewWidth_ = kBodyWidth;
  platform::ui::Point arrowPoint_;
  uint64_t shown_ = 0;
};
