#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

namespace platform::graphics {
class Image;
}

// Strokes a track's paths, each its own sub-path (so pauses are gaps), with
// round caps and joins, shifted by the minimum and the margins, on a clear
// background. Main thread only.
class KVSportTrackThumbnailView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVSportTrackThumbnailView, View)
  using PathPoints = std::vector<std::vector<platform::graphics::Point>>;

  explicit KVSportTrackThumbnailView(const platform::graphics::Rect& frame = {});

  // Stores them and asks for a redraw; no colour strokes black.
  void updateWithPathPointLineColorLineWidthMinXMinYVerticalMarginHorizontalMargin(
      const PathPoints& pathPoints, std::optional<platform::graphics::Color> lineColor, double lineWidth, double minX,
      double minY, double verticalMargin, double horizontalMargin);
  // The view's bounds at the main screen's scale, not opaque; none when it
  // has no area.
  std::shared_ptr<const platform::graphics::Image> captureImage();

  double minX() const { return minX_; }
  double minY() const { return minY_; }
  double verticalMargin() const { return verticalMargin_; }
  double horizontalMargin() const { return horizontalMargin_; }
  double lineWidth() const { return lineWidth_; }
  const std::optional<platform::graphics::Color>& lineColor() const { return lineColor_; }
  const PathPoints& pathPointsArray() const { return pathPointsArray_; }

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::graphics::Rect& rect) override;

 private:
  double minX_ = 0;
  double minY_ = 0;
  double verticalMargin_ = 0;
  double horizontalMargin_ = 0;
  double lineWidth_ = 0;
  std::optional<platform::graphics::Color> lineColor_;
  PathPoints pathPointsArray_;
};
