/*
 * Checks the way back from stored run texts to points, climb, map region, pauses and splits. A
 * run's coordinates, altitudes, times, accuracies and flags are parallel lists separated by
 * semicolons; their counts must agree, and coordinates and times are differences that are summed
 * up along the run. Damaged numbers inside a list are expected to give defaults, whereas a count
 * mismatch fails the decode. The store-backed tests go through the asynchronous entry point, which
 * can also work out mile splits from kilometre splits and save them.
 */
#include "sport/KVSportDetailDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SportStoreFixture.h"
#include "platform/Files.h"
#include "sport/GeoHash.h"
#include "sport/KVSportDetailEncoder.h"
#include "sport/KVSportKiloInfoHandle.h"
#include "sport/KVSportLocationConverter.h"
#include "sport/KVSportTrackStore.h"

namespace {

constexpr int64_t kTrackId = 1772409600;

using D = KVSportDetailDecoder;

// Sets the five lists whose counts are compared and leaves pause, pace and the split texts at
// their defaults. Note the argument order: times come before accuracies.
KVSportRunDetailItem detailOf(std::string coordinates, std::string altitudes, std::string times, std::string accuracies,
                              std::string flags) {
  KVSportRunDetailItem d;
  d.trackId = kTrackId;
  d.longitude_latitude = coordinates;
  d.altitude = altitudes;
  d.time = times;
  d.accuracy = accuracies;
  d.flag = flags;
  return d;
}

D::Decoded decode(const KVSportRunDetailItem& detail, const KVSportRunSummaryItem& summary = {}) {
  auto result = D::decodeDetailTexts(detail, summary);
  // The expectation does not stop the test, so a failed decode returns an empty result and callers
  // that index into points assert the size first.
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message);
  return result.ok() ? result.value() : D::Decoded{};
}

KVSportActivityDataItem point(int64_t index, double latitude, double longitude, double altitude, double seconds,
                              int64_t state = 1) {
  KVSportActivityDataItem p;
  p.setTrackId(kTrackId);
  p.setIndex(index);
  p.setState(state);
  p.setLatitude(latitude);
  p.setLongitude(longitude);
  p.setAltitude(altitude);
  p.setHorizontalAccuracy(4);
  p.setTimestamp(static_cast<double>(kTrackId) + seconds);
  p.setPace(0.25);
  p.setStepCount(static_cast<int32_t>(index * 3));
  p.setStepLength(1.1);
  return p;
}

TEST(KVSportDetailDecoderTest, CountMismatchesFailWithTheFirstListThatDiffers) {
  struct Case {
    KVSportRunDetailItem detail;
    const char* message;
  };
  // The first row has both altitudes and times too short and still expects the altitude message,
  // which fixes the order of the checks: altitude, time, accuracy, flag. The later rows have one
  // wrong list apiece.
  const Case cases[] = {
      {detailOf("1,1;2,2", "0", "1", "5;5", "1;1"), "高度与坐标点个数不匹配"},
      {detailOf("1,1;2,2", "0;0", "1", "5;5", "1;1"), "时间戳与坐标点个数不匹配"},
      {detailOf("1,1;2,2", "0;0", "1;1", "5", "1;1"), "点精确度与坐标点个数不匹配"},
      {detailOf("1,1;2,2", "0;0", "1;1", "5;5", "1;1;1"), "点状态与坐标点个数不匹配"},
  };
  for (const Case& c : cases) {
    auto result = D::decodeDetailTexts(c.detail, {});
    ASSERT_FALSE(result.ok()) << c.message;
    EXPECT_EQ(result.error().domain, "跑步数据异常");
    EXPECT_EQ(result.error().code, -1);
    EXPECT_EQ(result.error().message, c.message);
  }
}

TEST(KVSportDetailDecoderTest, EncodedPointsDecodeBackSouthAndWestIncluded) {
  std::vector<KVSportActivityDataItem> points = {point(0, -33.91, -70.61, 10, 1.2),
                                                 point(1, -33.9105, -70.6101, 12, 2.9),
                                                 point(2, 181, 181, -1, 8.0),
                                                 point(3, -33.911, -70.6103, 11, 9.5, 2),
                                                 point(4, -33.9114, -70.6105, 15, 15.0),
                                                 point(5, -33.912, -70.611, 14, 16.0, 2)};
  KVSportRunDetailItem detail = KVSportDetailEncoder::detailItemWithActivityDataItems(points);
  detail.trackId = kTrackId;
  const D::Decoded decoded = decode(detail);
  ASSERT_EQ(decoded.points.size(), points.size());
  const int64_t expectedStates[] = {1, 1, 1, 2, 1, 2};
  // Each difference is cut against the exact previous time, so read-back
  // times fall behind by the fractions.
  const int64_t expectedTimes[] = {1, 2, 7, 8, 13, 14};
  for (size_t i = 0; i < points.size(); ++i) {
    const KVSportActivityDataItem& p = decoded.points[i];
    EXPECT_EQ(p.index(), static_cast<int64_t>(i));
    EXPECT_EQ(p.state(), expectedStates[i]) << i;
    EXPECT_EQ(p.timestamp(), static_cast<double>(kTrackId + expectedTimes[i])) << i;
    // Run time counts from the first point, which itself lies one second after the start of the
    // track.
    EXPECT_EQ(p.runTime(), expectedTimes[i] - 1) << i;
    EXPECT_EQ(p.horizontalAccuracy(), 4);
    EXPECT_DOUBLE_EQ(p.pace(), 0.25);
    if (points[i].isValid()) {
      EXPECT_NEAR(p.latitude(), points[i].latitude(), 1e-8) << i;
      EXPECT_NEAR(p.longitude(), points[i].longitude(), 1e-8) << i;
      EXPECT_DOUBLE_EQ(p.altitude(), points[i].altitude());
    } else {
      EXPECT_EQ(p.latitude(), 181);
      // The altitude of -1 was written as 0, since negative altitudes are not kept by the encoder.
      EXPECT_EQ(p.altitude(), 0);
    }
  }
  // 10 -> 12 -> (lost, 0) -> 11 -> 15 -> 14: the placeholder adds no rise.
  EXPECT_EQ(decoded.climb, 6);
  // The centre is the middle between the smallest and largest real coordinates, and the deltas are
  // that span times 2.1: 0.002 degrees of latitude gives 0.0042. The placeholder at 181 has to
  // stay out, or it would stretch the region across the globe.
  EXPECT_NEAR(decoded.region.center.latitude, (-33.91 - 33.912) / 2, 1e-7);
  EXPECT_NEAR(decoded.region.latitudeDelta, 0.002 * 2.1, 1e-7);
  EXPECT_NEAR(decoded.region.longitudeDelta, 0.001 * 2.1, 1e-7);

  auto pauses = D::decoderPauseWithPauseString(*detail.pause);
  ASSERT_TRUE(pauses);
  ASSERT_EQ(pauses->size(), 2u);
  EXPECT_EQ((*pauses)[0]["endIndex"], 3);
  EXPECT_EQ((*pauses)[1]["begainIndex"], 4);
}

TEST(KVSportDetailDecoderTest, EmptyAndLostOnlyRunsTakeTheRegionOfTheirPlace) {
  KVSportRunSummaryItem placed;
  placed.location = "wx4g0bm6c408";
  const sport::GeoHashArea area = sport::geohashDecode("wx4g0bm6c408").value();
  // The corners are narrowed to float before averaging because the region is later compared for
  // exact equality; averaging in double could differ in the last digits.
  const sport::Coordinate2D centre{(static_cast<float>(area.minLatitude) + static_cast<float>(area.maxLatitude)) / 2,
                                   (static_cast<float>(area.minLongitude) + static_cast<float>(area.maxLongitude)) / 2};
  const KVSportCoordinateRegion placeRegion =
      KVSportCoordinateRegion::makeWithDistance(KVSportLocationConverter::wgs84ToGcj02(centre), 500, 500);

  const D::Decoded empty = decode(detailOf("", "", "", "", ""), placed);
  EXPECT_TRUE(empty.points.empty());
  EXPECT_EQ(empty.climb, 0);
  EXPECT_EQ(empty.region, placeRegion);
  EXPECT_NEAR(placeRegion.latitudeDelta, 500 / 111319.49, 1e-9);
  // Without points and without a place the region has negative deltas, which tells it apart from a
  // real one centred on 0,0.
  EXPECT_EQ(decode(detailOf("", "", "", "", "")).region, (KVSportCoordinateRegion{{0, 0}, -1, -1}));

  const D::Decoded lost = decode(detailOf(",;,;,", "0;0;0", "1;1;1", "0;0;0", "1;1;1"), placed);
  ASSERT_EQ(lost.points.size(), 3u);
  EXPECT_EQ(lost.points[0].state(), 1);
  // No pause text was given and the flags are all 1, so state 2 comes from the point being the
  // last of the run.
  EXPECT_EQ(lost.points[2].state(), 2);
  EXPECT_EQ(lost.points[1].latitude(), 181);
  EXPECT_EQ(lost.region, placeRegion);
}

TEST(KVSportDetailDecoderTest, SegmentsAreConsumedInOrder) {
  KVSportRunDetailItem d = detailOf("1,1;1,1;1,1;1,1;1,1", "0;0;0;0;0", "1;1;1;1;1", "0;0;0;0;0", "1;1;1;1;1");
  // The second segment ends before the first: it is never reached, and the
  // third then marks nothing either.
  d.pause = "1772409601,2,0,2,2;1772409601,1,0,1,2;1772409605,1,3,3,2";
  const D::Decoded decoded = decode(d);
  std::vector<int64_t> states;
  for (const auto& p : decoded.points) states.push_back(p.state());
  EXPECT_EQ(states, (std::vector<int64_t>{1, 1, 2, 1, 2}));
}

TEST(KVSportDetailDecoderTest, BadTextsGetSafeDefaults) {
  struct Case {
    const char* name;
    KVSportRunDetailItem detail;
    size_t points;
  };
  KVSportRunDetailItem shortPace = detailOf("100,100;1,1", "100;200", "1;1", "5;5", "1;1");
  shortPace.pace = "0.5";
  KVSportRunDetailItem shortPause = detailOf("100,100;1,1", "100;200", "1;1", "5;5", "1;1");
  shortPause.pause = "1,2;3,4,5";
  // Damaged content with matching counts has to decode without an error and keep one point per
  // record. The overflowing row adds differences near the top of int64_t, so sums must stop at the
  // limit instead of wrapping.
  const Case cases[] = {
      {"not numbers", detailOf("a,b;1,1", "x;1e9", "?;-", "nan;1", "1;1"), 2},
      {"overflowing",
       detailOf("9223372036854775807,9223372036854775807;9223372036854775807,1", "99999999999999999999;5",
                "9223372036854775807;9223372036854775807", "1;1", "1;1"),
       2},
      {"short pace text", shortPace, 2},
      {"short pause records", shortPause, 2},
  };
  for (const Case& c : cases) {
    const D::Decoded decoded = decode(c.detail);
    ASSERT_EQ(decoded.points.size(), c.points) << c.name;
  }
  const D::Decoded bad = decode(cases[0].detail);
  EXPECT_EQ(bad.points[0].latitude(), 181);  // "a,b" has no position
  EXPECT_EQ(bad.points[0].timestamp(), static_cast<double>(kTrackId));
  // The pace text covers the first point alone, so the second falls back to 0.
  EXPECT_EQ(decode(shortPace).points[1].pace(), 0);
  // The start time plus INT64_MAX does not fit, so the time is held at INT64_MAX and stays there
  // when the second difference is added.
  EXPECT_EQ(decode(cases[1].detail).points[1].timestamp(), static_cast<double>(INT64_MAX));

  // A last time of -1 means there is no previous point, so the difference counts from the track
  // id, which is the start time in seconds. Otherwise it is added to the last time: 100 + 5 = 105.
  EXPECT_EQ(D::decodeTimeStampWithLastTrackIdTimeString(-1, kTrackId, "5"), kTrackId + 5);
  EXPECT_EQ(D::decodeTimeStampWithLastTrackIdTimeString(100, kTrackId, "5"), 105);
  // Altitudes are absolute values in hundredths, so the previous altitude of 7 has no influence:
  // 350 is 3.5 and a negative value becomes 0.
  EXPECT_EQ(D::decodeAltitudeWithLastAltitudeString(7, "-320"), 0);
  EXPECT_EQ(D::decodeAltitudeWithLastAltitudeString(7, "350"), 3.5);
  EXPECT_EQ(D::decodeCoordinate2DWithLastLongitudeLatitudeString({5, 5}, ","),
            (D::ScaledCoordinate{D::kLostSignalMarker, D::kLostSignalMarker}));
  // Coordinates, unlike altitudes, are differences: 5 - 3 = 2 and 5 + 2 = 7.
  EXPECT_EQ(D::decodeCoordinate2DWithLastLongitudeLatitudeString({5, 5}, "-3,2"), (D::ScaledCoordinate{2, 7}));
  EXPECT_FALSE(D::decoderPauseWithPauseString("12;13"));
  EXPECT_FALSE(D::decodeKilometerInfoWithKiloPaceString(""));
}

TEST(KVSportDetailDecoderTest, SplitListsCarryRunningTotals) {
  // The second total is 305 + 298 = 603. The third record is cut short and its time is unreadable,
  // so it adds nothing and repeats 603, and its missing place leaves the key out altogether.
  auto splits = D::decodeKilometerInfoWithKiloPaceString("0,305,wx4g0bm6c408,152,-1,305;1,298,,-1,140,603;2,x");
  ASSERT_TRUE(splits);
  ASSERT_EQ(splits->size(), 3u);
  EXPECT_EQ((*splits)[0]["geohash"], "wx4g0bm6c408");
  EXPECT_EQ((*splits)[1]["totalTime"], 603);
  EXPECT_EQ((*splits)[1]["heartRate"], 140);
  EXPECT_EQ((*splits)[1]["index"], -1);
  EXPECT_EQ((*splits)[2]["totalTime"], 603);
  EXPECT_FALSE((*splits)[2].contains("geohash"));
}

TEST(KVSportDetailDecoderTest, TrackDrawingListsEveryRecordAndCentresOnRealPoints) {
  std::vector<sport::Coordinate2D> coordinates;
  std::vector<std::string> flags;
  KVSportCoordinateRegion region;
  D::decoderCoordinate2DsFromLongitudeLatitudeStringFlagsHandler(
      ",;,;3000000000,12000000000;100000000,-200000000", "1;1;1;2", [&](const auto& c, const auto& f, const auto& r) {
        coordinates = c;
        flags = f;
        region = r;
      });
  ASSERT_EQ(coordinates.size(), 4u);
  // For drawing, a lost record at the start becomes 0,0 so that coordinates and flags stay
  // aligned. These zeros are kept out of the region: latitudes 30 and 31 centre on 30.5, and
  // longitudes 118 and 120 give 2 x 2.1 = 4.2.
  EXPECT_EQ(coordinates[0], (sport::Coordinate2D{0, 0}));
  EXPECT_EQ(coordinates[1], (sport::Coordinate2D{0, 0}));
  EXPECT_EQ(coordinates[3], (sport::Coordinate2D{31, 118}));
  EXPECT_EQ(flags, (std::vector<std::string>{"1", "1", "1", "2"}));
  EXPECT_NEAR(region.center.latitude, 30.5, 1e-9);
  EXPECT_NEAR(region.longitudeDelta, 4.2, 1e-9);

  D::decoderCoordinate2DsFromLongitudeLatitudeStringFlagsHandler(
      ",", "", [&](const auto& c, const auto& f, const auto& r) {
        EXPECT_EQ(c.size(), 1u);
        EXPECT_TRUE(f.empty());
        EXPECT_EQ(r, (KVSportCoordinateRegion{{-1, -1}, 0, 0}));
      });
}

class KVSportDetailDecoderStoreTest : public sporttest::SportStoreTest {
 protected:
  // A 5.2 km run of 30 minutes with 6 kilometre splits, stored.
  std::shared_ptr<KVSportRunDetailItem> storedRun(const char* source, int64_t version) {
    auto detail = std::make_shared<KVSportRunDetailItem>(
        KVSportDetailEncoder::detailItemWithActivityDataItems({point(0, 30, 120, 1, 1), point(1, 30.01, 120, 1, 2)}));
    detail->trackId = kTrackId;
    detail->source = source;
    detail->version = version;
    // Five splits of 300 s and a last one of 60 s total 1560 s, the run_time that summary()
    // reports. At this steady pace the remaining 200 m fit the distance of 5200 m.
    detail->kilo_pace =
        "0,300,,-1,-1,300;1,300,,-1,-1,600;2,300,,-1,-1,900;3,300,,-1,-1,1200;"
        "4,300,,-1,-1,1500;5,60,,-1,-1,1560";
    detail->mile_pace = "";
    KVSportTrackStore().insertDetailItem(detail.get());
    settle();
    return detail;
  }
  KVSportRunSummaryItem summary(const char* source) {
    KVSportRunSummaryItem s;
    s.trackId = kTrackId;
    s.source = source;
    s.dis = 5200;
    s.run_time = 1560;
    return s;
  }

  std::optional<D::Decoded> decodeAsync(const std::shared_ptr<KVSportRunDetailItem>& detail,
                                        const KVSportRunSummaryItem& summary) {
    std::optional<D::Decoded> got;
    D::decodeDetailItemSummaryItemSuccessHandlerFailedHandler(
        detail, summary,
        [&](const std::vector<KVSportActivityDataItem>& points, int64_t climb, const KVSportCoordinateRegion& r) {
          EXPECT_TRUE(platform::isMainThread());
          got = D::Decoded{points, climb, r};
        },
        [](const base::Error& error) { ADD_FAILURE() << error.message; });
    // The handlers write to locals of this function by reference, so the pending work has to
    // finish before got is returned.
    settle();
    return got;
  }
};

TEST_F(KVSportDetailDecoderStoreTest, WatchRunsGetMileSplitsInTheirOwnRowAndTheRecordersFileStays) {
  // Stands for a run being recorded while older ones are decoded. Working out mile splits must not
  // write to the recorder's cache file, so its contents are read now and compared at the end.
  KVSportKiloInfoHandle recording(KVSportKiloInfoHandle::kMile);
  recording.receiveDistanceTimeConstGpsIndexLocationStepSpeed(1, 500, 10, {}, 160);
  const std::string recordingFile = platform::Files::readFile(recording.cachePath()).value();

  auto phone = storedRun(KVSportPhoneRunSource, 12);
  ASSERT_TRUE(decodeAsync(phone, summary(KVSportPhoneRunSource)));
  EXPECT_EQ(phone->mile_pace, "");

  auto watch = storedRun(KVSportWatchRunSource, 12);
  ASSERT_TRUE(decodeAsync(watch, summary(KVSportWatchRunSource)));
  // 1609 m at 300 s a kilometre: 482 s; the third mile at 1448 s.
  EXPECT_EQ(watch->mile_pace, "0,482,,-1,-1,482;1,482,,-1,-1,965;2,482,,-1,-1,1448");
  auto storedWatch = KVSportTrackStore().detailItemFetchByTrackIdSource(kTrackId, KVSportWatchRunSource);
  ASSERT_TRUE(storedWatch);
  EXPECT_EQ(storedWatch->mile_pace, watch->mile_pace);
  // Both rows share the track id and differ in source, so saving by track id alone would have
  // changed the phone's row as well.
  EXPECT_EQ(KVSportTrackStore().detailItemFetchByTrackIdSource(kTrackId, KVSportPhoneRunSource)->mile_pace, "");
  EXPECT_EQ(platform::Files::readFile(recording.cachePath()).value(), recordingFile);
}

TEST_F(KVSportDetailDecoderStoreTest, SplitNumbersBeyondTheRecordsUseTheRecordsThereAre) {
  auto old = storedRun(KVSportPhoneRunSource, 10);
  // The second record claims a huge split number. Using it as an index or a size would run far
  // past the two records present.
  old->kilo_pace = "0,300,,-1,-1,300;999999999999,300,,-1,-1,600";
  D::transferKilometerInfoToMileInfoWithSummaryItemDetailItem(summary(KVSportPhoneRunSource), *old);
  ASSERT_TRUE(old->mile_pace);
  EXPECT_EQ(old->mile_pace->substr(0, 6), "0,482,");

  // A distance the splits disagree with makes up no miles beyond them.
  KVSportRunSummaryItem far = summary(KVSportPhoneRunSource);
  far.dis = 99999999;
  // Two splits cover 2000 m, enough for one mile of 1609 m but not for a second at 3218 m,
  // whatever distance the summary claims.
  EXPECT_EQ(D::mileInfoStringWithSummaryItemKiloPaceTrackId(far, "0,300,,-1,-1,300;1,300,,-1,-1,600", kTrackId),
            "0,482,,-1,-1,482");

  auto failing = std::make_shared<KVSportRunDetailItem>(*old);
  // No altitudes against two coordinates forces the count mismatch. The change is made on a copy,
  // so the run decoded above stays intact.
  failing->altitude = "";
  bool failed = false;
  D::decodeDetailItemSummaryItemSuccessHandlerFailedHandler(
      failing, {}, [](const auto&, int64_t, const auto&) { ADD_FAILURE(); },
      [&](const base::Error& error) {
        failed = true;
        EXPECT_EQ(error.message, "高度与坐标点个数不匹配");
      });
  settle();
  EXPECT_TRUE(failed);
}

}  // namespace
