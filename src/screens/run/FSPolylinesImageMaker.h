#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/Error.h"
#include "platform/graphics/Geometry.h"
#include "platform/maps/MapGeometry.h"

namespace platform::graphics {
class Image;
}
namespace platform::maps {
class MapView;
}
namespace platform::ui {
class View;
}

// A white and a black picture of a line through plain coordinates, projected
// through an off-screen map view of the maker's size. Coordinates the sport
// engine would not count as a fix (KVSportActivityDataItem::isValid) are left
// out; with none left the block gets an error ("Create Thumbnail Error", -2)
// and no pictures. The map is made and used on the main thread; the block
// runs there.
class FSPolylinesImageMaker : public std::enable_shared_from_this<FSPolylinesImageMaker> {
 public:
  static constexpr double kLineWidth = 3;
  static constexpr double kMargin = 5;
  using ImagesBlock = std::function<void(const std::optional<base::Error>& error,
                                         std::shared_ptr<const platform::graphics::Image> white,
                                         std::shared_ptr<const platform::graphics::Image> black)>;
  using PointsBlock = std::function<void(const std::optional<base::Error>& error,
                                         const std::vector<platform::graphics::Point>& points)>;
  using RectBlock = std::function<void(const std::optional<base::Error>& error, const platform::graphics::Rect& rect)>;

  // The map view is made on the main queue (at once when called there).
  static std::shared_ptr<FSPolylinesImageMaker> initWithSize(platform::graphics::Size size);
  ~FSPolylinesImageMaker();
  // Null until made.
  std::shared_ptr<platform::maps::MapView> fsMapView() const { return fsMapView_; }

  void fsCreatePolylinesImageFromCoordinatesWithBlock(const std::vector<platform::maps::Coordinate2D>& coordinates,
                                                      ImagesBlock block);
  // Centred on the middle of the extremes, 2.1 times their extents.
  static platform::maps::CoordinateRegion fsMapRegionFromCoordinates(
      const std::vector<platform::maps::Coordinate2D>& coordinates);
  // Main thread.
  static void fsConvertCoordinatesToPointsFromMapWithBlock(const std::vector<platform::maps::Coordinate2D>& coordinates,
                                                           const platform::maps::MapView& map,
                                                           const PointsBlock& block);
  // The bounding rectangle, starting from the last point; an error for none.
  static void fsCalculatePointsRectFromPointsWithBlock(const std::vector<platform::graphics::Point>& points,
                                                       const RectBlock& block);
  // The view drawn at the main screen's scale, not opaque.
  static std::shared_ptr<const platform::graphics::Image> image(platform::ui::View& view);

 private:
  FSPolylinesImageMaker() = default;
  void makePictures(const std::vector<platform::maps::Coordinate2D>& coordinates,
                    const platform::maps::CoordinateRegion& region, const ImagesBlock& block);

  std::shared_ptr<platform::maps::MapView> fsMapView_;
};
