#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "base/Json.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Color.h"
#include "platform/ui/PlotView.h"
#include "platform/ui/View.h"

class KVDayDetailCircleDotView;
class KVDayDetailDotView;
namespace platform::ui {
class GestureRecognizer;
class GradientLayer;
class ShapeLayer;
}  // namespace platform::ui

namespace activity {

// The day curve through hourly points: from (0, baseline) smoothly to the
// first point, point to point with horizontal tangents (controls at the
// middle x, each end's y), and after a 24th point down to (its x + margin,
// baseline); fewer points end at the last one.
platform::graphics::Path curvePath(const std::vector<platform::ui::Point>& points, double marginWidth, double baseline);
void addBezierLineToPointWithEndPointWithPath(const platform::ui::Point& from, const platform::ui::Point& to,
                                              platform::graphics::Path& path);

}  // namespace activity

// The tinted area under the curve: a gradient (top to bottom) masked to the
// curve closed down to the view's bottom edge; the curve itself in the
// stroke colour on a shape layer. Takes no touches.
class KVPlotGraphView : public platform::ui::PlotView {
 public:
  UI_VIEW_CLASS(KVPlotGraphView, PlotView)
  using PlotView::PlotView;

  std::vector<platform::ui::Point> pointsArray;
  bool curved = true;
  double marginWidth = 32;
  double totalHeight = 143;
  const std::vector<platform::ui::Color>& fillColors() const { return fillColors_; }
  void setFillColors(std::vector<platform::ui::Color> colors);
  platform::graphics::Path graphPathFromPoints();

  std::shared_ptr<platform::ui::View> hitTest(const platform::ui::Point& point) override;
  const std::shared_ptr<platform::ui::GradientLayer>& gradientLayer() const { return gradient_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& backing() const { return backing_; }

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;

 private:
  std::vector<platform::ui::Color> fillColors_;
  std::shared_ptr<platform::ui::GradientLayer> gradient_;
  std::shared_ptr<platform::ui::ShapeLayer> backing_;
};

// The curve line, stroked with butt caps. Transparent.
class UICurveGrapthView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(UICurveGrapthView, View)
  using View::View;

  // Appends to the points held.
  void setPointsArray(const std::vector<platform::ui::Point>& points);
  const std::vector<platform::ui::Point>& pointsArray() const { return points_; }
  platform::ui::Color waveLineColor = platform::ui::Color::clear();
  double waveLineWidth = 2;
  double marginWidth = 32;
  double totalHeight = 143;

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;

 private:
  std::vector<platform::ui::Point> points_;
};

// The hourly curve of the step card (steps) or the calorie card
// (isConsumeType): values scaled min to max (all equal: 1, or 0 when 0) at
// y = 143 − 104·s, x = 32 + i·2·half (half = (screen width − 64) / 46), the
// area and the line, a dot and a pop-up 45 pt above on the hour under the
// finger (1 s auto-hide for touches, held for a long press), and a ring on
// the last point while the day runs (1 to 23 points). Main thread.
class KVDayDetailCurveGraphView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVDayDetailCurveGraphView, View)
  static constexpr double kMarginWidth = 32;
  static constexpr double kDrawLineBaseHeight = 34;
  static constexpr double kDrawLineContainerHeight = 114;
  static constexpr double kHideSeconds = 1;

  static std::shared_ptr<KVDayDetailCurveGraphView> initWithFrame(const platform::ui::Rect& frame);
  // Where a time of the day (hours, 0 to 24) lies on the screen-wide curve:
  // each hour's point in the middle of its column, so 0:00 is half a column
  // before the first point and 24:00 half a column after the last.
  static double xOfHour(double hours);

  void addDrawViews();
  void showSelectedViewWithIndexAutoHide(size_t index, bool autoHide);
  void hiddenSelectedView();
  void hidePopView();
  // The hour whose column holds x.
  size_t selectedAtIndexInViewWithPoint(double x) const;
  platform::ui::Point pointAtIndex(size_t index) const;
  // Values to 0..1 (see the class comment).
  static std::vector<double> pointsForArray(const std::vector<double>& values);

  void touchesBegan(const std::vector<platform::ui::Touch>& touches) override;
  void touchesMoved(const std::vector<platform::ui::Touch>& touches) override;
  void touchesEnded(const std::vector<platform::ui::Touch>& touches) override;
  void touchesCancelled(const std::vector<platform::ui::Touch>& touches) override;
  void longPressedOnView(platform::ui::GestureRecognizer& recognizer);

  bool isConsumeType = false;
  base::json dataArray = base::json::array();
  std::vector<double> usePointsArray;
  double marginWidth = kMarginWidth;
  double halfColumnDistance = 0;
  std::vector<double> pointDataArray;
  std::vector<platform::ui::Point> pointsArray;
  std::shared_ptr<KVDayDetailDotView> dotView;
  std::shared_ptr<KVDayDetailCircleDotView> circleDotView;
  std::shared_ptr<KVPlotGraphView> plotView;
  std::shared_ptr<UICurveGrapthView> lineView;
  // Holds the area and the line and shows them only between 0:00 and 24:00.
  std::shared_ptr<platform::ui::View> dayView;

 private:
  void initialize();
  void disposePointsFromDataArray(const std::vector<double>& values);
  void showUnder(const platform::ui::Point& p, bool autoHide);
};
