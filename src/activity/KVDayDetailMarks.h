#pragma once

#include <memory>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace platform::ui {
class ShapeLayer;
}

// A filled dot: a circle centred in the bounds, radius half the width - 0.5.
// The curve graph's selection mark.
class KVDayDetailDotView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVDayDetailDotView, View)
  using View::View;

  platform::ui::Color fillColor = platform::ui::Color::clear();

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;
};

// A ring round a dot: a dot of radius 4 in fillColor, and over it one ring
// layer (an ellipse filling the drawn rectangle, 1-pt outline in fillColor,
// inside lineFillColor) that every draw updates rather than adds again.
class KVDayDetailCircleDotView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVDayDetailCircleDotView, View)
  using View::View;

  platform::ui::Color fillColor = platform::ui::Color::clear();
  platform::ui::Color lineFillColor = platform::ui::Color::clear();
  const std::shared_ptr<platform::ui::ShapeLayer>& ring() const { return ring_; }

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;

 private:
  std::shared_ptr<platform::ui::ShapeLayer> ring_;
};
