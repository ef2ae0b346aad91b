/*
 * Turns coordinates into a white and a black picture of the track. Invalid coordinates are dropped
 * and a region is computed on the calling thread; the rest runs on the main thread, where the map
 * takes the region, the coordinates become points, their bounding rectangle gives the picture
 * size, and an FSPolylinesView is drawn once per colour. The nested blocks are called directly, so
 * the caller's block has run by the time makePictures returns. A request made from the thread that
 * called initWithSize finds the map ready, as both go through the main queue in order.
 */
#include "screens/run/FSPolylinesImageMaker.h"

#include <algorithm>

#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/maps/MapView.h"
#include "platform/ui/Screen.h"
#include "screens/run/FSPolylinesView.h"
#include "screens/run/KVSportTrackThumbnail.h"
#include "screens/run/detail/TrackDrawing.h"

namespace {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::maps::Coordinate2D;

// The region's span is this many times the track's extent, so the track takes a little less than
// half of the map in each direction and keeps clear of its edges.
constexpr double kSpanFactor = 2.1;

base::Error noValidPoint() {
  return {KVSportTrackThumbnail::kErrorDomain, KVSportTrackThumbnail::kErrorNoValidPoint, "no valid coordinate"};
}

// Keeps the order of the coordinates, which is the order in which the line is drawn.
std::vector<Coordinate2D> validOnly(const std::vector<Coordinate2D>& coordinates) {
  std::vector<Coordinate2D> valid;
  valid.reserve(coordinates.size());
  std::copy_if(coordinates.begin(), coordinates.end(), std::back_inserter(valid),
               screens::run::detail::isValidCoordinate);
  return valid;
}

// Work is done on return only when the caller is on the main thread; from elsewhere it is queued
// and runs later.
void onMain(std::function<void()> work) {
  if (platform::isMainThread()) {
    work();
  } else {
    platform::mainQueue().async(std::move(work));
  }
}

}  // namespace

std::shared_ptr<FSPolylinesImageMaker> FSPolylinesImageMaker::initWithSize(platform::graphics::Size size) {
  // Plain `new`, because make_shared can't reach the private constructor.
  std::shared_ptr<FSPolylinesImageMaker> maker(new FSPolylinesImageMaker());
  std::weak_ptr<FSPolylinesImageMaker> weak = maker;
  // The queued work holds the maker weakly: if it is dropped before the queue gets there, no map
  // is made.
  onMain([weak, size] {
    if (auto self = weak.lock()) self->fsMapView_ = platform::maps::MapView::create({{0, 0}, size});
  });
  return maker;
}

FSPolylinesImageMaker::~FSPolylinesImageMaker() = default;

platform::maps::CoordinateRegion FSPolylinesImageMaker::fsMapRegionFromCoordinates(
    const std::vector<Coordinate2D>& coordinates) {
  if (coordinates.empty()) return {};
  // Starting from a real coordinate and not from 0 keeps a distant track from being stretched
  // towards the origin.
  double minLatitude = coordinates.front().latitude, maxLatitude = minLatitude;
  double minLongitude = coordinates.front().longitude, maxLongitude = minLongitude;
  for (const Coordinate2D& c : coordinates) {
    minLatitude = std::min(minLatitude, c.latitude);
    maxLatitude = std::max(maxLatitude, c.latitude);
    minLongitude = std::min(minLongitude, c.longitude);
    maxLongitude = std::max(maxLongitude, c.longitude);
  }
  // Latitudes from 10 to 11 give the centre 10.5 and a span of 2.1. A single coordinate gives a
  // span of zero.
  return {{(minLatitude + maxLatitude) / 2, (minLongitude + maxLongitude) / 2},
          {(maxLatitude - minLatitude) * kSpanFactor, (maxLongitude - minLongitude) * kSpanFactor}};
}

void FSPolylinesImageMaker::fsCreatePolylinesImageFromCoordinatesWithBlock(const std::vector<Coordinate2D>& coordinates,
                                                                           ImagesBlock block) {
  if (!block) return;
  std::vector<Coordinate2D> valid = validOnly(coordinates);
  const platform::maps::CoordinateRegion region = fsMapRegionFromCoordinates(valid);
  std::weak_ptr<FSPolylinesImageMaker> weak = weak_from_this();
  onMain([weak, valid = std::move(valid), region, block = std::move(block)] {
    // Checked before the maker is locked, so the error reaches the block even when the maker is
    // already gone.
    if (valid.empty()) {
      block(noValidPoint(), nullptr, nullptr);
      return;
    }
    // The pictures need the maker's map, so the caller must keep the maker alive until the block
    // has run; otherwise the block isn't called.
    if (auto self = weak.lock()) self->makePictures(valid, region, block);
  });
}

void FSPolylinesImageMaker::makePictures(const std::vector<Coordinate2D>& coordinates,
                                         const platform::maps::CoordinateRegion& region, const ImagesBlock& block) {
  if (!fsMapView_) return;
  // Must come before the conversion, since the points depend on the region the map shows.
  fsMapView_->setRegion(region);
  fsConvertCoordinatesToPointsFromMapWithBlock(
      coordinates, *fsMapView_, [&](const auto&, const std::vector<Point>& all) {
        // The region frames every point; one that still falls off the map (a
        // span wider than the plane) would only stretch the picture.
        const Rect map = fsMapView_->bounds();
        std::vector<Point> points;
        std::copy_if(all.begin(), all.end(), std::back_inserter(points), [&map](const Point& p) {
          return p.x >= map.minX() && p.x <= map.maxX() && p.y >= map.minY() && p.y <= map.maxY();
        });
        // If the filter left no points, this reports the error that is passed on below.
        fsCalculatePointsRectFromPointsWithBlock(
            points, [&](const std::optional<base::Error>& error, const Rect& rect) {
              if (error) {
                block(error, nullptr, nullptr);
                return;
              }
              std::shared_ptr<const platform::graphics::Image> pictures[2];
              // The order fixes which picture is which: index 0 goes to the block as white, index
              // 1 as black.
              const platform::graphics::Color colors[2] = {platform::graphics::Color::white(),
                                                           platform::graphics::Color::black()};
              for (int i = 0; i < 2; ++i) {
                // The margin is added on both sides: a track of 60 by 40 gives a view of 70 by 50.
                // It also leaves room for half the line width, 1.5, and gives a perfectly level
                // track a height of 10 where its rectangle has none.
                auto view = std::make_shared<FSPolylinesView>(
                    Rect::make(0, 0, rect.size.width + 2 * kMargin, rect.size.height + 2 * kMargin));
                view->lineColor = colors[i];
                view->fsUpdateMinXMinYLineWidthVerticalMarginHorizontalMarginPoints(
                    rect.origin.x, rect.origin.y, kLineWidth, kMargin, kMargin, points);
                pictures[i] = image(*view);
              }
              block(std::nullopt, pictures[0], pictures[1]);
            });
      });
}

void FSPolylinesImageMaker::fsConvertCoordinatesToPointsFromMapWithBlock(const std::vector<Coordinate2D>& coordinates,
                                                                         const platform::maps::MapView& map,
                                                                         const PointsBlock& block) {
  if (!block) return;
  std::vector<Point> points;
  points.reserve(coordinates.size());
  // Converted into the map's own coordinate space, so the results can be compared with its bounds.
  // There is one point per coordinate, in the same order.
  for (const Coordinate2D& c : coordinates) points.push_back(map.convertCoordinateToPoint(c, &map));
  block(std::nullopt, points);
}

void FSPolylinesImageMaker::fsCalculatePointsRectFromPointsWithBlock(const std::vector<Point>& points,
                                                                     const RectBlock& block) {
  if (!block) return;
  if (points.empty()) {
    block(noValidPoint(), {});
    return;
  }
  double minX = points.back().x, maxX = minX, minY = points.back().y, maxY = minY;
  for (const Point& p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // The points (10, 40) and (30, 20) give the origin (10, 20) and a size of 20 by 20; a single
  // point gives a size of zero and no error.
  block(std::nullopt, Rect::make(minX, minY, maxX - minX, maxY - minY));
}

std::shared_ptr<const platform::graphics::Image> FSPolylinesImageMaker::image(platform::ui::View& view) {
  return screens::run::detail::capture(view, platform::ui::Screen::main().scale());
}
