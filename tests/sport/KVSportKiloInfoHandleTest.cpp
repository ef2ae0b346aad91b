/*
 * Checks how the splits of a run are collected, averaged, written as text and kept in a file.
 * Finished splits and provisional values of the split under way arrive through separate calls, and
 * heart rates add to sums that start afresh with each finished split. The text comes from memory,
 * or from the file when memory is empty. Handles of the same unit use the same file, so a second
 * handle can show what the first one saved.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SportStoreFixture.h"
#include "base/NotificationCenter.h"
#include "platform/Files.h"
#include "sport/KVSportKiloInfoHandle.h"

namespace {

// Serves both as the run's id and as its start in seconds; places and heart rates are timed as
// offsets from it.
constexpr int64_t kTrackId = 1772409600;

platform::location::Location placeAt(double latitude, double longitude, double secondsAfterStart) {
  platform::location::Location l;
  l.coordinate = {latitude, longitude};
  l.timestamp = base::Date{static_cast<double>(kTrackId) + secondsAfterStart};
  return l;
}

using KiloInfoHandleTest = sporttest::SportStoreTest;

TEST(KiloInfoHeartRate, AveragesFillShortGapsOnlyWhileRunning) {
  struct Sample {
    int32_t rate;
    double second;
    bool paused;
  };
  struct Case {
    std::vector<Sample> samples;
    int32_t average;
  };
  // In the fourth case the second between 10 and 12 is filled with the paused rate: (100 + 60 +
  // 100) / 3 = 86.67, cut to 86. The ten seconds before the paused sample add nothing.
  const Case cases[] = {
      {{{100, 0, false}, {110, 1, false}, {120, 2, false}}, 110},
      // 4 seconds between filled with 100: (5 x 100 + 120) / 6.
      {{{100, 0, false}, {120, 5, false}}, 103},
      // 90 s is too long a gap to fill.
      {{{100, 0, false}, {160, 90, false}}, 130},
      // A paused sample is not summed but is the rate the gap is filled with.
      {{{100, 0, false}, {60, 10, true}, {100, 12, false}}, 86},
      // A sample at the same second adds itself only.
      {{{100, 3, false}, {120, 3, false}}, 110},
  };
  for (const Case& c : cases) {
    // The second argument switches the file off, so this test needs no store fixture.
    KVSportKiloInfoHandle handle(KVSportKiloInfoHandle::kKilometer, false);
    for (const Sample& s : c.samples) {
      // All samples share the fraction 0.7, so the gaps between them remain whole seconds.
      handle.receiveHeartRateCurrentTimeIsPauseRun(s.rate, static_cast<double>(kTrackId) + s.second + 0.7, s.paused);
    }
    EXPECT_EQ(handle.currentAverageHeartRate(), c.average) << c.samples.size() << " samples";
  }
}

TEST_F(KiloInfoHandleTest, SplitStringGroupsWithAndWithoutAValidPlace) {
  KVSportKiloInfoHandle handle(KVSportKiloInfoHandle::kKilometer);
  handle.setTrackId(kTrackId);
  EXPECT_EQ(handle.kiloInfoString(), "");
  handle.receiveDistanceTimeConstGpsIndexLocationStepSpeed(1, 305, 152, placeAt(39.9, 116.4, 305), 170);
  handle.receiveHeartRateCurrentTimeIsPauseRun(140, kTrackId + 310, false);
  // Latitude and longitude of 181 are no valid place: the geohash stays empty, but the time, 603
  // seconds after the start, is still used.
  handle.receiveDistanceTimeConstGpsIndexLocationStepSpeed(2, 298, 301, placeAt(181, 181, 603), 171);
  // Timed 5 seconds before the start, so the text shows 0 and the record has no timestamp.
  handle.receiveDistanceTimeConstGpsIndexLocationStepSpeed(3, 301, 450, placeAt(-33.9, 151.2, -5), 172);
  // Groups are numbered from 0. The first split had no heart rate and shows -1; the third had none
  // of its own and repeats the 140 of the second.
  EXPECT_EQ(handle.kiloInfoString(), "0,305,wx4fbxxfke4f,152,-1,305;1,298,,-1,140,603;2,301,r3gx0ssqpmgx,450,140,0");
  const auto& records = handle.totalKiloInfoDictionary()["kiloInfos"];
  EXPECT_FALSE(records[1].contains("locationGeohash"));
  EXPECT_FALSE(records[2].contains("timestamp"));
  // A completed split restarts the heart-rate sums.
  EXPECT_EQ(handle.totalKiloInfoDictionary()["totalStatHeartRateTimes"], 0);
}

TEST_F(KiloInfoHandleTest, StopClosesThePendingSplitAndTheFileOutlivesTheHandle) {
  std::string expected;
  {
    KVSportKiloInfoHandle handle(KVSportKiloInfoHandle::kKilometer);
    handle.setTrackId(kTrackId);
    handle.receiveTmpDistanceTimeConstGpsIndexLocationStepSpeed(1, 290, 99, placeAt(30, 120, 290), 168);
    // The finished split replaces the provisional 290 seconds, which appear nowhere in the text
    // below.
    handle.receiveDistanceTimeConstGpsIndexLocationStepSpeed(1, 300, 100, placeAt(30, 120, 300), 168);
    handle.receiveTmpDistanceTimeConstGpsIndexLocationStepSpeed(2, 120, 140, placeAt(30.001, 120, 420), 169);
    handle.receiveHeartRateCurrentTimeIsPauseRun(150, kTrackId + 400, false);
    // A crash now: the file has the completed split and the sums of the next.
    handle.applicationWillTerminateNotification();
    KVSportKiloInfoHandle reloaded(KVSportKiloInfoHandle::kKilometer);
    reloaded.recoveryFromLocal();
    // The file restores the finished split and the heart-rate sum of the next one, but not the
    // provisional place.
    EXPECT_EQ(reloaded.totalKiloInfoDictionary()["kiloInfos"].size(), 1u);
    EXPECT_EQ(reloaded.totalKiloInfoDictionary()["totalHeartRate"], 150);
    EXPECT_FALSE(reloaded.totalKiloInfoDictionary().contains("location"));

    // Turns the pending split into a finished one: its values leave the dictionary, and the text
    // gains a second group with 120 seconds and the average of 150.
    handle.clearTmpCache();
    EXPECT_FALSE(handle.totalKiloInfoDictionary().contains("distance"));
    expected = handle.kiloInfoString();
    EXPECT_EQ(expected, "0,300,wtm6dtm6dtm6,100,-1,300;1,120,wtm6dtt26xtr,140,150,420");
  }
  // A new handle with nothing in memory reads the file.
  KVSportKiloInfoHandle reader(KVSportKiloInfoHandle::kKilometer);
  EXPECT_EQ(reader.kiloInfoString(), expected);
  reader.clearLocalCache();
  EXPECT_FALSE(std::filesystem::exists(reader.cachePath()));
  EXPECT_EQ(reader.kiloInfoString(), "");
}

TEST_F(KiloInfoHandleTest, TerminationSavesAndDamagedFilesAreIgnored) {
  KVSportKiloInfoHandle miles(KVSportKiloInfoHandle::kMile);
  EXPECT_EQ(std::filesystem::path(miles.cachePath()).filename(), "MileInfos");
  miles.receiveDistanceTimeConstGpsIndexLocationStepSpeed(1, 500, 10, placeAt(30, 120, 500), 160);
  // With the file gone, only the save on termination can bring it back.
  std::filesystem::remove(miles.cachePath());
  base::NotificationCenter::defaultCenter().postNotificationName(kApplicationWillTerminateNotification);
  EXPECT_TRUE(std::filesystem::exists(miles.cachePath()));

  // The temporary stream closes at the end of the statement, so the cut-off JSON is on disk before
  // the next handle reads it.
  std::ofstream(miles.cachePath()) << "[1,2";
  KVSportKiloInfoHandle damaged(KVSportKiloInfoHandle::kMile);
  damaged.recoveryFromLocal();
  EXPECT_TRUE(damaged.totalKiloInfoDictionary().empty());
  EXPECT_EQ(damaged.kiloInfoString(), "");
}

TEST_F(KiloInfoHandleTest, AHandleWithoutFileLeavesTheRecordersFileAlone) {
  KVSportKiloInfoHandle recorder(KVSportKiloInfoHandle::kMile);
  recorder.receiveDistanceTimeConstGpsIndexLocationStepSpeed(1, 500, 10, placeAt(30, 120, 500), 160);
  const std::string before = platform::Files::readFile(recorder.cachePath()).value();

  // Same unit as the recorder but without a file. Neither its split nor its clearing may change
  // the recorder's bytes.
  KVSportKiloInfoHandle scratch(KVSportKiloInfoHandle::kMile, false);
  scratch.setTrackId(kTrackId);
  scratch.receiveDistanceTimeConstGpsIndexLocationStepSpeed(1, 480, -1, placeAt(181, 181, 0), -1);
  scratch.clearLocalCache();
  EXPECT_EQ(scratch.cachePath(), "");
  EXPECT_EQ(scratch.kiloInfoString(), "0,480,,-1,-1,0");
  EXPECT_EQ(platform::Files::readFile(recorder.cachePath()).value(), before);
}

}  // namespace
