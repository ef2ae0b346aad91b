/*
 * Checks the on-disk store of a run in progress: its track points, its single recovery row and its
 * heart rate samples. Writes and callback reads are queued on the store, and settle() lets them
 * finish, so a test settles before it looks at results. Results are checked from two sides:
 * through the store's own reads, and through fileRows(), which counts the rows kept under an
 * entity name. The fixture also supplies a fault-injecting layer, used here to inspect the changes
 * of the last save and to make fetches fail.
 */
#include "sport/KVSportActivityStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SportStoreFixture.h"

namespace sporttest {
namespace {

// Builds a full point whose time, step count and run time all derive from the index: index 4 gives
// timestamp 1772409604, 12 steps and run time 4. Tests rely on these numbers to see that a later
// write left the other fields alone.
KVSportActivityDataItem point(int64_t index, double latitude = 30, double longitude = 120) {
  KVSportActivityDataItem item;
  item.setTrackId(1772409600);
  item.setIndex(index);
  item.setState(1);
  item.setLatitude(latitude);
  item.setLongitude(longitude);
  item.setAltitude(10);
  item.setTimestamp(1772409600 + index);
  item.setHorizontalAccuracy(5);
  item.setVerticalAccuracy(6);
  item.setCourse(90);
  item.setPace(0.3);
  item.setStepCount(static_cast<int32_t>(index * 3));
  item.setStepLength(0.8);
  item.setRunTime(static_cast<int32_t>(index));
  return item;
}

// The distance is what tells one recovery write from another. The two step baselines, 100 and
// 2000, stay the same, so a test can check that they survive a replaced row.
KVSportActivityRecoveryItem recovery(int64_t trackId, float distance) {
  KVSportActivityRecoveryItem item;
  item.trackId = trackId;
  item.mTotalDistance = distance;
  item.begainSensorStep = 100;
  item.begainDeviceStep = 2000;
  return item;
}

class KVSportActivityStoreTest : public SportStoreTest {
 protected:
  // Reads the points back through the callback. The callback fills locals by reference, so
  // settle() has to run it before the return. The call count makes a read that never answers, or
  // answers twice, fail the test. A given error is overwritten with the read's failure, which is
  // empty on success.
  std::vector<KVSportActivityDataItem> allPoints(std::optional<base::Error>* error = nullptr) {
    std::vector<KVSportActivityDataItem> points;
    int calls = 0;
    store.fetchAllTrackRecordCompleteHandle([&](const auto& found, const auto& failure) {
      ++calls;
      points = found;
      if (error) *error = failure;
    });
    settle();
    EXPECT_EQ(calls, 1);
    return points;
  }
  KVSportActivityStore store;
};

TEST_F(KVSportActivityStoreTest, APointOfAStoredIndexUpdatesItsRowAndTheRecoveryRowFollowsTheLatestPoint) {
  auto r1 = recovery(1772409600, 10);
  for (int64_t i = 0; i < 3; ++i) {
    auto p = point(i);
    store.insertDataItemRecoveryItem(&p, &r1);
  }
  // Index 1 is already stored with latitude 30. Writing it again with 31 has to change that row,
  // so three points remain instead of four.
  auto moved = point(1, 31);
  auto r2 = recovery(1772409600, 20);
  store.insertDataItemRecoveryItem(&moved, &r2);
  // Either argument may be null. This call repeats the point alone and the next the recovery item
  // alone; neither may add a row.
  store.insertDataItemRecoveryItem(&moved, nullptr);
  store.insertDataItemRecoveryItem(nullptr, &r2);
  settle();

  auto points = allPoints();
  ASSERT_EQ(points.size(), 3u);
  // Positions equal indexes here because the points come back in ascending index, starting from 0.
  EXPECT_EQ(points[1].latitude(), 31);
  EXPECT_EQ(points[2].index(), 2);
  auto row = store.activityRecoveryItem();
  ASSERT_TRUE(row.has_value());
  // The distance is that of r2, the later write, while the baselines checked next are equal in
  // both items.
  EXPECT_EQ(row->mTotalDistance, 20);
  EXPECT_EQ(row->begainDeviceStep, 2000);
  EXPECT_EQ(row->begainSensorStep, 100);
  EXPECT_EQ(fileRows("KVSportActivityRecovery").size(), 1u);
  EXPECT_EQ(fileRows("KVSportActivityTrack").size(), 3u);
}

// The writes remember the run's rows between seconds: after a clear, after a
// revision that stored higher indexes, and in another user's file that
// already holds higher points, each point and recovery row still lands once.
TEST_F(KVSportActivityStoreTest, EachPointAndRecoveryRowLandsOnceAfterAClearARevisionAndAnotherFile) {
  auto r = recovery(1772409600, 5);
  // The second user's directory has to exist before a store is opened in it.
  const std::string other = home() + "/Documents/10002";
  std::filesystem::create_directories(other);
  openStore(other);
  // The other file receives points 0 to 5, more than the default file will hold at any time in
  // this test.
  for (int64_t i = 0; i < 6; ++i) {
    auto p = point(i);
    store.insertDataItemRecoveryItem(&p, &r);
  }
  // The queued writes must reach the other file before the store is switched back, or they could
  // land in the wrong one.
  settle();
  openStore();

  for (int64_t i = 0; i < 3; ++i) {
    auto p = point(i);
    store.insertDataItemRecoveryItem(&p, &r);
  }
  // The clear comes before the three writes have been settled, so it also has to remove rows that
  // were still on their way.
  store.clearActivityRecord();
  settle();
  // Indexes 0 and 1 existed before the clear. If the store still took them for stored rows, it
  // would update rows that are gone and the count below would not reach 2.
  for (int64_t i = 0; i < 2; ++i) {
    auto p = point(i, 40);
    store.insertDataItemRecoveryItem(&p, &r);
  }
  settle();
  EXPECT_EQ(fileRows("KVSportActivityTrack").size(), 2u);
  EXPECT_EQ(fileRows("KVSportActivityRecovery").size(), 1u);

  // A revision stores indexes 2 to 4; the next second's point 4 is one of them.
  store.updateDataItems({point(2), point(3), point(4)});
  // Indexes 0 and 1 came from single writes and 2 to 4 from the list. Point 4 therefore has to
  // update its row: the total is 5, and a second insert would make it 6.
  auto again = point(4, 41);
  store.insertDataItemRecoveryItem(&again, &r);
  settle();
  auto points = allPoints();
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(points[4].latitude(), 41);

  // The other file's point 5 is above this one's highest.
  openStore(other);
  // The default file's highest index was 4, so a remembered maximum from there would make 5 look
  // new. This file already holds 0 to 5, and the count must stay 6.
  auto moved = point(5, 42);
  auto r2 = recovery(1772409600, 9);
  store.insertDataItemRecoveryItem(&moved, &r2);
  settle();
  points = allPoints();
  ASSERT_EQ(points.size(), 6u);
  EXPECT_EQ(points[5].latitude(), 42);
  auto row = store.activityRecoveryItem();
  ASSERT_TRUE(row.has_value());
  // The distance 5 written with the first six points has been replaced by 9.
  EXPECT_EQ(row->mTotalDistance, 9);
}

// A second of the same run writes its recovery row without naming the
// indexed track id: the file's index entry stays as it is.
TEST_F(KVSportActivityStoreTest, TheNextSecondsRecoveryWriteLeavesTheTrackIdAlone) {
  // The first write creates the recovery row, so this is the one that has to store the track id.
  auto first = point(0);
  auto r1 = recovery(1772409600, 3);
  store.insertDataItemRecoveryItem(&first, &r1);
  settle();
  auto next = point(1);
  auto r2 = recovery(1772409600, 6);
  store.insertDataItemRecoveryItem(&next, &r2);
  settle();
  int recoveryUpdates = 0;
  // After the second settle the list holds the changes of the latest save. The point's own change
  // is in it too and is skipped by entity name.
  for (const auto& change : faulty->lastChanges) {
    if (change.id.entity.str() != "KVSportActivityRecovery") continue;
    ++recoveryUpdates;
    EXPECT_EQ(change.kind, platform::objectstore::StoreChange::Kind::Update);
    // An update lists just the attributes it sets. The track id must be absent, while the changed
    // statistics travel in the summary attribute.
    EXPECT_EQ(change.values.find("trackId"), change.values.end());
    EXPECT_NE(change.values.find("summary"), change.values.end());
  }
  // Without this count the loop would pass even if it had met no recovery change at all.
  EXPECT_EQ(recoveryUpdates, 1);
  auto row = store.activityRecoveryItem();
  ASSERT_TRUE(row.has_value());
  // The id left out of the update still reads back, as the first write stored it.
  EXPECT_EQ(row->trackId, 1772409600);
  EXPECT_EQ(row->mTotalDistance, 6);
}

TEST_F(KVSportActivityStoreTest, APartialUpdateChangesOnlyTheFieldsGivenNegativeOnesIncluded) {
  auto r = recovery(1772409600, 1);
  auto stored = point(4);
  store.insertDataItemRecoveryItem(&stored, &r);
  // The revision names its row by track id and index and sets three more fields. Whatever it does
  // not set has to keep the value from point(4).
  KVSportActivityDataItem revision;
  revision.setTrackId(1772409600);
  revision.setIndex(4);
  // Negative coordinates and altitude are real values, so the store cannot use the sign to decide
  // whether a field was given.
  revision.setLatitude(-33.9);
  revision.setLongitude(-70.5);
  revision.setAltitude(-12);
  store.updateDataItems({revision});
  // An empty list is accepted and changes nothing.
  store.updateDataItems({});
  settle();

  auto points = allPoints();
  ASSERT_EQ(points.size(), 1u);
  const auto& p = points[0];
  EXPECT_EQ(p.latitude(), -33.9);
  EXPECT_EQ(p.longitude(), -70.5);
  EXPECT_EQ(p.altitude(), -12);
  EXPECT_TRUE(p.isValid());
  EXPECT_EQ(p.timestamp(), stored.timestamp());
  EXPECT_EQ(p.horizontalAccuracy(), 5);
  EXPECT_EQ(p.verticalAccuracy(), 6);
  EXPECT_EQ(p.course(), 90);
  EXPECT_EQ(p.pace(), 0.3);
  EXPECT_EQ(p.state(), 1);
  // 12 is 4 * 3 from point(4), which shows that the revision's unset step count did not overwrite
  // it.
  EXPECT_EQ(p.stepCount(), 12);
  EXPECT_EQ(p.stepLength(), 0.8);
  EXPECT_EQ(p.runTime(), 4);
}

TEST_F(KVSportActivityStoreTest, TheHighestIndexGetsTheStateAndAnEmptyStoreIsLeftAlone) {
  // With no points there is no highest index. The call must not create a row to carry the state.
  store.updateMaxDataItemWithState(2);
  settle();
  EXPECT_TRUE(allPoints().empty());
  auto r = recovery(1, 1);
  // The highest index is written in the middle, so neither the first nor the last row inserted is
  // the right answer.
  for (int64_t i : {5, 9, 7}) {
    auto p = point(i);
    store.insertDataItemRecoveryItem(&p, &r);
  }
  store.updateMaxDataItemWithState(2);
  settle();
  auto points = allPoints();
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].index(), 5);
  EXPECT_EQ(points[2].index(), 9);
  // State 2 reads back as a pause. Index 7, the last one written, keeps state 1.
  EXPECT_TRUE(points[2].isPause());
  EXPECT_FALSE(points[1].isPause());
}

TEST_F(KVSportActivityStoreTest, HeartRatesKeepOneSamplePerTimeAndClearsEmptyTheStore) {
  // Time 100 is written twice, and the second value, 130, replaces 120. Time 99 arrives later but
  // reads back first, as samples are ordered by time.
  store.insertHeartRateWithTrackIdTimeHeartRate(1, 100, 120);
  store.insertHeartRateWithTrackIdTimeHeartRate(1, 99, 110);
  store.insertHeartRateWithTrackIdTimeHeartRate(1, 100, 130);
  auto r = recovery(1, 1);
  auto p = point(0);
  store.insertDataItemRecoveryItem(&p, &r);
  settle();
  std::vector<KVSportActivityHeartRateItem> samples;
  store.fetchAllHeartRateCompleteHandle([&](const auto& found, const auto&) { samples = found; });
  settle();
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].time, 99);
  EXPECT_EQ(samples[1].heartRate, 130);

  // A clear followed at once by a read gives nothing once the clear has run.
  store.clearActivityRecord();
  store.clearActivityHeartRate();
  EXPECT_TRUE(allPoints().empty());
  EXPECT_FALSE(store.activityRecoveryItem().has_value());
  // The vector still holds the two earlier samples, so it ends up empty only if this callback runs
  // and delivers an empty list.
  store.fetchAllHeartRateCompleteHandle([&](const auto& found, const auto&) { samples = found; });
  settle();
  EXPECT_TRUE(samples.empty());
  EXPECT_TRUE(fileRows("KVSportActivityTrack").empty());
  EXPECT_TRUE(fileRows("KVSportActivityHeartRate").empty());
}

TEST_F(KVSportActivityStoreTest, FaultsAreLoggedAndFullReadsAnswerOnceWithTheError) {
  // From here each fetch fails until the flag is cleared. A full read must still call back once,
  // with an empty list and the error.
  faulty->failAllFetches = true;
  std::optional<base::Error> error;
  EXPECT_TRUE(allPoints(&error).empty());
  EXPECT_TRUE(error.has_value());
  EXPECT_TRUE(logged("查询KVSportActivityTrackError:"));
  auto r = recovery(1, 1);
  auto p = point(0);
  // Storing a point first looks up whether its index exists. When that lookup fails the write is
  // given up, since inserting blindly could store the index twice.
  store.insertDataItemRecoveryItem(&p, &r);
  EXPECT_TRUE(logged("查询KVSportActivityTrack Error:"));
  // This read returns its result directly and has no error to hand over, so a failure looks like
  // an absent row and shows just in the log.
  EXPECT_FALSE(store.activityRecoveryItem().has_value());
  EXPECT_TRUE(logged("查询KVSportActivityRecovery Error:"));
  int calls = 0;
  store.fetchAllHeartRateCompleteHandle([&](const auto& found, const auto& failure) {
    ++calls;
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(failure.has_value());
  });
  settle();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(logged("查询KVSportActivityHeartRate Error:"));
  // Fetches have to work again before the final read, or its empty list would prove nothing about
  // the refused write.
  faulty->failAllFetches = false;
  EXPECT_TRUE(allPoints().empty());  // the refused write left nothing
}

}  // namespace
}  // namespace sporttest
