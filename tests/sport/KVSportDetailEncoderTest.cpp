/*
 * Checks how recorded points and heart rate samples become the compact texts of a stored run. The
 * single-record encoders are tested first, then the joining of records and the closing of pause
 * segments, and finally the full path for a stopped run. That path reads the live store, encodes,
 * saves the result to the track store, clears the live data and reports on the main thread. When
 * the live data cannot be read, nothing is saved and the handler is not called.
 */
#include "sport/KVSportDetailEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "SportStoreFixture.h"
#include "sport/KVSportActivityStore.h"
#include "sport/KVSportTrackStore.h"

namespace {

constexpr int64_t kTrackId = 1772409600;

// Accuracy, pace and step length have more decimals than the texts keep, so the expected values
// show where digits are cut. Steps grow by 3 per index, which makes step differences easy to
// check.
KVSportActivityDataItem point(int64_t index, double latitude, double longitude, double secondsAfterStart,
                              int64_t state = 1) {
  KVSportActivityDataItem p;
  p.setTrackId(kTrackId);
  p.setIndex(index);
  p.setState(state);
  p.setLatitude(latitude);
  p.setLongitude(longitude);
  p.setAltitude(10);
  p.setHorizontalAccuracy(5.7);
  p.setTimestamp(static_cast<double>(kTrackId) + secondsAfterStart);
  p.setPace(0.3333);
  p.setStepCount(static_cast<int32_t>(index * 3));
  p.setStepLength(1.05);
  return p;
}

TEST(KVSportDetailEncoderTest, PointRecordsTable) {
  using E = KVSportDetailEncoder;
  KVSportActivityDataItem a = point(0, 30.5, 120.25, 1.4);
  KVSportActivityDataItem b = point(1, -33.9, -70.6, 2.0);
  b.setAltitude(-3.2);
  b.setHorizontalAccuracy(-1);
  b.setStepCount(1);
  b.setStepLength(-1);
  KVSportActivityDataItem c = point(2, 30.5, 120.25, 1.3);
  c.setAltitude(3.5);
  c.setPace(std::nan(""));
  // Has 15 steps at index 5 and time 0. Used as the previous point of b, which has 1 step at 2.0
  // s, it gives a time difference of 2 and a step difference of -14.
  const KVSportActivityDataItem later = point(5, 30, 120, 0);

  struct Case {
    std::string got, expected;
  };
  // A single record ends with a semicolon, which a joined text drops at its end. Without a
  // previous point, values are written in full and times count from the track id.
  const Case cases[] = {
      {E::encoderLatitudeLongitudeStringWithItemLastItem(a, nullptr), "3050000000,12025000000;"},
      // Cut toward zero: -70.6 x 10^8 is -7059999999.99...
      {E::encoderLatitudeLongitudeStringWithItemLastItem(b, &a), "-6440000000,-19084999999;"},
      {E::encoderLatitudeLongitudeStringWithItemLastItem(point(3, 181, 181, 0), &a), ",;"},
      {E::encoderAltitudeStringWithItem(a), "1000;"},
      {E::encoderAltitudeStringWithItem(b), "0;"},
      {E::encoderAltitudeStringWithItem(c), "350;"},
      {E::encoderAccuracyStringWithItem(a), "5;"},
      {E::encoderAccuracyStringWithItem(b), "-1;"},
      {E::encoderTimeStringWithItemLastDataItem(a, nullptr), "1;"},
      // 0.6 s after the previous point, and a point earlier than it.
      {E::encoderTimeStringWithItemLastDataItem(b, &a), "0;"},
      {E::encoderTimeStringWithItemLastDataItem(c, &b), "0;"},
      {E::encoderGaitStringWithItemLastItem(a, nullptr), "1,0,105;"},
      {E::encoderGaitStringWithItemLastItem(point(4, 30, 120, 9), &a), "7,12,105;"},
      // Fewer steps than before writes a negative difference.
      {E::encoderGaitStringWithItemLastItem(b, &later), "2,-14,0;"},
      {E::encoderPaceStringWithItem(a), "0.333;"},
      {E::encoderPaceStringWithItem(c), "0.000;"},
      {E::encoderFlagStringWithItem(point(6, 0, 0, 0, 2)), "2;"},
      {E::encoderPauseStringWithSegmentBegainItemStopItem(a, point(9, 30, 120, 65.9, 2)), "1772409601,64,0,9,2;"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
  // Scaling by 10^8 gives 199999999.9, which is cut and not rounded up to 200000000.
  EXPECT_EQ(E::zoomInOctuple(1.999999999), 199999999);
  EXPECT_EQ(E::zoomInOctuple(std::nan("")), 0);
}

TEST(KVSportDetailEncoderTest, CoordinatesReferToTheLastValidPointAndSegmentsCloseAtPausePoints) {
  std::vector<KVSportActivityDataItem> points = {point(0, 30.5, 120.25, 1), point(1, 181, 181, 2),
                                                 point(2, 30.75, 120.125, 3)};
  KVSportRunDetailItem detail = KVSportDetailEncoder::detailItemWithActivityDataItems(points);
  // The lost point leaves an empty pair, and the next difference skips back over it to point 0:
  // 30.75 - 30.5 = 0.25 and 120.125 - 120.25 = -0.125. Measuring from 181 would write a large jump
  // instead.
  EXPECT_EQ(detail.longitude_latitude, "3050000000,12025000000;,;25000000,-12500000");
  EXPECT_EQ(detail.flag, "1;1;1");
  EXPECT_EQ(detail.pause, "");  // the segment was never closed
  EXPECT_EQ(detail.version, 12);
  EXPECT_EQ(detail.source, std::string(KVSportPhoneRunSource));

  // Pause points 2 and 3 in a row: the first closes, the second opens.
  std::vector<KVSportActivityDataItem> run;
  const int64_t states[] = {1, 1, 2, 2, 1, 2};
  // Points are 10 s apart, so the segments run from 0 to 20 s and from 30 to 50 s. The gap between
  // points 2 and 3 belongs to neither.
  for (int i = 0; i < 6; ++i) run.push_back(point(i, 30 + i * 1e-4, 120, 10.0 * i, states[i]));
  KVSportRunDetailItem paused = KVSportDetailEncoder::detailItemWithActivityDataItems(run);
  EXPECT_EQ(paused.pause, "1772409600,20,0,2,2;1772409630,20,3,5,2");

  // Texts made from points are empty strings, while heart rate stays unset because its samples
  // come from a separate list.
  KVSportRunDetailItem empty = KVSportDetailEncoder::detailItemWithActivityDataItems({});
  for (const auto* text : {&empty.longitude_latitude, &empty.altitude, &empty.accuracy, &empty.time, &empty.gait,
                           &empty.pace, &empty.flag, &empty.pause}) {
    EXPECT_EQ(*text, std::optional<std::string>(""));
  }
  EXPECT_EQ(empty.heart_rate, std::nullopt);
}

TEST(KVSportDetailEncoderTest, HeartRateDifferencesWithOneSecondLeftEmpty) {
  const std::vector<KVSportActivityHeartRateItem> samples = {
      {kTrackId, kTrackId + 3, 120}, {kTrackId, kTrackId + 4, 125}, {kTrackId, kTrackId + 6, 118}};
  // The first sample is measured from the track id, with its full rate. Later samples hold
  // differences: 125 - 120 = 5 one second on, then 118 - 125 = -7 two seconds on.
  EXPECT_EQ(KVSportDetailEncoder::heartRateStringWithItems(samples), "3,120;,5;2,-7");
  EXPECT_EQ(KVSportDetailEncoder::heartRateStringWithItems({}), "");
}

using KVSportDetailEncoderStoreTest = sporttest::SportStoreTest;

TEST_F(KVSportDetailEncoderStoreTest, StoppedRunIsEncodedStoredAndTheLiveDataCleared) {
  KVSportActivityStore live;
  KVSportActivityRecoveryItem recovery;
  recovery.trackId = kTrackId;
  for (int i = 0; i < 4; ++i) {
    KVSportActivityDataItem p = point(i, 30 + i * 1e-4, 120, 2.0 * i + 1, i == 3 ? 2 : 1);
    live.insertDataItemRecoveryItem(&p, &recovery);
  }
  // A sample of an abandoned run and one before the start stay out.
  live.insertHeartRateWithTrackIdTimeHeartRate(kTrackId - 900, kTrackId - 800, 99);
  live.insertHeartRateWithTrackIdTimeHeartRate(kTrackId, kTrackId - 5, 98);
  live.insertHeartRateWithTrackIdTimeHeartRate(kTrackId, kTrackId + 2, 130);
  live.insertHeartRateWithTrackIdTimeHeartRate(kTrackId, kTrackId + 3, 131);
  // The live data has to be written before the encoder reads it back.
  settle();

  std::optional<KVSportRunDetailItem> handed;
  int calls = 0;
  KVSportDetailEncoder::encodedDetailItemWithTrackIdSourceKiloPaceMilePaceHandler(
      kTrackId, KVSportPhoneRunSource, "0,300,,-1,-1,300", "",
      [&](const std::optional<KVSportRunDetailItem>& item, const std::optional<base::Error>& error) {
        ++calls;
        handed = item;
        EXPECT_FALSE(error);
        EXPECT_TRUE(platform::isMainThread());
      });
  settle();
  ASSERT_EQ(calls, 1);
  ASSERT_TRUE(handed);
  // The two stray samples are absent: had the one at -5 s been kept, the text would start with it
  // and the later differences would shift.
  EXPECT_EQ(handed->heart_rate, "2,130;,1");
  EXPECT_EQ(handed->kilo_pace, "0,300,,-1,-1,300");
  EXPECT_EQ(handed->pause, "1772409601,6,0,3,2");
  // Points lie at 1, 3, 5 and 7 s, so the first entry is 1 and the others are 2.
  EXPECT_EQ(handed->time, "1;2;2;2");

  auto stored = KVSportTrackStore().detailItemFetchByTrackIdSource(kTrackId, KVSportPhoneRunSource);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->longitude_latitude, handed->longitude_latitude);
  EXPECT_EQ(stored->heart_rate, handed->heart_rate);
  EXPECT_FALSE(live.activityRecoveryItem());
  std::vector<KVSportActivityHeartRateItem> left;
  live.fetchAllHeartRateCompleteHandle([&](const std::vector<KVSportActivityHeartRateItem>& samples,
                                           const std::optional<base::Error>&) { left = samples; });
  settle();
  // Clearing covers the samples that were left out of the run too, so they cannot turn up in a
  // later one.
  EXPECT_TRUE(left.empty());
}

TEST_F(KVSportDetailEncoderStoreTest, AnUnreadableLiveStoreStoresNothingAndCallsNothing) {
  KVSportActivityDataItem p = point(0, 30, 120, 1);
  KVSportActivityStore().insertDataItemRecoveryItem(&p, nullptr);
  // The point must be in the store before fetches start to fail; otherwise the test could not tell
  // an unreadable store from an empty one.
  settle();
  faulty->failAllFetches = true;
  int calls = 0;
  KVSportDetailEncoder::encodedDetailItemWithTrackIdSourceKiloPaceMilePaceHandler(
      kTrackId, KVSportPhoneRunSource, "", "",
      [&](const std::optional<KVSportRunDetailItem>&, const std::optional<base::Error>&) { ++calls; });
  settle();
  // Reading has to work again for the last check, or the missing row could simply be a failed
  // fetch.
  faulty->failAllFetches = false;
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(KVSportTrackStore().detailItemFetchByTrackIdSource(kTrackId, KVSportPhoneRunSource));
}

}  // namespace
