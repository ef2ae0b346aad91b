#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Path.h"
#include "platform/ui/Layer.h"

namespace platform::ui {

// A layer that fills and strokes a path in its own coordinates. Defaults as
// the platform's: black fill, no stroke, line width 1, butt caps, miter
// joins, the whole path stroked (strokeStart 0, strokeEnd 1).
// Key paths added: path (not implicitly animated), strokeStart, strokeEnd, lineWidth, lineDashPhase,
// strokeColor, fillColor.
class ShapeLayer : public Layer {
 public:
  ShapeLayer() = default;
  static std::shared_ptr<ShapeLayer> create() { return std::make_shared<ShapeLayer>(); }
  const char* className() const override { return "ShapeLayer"; }

  const graphics::Path& path() const { return path_; }
  void setPath(graphics::Path path) { path_ = std::move(path); }
  // None: nothing filled / stroked.
  const std::optional<Color>& fillColor() const { return fillColor_; }
  void setFillColor(std::optional<Color> color);
  const std::optional<Color>& strokeColor() const { return strokeColor_; }
  void setStrokeColor(std::optional<Color> color);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);
  // Fractions of the path's length; drawn between them (nothing when end <= start).
  double strokeStart() const { return strokeStart_; }
  void setStrokeStart(double start);
  double strokeEnd() const { return strokeEnd_; }
  void setStrokeEnd(double end);
  graphics::LineCap lineCap() const { return lineCap_; }
  void setLineCap(graphics::LineCap cap) { lineCap_ = cap; }
  graphics::LineJoin lineJoin() const { return lineJoin_; }
  void setLineJoin(graphics::LineJoin join) { lineJoin_ = join; }
  // Empty: a solid line.
  const std::vector<double>& lineDashPattern() const { return lineDashPattern_; }
  void setLineDashPattern(std::vector<double> pattern) { lineDashPattern_ = std::move(pattern); }
  double lineDashPhase() const { return lineDashPhase_; }
  void setLineDashPhase(double phase);
  graphics::FillRule fillRule() const { return fillRule_; }
  void setFillRule(graphics::FillRule rule) { fillRule_ = rule; }

  std::optional<LayerValue> valueForKeyPath(std::string_view keyPath) const override;
  bool setValueForKeyPath(std::string_view keyPath, const LayerValue& value) override;

 protected:
  ShapeLayer(const ShapeLayer&) = default;
  std::shared_ptr<Layer> clone() const override { return std::shared_ptr<Layer>(new ShapeLayer(*this)); }

 private:
  graphics::Path path_;
  std::optional<Color> fillColor_ = Color::black();
  std::optional<Color> strokeColor_;
  double lineWidth_ = 1;
  double strokeStart_ = 0;
  double strokeEnd_ = 1;
  graphics::LineCap lineCap_ = graphics::LineCap::butt;
  graphics::LineJoin lineJoin_ = graphics::LineJoin::miter;
  std::vector<double> lineDashPattern_;
  double lineDashPhase_ = 0;
  graphics::FillRule fillRule_ = graphics::FillRule::nonZero;
};

}  // namespace platform::ui
