/*
 * Checks the conversions between the WGS-84, GCJ-02 and BD-09 datums, the choice of whether a
 * stored coordinate needs converting, and the rectangles that decide whether a point counts as
 * inside China. Known points are compared with fixed results, and round trips with looser limits
 * because the inverses are approximate. That choice depends on both the record's version and the
 * place, so the tables mix points on either side of each limit.
 */
#include <gtest/gtest.h>

#include "sport/KVSportChinaLocation.h"
#include "sport/KVSportLocationConverter.h"

namespace {

using sport::Coordinate2D;

constexpr double kDegreeTolerance = 5e-8;  // the seventh decimal, about 5 mm

void expectNear(Coordinate2D actual, Coordinate2D expected, const char* what) {
  EXPECT_NEAR(actual.latitude, expected.latitude, kDegreeTolerance) << what;
  EXPECT_NEAR(actual.longitude, expected.longitude, kDegreeTolerance) << what;
}

TEST(KVSportLocationConverterTest, ConversionsOfKnownPoints) {
  struct Case {
    const char* what;
    // A plain function pointer, so that static conversions in different directions can share one
    // table and one loop.
    Coordinate2D (*convert)(Coordinate2D);
    Coordinate2D from, to;
  };
  // The way back does not return exactly 39.9 but 39.9000001, more than the tolerance away, so the
  // approximate result itself is expected. Paris is shifted too: the conversion does not look at
  // where the point lies.
  const Case cases[] = {
      {"WGS-84 to GCJ-02 in Beijing",
       &KVSportLocationConverter::wgs84ToGcj02,
       {39.9, 116.4},
       {39.9014035, 116.4062428}},
      {"GCJ-02 back to WGS-84",
       &KVSportLocationConverter::gcj02ToWgs84,
       {39.9014035, 116.4062428},
       {39.9000001, 116.4000005}},
      {"WGS-84 to GCJ-02 in Paris",
       &KVSportLocationConverter::wgs84ToGcj02,
       {48.8566, 2.3522},
       {48.8550784, 2.3688192}},
      {"WGS-84 to BD-09", &KVSportLocationConverter::wgs84ToBd09, {39.9, 116.4}, {39.9075029, 116.4127023}},
  };
  for (const Case& c : cases) expectNear(c.convert(c.from), c.to, c.what);
}

TEST(KVSportLocationConverterTest, BaiduDatumRoundTripsThroughGcj02) {
  const Coordinate2D points[] = {{39.9014035, 116.4062428}, {31.2304, 121.4737}, {22.5431, 114.0579}};
  for (const Coordinate2D& gcj : points) {
    const Coordinate2D bd = KVSportLocationConverter::gcj02ToBd09(gcj);
    EXPECT_GT(bd.latitude, gcj.latitude);
    const Coordinate2D back = KVSportLocationConverter::bd09ToGcj02(bd);
    // About 1 m of latitude, much looser than the tolerance for fixed points, because the way back
    // is not exact.
    EXPECT_NEAR(back.latitude, gcj.latitude, 1e-5);
    EXPECT_NEAR(back.longitude, gcj.longitude, 1e-5);
  }
  const Coordinate2D wgs{39.9, 116.4};
  // Four conversions in a row, through GCJ-02 in both directions. Two approximate inverses add up,
  // hence twice the limit used above.
  const Coordinate2D viaBd = KVSportLocationConverter::bd09ToWgs84(KVSportLocationConverter::wgs84ToBd09(wgs));
  EXPECT_NEAR(viaBd.latitude, wgs.latitude, 2e-5);
  EXPECT_NEAR(viaBd.longitude, wgs.longitude, 2e-5);
  // The one-step inverse of the shift is the same as the named call.
  const Coordinate2D g = KVSportLocationConverter::gcj02DecryptGjLon(39.9014035, 116.4062428);
  // Exact equality is meant here, since both calls must do the same arithmetic. The two numbers
  // are passed latitude first.
  EXPECT_EQ(g, KVSportLocationConverter::gcj02ToWgs84({39.9014035, 116.4062428}));
}

TEST(KVSportLocationConverterTest, OnlyOldRecordsFromInsideChinaKeepTheirCoordinates) {
  struct Case {
    Coordinate2D where;
    int64_t version;
    KVSportLocationConvertType expected;
  };
  // The limit lies between versions 10 and 11, and version 0 counts as old. Outside the accepted
  // area the version makes no difference: Paris and Taipei are converted even at 10.
  const Case cases[] = {
      {{31.23, 121.47}, 10, KVSportLocationConvertTypeKeep},  // Shanghai, old record
      {{31.23, 121.47}, 11, KVSportLocationConvertTypeWgs84ToGcj02},
      {{31.23, 121.47}, 12, KVSportLocationConvertTypeWgs84ToGcj02},
      {{31.23, 121.47}, 0, KVSportLocationConvertTypeKeep},
      {{48.8566, 2.3522}, 10, KVSportLocationConvertTypeWgs84ToGcj02},  // Paris
      {{25.03, 121.56}, 10, KVSportLocationConvertTypeWgs84ToGcj02},    // Taipei
      {{-33.86, 151.21}, 12, KVSportLocationConvertTypeWgs84ToGcj02},   // Sydney
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KVSportLocationConverter::shouldConvertWithCoordinate2DVersion(c.where, c.version), c.expected)
        << c.where.latitude << "," << c.where.longitude << " v" << c.version;
  }
}

TEST(KVSportLocationConverterTest, OffsetPolynomialsAtTheOrigin) {
  // At x = y = 0 every sine is 0: only the constants remain.
  EXPECT_DOUBLE_EQ(KVSportLocationConverter::transformLatBdLon(0, 0), -100);
  EXPECT_DOUBLE_EQ(KVSportLocationConverter::transformLonBdLon(0, 0), 300);
  // A negative x shows that the root is taken of its absolute value: 0.2 * 2 from x = -4. The
  // sines fall on whole multiples of pi and vanish, leaving -107.6.
  EXPECT_NEAR(KVSportLocationConverter::transformLatBdLon(-4, 0), -100 - 8 + 0.2 * 2, 1e-9);
  // The square gives 0.1 * 16 = 1.6 and the root 0.1 * 2 = 0.2. Here some sines do not vanish, so
  // they are written out.
  EXPECT_NEAR(KVSportLocationConverter::transformLonBdLon(-4, 0),
              300 - 4 + 1.6 + 0.2 + (20 * std::sin(-4 * M_PI) + 40 * std::sin(-4 * M_PI / 3)) * 2 / 3 +
                  (150 * std::sin(-4 * M_PI / 12) + 300 * std::sin(-4 * M_PI / 30)) * 2 / 3,
              1e-9);
}

TEST(KVSportChinaLocationTest, RegionsMinusExclusions) {
  struct Case {
    const char* what;
    Coordinate2D where;
    bool inside;
  };
  // A point has to lie in some region and in no exclusion. Taipei and Hanoi fail on the second
  // condition, the mirrored Beijing on the first, and a point exactly on a region's border is
  // inside.
  const Case cases[] = {
      {"Beijing", {39.9, 116.4}, true},
      {"Taipei (exclusion 1)", {25.03, 121.56}, false},
      {"Hanoi (exclusion 2)", {21.03, 105.85}, false},
      {"on a region border", {29.5297, 100}, true},
      {"Urumqi", {43.83, 87.62}, true},
      {"Haikou", {20.04, 110.34}, true},
      {"lost-signal marker", {181, 181}, false},
      {"Paris", {48.8566, 2.3522}, false},
      {"the southern mirror of Beijing", {-39.9, 116.4}, false},
  };
  const KVSportChinaLocation& china = KVSportChinaLocation::shareInstance();
  EXPECT_EQ(&china, &KVSportChinaLocation::shareInstance());
  EXPECT_EQ(china.regionRectangle().size(), 6u);
  EXPECT_EQ(china.excludeRectangle().size(), 6u);
  for (const Case& c : cases) EXPECT_EQ(china.isInsideChina(c.where), c.inside) << c.what;
}

TEST(KVSportChinaLocationTest, RectanglesSortTheirBoundsAndIncludeThem) {
  // East and west, and south and north, are passed the wrong way round on purpose; the factory has
  // to sort each pair.
  const KVSportRectangle r =
      KVSportRectangle::rectangleWithEastLongitudeWestLongitudeSouthLatitudeNorthLatitude(100, 120, 40, 30);
  EXPECT_EQ(r.West, 100);
  EXPECT_EQ(r.East, 120);
  EXPECT_EQ(r.South, 30);
  EXPECT_EQ(r.North, 40);
  EXPECT_TRUE(KVSportChinaLocation::inRectangleLocation(r, {30, 100}));
  EXPECT_TRUE(KVSportChinaLocation::inRectangleLocation(r, {40, 120}));
  // One ten-millionth of a degree beyond a bound is already outside, so the comparison has no
  // tolerance.
  EXPECT_FALSE(KVSportChinaLocation::inRectangleLocation(r, {40.0000001, 110}));
  EXPECT_FALSE(KVSportChinaLocation::inRectangleLocation(r, {35, 99.9999999}));
}

}  // namespace
