#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/Path.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace platform::ui {
class ShapeLayer;
}

// The weight charts' smooth curve: neighbouring points joined by cubic
// segments with horizontal tangents at both ends (controls at the middle x,
// each end's y), the last point joined to itself. Under it the area closed
// straight down to the view's bottom edge, filled on one shape layer; the
// curve stroked over it on another (flat ends). No points: nothing drawn.
// Takes no touches. Main thread.
class KVBodyFatScaleCurveView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVBodyFatScaleCurveView, View)
  explicit KVBodyFatScaleCurveView(const platform::ui::Rect& frame = {});
  static std::shared_ptr<KVBodyFatScaleCurveView> create(const platform::ui::Rect& frame = {});

  static platform::graphics::Path curvePath(const std::vector<platform::ui::Point>& points);
  // The curve, then down to `height` under the last point, across under the
  // first and back up to it. Empty without points.
  static platform::graphics::Path areaPath(const std::vector<platform::ui::Point>& points, double height);

  const std::vector<platform::ui::Point>& pointsArray() const { return points_; }
  void setPointsArray(std::vector<platform::ui::Point> points);
  const platform::ui::Color& fillColor() const { return fillColor_; }
  void setFillColor(const platform::ui::Color& color);
  const platform::ui::Color& lineColor() const { return lineColor_; }
  void setLineColor(const platform::ui::Color& color);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);
  // For callers; the drawing does not read it.
  double totalHeight = 0;

  const std::shared_ptr<platform::ui::ShapeLayer>& fillLayer() const { return fill_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& lineLayer() const { return line_; }

  std::shared_ptr<platform::ui::View> hitTest(const platform::ui::Point& point) override;

 protected:
  void frameDidChange() override { refresh(); }

 private:
  void refresh();

  std::vector<platform::ui::Point> points_;
  platform::ui::Color fillColor_ = platform::ui::Color::clear();
  platform::ui::Color lineColor_ = platform::ui::Color::clear();
  double lineWidth_ = 2;
  std::shared_ptr<platform::ui::ShapeLayer> fill_;
  std::shared_ptr<platform::ui::ShapeLayer> line_;
};
