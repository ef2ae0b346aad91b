/*
 * Draws a day's values as a smooth hourly curve and lets a finger pick an hour on it. addDrawViews
 * scales usePointsArray into points and hands the same points to two views, one for the tinted
 * area and one for the line, which both build their path with curvePath. Touches and the long
 * press meet in showUnder, which turns x into an index and places the dot and a pop-up with texts
 * from KVDayDetailHelper. usePointsArray and isConsumeType must be set before addDrawViews;
 * dataArray is read only on a selection, by the same index, so both lists must hold the same hours
 * in the same order.
 */
#include "activity/KVDayDetailCurveGraphView.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailChartPopView.h"
#include "activity/KVDayDetailHelper.h"
#include "activity/KVDayDetailMarks.h"
#include "platform/Dispatch.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShapeLayer.h"
#include "ui/style/UIColorExtension.h"

namespace {

// The size of a full day. It decides whether the curve gets its tail down to the baseline and
// whether the last point gets a ring, so both treat a shorter list as a day still running.
constexpr size_t kDayPoints = 24;
constexpr double kPopY = -45;

double screenWidth() { return platform::ui::Screen::main().bounds().size.width; }

platform::ui::Color hex(const char* text, double alpha = 1) {
  return UIColorExtension::colorWithHEXStrAlpha(text, alpha);
}

}  // namespace

namespace activity {

// Both control points share the middle x and take the y of their own end: from (32, 143) to (48,
// 39) they are (40, 143) and (40, 39). With no other y in play, a segment cannot rise above or dip
// below its two ends, so the curve keeps within the range of its points.
void addBezierLineToPointWithEndPointWithPath(const platform::ui::Point& from, const platform::ui::Point& to,
                                              platform::graphics::Path& path) {
  const double mid = (from.x + to.x) / 2;
  path.curveTo({mid, from.y}, {mid, to.y}, to);
}

platform::graphics::Path curvePath(const std::vector<platform::ui::Point>& points, double marginWidth,
                                   double baseline) {
  platform::graphics::Path path;
  const platform::ui::Point start{0, baseline};
  path.moveTo(start);
  if (points.empty()) return path;
  addBezierLineToPointWithEndPointWithPath(start, points.front(), path);
  for (size_t i = 0; i < points.size(); ++i) {
    // std::min keeps the second index in range; on the last pass it joins the last point to
    // itself, which adds no length.
    addBezierLineToPointWithEndPointWithPath(points[i], points[std::min(i + 1, points.size() - 1)], path);
  }
  if (points.size() == kDayPoints) {
    const platform::ui::Point last = points.back();
    addBezierLineToPointWithEndPointWithPath(last, {last.x + marginWidth, baseline}, path);
  }
  return path;
}

}  // namespace activity

// --- KVPlotGraphView

void KVPlotGraphView::setFillColors(std::vector<platform::ui::Color> colors) {
  // The old gradient has to leave the layer tree before the pointer is dropped, or it would stay
  // visible under the new one. An empty list stops here and leaves no gradient. The new one takes
  // its frame from the bounds at this moment, so the view needs its size before the colours are
  // set.
  if (gradient_) gradient_->removeFromSuperlayer();
  gradient_.reset();
  fillColors_ = std::move(colors);
  if (!fillColors_.empty()) {
    gradient_ = platform::ui::GradientLayer::create();
    gradient_->setFrame(bounds());
    gradient_->colors = fillColors_;
    layer()->addSublayer(gradient_);
  }
  setNeedsDisplay();
}

// Returns the open curve when there are no fill colours, otherwise the area closed along the
// bottom edge. In the second case it also replaces the gradient's mask, so it must run again
// whenever the points change; drawRect does that.
platform::graphics::Path KVPlotGraphView::graphPathFromPoints() {
  platform::graphics::Path path = activity::curvePath(pointsArray, marginWidth, totalHeight);
  if (fillColors_.empty() || pointsArray.empty()) return path;
  const double h = bounds().size.height;
  // The area has to end where the curve ends: a 24-point curve runs marginWidth past its last
  // point, a shorter one stops at the point and the area drops straight down from there.
  const double right = pointsArray.back().x + (pointsArray.size() == kDayPoints ? marginWidth : 0);
  platform::graphics::Path area = path;
  area.lineTo({right, h});
  area.lineTo({0, h});
  area.closeSubpath();
  auto mask = platform::ui::ShapeLayer::create();
  mask->setFrame(bounds());
  mask->setFillColor(platform::ui::Color::white());
  mask->setPath(area);
  if (gradient_) gradient_->setMask(mask);
  return area;
}

// Returning no view for each point lets touches fall through to the view that handles the
// selection.
std::shared_ptr<platform::ui::View> KVPlotGraphView::hitTest(const platform::ui::Point&) { return nullptr; }

void KVPlotGraphView::drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) {
  PlotView::drawRect(context, rect);
  // Created on the first draw and then reused, so redraws do not pile up layers. A gradient set
  // before that draw lies beneath it.
  if (!backing_) {
    backing_ = platform::ui::ShapeLayer::create();
    layer()->addSublayer(backing_);
  }
  backing_->setFrame(bounds());
  backing_->setFillColor(platform::ui::Color::clear());
  backing_->setStrokeColor(strokeColor());
  backing_->setLineWidth(lineWidth() == 0 ? 1 : lineWidth());
  backing_->setPath(activity::curvePath(pointsArray, marginWidth, totalHeight));
  // Called for its effect on the gradient's mask; the returned path is not needed here.
  graphPathFromPoints();
}

// --- UICurveGrapthView

void UICurveGrapthView::setPointsArray(const std::vector<platform::ui::Point>& points) {
  // Because points are added to those already held, a second call draws both sets as one curve,
  // and the total count decides about the tail: two calls with 12 points each would reach 24 and
  // add it. addDrawViews makes a new view each time and calls this once.
  points_.insert(points_.end(), points.begin(), points.end());
  setNeedsDisplay();
}

void UICurveGrapthView::drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect&) {
  if (points_.empty()) return;
  context.setStrokeColor(waveLineColor);
  context.setLineWidth(waveLineWidth);
  context.setLineCap(platform::graphics::LineCap::butt);
  context.strokePath(activity::curvePath(points_, marginWidth, totalHeight));
}

// --- KVDayDetailCurveGraphView

std::shared_ptr<KVDayDetailCurveGraphView> KVDayDetailCurveGraphView::initWithFrame(const platform::ui::Rect& frame) {
  auto graph = std::make_shared<KVDayDetailCurveGraphView>();
  graph->setFrame(frame);
  // Runs after make_shared because initialize takes a weak pointer to the view, which needs a
  // shared owner to exist.
  graph->initialize();
  return graph;
}

// The 24 points have 23 gaps of two halves each, hence 46. On a screen 432 wide, half is (432 -
// 64) / 46 = 8, so hour 0 lies at 24, the first point at 32, the last at 400 and hour 24 at 408.
double KVDayDetailCurveGraphView::xOfHour(double hours) {
  const double half = (screenWidth() - 2 * kMarginWidth) / 46;
  return kMarginWidth - half + hours * 2 * half;
}

void KVDayDetailCurveGraphView::initialize() {
  pointDataArray.clear();
  pointsArray.clear();
  setBackgroundColor(platform::ui::Color::clear());
  auto press = platform::ui::LongPressGestureRecognizer::create();
  press->minimumPressDuration = 0.3;
  press->allowableMovement = 0;
  // The view holds the recognizer, so a strong pointer in its action would make the two keep each
  // other alive.
  std::weak_ptr<KVDayDetailCurveGraphView> weak = weakSelfAs<KVDayDetailCurveGraphView>();
  press->addAction([weak](platform::ui::GestureRecognizer& recognizer) {
    if (auto self = weak.lock()) self->longPressedOnView(recognizer);
  });
  addGestureRecognizer(press);
  marginWidth = kMarginWidth;
  halfColumnDistance = (screenWidth() - 2 * kMarginWidth) / 46;
}

// Scales by (value - min) / (max - min) after narrowing to float, with NaN and infinities counted
// as 0 so that one bad value cannot spoil the whole range. 2, 4, 6 become 0, 0.5, 1. Equal values
// would divide by zero, so they take a fixed height instead: 5, 5 become 1, 1 and 0, 0 stay 0.
std::vector<double> KVDayDetailCurveGraphView::pointsForArray(const std::vector<double>& values) {
  std::vector<double> scaled;
  if (values.empty()) return scaled;
  auto asFloat = [](double v) {
    const auto f = static_cast<float>(v);
    return std::isfinite(f) ? static_cast<double>(f) : 0.0;
  };
  double max = asFloat(values[0]), min = max;
  for (double v : values) {
    max = std::max(max, asFloat(v));
    min = std::min(min, asFloat(v));
  }
  for (double v : values) {
    const double f = asFloat(v);
    scaled.push_back(max != min ? (f - min) / (max - min) : (f != 0 ? 1 : 0));
  }
  return scaled;
}

// y grows downwards, so the scaled value is subtracted: 0 gives 34 + 114 - 5 = 143, the baseline,
// and 1 gives 148 - 109 = 39. This leaves 5 free at the top and bottom of the container. An index
// past the data lands on the baseline.
platform::ui::Point KVDayDetailCurveGraphView::pointAtIndex(size_t index) const {
  const double s = index < pointDataArray.size() ? pointDataArray[index] : 0;
  return {marginWidth + static_cast<double>(index) * 2 * halfColumnDistance,
          kDrawLineBaseHeight + kDrawLineContainerHeight - ((kDrawLineContainerHeight - 10) * s + 5)};
}

void KVDayDetailCurveGraphView::disposePointsFromDataArray(const std::vector<double>& values) {
  // pointAtIndex reads pointDataArray, so the scaled values must be in place before the loop.
  pointDataArray = pointsForArray(values);
  pointsArray.clear();
  for (size_t i = 0; i < pointDataArray.size(); ++i) pointsArray.push_back(pointAtIndex(i));
}

void KVDayDetailCurveGraphView::addDrawViews() {
  disposePointsFromDataArray(usePointsArray);
  const double baseline = kDrawLineBaseHeight + kDrawLineContainerHeight - 5;
  const platform::ui::Rect frame{{0, 0}, {screenWidth(), bounds().size.height}};

  // The curve's ends run to the screen's edges at the baseline; what lies
  // before 0:00 and after 24:00 is no time of the day and is not shown.
  if (dayView) dayView->removeFromSuperview();
  const double dayStart = xOfHour(0), dayEnd = xOfHour(24);
  dayView = platform::ui::View::create({{dayStart, 0}, {dayEnd - dayStart, bounds().size.height}});
  // The bounds start at dayStart, the same x as the frame, so children keep screen-wide
  // coordinates: x = 100 inside is still x = 100 in this view. With a zero origin the curve would
  // shift right by dayStart and no longer match the dot.
  dayView->setBounds({{dayStart, 0}, {dayEnd - dayStart, bounds().size.height}});
  dayView->setClipsToBounds(true);
  dayView->setUserInteractionEnabled(false);
  addSubview(dayView);

  plotView = std::make_shared<KVPlotGraphView>(frame);
  plotView->pointsArray = pointsArray;
  plotView->totalHeight = baseline;
  // This view supplies only the tint; the visible line is drawn by lineView, so the stroke is
  // clear.
  plotView->setStrokeColor(platform::ui::Color::clear());
  plotView->setLineWidth(0);
  plotView->curved = true;
  plotView->marginWidth = marginWidth;
  const platform::ui::Color fill = isConsumeType ? hex("F86D39", 0.24) : hex("3888EC", 0.32);
  // The same colour twice makes the gradient an even tint.
  plotView->setFillColors({fill, fill});
  dayView->addSubview(plotView);

  lineView = std::make_shared<UICurveGrapthView>(frame);
  lineView->setPointsArray(pointsArray);
  lineView->waveLineWidth = 2;
  lineView->marginWidth = marginWidth;
  lineView->totalHeight = baseline;
  lineView->waveLineColor = hex(isConsumeType ? "F86D39" : "2D62F5");
  lineView->setBackgroundColor(platform::ui::Color::clear());
  lineView->setUserInteractionEnabled(false);
  dayView->addSubview(lineView);

  dotView = std::make_shared<KVDayDetailDotView>(platform::ui::Rect{{5, 50}, {8, 8}});
  dotView->setHidden(true);
  dotView->setUserInteractionEnabled(false);
  dotView->layer()->setShadowColor(hex("000000", 0.28));
  dotView->layer()->setShadowOffset({0, 0});
  dotView->layer()->setShadowOpacity(0.2);
  dotView->layer()->setShadowRadius(2);
  dotView->fillColor = hex(isConsumeType ? "F86D39" : "2D62F5");
  // Added to this view and not to dayView, so the dot lies above the curve and is not cut off at
  // the ends of the day.
  addSubview(dotView);

  if (!pointsArray.empty() && pointsArray.size() < kDayPoints) {
    const platform::ui::Point last = pointsArray.back();
    circleDotView = std::make_shared<KVDayDetailCircleDotView>(platform::ui::Rect{{last.x - 5, last.y - 5}, {12, 12}});
    circleDotView->setUserInteractionEnabled(false);
    circleDotView->fillColor = hex(isConsumeType ? "F86D39" : "2D62F5");
    circleDotView->lineFillColor = hex(isConsumeType ? "F86D39" : "2D62F5", 0.12);
    addSubview(circleDotView);
  }
  setNeedsDisplay();
}

// The first column takes everything up to its right edge; later ones start at their left edge.
// With a margin of 32 and half of 8, x = 40 gives 0, x = 41 gives 1 and x = 56 gives 2. The cap
// keeps the cast defined for huge or infinite quotients. The result can lie past the last point,
// so the caller has to check it.
size_t KVDayDetailCurveGraphView::selectedAtIndexInViewWithPoint(double x) const {
  if (x <= marginWidth + halfColumnDistance) return 0;
  const double column = (x - marginWidth - halfColumnDistance) / (2 * halfColumnDistance);
  return static_cast<size_t>(std::min(std::floor(column), 1e6)) + 1;
}

void KVDayDetailCurveGraphView::showSelectedViewWithIndexAutoHide(size_t index, bool autoHide) {
  // Hours without a point yet are ignored, and the previous selection stays as it is. The dot is
  // null until addDrawViews has run.
  if (index >= pointsArray.size() || !dotView) return;
  dotView->setCenter(pointsArray[index]);
  dotView->setHidden(false);
  const std::optional<base::json> buckets = dataArray;
  auto time = KVDayDetailHelper::stringAttributedStringWithStringAttributed(
      KVDayDetailHelper::kvDayDetailEachTimeDatasWithIndexWithType(buckets, index, isConsumeType).value_or(""), true);
  auto content = KVDayDetailHelper::kvDayDetailEachUseDatasWithIndexWithType(buckets, index, isConsumeType);
  auto pop = KVDayDetailChartPopView::initWithTimeWithContent(time, content);
  pop->showInViewAtPointAutoHide(shared_from_this(),
                                 {marginWidth + 2 * static_cast<double>(index) * halfColumnDistance, kPopY}, autoHide);
}

void KVDayDetailCurveGraphView::hiddenSelectedView() {
  if (dotView) dotView->setHidden(true);
}

void KVDayDetailCurveGraphView::hidePopView() {
  hiddenSelectedView();
  // The list is held in a local because removeFromSuperview changes the view's children during the
  // loop.
  const auto views = subviews();
  for (const auto& view : views) {
    if (view->isKindOfClass("KVDayDetailChartPopView")) view->removeFromSuperview();
  }
}

void KVDayDetailCurveGraphView::showUnder(const platform::ui::Point& p, bool autoHide) {
  const platform::ui::Rect b = bounds();
  // A finger that slides outside the view changes nothing, so the last hour inside stays selected.
  // The edges themselves count as inside.
  if (p.x < 0 || p.x > b.size.width || p.y < 0 || p.y > b.size.height) return;
  showSelectedViewWithIndexAutoHide(selectedAtIndexInViewWithPoint(p.x), autoHide);
}

void KVDayDetailCurveGraphView::touchesBegan(const std::vector<platform::ui::Touch>& touches) {
  if (!touches.empty()) showUnder(touches.front().locationInView(this), true);
}

void KVDayDetailCurveGraphView::touchesMoved(const std::vector<platform::ui::Touch>& touches) {
  if (!touches.empty()) showUnder(touches.front().locationInView(this), true);
}

void KVDayDetailCurveGraphView::touchesEnded(const std::vector<platform::ui::Touch>&) {
  // The weak pointer lets the view go away during the delay; the block then does nothing. Only the
  // dot is hidden here, as the pop-up was shown with autoHide set.
  std::weak_ptr<KVDayDetailCurveGraphView> weak = weakSelfAs<KVDayDetailCurveGraphView>();
  platform::mainQueue().after(kHideSeconds, [weak] {
    if (auto self = weak.lock()) self->hiddenSelectedView();
  });
}

void KVDayDetailCurveGraphView::touchesCancelled(const std::vector<platform::ui::Touch>& touches) {
  touchesEnded(touches);
}

void KVDayDetailCurveGraphView::longPressedOnView(platform::ui::GestureRecognizer& recognizer) {
  if (recognizer.state() == platform::ui::GestureRecognizer::State::ended) {
    // A long press shows its pop-up with autoHide false, so it has to be taken away here together
    // with the dot.
    hidePopView();
    return;
  }
  showUnder(recognizer.locationInView(this), false);
}
