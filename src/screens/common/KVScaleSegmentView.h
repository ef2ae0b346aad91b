#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Path.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

class KVDashLineView;
namespace platform::ui {
class ShapeLayer;
}

// The band strip of the segment chart: `count` equal bands under a ramp
// that rises from 32 points below the top at the left edge to the top at the
// right edge. Bottom to top: the ramp filled in chartNormalColor, the
// selected band (band selectedIndex − 1) in chartSelectedColor, dashed
// separators one pixel left of each inner band edge (the selected band's two
// edges in dashLineSelectedColor, the others in dashLineNormalColor; one
// separator in the selected colour for two bands, none for fewer), and a
// white mask over everything above the ramp's curve. Rebuilt at each layout.
// Takes no touches. Main thread.
class KVScaleSegmentView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVScaleSegmentView, View)
  static constexpr double kRampDrop = 32;

  using View::View;
  static std::shared_ptr<KVScaleSegmentView> create(const platform::ui::Rect& frame = {}) {
    return std::make_shared<KVScaleSegmentView>(frame);
  }

  // The cubic from `from` to `to` with the controls ((x1 + x2)/4, y1) and
  // (3(x1 + x2)/4, 3(y1 + y2)/4).
  static void addBezierLineToPointWithEndPointWithPath(const platform::ui::Point& from, const platform::ui::Point& to,
                                                       platform::graphics::Path& path);

  int64_t count = 0;
  int64_t selectedIndex = 1;
  platform::ui::Color chartNormalColor = platform::ui::Color::clear();
  platform::ui::Color chartSelectedColor = platform::ui::Color::clear();
  platform::ui::Color dashLineNormalColor = platform::ui::Color::clear();
  platform::ui::Color dashLineSelectedColor = platform::ui::Color::clear();

  double indexWidth() const { return indexWidth_; }
  platform::ui::Point startPoint() const { return startPoint_; }
  platform::ui::Point endPoint() const { return endPoint_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& rampLayer() const { return ramp_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& selectedLayer() const { return selected_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& whiteLayer() const { return white_; }
  const std::vector<std::shared_ptr<KVDashLineView>>& separators() const { return separators_; }

  std::shared_ptr<platform::ui::View> hitTest(const platform::ui::Point& point) override;

 protected:
  void layoutSubviews() override;

 private:
  platform::graphics::Path graphPathFromPoints() const;
  void addSelectedLayer();
  void addDashLinesViews();
  void addWhiteLayer();

  double indexWidth_ = 0;
  platform::ui::Point startPoint_;
  platform::ui::Point endPoint_;
  std::shared_ptr<platform::ui::ShapeLayer> ramp_;
  std::shared_ptr<platform::ui::ShapeLayer> selected_;
  std::shared_ptr<platform::ui::ShapeLayer> white_;
  std::vector<std::shared_ptr<KVDashLineView>> separators_;
};
