/*
 * Turns a run's encoded coordinates into pictures of its route. The decoder's handler frames the
 * off-screen map on the decoded region, projects the points into paths with their bounding
 * rectangle, and leaves the result in local variables that the code after the decoder call reads.
 * So the decoder must run its handler before it returns. Errors are reported directly, while the
 * drawing is queued on the main queue and makes one picture per colour.
 */
#include "screens/run/KVSportTrackThumbnail.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/maps/MapView.h"
#include "screens/run/KVSportTrackThumbnailView.h"
#include "screens/run/detail/TrackDrawing.h"
#include "sport/KVSportDetailDecoder.h"
#include "sport/KVSportRunItem.h"

namespace {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::maps::Coordinate2D;

// Start value for both minimums, above any coordinate on the 320-point map. Without a point the
// rectangle's width stays 0 - 2147483647, and that negative size is how the caller knows there is
// nothing to draw.
constexpr double kStartMinimum = 2147483647.0;

// strtol reads an empty or non-numeric flag as 0, so such a flag closes nothing.
bool closesStretch(const std::string& flag) {
  const long value = std::strtol(flag.c_str(), nullptr, 10);
  return value == 2 || value == 3;
}

base::Error thumbnailError(long code, const char* description) {
  return {KVSportTrackThumbnail::kErrorDomain, code, description};
}

}  // namespace

KVSportTrackThumbnail::KVSportTrackThumbnail()
    : mapView_(platform::maps::MapView::create(Rect::make(0, 0, kMapSide, kMapSide))) {}

KVSportTrackThumbnail::~KVSportTrackThumbnail() = default;

void KVSportTrackThumbnail::trackThumbnailWithRunDetailItemLineColorsFinishBlock(
    const KVSportRunDetailItem& detail, const std::vector<platform::graphics::Color>& lineColors,
    FinishBlock finishBlock) {
  if (!finishBlock) return;
  const std::string longitudeLatitude = detail.longitude_latitude.value_or("");
  if (longitudeLatitude.empty()) {
    finishBlock({}, std::nullopt, thumbnailError(kErrorEmptyCoordinates, "longitudeLatitudeString 为空"));
    return;
  }
  std::optional<Coordinate2D> first;
  PathPoints paths;
  Rect rect;
  bool placed = false;
  KVSportDetailDecoder::decoderCoordinate2DsFromLongitudeLatitudeStringFlagsHandler(
      longitudeLatitude, detail.flag.value_or(""),
      [&](const std::vector<sport::Coordinate2D>& coordinates, const std::vector<std::string>& flags,
          const KVSportCoordinateRegion& region) {
        std::vector<Coordinate2D> points;
        points.reserve(coordinates.size());
        for (const sport::Coordinate2D& c : coordinates) points.push_back({c.latitude, c.longitude});
        if (!points.empty()) first = points.front();
        // The region has to be set before the points are converted, since
        // convertCoordinateToPoint() works from what the map shows.
        mapView_->setRegion(
            {{region.center.latitude, region.center.longitude}, {region.latitudeDelta, region.longitudeDelta}});
        generateBezierPathsWithcoordinate2DsFlagsCompleteBlock(points, flags,
                                                               [&](const PathPoints& made, const Rect& around) {
                                                                 paths = made;
                                                                 rect = around;
                                                                 placed = around.size.width >= 0;
                                                               });
      });
  // No position to draw: no picture of a negative size is attempted.
  if (!placed) {
    finishBlock({}, std::nullopt, thumbnailError(kErrorNoValidPoint, "longitudeLatitudeString 没有有效的点"));
    return;
  }
  platform::location::Location location;
  // Reaching here means at least one point was placed, so the decoder gave coordinates and first
  // holds a value.
  location.coordinate = {first->latitude, first->longitude};
  // The task captures its data by value and does not capture this, so the thumbnail object may be
  // gone when it runs; the drawing function it calls is static.
  platform::mainQueue().async(
      [finishBlock = std::move(finishBlock), lineColors, paths = std::move(paths), rect, location] {
        Images images;
        for (const platform::graphics::Color& color : lineColors) {
          images.push_back(imageWithDrawRectPathPointsLineColor(rect, paths, color));
        }
        finishBlock(images, location, std::nullopt);
      });
}

void KVSportTrackThumbnail::generateBezierPathsWithcoordinate2DsFlagsCompleteBlock(
    const std::vector<Coordinate2D>& coordinates, const std::vector<std::string>& flags,
    const PathsBlock& completeBlock) {
  if (!completeBlock) return;
  PathPoints paths;
  std::vector<Point> current;
  double minX = kStartMinimum, minY = kStartMinimum, maxX = 0, maxY = 0;
  const Rect map = mapView_->bounds();
  for (size_t i = 0; i < coordinates.size(); ++i) {
    // A fix outside the region the decoder framed is a record it could not
    // place (an empty one before the first position): it is no part of the route.
    const Point p = mapView_->convertCoordinateToPoint(coordinates[i], mapView_.get());
    const bool onMap = p.x >= map.minX() && p.x <= map.maxX() && p.y >= map.minY() && p.y <= map.maxY();
    if (screens::run::detail::isValidCoordinate(coordinates[i]) && onMap) {
      current.push_back(p);
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
    }
    // Tested even when the point itself was dropped, so a pause on an unusable fix still splits
    // the route. Flags 0, 0, 2, 0, 3 on five valid points give a path of three and a path of two.
    if (i < flags.size() && closesStretch(flags[i])) {
      paths.push_back(std::move(current));
      // A moved-from vector has unspecified contents, so it is emptied before the next stretch.
      current.clear();
    }
  }
  completeBlock(paths, Rect::make(minX, minY, maxX - minX, maxY - minY));
}

std::shared_ptr<const platform::graphics::Image> KVSportTrackThumbnail::imageWithDrawRectPathPointsLineColor(
    const Rect& rect, const PathPoints& pathPoints, const platform::graphics::Color& lineColor) {
  auto view = std::make_shared<KVSportTrackThumbnailView>(
      Rect::make(0, 0, rect.size.width + 2 * kMargin, rect.size.height + 2 * kMargin));
  // Handing over the rectangle's origin and the margins puts its corner at (5, 5); a 3-point line
  // reaches 1.5 points past its path, so its round ends fit.
  view->updateWithPathPointLineColorLineWidthMinXMinYVerticalMarginHorizontalMargin(
      pathPoints, lineColor, kLineWidth, rect.origin.x, rect.origin.y, kMargin, kMargin);
  return view->captureImage();
}
