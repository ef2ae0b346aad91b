#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

class KVBodyFatScaleCurveView;
class KVBodyFatScaleDashedView;
class KVDayDetailDotView;
namespace platform::ui {
class LayoutConstraint;
}

// A small filled curve of a member's values (newest first, drawn from the
// right edge leftwards), with an optional dashed goal line and an optional
// dot with a vertical line at the first plotted point. Values are read in
// single precision and scaled to 0..1 between their smallest and largest;
// value i lies at x = W − marginWidth − i·pointDistanceWidth and
// y = lineSpaceTopHeight·(1 − f) + 2. A value that is not finite counts as 0.
// The fixed parts come from the interface file "KVBodyFatScaleWeightChartView".
// Main thread.
class KVBodyFatScaleWeightChartView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVBodyFatScaleWeightChartView, View)
  static constexpr const char* kNibName = "KVBodyFatScaleWeightChartView";
  static constexpr double kDashViewHeight = 20;
  static constexpr double kDotSide = 9;
  static constexpr double kLineHeight = 30;

  explicit KVBodyFatScaleWeightChartView(const platform::ui::Rect& frame = {});
  // Made and set up: the parts loaded and created, dot and line hidden.
  static std::shared_ptr<KVBodyFatScaleWeightChartView> create(const platform::ui::Rect& frame = {});
  static std::shared_ptr<platform::ui::View> buildLayout();

  // The values scaled to 0..1 (all equal, one or none: 1 when the largest is
  // not 0, else 0); the largest and smallest through the pointers.
  static std::vector<double> pointsForArray(const std::vector<double>& values, double* largest, double* smallest);
  // The top constant of the goal line for a chart `height` high: H − (b + 2)
  // − 10 with b = top + space·(goal − min)/(max − min), or top + space·goal/min
  // when max = min > 0, or top + space when max = min ≤ 0; kept between 0
  // and H − kDashViewHeight, so the line never leaves the chart.
  static double dashLineTopConstant(double height, double lineSpaceTopHeight, double lineSpaceHeight,
                                    double dashLineNumber, double pointMax, double pointMin);

  // Read once by setDataArray, which must come after them and the frame.
  double marginWidth = 0;
  double pointDistanceWidth = 0;
  double lineSpaceTopHeight = 0;
  double lineSpaceHeight = 0;
  bool weightMeasure = false;  // adds the base points that close the curve
  double dashLineNumber = 0;   // the goal, in the values' unit

  void setDashLineText(const std::string& text);
  void setDashLineColor(const platform::ui::Color& color);
  void setLineColor(const platform::ui::Color& color);
  void setFillColor(const platform::ui::Color& color);
  // true shows; false changes nothing.
  void setShowDashline(bool show);
  void setShowPointLine(bool show);
  // Computes the points and places the goal line, dot and line.
  void setDataArray(const std::vector<double>& values);

  platform::ui::Point pointAtIndex(size_t index) const;
  void setDashLineConstraint();

  const std::vector<platform::ui::Point>& pointsArray() const { return pointsArray_; }
  const std::vector<double>& pointDataArray() const { return pointDataArray_; }
  double pointMax() const { return pointMax_; }
  double pointMin() const { return pointMin_; }

  std::shared_ptr<platform::ui::View> contentView;
  std::shared_ptr<KVBodyFatScaleDashedView> dashView;
  std::shared_ptr<platform::ui::LayoutConstraint> dashViewTopHeightConstraint;
  std::shared_ptr<KVBodyFatScaleCurveView> curveView;
  std::shared_ptr<KVDayDetailDotView> dotView;
  std::shared_ptr<platform::ui::View> lineView;

 protected:
  // Places the goal line (as the chart's drawing would) and re-lays the curve.
  void layoutSubviews() override;

 private:
  void setUp();

  std::vector<platform::ui::Point> pointsArray_;
  std::vector<double> pointDataArray_;
  double pointMax_ = 0;
  double pointMin_ = 0;
};
