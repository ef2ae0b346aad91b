/*
 * Plots a series of values as a filled curve, with a goal line and a marker at the first point.
 * setDataArray() scales the values, turns them into points for the curve view and places the
 * marker; it also keeps the largest and smallest value, from which each layout pass works out the
 * goal line's height. Instances must come from create(), because the curve, dot and line are used
 * without null checks. The geometry fields and the frame must be set before setDataArray(), and
 * the goal line's fields are read again at every layout.
 */
#include "screens/common/KVBodyFatScaleWeightChartView.h"

#include <algorithm>
#include <cmath>

#include "activity/KVDayDetailMarks.h"
#include "foundation/KVLogger.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "screens/common/KVBodyFatScaleCurveView.h"
#include "screens/common/KVBodyFatScaleDashedView.h"
#include "ui/style/KVAppColor.h"

using platform::ui::Point;
using platform::ui::Rect;
namespace constraints = platform::ui::constraints;

namespace {

// buildLayout() puts this identifier on the constraint and setUp() finds it by the same one, so
// both must use this constant.
constexpr const char* kTopConstraintId = "dashViewTopHeightConstraint";

// Values as the chart reads them: single precision, and 0 for what is not
// a finite number, so one bad weighing cannot spoil the scale.
float asFloat(double value) {
  const auto f = static_cast<float>(value);
  return std::isfinite(f) ? f : 0.0f;
}

}  // namespace

KVBodyFatScaleWeightChartView::KVBodyFatScaleWeightChartView(const Rect& frame) : View(frame) {}

std::shared_ptr<KVBodyFatScaleWeightChartView> KVBodyFatScaleWeightChartView::create(const Rect& frame) {
  auto chart = std::make_shared<KVBodyFatScaleWeightChartView>(frame);
  chart->setUp();
  return chart;
}

std::shared_ptr<platform::ui::View> KVBodyFatScaleWeightChartView::buildLayout() {
  auto root = platform::ui::View::create();
  root->setAccessibilityIdentifier("contentView");
  auto dash = KVBodyFatScaleDashedView::create();
  dash->setAccessibilityIdentifier("dashView");
  dash->setHidden(true);
  root->addSubview(dash);
  constraints::pinSides(root, dash);
  constraints::fix(*root, dash, constraints::Attribute::height, kDashViewHeight);
  // The constraint is named because its constant is what later moves the goal line up and down.
  constraints::pin(root, dash, constraints::Attribute::top)->identifier = kTopConstraintId;
  return root;
}

void KVBodyFatScaleWeightChartView::setUp() {
  setBackgroundColor(platform::ui::Color::clear());
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  // If loading fails, only the goal line is lost: dashView and its constraint stay null and are
  // tested before use, while the curve, dot and line below are still created.
  if (loaded.ok()) {
    contentView = loaded.value();
    dashView = platform::ui::outlet<KVBodyFatScaleDashedView>(contentView, "dashView");
    dashViewTopHeightConstraint = platform::ui::constraintOutlet(*contentView, kTopConstraintId);
    contentView->setFrame(bounds());
    addSubview(contentView);
  } else {
    KVERR(loaded.error().message);
  }
  pointsArray_.clear();
  pointDataArray_.clear();

  curveView = KVBodyFatScaleCurveView::create(bounds());
  curveView->setBackgroundColor(platform::ui::Color::clear());
  curveView->setFillColor(KVAppColor::kvFatScaleGreenColor());
  curveView->setLineColor(KVAppColor::kvFatScaleDeepGreenColor());
  curveView->setLineWidth(2);
  // The order of adding sets the stacking: the goal line inside contentView lies behind the curve,
  // and the dot and vertical line lie in front of it.
  addSubview(curveView);

  if (dashView) dashView->setBackgroundColor(platform::ui::Color::clear());

  dotView = std::make_shared<KVDayDetailDotView>(Rect::make(0, 0, kDotSide, kDotSide));
  dotView->fillColor = KVAppColor::kvFatScaleDeepGreenColor();
  dotView->setBackgroundColor(platform::ui::Color::clear());
  dotView->layer()->setShadowColor(KVAppColor::kvFatScaleDeepGreenColor());
  dotView->layer()->setShadowOffset({0, 2});
  dotView->layer()->setShadowOpacity(0.8);
  dotView->layer()->setShadowRadius(2);
  dotView->setHidden(true);
  dotView->setUserInteractionEnabled(false);
  addSubview(dotView);

  lineView = platform::ui::View::create(Rect::make(0, 0, constraints::hairline(), kLineHeight));
  lineView->setBackgroundColor(KVAppColor::kvFatScaleDeepGreenColor());
  lineView->setHidden(true);
  lineView->setUserInteractionEnabled(false);
  addSubview(lineView);
}

// One pass finds the extremes, a second scales each value by its distance from the smallest. For
// 60, 62, 61 the extremes are 62 and 60 and the result is 0, 1, 0.5. An empty input gives an empty
// result with both extremes 0, and either pointer may be null.
std::vector<double> KVBodyFatScaleWeightChartView::pointsForArray(const std::vector<double>& values, double* largest,
                                                                  double* smallest) {
  // Starting from the first value rather than 0 keeps 0 from becoming the smallest of a series
  // such as 60, 62.
  float max = values.empty() ? 0.0f : asFloat(values.front());
  float min = max;
  for (double v : values) {
    max = std::max(max, asFloat(v));
    min = std::min(min, asFloat(v));
  }
  std::vector<double> scaled;
  scaled.reserve(values.size());
  for (double v : values) {
    // Equal extremes would divide by zero. A flat series of 60 becomes all 1 and is drawn at the
    // top, y = 2; a series of zeros is drawn at the base.
    const float f = max != min ? (asFloat(v) - min) / (max - min) : (max != 0 ? 1.0f : 0.0f);
    scaled.push_back(f);
  }
  if (largest) *largest = max;
  if (smallest) *smallest = min;
  return scaled;
}

// The dash view draws its line at half of its height of 20, so the 10 taken off here puts the line
// itself b + 2 above the chart's bottom. With height 150, top 20, space 80, goal 61 and extremes
// 62 and 60, b is 60 and the constant 78, which puts the line at y = 88. A goal of 70 would give
// -282 and is held at 0. For a chart lower than the dash view the upper limit is also 0, since
// std::clamp needs its limits in order.
double KVBodyFatScaleWeightChartView::dashLineTopConstant(double height, double lineSpaceTopHeight,
                                                          double lineSpaceHeight, double dashLineNumber,
                                                          double pointMax, double pointMin) {
  double b = lineSpaceTopHeight + lineSpaceHeight;
  if (pointMax != pointMin) {
    b = lineSpaceTopHeight + lineSpaceHeight * (dashLineNumber - pointMin) / (pointMax - pointMin);
  } else if (pointMin > 0) {
    b = lineSpaceTopHeight + lineSpaceHeight * dashLineNumber / pointMin;
  }
  // A goal far from the weighings would put its line over the figures above
  // the chart: it stays inside, at the nearer edge.
  return std::clamp(height - (b + 2) - 10, 0.0, std::max(0.0, height - kDashViewHeight));
}

// An index past the data counts as a scaled 0, so it lands on the base height. With width 300,
// margin 20, distance 40 and top 80, index 2 with f = 0.25 gives x = 200 and y = 62.
Point KVBodyFatScaleWeightChartView::pointAtIndex(size_t index) const {
  const double f = index < pointDataArray_.size() ? pointDataArray_[index] : 0;
  const float rest = 1.0f - static_cast<float>(f);
  return {bounds().size.width - marginWidth - static_cast<double>(index) * pointDistanceWidth,
          lineSpaceTopHeight * rest + 2};
}

void KVBodyFatScaleWeightChartView::setDataArray(const std::vector<double>& values) {
  pointsArray_.clear();
  // This must come before the loop, since pointAtIndex() reads pointDataArray_. The extremes
  // stored here are used again by setDashLineConstraint().
  pointDataArray_ = pointsForArray(values, &pointMax_, &pointMin_);
  const double width = bounds().size.width;
  // The height at which a scaled 0 is drawn, so the two added end points sit level with the
  // smallest value.
  const double base = lineSpaceTopHeight + 2;
  pointsArray_.reserve(values.size() + 2);
  for (size_t i = 0; i < pointDataArray_.size(); ++i) {
    // With weightMeasure set, the curve starts at the right edge and ends at the left edge, both
    // on the base. A single value then yields three points, as both conditions hold for it.
    if (i == 0 && weightMeasure) pointsArray_.push_back({width, base});
    pointsArray_.push_back(pointAtIndex(i));
    if (i + 1 == pointDataArray_.size() && weightMeasure) pointsArray_.push_back({0, base});
  }
  // An empty list is passed on too, so the old curve goes away; the return below then leaves the
  // dot, line and goal line where they were.
  curveView->setPointsArray(pointsArray_);
  if (pointsArray_.empty()) return;

  // With weightMeasure set this is the added base point at the right edge, otherwise the point of
  // value 0.
  const Point first = pointsArray_.front();
  if (dashView) {
    dashView->setFrame(
        Rect::make(marginWidth, lineSpaceTopHeight + lineSpaceHeight * 0.5, std::max(0.0, first.x - marginWidth), 1));
  }
  dotView->setCenter(first);
  bringSubviewToFront(dotView);
  lineView->setFrame(Rect::make(first.x, first.y, 1, std::max(0.0, bounds().size.height - first.y)));
  if (dashView) dashView->setNeedsLayout();
  // The extremes may have changed, and the goal line's constant is only recomputed during layout.
  setNeedsLayout();
}

void KVBodyFatScaleWeightChartView::setDashLineConstraint() {
  if (!dashViewTopHeightConstraint) return;
  dashViewTopHeightConstraint->setConstant(dashLineTopConstant(bounds().size.height, lineSpaceTopHeight,
                                                               lineSpaceHeight, dashLineNumber, pointMax_, pointMin_));
}

void KVBodyFatScaleWeightChartView::setDashLineText(const std::string& text) {
  if (dashView) dashView->setContentText(text);
}

void KVBodyFatScaleWeightChartView::setDashLineColor(const platform::ui::Color& color) {
  if (dashView) dashView->setLineColor(color);
}

void KVBodyFatScaleWeightChartView::setLineColor(const platform::ui::Color& color) { curveView->setLineColor(color); }

void KVBodyFatScaleWeightChartView::setFillColor(const platform::ui::Color& color) { curveView->setFillColor(color); }

void KVBodyFatScaleWeightChartView::setShowDashline(bool show) {
  if (show && dashView) dashView->setHidden(false);
}

void KVBodyFatScaleWeightChartView::setShowPointLine(bool show) {
  if (!show) return;
  dotView->setHidden(false);
  lineView->setHidden(false);
}

// The constant is set before contentView is asked to lay out, so that pass works with the new
// height. The curve's points are not recomputed here: they depend on the bounds at the time of
// setDataArray(), which has to be called again after a size change.
void KVBodyFatScaleWeightChartView::layoutSubviews() {
  View::layoutSubviews();
  if (contentView) contentView->setFrame(bounds());
  setDashLineConstraint();
  if (contentView) contentView->setNeedsLayout();
  curveView->setFrame(bounds());
}
