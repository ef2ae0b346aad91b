/*
 * Checks how running statistics pass between three forms: the C structure TrackStatistics with its
 * allocated split arrays, the KVSportActivityRecoveryItem, and JSON. The structure holds total
 * time and split timestamps in milliseconds and step speeds per second, the item in seconds and
 * per minute, so a round trip loses fractions of a second. A structure owns its arrays, whether
 * filled here or rebuilt from an item, and is released through freeTrackStatistics.
 */
#include "sport/KVSportActivityRecoveryItem.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

namespace {

// Statistics of a run 2.3 km in, with kilometre splits 0..2 and mile splits
// 0..1, arrays allocated as the algorithm does (capacity 4).
struct Statistics {
  TrackStatistics s{};
  Statistics() {
    s.mTotalTime = 1234567;
    s.mTotalDistance = 2300.5f;
    s.mTotalCalorie = 150.25f;
    s.mTotalStep = 3100;
    s.mTotalStepSpeed = 2.5f;
    s.mRealtimeStepSpeed = 2.75f;
    s.mRealtimeStep = 77;
    s.mCurSubStartTimetamp = 1772409600123;
    s.mCurTimestamp = 1772410834567;
    // This is the index of the last split, not a count: 2 means splits 0, 1 and 2, so three of the
    // four slots are filled and the last is spare.
    s.mLastKilometerNum = 2;
    s.mLastKilometerTimestamp = 1772410500999;
    s.mMaxKilometer = 4;
    s.mKilometerSpeeds = alloc<float>({3.1f, 3.2f, 3.3f, 0});
    s.mKilometerPaces = alloc<float>({0.31f, 0.32f, 0.33f, 0});
    s.mKilometerTimestamps = alloc<uint64_t>({1772409900500, 1772410200999, 1772410500999, 0});
    s.mLastMileNum = 1;
    s.mMaxMile = 4;
    s.mMileSpeeds = alloc<float>({3.0f, 3.4f, 0, 0});
    s.mMilePaces = alloc<float>({0.5f, 0.6f, 0, 0});
    s.mMileTimestamps = alloc<uint64_t>({1772410100000, 1772410800000, 0, 0});
  }
  // Also runs after a test has set one of the arrays to null.
  ~Statistics() { KVSportActivityRecoveryItem::freeTrackStatistics(s); }
  template <typename T>
  static T* alloc(std::initializer_list<T> values) {
    // The memory comes from malloc and not new, as it is released with free: one test does so
    // directly.
    T* p = static_cast<T*>(std::malloc(sizeof(T) * values.size()));
    std::copy(values.begin(), values.end(), p);
    return p;
  }
};

// Times are cut, not rounded: 1234567 ms gives 1234 s, and 1772410200999 gives 1772410200. Step
// speeds are multiplied by 60, so 2.75 becomes 165.
TEST(KVSportActivityRecoveryItemTest, ConvertsUnitsBothWays) {
  Statistics stats;
  auto item = KVSportActivityRecoveryItem::initWithTrackStatistics(stats.s);
  EXPECT_EQ(item.mTotalTime, 1234);
  EXPECT_EQ(item.mTotalStepSpeed, 150);
  EXPECT_EQ(item.mRealtimeStepSpeed, 165);
  EXPECT_EQ(item.mLastKilometerTimestamp, 1772410500u);
  EXPECT_EQ(item.mKilometerTimestamps, (std::vector<double>{1772409900, 1772410200, 1772410500}));
  // The lists take the filled slots and not the capacity: 2 + 1 = 3 kilometres and 1 + 1 = 2
  // miles.
  EXPECT_EQ(item.mKilometerPaces->size(), 3u);
  EXPECT_EQ(item.mMilePaces->size(), 2u);
  EXPECT_EQ(item.trackId, 0);
  EXPECT_EQ(item.begainDeviceStep, 0);

  TrackStatistics back = item.structureBytrackStatistics();
  EXPECT_EQ(back.mTotalTime, 1234000u);  // the milliseconds below a second are lost
  EXPECT_FLOAT_EQ(back.mTotalStepSpeed, 2.5f);
  // The 77 steps set above are not restored from the item.
  EXPECT_EQ(back.mRealtimeStep, 0u);
  // Unlike the split timestamps, this one keeps its milliseconds on the way through the item.
  EXPECT_EQ(back.mCurSubStartTimetamp, 1772409600123u);
  EXPECT_EQ(back.mLastKilometerNum, 2);
  EXPECT_EQ(back.mMaxKilometer, 3);  // the capacity of what was allocated
  EXPECT_EQ(back.mKilometerTimestamps[2], 1772410500000u);
  EXPECT_FLOAT_EQ(back.mKilometerPaces[1], 0.32f);
  EXPECT_FLOAT_EQ(back.mMileSpeeds[1], 3.4f);
  KVSportActivityRecoveryItem::freeTrackStatistics(back);
}

TEST(KVSportActivityRecoveryItemTest, JsonHasNoBreaksAndReadsBackEqual) {
  Statistics stats;
  auto item = KVSportActivityRecoveryItem::initWithTrackStatistics(stats.s);
  // Set to something other than 0, so that the comparison below fails if the id is lost on the
  // way.
  item.trackId = 1772409600;
  std::string json = item.toJson();
  EXPECT_EQ(json.find_first_of("\r\n\t"), std::string::npos);
  EXPECT_NE(json.find(' '), std::string::npos);
  auto back = KVSportActivityRecoveryItem::initWithDictionary(base::json::parse(json));
  EXPECT_EQ(back, item);
  // Pins the number of keys, so that a field added to or dropped from the JSON shows up here.
  EXPECT_EQ(base::json::parse(json).size(), 48u);
}

// Two kinds of absence are kept apart. A split number of -1 means 0 entries and gives empty lists,
// while a null array gives no list at all and no key in the dictionary.
TEST(KVSportActivityRecoveryItemTest, NoSplitNumberGivesEmptyListsAndNoArrays) {
  Statistics stats;
  stats.s.mLastKilometerNum = -1;
  // Freed here because, once the pointer is null, the destructor can no longer reach the block.
  std::free(stats.s.mMilePaces);
  stats.s.mMilePaces = nullptr;
  auto item = KVSportActivityRecoveryItem::initWithTrackStatistics(stats.s);
  EXPECT_EQ(item.mKilometerPaces, std::vector<double>{});
  EXPECT_EQ(item.mKilometerSpeeds, std::vector<double>{});
  EXPECT_EQ(item.mKilometerTimestamps, std::vector<double>{});
  EXPECT_FALSE(item.mMilePaces.has_value());
  EXPECT_EQ(item.toDictionary().count("milePaces"), 0u);
  TrackStatistics back = item.structureBytrackStatistics();
  EXPECT_EQ(back.mKilometerPaces, nullptr);
  EXPECT_EQ(back.mKilometerSpeeds, nullptr);
  // The mile timestamps were present in the source, yet without a list of paces no mile array is
  // built.
  EXPECT_EQ(back.mMileTimestamps, nullptr);
  EXPECT_EQ(back.mMaxKilometer, 0);
  KVSportActivityRecoveryItem::freeTrackStatistics(back);
}

// The number of entries is the split number plus one, but no more than there are paces. So
// 2000000000 with two paces gives 2 entries and the number 1, while the number 1 with three paces
// gives 2 entries. A negative number gives none and is itself kept.
TEST(KVSportActivityRecoveryItemTest, DamagedDictionariesGiveZerosAndArraysNoLongerThanTheirLists) {
  struct Case {
    const char* json;
    // A negative time reads 0, and 99999999999 is held at 4294967295, the largest unsigned 32-bit
    // value.
    int64_t totalTime;
    int32_t lastKilometer;     // in the rebuilt statistics
    int32_t kilometreEntries;  // allocated
  };
  std::vector<Case> cases = {
      {R"({})", 0, 0, 0},
      {R"({"totalTime": "x", "totalStep": [1], "kilometerPaces": "no list"})", 0, 0, 0},
      {R"({"totalTime": -5, "lastKilometerNum": 2000000000, "maxKilometer": 2000000000,
           "kilometerPaces": [0.3, 0.4], "kilometerSpeeds": [3], "kilometerTimestamps": ["a", 7]})",
       0, 1, 2},
      {R"({"totalTime": 99999999999, "lastKilometerNum": 1, "kilometerPaces": [0.3, 0.4, 0.5]})", 4294967295, 1, 2},
      {R"({"lastKilometerNum": -7, "kilometerPaces": [0.3]})", 0, -7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto item = KVSportActivityRecoveryItem::initWithDictionary(base::json::parse(c.json));
    EXPECT_EQ(item.mTotalTime, c.totalTime);
    EXPECT_EQ(item.mTotalStep, 0);
    TrackStatistics s = item.structureBytrackStatistics();
    EXPECT_EQ(s.mLastKilometerNum, c.lastKilometer);
    EXPECT_EQ(s.mMaxKilometer, c.kilometreEntries);
    if (c.kilometreEntries == 0) EXPECT_EQ(s.mKilometerPaces, nullptr);
    KVSportActivityRecoveryItem::freeTrackStatistics(s);
  }

  // Entries past a shorter list are zero; values of another kind read 0.
  auto item = KVSportActivityRecoveryItem::initWithDictionary(base::json::parse(cases[2].json));
  TrackStatistics s = item.structureBytrackStatistics();
  EXPECT_EQ(s.mKilometerSpeeds[0], 3.0f);
  EXPECT_EQ(s.mKilometerSpeeds[1], 0.0f);
  EXPECT_EQ(s.mKilometerTimestamps[0], 0u);
  // 7 seconds become 7000 milliseconds; the text before it reads 0.
  EXPECT_EQ(s.mKilometerTimestamps[1], 7000u);
  KVSportActivityRecoveryItem::freeTrackStatistics(s);
}

}  // namespace
