#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

namespace platform::graphics {
class Image;
}

// One line through its points, shifted by the stored minimum, in the
// platform's default caps and joins, on a clear background; white when no
// colour is set. Main thread only.
class FSPolylinesView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(FSPolylinesView, View)
  static constexpr double kDefaultMargin = 10;
  static constexpr double kDefaultLineWidth = 5;

  explicit FSPolylinesView(const platform::graphics::Rect& frame = {});

  std::optional<platform::graphics::Color> lineColor;
  std::vector<platform::graphics::Point> points;
  double minX = 0;
  double minY = 0;
  double fsVerticalMargin = kDefaultMargin;
  double fsHorizontalMargin = kDefaultMargin;
  double fsLineWidth = kDefaultLineWidth;

  // Stores the minimum less the margins, so the line is inset by them.
  void fsUpdateMinXMinYLineWidthVerticalMarginHorizontalMarginPoints(
      double minX, double minY, double lineWidth, double verticalMargin, double horizontalMargin,
      const std::vector<platform::graphics::Point>& points);
  // The same with width 5 and margins of 10.
  void fsUpdateMinXMinYPoints(double minX, double minY, const std::vector<platform::graphics::Point>& points);

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::graphics::Rect& rect) override;
};

// One white line of width 5 through its points, shifted by the minimum;
// default caps and joins. Main thread only.
class RHDrawLineViewFromPoints : public platform::ui::View {
 public:
  UI_VIEW_CLASS(RHDrawLineViewFromPoints, View)
  using ImageBlock = std::function<void(std::shared_ptr<const platform::graphics::Image> image)>;

  explicit RHDrawLineViewFromPoints(const platform::graphics::Rect& frame = {});

  std::vector<platform::graphics::Point> points;
  platform::graphics::Size size;
  double minX = 0;
  double minY = 0;

  // Takes the points and the minimum as its own, draws them and hands the
  // picture (createImageFromView) to the block.
  void drawLineViewToImageWithMinXWithMinYWithBlock(const std::vector<platform::graphics::Point>& points, double minX,
                                                    double minY, const ImageBlock& block);
  // The bounds at scale 1; none when they have no area.
  std::shared_ptr<const platform::graphics::Image> createImageFromView();

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::graphics::Rect& rect) override;
};
