#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Error.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/location/Location.h"
#include "platform/maps/MapGeometry.h"

namespace platform::graphics {
class Image;
}
namespace platform::maps {
class MapView;
}
struct KVSportRunDetailItem;

// A run's route as bare lines on a transparent picture, one picture per
// colour, projected through an off-screen 320 by 320 map view. Points count
// when the sport engine counts them valid (KVSportActivityDataItem::isValid)
// and they fall on the map, inside the region that frames the route; a point
// flagged 2 or 3 closes its stretch, so pauses show as gaps. Main thread
// only.
class KVSportTrackThumbnail {
 public:
  static constexpr const char* kErrorDomain = "Create Thumbnail Error";
  static constexpr long kErrorEmptyCoordinates = -1;
  static constexpr long kErrorNoValidPoint = -2;
  static constexpr double kMapSide = 320;
  static constexpr double kLineWidth = 3;
  static constexpr double kMargin = 5;

  using Images = std::vector<std::shared_ptr<const platform::graphics::Image>>;
  using PathPoints = std::vector<std::vector<platform::graphics::Point>>;
  using FinishBlock =
      std::function<void(const Images& images, const std::optional<platform::location::Location>& location,
                         const std::optional<base::Error>& error)>;
  using PathsBlock = std::function<void(const PathPoints& paths, const platform::graphics::Rect& rect)>;

  KVSportTrackThumbnail();
  ~KVSportTrackThumbnail();
  const std::shared_ptr<platform::maps::MapView>& mapView() const { return mapView_; }

  // The finish block runs on the main thread with the pictures in the order
  // of the colours and the run's first position; at once with no pictures
  // and an error for an empty coordinate string (-1) or no valid point (-2).
  // Nothing happens without a finish block.
  void trackThumbnailWithRunDetailItemLineColorsFinishBlock(const KVSportRunDetailItem& detail,
                                                            const std::vector<platform::graphics::Color>& lineColors,
                                                            FinishBlock finishBlock);
  // The valid points on the map, projected, in paths split after each point
  // flagged 2 or 3 (points after the last such flag belong to none), and the
  // rectangle around them (empty paths are kept; without a point its size
  // is negative); the block runs before it returns.
  void generateBezierPathsWithcoordinate2DsFlagsCompleteBlock(
      const std::vector<platform::maps::Coordinate2D>& coordinates, const std::vector<std::string>& flags,
      const PathsBlock& completeBlock);
  // The paths in a picture 10 points larger than `rect` each way, the line
  // inset by 5 points.
  static std::shared_ptr<const platform::graphics::Image> imageWithDrawRectPathPointsLineColor(
      const platform::graphics::Rect& rect, const PathPoints& pathPoints, const platform::graphics::Color& lineColor);

 private:
  std::shared_ptr<platform::maps::MapView> mapView_;
};
