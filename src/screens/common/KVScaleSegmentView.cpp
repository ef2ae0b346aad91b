/*
 * Draws the chart's bands from layers and dashed line views stacked in a fixed order. A layout
 * pass first derives the ramp's end points and the band width from the bounds, and the drawing
 * steps then read these shared values. The selected band and the separators are drawn at full
 * height; the white mask, added last, cuts them to the ramp's curve. Changed colours, count or
 * selection therefore show after the next layout.
 */
#include "screens/common/KVScaleSegmentView.h"

#include "platform/ui/Constraints.h"
#include "platform/ui/ShapeLayer.h"
#include "ui/views/KVDrawnViews.h"

using platform::graphics::Path;
using platform::ui::Point;
using platform::ui::Rect;

void KVScaleSegmentView::addBezierLineToPointWithEndPointWithPath(const Point& from, const Point& to, Path& path) {
  // The controls are fractions of the coordinate sums, which suits a curve starting at x = 0: from
  // (0, 32) to (300, 0) they are (75, 32) and (225, 24).
  path.curveTo({(from.x + to.x) / 4, from.y}, {3 * (from.x + to.x) / 4, 3 * (from.y + to.y) / 4}, to);
}

// The base class is not asked, so the separators are left out of hit testing as well.
std::shared_ptr<platform::ui::View> KVScaleSegmentView::hitTest(const Point&) { return nullptr; }

Path KVScaleSegmentView::graphPathFromPoints() const {
  const Rect b = bounds();
  Path path;
  path.moveTo(startPoint_);
  addBezierLineToPointWithEndPointWithPath(startPoint_, endPoint_, path);
  path.lineTo({b.size.width, b.size.height});
  path.lineTo({0, b.size.height});
  path.lineTo(startPoint_);
  path.closeSubpath();
  return path;
}

void KVScaleSegmentView::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  startPoint_ = {0, kRampDrop};
  endPoint_ = {b.size.width, 0};
  // No band (an empty boundary list) has no width rather than a division by 0.
  indexWidth_ = count > 0 ? b.size.width / static_cast<double>(count) : 0;

  // The ramp layer is made once and put at index 0, under the others; later layouts change just
  // its frame, colour and path.
  if (!ramp_) {
    ramp_ = platform::ui::ShapeLayer::create();
    layer()->insertSublayerAtIndex(ramp_, 0);
  }
  ramp_->setFrame(b);
  ramp_->setFillColor(chartNormalColor);
  ramp_->setPath(graphPathFromPoints());

  // These three calls must keep their order: each puts its layers or views over the earlier ones,
  // and the mask has to cover both the selected band and the separators.
  addSelectedLayer();
  addDashLinesViews();
  addWhiteLayer();
}

void KVScaleSegmentView::addSelectedLayer() {
  if (selected_) selected_->removeFromSuperlayer();
  selected_ = platform::ui::ShapeLayer::create();
  selected_->setFrame(bounds());
  selected_->setFillColor(chartSelectedColor);
  // selectedIndex counts from 1: with three bands in a width of 300, index 2 gives a rectangle
  // from x = 100 to 200.
  selected_->setPath(Path::rect(
      Rect::make(indexWidth_ * static_cast<double>(selectedIndex - 1), 0, indexWidth_, bounds().size.height)));
  layer()->addSublayer(selected_);
}

void KVScaleSegmentView::addDashLinesViews() {
  for (const auto& line : separators_) line->removeFromSuperview();
  separators_.clear();
  const double pixel = platform::ui::constraints::hairline();
  const double height = bounds().size.height;
  auto add = [&](double x, const platform::ui::Color& color) {
    auto line = KVDashLineView::create(Rect::make(x, 0, pixel, height));
    line->setBackgroundColor(platform::ui::Color::clear());
    line->setUserInteractionEnabled(false);
    line->lineColor = color;
    line->startPoint = {0, height};
    line->endPoint = {0, 0};
    addSubview(line);
    separators_.push_back(line);
  };
  if (count == 2) {
    // The single inner edge borders both bands, so it takes the selected colour whichever one is
    // selected.
    add(indexWidth_ - pixel, dashLineSelectedColor);
  } else if (count >= 3) {
    for (int64_t i = 1; i < count; ++i) {
      const bool edge = i == selectedIndex || i == selectedIndex - 1;
      add(static_cast<double>(i) * indexWidth_ - pixel, edge ? dashLineSelectedColor : dashLineNormalColor);
    }
  }
}

void KVScaleSegmentView::addWhiteLayer() {
  if (white_) white_->removeFromSuperlayer();
  white_ = platform::ui::ShapeLayer::create();
  white_->setFrame(bounds());
  white_->setFillColor(platform::ui::Color::white());
  // Follows the same curve as the ramp's fill, from the same two points, so mask and ramp meet
  // without a gap.
  Path path;
  path.moveTo(startPoint_);
  addBezierLineToPointWithEndPointWithPath(startPoint_, endPoint_, path);
  // A point above the top edge too, so no sliver of the bands shows there.
  path.lineTo({bounds().size.width, -1});
  path.lineTo({0, -1});
  path.lineTo(startPoint_);
  path.closeSubpath();
  white_->setPath(path);
  layer()->addSublayer(white_);
}
