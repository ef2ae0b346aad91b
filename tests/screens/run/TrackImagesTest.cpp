/*
 * Checks how a recorded run becomes pictures of its track. A coordinate string is decoded, its
 * points are projected through a map view, split into stretches by the flags, and stroked in a
 * view that is captured as an image. Finished pictures arrive through callbacks on a later turn of
 * the main queue, so the tests drain it before reading them, whereas the path and rectangle steps
 * are expected to answer within the call. The later tests cover a second image maker, the line
 * views and a very long track.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/maps/MapView.h"
#include "screens/run/FSPolylinesImageMaker.h"
#include "screens/run/FSPolylinesView.h"
#include "screens/run/KVSportTrackThumbnail.h"
#include "screens/run/KVSportTrackThumbnailView.h"
#include "sport/KVSportDetailDecoder.h"
#include "sport/KVSportRunItem.h"
#include "support/ui/UiWorld.h"

namespace {

using platform::graphics::Color;
using platform::graphics::DrawOperation;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::maps::Coordinate2D;

// A detail whose points step by the given offsets (degrees) from a start;
// an offset pair of 181 stands for a point without a fix.
KVSportRunDetailItem detailOf(Coordinate2D start, const std::vector<Coordinate2D>& steps, const std::string& flags) {
  auto scaled = [](double degrees) { return std::to_string(std::llround(degrees * 1e8)); };
  // The first record is absolute and the later ones are differences, in whole units of 1e-8
  // degrees. A start of -33.45, -70.66 with a first step of 0.001, 0 gives
  // "-3345000000,-7066000000;100000,0".
  std::string text = scaled(start.latitude) + "," + scaled(start.longitude);
  Coordinate2D at = start;
  for (const Coordinate2D& step : steps) {
    const Coordinate2D next{at.latitude + step.latitude, at.longitude + step.longitude};
    text += ";" + scaled(next.latitude - at.latitude) + "," + scaled(next.longitude - at.longitude);
    at = next;
  }
  KVSportRunDetailItem detail;
  // Latitude goes first in each record, whatever the order in the field's name.
  detail.longitude_latitude = text;
  detail.flag = flags;
  return detail;
}

struct Made {
  KVSportTrackThumbnail::Images images;
  std::optional<platform::location::Location> location;
  std::optional<base::Error> error;
  bool onMain = false;
  bool answered = false;
};

// Requests the pictures and waits for the answer. The block writes to a local by reference, so the
// queue has to be drained before this function returns.
Made thumbnails(KVSportTrackThumbnail& maker, const KVSportRunDetailItem& detail, const std::vector<Color>& colors,
                bool* answeredAtOnce = nullptr) {
  Made made;
  maker.trackThumbnailWithRunDetailItemLineColorsFinishBlock(
      detail, colors, [&made](const auto& images, const auto& location, const auto& error) {
        made = {images, location, error, platform::isMainThread(), true};
      });
  // Read before the queue is drained: true here means the block ran inside the request itself,
  // false that it was still waiting.
  if (answeredAtOnce) *answeredAtOnce = made.answered;
  platform::runUntilIdle();
  return made;
}

// Fully transparent, with x and y in pixels, so positions in points have to be multiplied by the
// scale first.
bool clear(const Image& image, int x, int y) { return image.pixel(x, y).a == 0; }

// An absent string gives -1, while one that is present but yields no usable position gives -2.
// Both are reported during the call, without waiting for a queue turn.
TEST(KVSportTrackThumbnailTest, EmptyOrFixlessTracksGiveAnErrorAndNoPictures) {
  tarlin::test::UiWorld world;
  KVSportTrackThumbnail maker;
  struct Case {
    const char* name;
    KVSportRunDetailItem detail;
    long code;
    const char* description;
  };
  KVSportRunDetailItem none;
  KVSportRunDetailItem blankRecords;
  blankRecords.longitude_latitude = ";,";
  // The zero step in the second case leaves both of its points at 181. The third case goes from
  // latitude 95 to 96, beyond the limit of 90, although its longitude is in range.
  const Case cases[] = {
      {"no coordinate string", none, -1, "longitudeLatitudeString 为空"},
      {"only points without a fix", detailOf({181, 181}, {{0, 0}}, "1;3"), -2, "longitudeLatitudeString 没有有效的点"},
      {"past the poles", detailOf({95, 10}, {{1, 0}}, "1;3"), -2, "longitudeLatitudeString 没有有效的点"},
      {"records without positions", blankRecords, -2, "longitudeLatitudeString 没有有效的点"},
  };
  for (const Case& c : cases) {
    bool atOnce = false;
    const Made made = thumbnails(maker, c.detail, {Color::white()}, &atOnce);
    EXPECT_TRUE(atOnce) << c.name;
    ASSERT_TRUE(made.error) << c.name;
    EXPECT_EQ(made.error->domain, "Create Thumbnail Error") << c.name;
    EXPECT_EQ(made.error->code, c.code) << c.name;
    EXPECT_EQ(made.error->message, c.description) << c.name;
    EXPECT_TRUE(made.images.empty()) << c.name;
    EXPECT_FALSE(made.location) << c.name;
  }
}

TEST(KVSportTrackThumbnailTest, WhiteAndBlackPicturesOfOneSizeInsetByFive) {
  tarlin::test::UiWorld world;
  KVSportTrackThumbnail maker;
  // South of the equator and west of Greenwich: fixes all the same.
  const KVSportRunDetailItem detail = detailOf({-33.45, -70.66}, {{0.001, 0}, {0, 0.002}, {0.001, 0.001}}, "1;1;1;3");
  bool atOnce = true;
  const Made made = thumbnails(maker, detail, {Color::white(), Color::black()}, &atOnce);
  EXPECT_FALSE(atOnce) << "drawn in a later turn of the main queue";
  EXPECT_TRUE(made.onMain);
  ASSERT_FALSE(made.error);
  ASSERT_EQ(made.images.size(), 2u);
  const Image& white = *made.images[0];
  const Image& black = *made.images[1];
  ASSERT_EQ(white.pixelWidth(), black.pixelWidth());
  ASSERT_EQ(white.pixelHeight(), black.pixelHeight());
  EXPECT_EQ(white.scale(), 2);
  EXPECT_NEAR(made.location->coordinate.latitude, -33.45, 1e-9);
  EXPECT_NEAR(made.location->coordinate.longitude, -70.66, 1e-9);

  // The same pixels covered, one in white and one in black.
  int covered = 0;
  for (int y = 0; y < white.pixelHeight(); ++y) {
    for (int x = 0; x < white.pixelWidth(); ++x) {
      const auto w = white.pixel(x, y), b = black.pixel(x, y);
      EXPECT_EQ(w.a, b.a);
      // Colour is compared where the line covers a pixel completely; partly covered edge pixels
      // are held to equal alpha alone.
      if (w.a == 255) {
        ++covered;
        EXPECT_EQ(w.r, 255);
        EXPECT_EQ(b.r, 0);
      }
    }
  }
  EXPECT_GT(covered, 100);
  // The line stays 5 points (minus half its width) off each edge.
  const int inset = (5 - 2) * 2;
  // The inset is 6 pixels, so row 5 is the last of the top margin and height - 6 the first of the
  // bottom one: rows 5 and 94 in a picture 100 pixels high.
  for (int i = 0; i < white.pixelWidth(); ++i) {
    EXPECT_TRUE(clear(white, i, inset - 1) && clear(white, i, white.pixelHeight() - inset)) << i;
  }
  for (int i = 0; i < white.pixelHeight(); ++i) {
    EXPECT_TRUE(clear(white, inset - 1, i) && clear(white, white.pixelWidth() - inset, i)) << i;
  }
  // An empty colour list: no pictures.
  EXPECT_TRUE(thumbnails(maker, detail, {}).images.empty());
  // A record without a position before the first fix reads as 0, 0, which
  // the route's region does not frame: it is left out, not drawn 30 degrees away.
  KVSportRunDetailItem leadingBlank = detail;
  leadingBlank.longitude_latitude = ";" + *detail.longitude_latitude;
  // One more flag goes in front as well, because flags are matched to records by position and
  // would otherwise slip by one.
  leadingBlank.flag = "1;" + *detail.flag;
  const Made same = thumbnails(maker, leadingBlank, {Color::white()});
  ASSERT_EQ(same.images.size(), 1u);
  EXPECT_EQ(same.images[0]->pixelWidth(), white.pixelWidth());
}

TEST(KVSportTrackThumbnailTest, PausesSplitThePathsAndPointsWithoutAFixOnlyMoveTheFlags) {
  tarlin::test::UiWorld world;
  KVSportTrackThumbnail maker;
  // Projection depends on the map's region, so it is set first. The requested span reaches 0.005
  // degrees either way from the centre, which takes in the fixes below.
  maker.mapView()->setRegion({{31.0015, 121.0015}, {0.01, 0.01}});
  // Matched by index with the flags, the "2" belongs to point 3 and the "3" to point 6. Path 0
  // holds points 0, 1 and 3, path 1 holds points 4 and 6, and point 7 falls outside both.
  const std::vector<Coordinate2D> points = {{31, 121},         {31.001, 121}, {181, 181},        {31.002, 121},
                                            {31.002, 121.001}, {NAN, 0},      {31.003, 121.003}, {31.004, 121}};
  const std::vector<std::string> flags = {"1", "1", "1", "2", "1", "1", "3"};  // the last point has no flag
  KVSportTrackThumbnail::PathPoints paths;
  Rect rect;
  maker.generateBezierPathsWithcoordinate2DsFlagsCompleteBlock(points, flags, [&](const auto& p, const Rect& r) {
    paths = p;
    rect = r;
  });
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0].size(), 3u) << "the point without a fix left out";
  EXPECT_EQ(paths[1].size(), 2u) << "the point after the last closing flag in none";
  // Screen y grows southwards, so the northernmost point, 31.004, sets the top of the rectangle
  // even though no path contains it.
  const Point last = maker.mapView()->convertCoordinateToPoint({31.004, 121}, maker.mapView().get());
  EXPECT_EQ(rect.origin.x, maker.mapView()->convertCoordinateToPoint({31, 121}, maker.mapView().get()).x);
  EXPECT_NEAR(rect.origin.y, last.y, 1e-9) << "still in the rectangle";
  EXPECT_EQ(paths[0][2], maker.mapView()->convertCoordinateToPoint({31.002, 121}, maker.mapView().get()));

  // Drawn, the gap between the stretches stays clear.
  auto view = std::make_shared<KVSportTrackThumbnailView>(Rect::make(0, 0, 100, 100));
  // Without a colour the stroke is expected to be black. Margins of 5 move the second stretch's
  // start from 60, 10 to 65, 15.
  view->updateWithPathPointLineColorLineWidthMinXMinYVerticalMarginHorizontalMargin(
      {{{10, 10}, {40, 10}}, {{60, 10}, {90, 10}}}, std::nullopt, 3, 0, 0, 5, 5);
  view->displayIfNeeded();
  const auto strokes = view->layer()->drawing()->operationsOfKind(DrawOperation::Kind::strokePath);
  // Both stretches go into one path and one stroke. Elements 0 and 1 are the first line, and the
  // moveTo at 2 lifts the pen over the gap.
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(strokes[0]->state.strokeColor, Color::black());
  EXPECT_EQ(strokes[0]->state.lineCap, platform::graphics::LineCap::round);
  EXPECT_EQ(strokes[0]->path.elements()[2].type, platform::graphics::Path::ElementType::moveTo);
  EXPECT_EQ(strokes[0]->path.elements()[2].points[0], (Point{65, 15}));
  const std::shared_ptr<const Image> picture = view->captureImage();
  // Points are doubled to pixels. The first line runs from x 15 to 45, so 40 is on it; 55 lies in
  // the gap, which the round caps narrow to 46.5 to 63.5.
  EXPECT_FALSE(clear(*picture, 2 * 40, 2 * 15));
  EXPECT_TRUE(clear(*picture, 2 * 55, 2 * 15));
}

TEST(FSPolylinesImageMakerTest, TwoPicturesOfTheFixesAndAnErrorWithoutAny) {
  tarlin::test::UiWorld world;
  auto maker = FSPolylinesImageMaker::initWithSize({200, 200});
  ASSERT_NE(maker->fsMapView(), nullptr) << "made at once on the main thread";
  const std::vector<Coordinate2D> coordinates = {{31.2, 121.4}, {181, 181}, {31.21, 121.41}, {31.2, 121.42}};
  // The 181 pair is left out. Latitudes 31.2 and 31.21 give the centre 31.205, and the longitude
  // range of 0.02 becomes a span of 0.042, wider than the track itself.
  const platform::maps::CoordinateRegion region =
      FSPolylinesImageMaker::fsMapRegionFromCoordinates({coordinates[0], coordinates[2], coordinates[3]});
  EXPECT_NEAR(region.center.latitude, 31.205, 1e-12);
  EXPECT_NEAR(region.span.longitudeDelta, 0.042, 1e-12);

  std::optional<base::Error> error;
  std::shared_ptr<const Image> white, black;
  maker->fsCreatePolylinesImageFromCoordinatesWithBlock(coordinates, [&](const auto& e, auto w, auto b) {
    error = e;
    white = w;
    black = b;
  });
  platform::runUntilIdle();
  ASSERT_FALSE(error);
  ASSERT_TRUE(white && black);
  EXPECT_EQ(white->pixelWidth(), black->pixelWidth());
  EXPECT_LT(white->pixelWidth(), 2 * 200) << "the point without a fix did not stretch it";

  // The same variables are used again. white still holds the first picture here, so finding it
  // null afterwards shows that the block passed null.
  maker->fsCreatePolylinesImageFromCoordinatesWithBlock({{181, 181}, {NAN, NAN}}, [&](const auto& e, auto w, auto) {
    error = e;
    white = w;
  });
  platform::runUntilIdle();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, KVSportTrackThumbnail::kErrorNoValidPoint);
  EXPECT_EQ(white, nullptr);

  // Off the main thread the map is made there, later.
  std::shared_ptr<FSPolylinesImageMaker> late;
  auto worker = platform::DispatchQueue::create("test.maker");
  // sync returns once the block has finished, so late can be read; its map is still null because
  // the main queue has not had a turn.
  worker->sync([&] { late = FSPolylinesImageMaker::initWithSize({50, 50}); });
  EXPECT_EQ(late->fsMapView(), nullptr);
  platform::runUntilIdle();
  ASSERT_NE(late->fsMapView(), nullptr);
  EXPECT_EQ(late->fsMapView()->bounds().size, (Size{50, 50}));
}

// No queue is drained here, so the block has to answer within the call. The three points span 1, 4
// to 5, 12; limits that started from 0 would give a rectangle at 0, 0 of 5 by 12.
TEST(FSPolylinesImageMakerTest, RectanglesStartFromTheLastPoint) {
  std::optional<Rect> rect;
  std::optional<base::Error> error;
  auto keep = [&](const std::optional<base::Error>& e, const Rect& r) {
    error = e;
    rect = r;
  };
  FSPolylinesImageMaker::fsCalculatePointsRectFromPointsWithBlock({{5, 9}, {1, 4}, {3, 12}}, keep);
  EXPECT_EQ(*rect, Rect::make(1, 4, 4, 8));
  FSPolylinesImageMaker::fsCalculatePointsRectFromPointsWithBlock({}, keep);
  EXPECT_TRUE(error);
}

TEST(LineViewsTest, EachViewPlacesAndStrokesItsPointsItsOwnWay) {
  tarlin::test::UiWorld world;
  struct Case {
    const char* name;
    std::shared_ptr<platform::ui::View> view;
    Point firstPoint;
    Color color;
    double width;
    platform::graphics::LineCap cap;
  };
  auto polylines = std::make_shared<FSPolylinesView>(Rect::make(0, 0, 100, 100));
  // The first point is 5, 5 past the minimums. A default margin of 10 puts it at 15, 15, the 5
  // given to the next view at 10, 10, and the line view, with none, leaves it at 5, 5.
  polylines->fsUpdateMinXMinYPoints(20, 30, {{25, 35}, {60, 80}});
  auto tinted = std::make_shared<FSPolylinesView>(Rect::make(0, 0, 100, 100));
  tinted->lineColor = Color::black();
  tinted->fsUpdateMinXMinYLineWidthVerticalMarginHorizontalMarginPoints(20, 30, 3, 5, 5, {{25, 35}, {60, 80}});
  auto plain = std::make_shared<RHDrawLineViewFromPoints>(Rect::make(0, 0, 100, 100));
  std::shared_ptr<const Image> handed;
  plain->drawLineViewToImageWithMinXWithMinYWithBlock({{25, 35}, {60, 80}}, 20, 30,
                                                      [&](auto image) { handed = image; });
  const Case cases[] = {
      {"polylines view, default margins", polylines, {15, 15}, Color::white(), 5, platform::graphics::LineCap::butt},
      {"polylines view, given margins", tinted, {10, 10}, Color::black(), 3, platform::graphics::LineCap::butt},
      {"line view", plain, {5, 5}, Color::white(), 5, platform::graphics::LineCap::butt},
  };
  for (const Case& c : cases) {
    c.view->displayIfNeeded();
    const auto strokes = c.view->layer()->drawing()->operationsOfKind(DrawOperation::Kind::strokePath);
    ASSERT_EQ(strokes.size(), 1u) << c.name;
    EXPECT_EQ(strokes[0]->path.elements()[0].points[0], c.firstPoint) << c.name;
    EXPECT_EQ(strokes[0]->state.strokeColor, c.color) << c.name;
    EXPECT_EQ(strokes[0]->state.lineWidth, c.width) << c.name;
    EXPECT_EQ(strokes[0]->state.lineCap, c.cap) << c.name;
    EXPECT_EQ(strokes[0]->state.lineJoin, platform::graphics::LineJoin::miter) << c.name;
  }
  ASSERT_NE(handed, nullptr);
  EXPECT_EQ(handed->scale(), 1);
  EXPECT_EQ(handed->pixelWidth(), 100);
}

}  // namespace

namespace {

// A million points are decoded, projected and split into their stretches,
// within the map they were projected through.
TEST(KVSportTrackThumbnailTest, AMillionPointsStayWithinTheMap) {
  tarlin::test::UiWorld world;
  KVSportTrackThumbnail maker;
  std::string coordinates = "3123040000,12147370000";
  std::string flags = "1";
  coordinates.reserve(12'000'000);
  for (int i = 1; i < 1'000'000; ++i) {
    // Steps of 1e-7 degrees turn north or south every 1000 points, so latitude stays within about
    // 0.0001 degrees, while longitude adds 7e-8 each time and ends about 0.07 degrees east.
    coordinates += i % 2000 < 1000 ? ";10,7" : ";-10,7";
    // The "2" at points 250000, 500000 and 750000 and the final "3" close four stretches of
    // 250001, 250000, 250000 and 249999 points.
    flags += i == 999'999 ? ";3" : i % 250'000 == 0 ? ";2" : ";1";
  }
  KVSportTrackThumbnail::PathPoints paths;
  Rect rect;
  KVSportDetailDecoder::decoderCoordinate2DsFromLongitudeLatitudeStringFlagsHandler(
      coordinates, flags, [&](const auto& decoded, const auto& split, const auto& region) {
        std::vector<Coordinate2D> points;
        for (const auto& c : decoded) points.push_back({c.latitude, c.longitude});
        // The region has to be in place before projecting, or the points would be placed by
        // whatever region the map had before.
        maker.mapView()->setRegion(
            {{region.center.latitude, region.center.longitude}, {region.latitudeDelta, region.longitudeDelta}});
        maker.generateBezierPathsWithcoordinate2DsFlagsCompleteBlock(points, split, [&](const auto& p, const Rect& r) {
          paths = p;
          rect = r;
        });
      });
  ASSERT_EQ(paths.size(), 4u);
  EXPECT_EQ(paths[0].size() + paths[1].size() + paths[2].size() + paths[3].size(), 1'000'000u);
  // A lower bound as well, so a projection that collapses the track to a spot fails too.
  EXPECT_GT(rect.size.width, 100);
  EXPECT_LE(rect.size.width, KVSportTrackThumbnail::kMapSide);
  EXPECT_LE(rect.size.height, KVSportTrackThumbnail::kMapSide);
}

}  // namespace
