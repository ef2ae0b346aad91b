/*
 * Pins down how the run items turn into JSON and back, and how a location fix becomes an activity
 * point. The items are plain values, so each test builds one, converts it and compares fields,
 * with no store or queue involved. Much of the attention goes to absent values: a new item, a
 * missing key and a null each have their own result, and rounding differs from field to field.
 */
#include "sport/KVSportRunItem.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sport/KVSportActivityDataItem.h"
#include "sport/KVSportPersonalBestItem.h"
#include "sport/KVSportStatItem.h"

namespace {

TEST(KVSportRunSummaryItemTest, ANewSummaryWritesItsNotMeasuredMarks) {
  base::json json = KVSportRunSummaryItem().dictionary();
  for (const char* key : {"avg_heart_rate", "forefoot_ratio", "max_pace", "min_pace", "maxstepfreq", "altascend",
                          "altdescend", "maxalt", "minalt", "lapdistance", "avg_stride_length", "total_step"}) {
    EXPECT_EQ(json.at(key), -1) << key;
  }
  EXPECT_EQ(json.at("type"), 1);
  EXPECT_EQ(json.at("version"), 12);
  EXPECT_EQ(json.at("bind_device"), "");
  EXPECT_EQ(json.at("source"), KVSportPhoneRunSource);
  // Location and city have no default, so their keys are left out, whereas the device is written
  // as an empty text.
  EXPECT_EQ(json.count("location"), 0u);
  EXPECT_EQ(json.count("city"), 0u);
  EXPECT_FALSE(KVSportRunSummaryItem().isOldData());
}

TEST(KVSportRunSummaryItemTest, DistanceIsSentInWholeTensOfMetres) {
  struct Case {
    int32_t dis;
    int32_t sent;
  };
  // The last digit is cut towards zero: 1234 / 10 * 10 gives 1230, and -17 gives -10, where
  // rounding down would give -20.
  for (Case c : {Case{1234, 1230}, Case{9, 0}, Case{10, 10}, Case{-17, -10}, Case{0, 0}}) {
    KVSportRunSummaryItem item;
    item.dis = c.dis;
    EXPECT_EQ(item.dictionary().at("dis"), c.sent) << c.dis;
  }
}

TEST(KVSportRunSummaryItemTest, ReadsNumbersByTheirOwnRules) {
  struct Case {
    const char* json;
    int32_t calorie;
    int32_t forefoot;
    int32_t heartRate;
  };
  std::vector<Case> cases = {
      {R"({"calorie": 12.5, "forefoot_ratio": 37.9, "avg_heart_rate": 150})", 13, 37, 150},
      {R"({"calorie": 12.4, "forefoot_ratio": -0.5})", 12, 0, 0},  // a missing heart rate reads 0, not -1
      {R"({"calorie": -2.5, "forefoot_ratio": null, "avg_heart_rate": "88"})", -3, 0, 88},
      {R"({"calorie": 1e30, "forefoot_ratio": [1], "avg_heart_rate": {}})", INT32_MAX, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto item = KVSportRunSummaryItem::initWithDictionary(base::json::parse(c.json));
    EXPECT_EQ(item.calorie, c.calorie);
    EXPECT_EQ(item.forefoot_ratio, c.forefoot);
    EXPECT_EQ(item.avg_heart_rate, c.heartRate);
    // These keys are absent from all the cases. The device falls back to an empty text but the
    // source stays unset, and the pace reads 0 although a new item holds -1.
    EXPECT_EQ(item.bind_device, std::optional<std::string>(""));
    EXPECT_EQ(item.source, std::nullopt);
    EXPECT_EQ(item.max_pace, 0);
  }
}

TEST(KVSportRunSummaryItemTest, JsonFormRoundTrips) {
  KVSportRunSummaryItem item;
  item.trackId = 1772409600;
  item.source = KVSportWatchRunSource;
  item.version = 10;
  // A multiple of ten, as other distances would lose their last digit on the way out and come back
  // changed.
  item.dis = 5000;
  item.calorie = 321;
  item.end_time = 1772411400;
  item.run_time = 1800;
  item.avg_pace = 0.36f;
  item.location = "wx4g0ec1a2b3";
  item.city = "Beijing";
  item.minalt = -4;
  auto back = KVSportRunSummaryItem::initWithDictionary(item.dictionary());
  EXPECT_EQ(back.dictionary(), item.dictionary());
  // Version 10 counts as old data, while the version 12 of a new summary does not.
  EXPECT_TRUE(back.isOldData());
  EXPECT_FALSE(back.isSynced);
}

TEST(KVSportRunDetailItemTest, CarriesItsTextsUnchangedAndLeavesOutMissingOnes) {
  KVSportRunDetailItem item;
  item.trackId = 42;
  item.gait = "1,2,3";
  // The empty first piece and the trailing separator must survive, so the text cannot be split and
  // joined again on the way.
  item.heart_rate = ",5;";
  base::json json = item.dictionary();
  EXPECT_EQ(json.at("gait"), "1,2,3");
  EXPECT_EQ(json.count("pace"), 0u);
  EXPECT_EQ(json.at("trackid"), 42);
  auto back = KVSportRunDetailItem::initWithDictionary(json);
  EXPECT_EQ(back.gait, item.gait);
  EXPECT_EQ(back.heart_rate, item.heart_rate);
  EXPECT_EQ(back.pace, std::nullopt);
}

// The distance arrives as a text and still reads as 1200, and a null count reads as 0. The source
// is ignored on reading but written on output, so the two directions are not mirror images.
TEST(KVSportStatItemTest, ReadsTheServerKeysAndWritesTheSource) {
  auto item = KVSportStatItem::initWithDict(
      base::json::parse(R"({"date": "202603", "run_time": 600, "calorie": 70, "dis": "1200", "count": null,
                            "type": 2, "source": "x"})"));
  EXPECT_EQ(item.date, std::optional<std::string>("202603"));
  EXPECT_EQ(item.run_time, 600);
  EXPECT_EQ(item.dis, 1200);
  EXPECT_EQ(item.count, 0);
  EXPECT_EQ(item.type, 0);  // never read from the reply
  EXPECT_EQ(item.source, std::nullopt);
  item.source = "s";
  EXPECT_EQ(item.dictionary().at("source"), "s");
}

TEST(KVSportPersonalBestItemTest, PaceIsSinglePrecisionAndMissingTextsAreLeftOut) {
  auto item = KVSportPersonalBestItem::initWithDict(
      base::json::parse(R"({"trackid": 1772409600, "pb_type": 3, "pb_item": "5k", "run_time": 1500,
                            "dis": 5000, "pace": 5.123456789})"));
  // The value passes through a float before being widened again, so comparing with the double
  // 5.123456789 would fail.
  EXPECT_EQ(item.pace, static_cast<double>(5.123456789f));
  EXPECT_EQ(item.trackId, 1772409600);
  base::json json = item.dictionary();
  EXPECT_EQ(json.count("pb_data"), 0u);
  EXPECT_EQ(json.at("pb_item"), "5k");
  EXPECT_EQ(json.at("pb_type"), 3);
}

TEST(KVSportActivityDataItemTest, AFixGivesStateOneAndItsSpeedAsPace) {
  platform::location::Location fix;
  fix.coordinate = {-33.9, 151.2};
  fix.altitude = -3;
  fix.speed = 3.2;
  fix.horizontalAccuracy = 5;
  fix.timestamp = base::Date{1772409601.5};
  auto item = KVSportActivityDataItem::initWithLocation(fix);
  EXPECT_EQ(item.pace(), 3.2);
  EXPECT_EQ(item.state(), 1);
  EXPECT_TRUE(item.isValid());
  EXPECT_EQ(item.location(), fix);
  // A fix carries no index, so that field must stay unset rather than look like a real position in
  // the run.
  EXPECT_FALSE(item.isSet(KVSportActivityDataItem::kIndex));
  EXPECT_TRUE(item.isSet(KVSportActivityDataItem::kLatitude));
}

// The limits themselves are valid: 90 and 180 pass, 90.0001 and -180.5 do not. States 2 and 3
// count as a pause, 1 and -1 do not. The two answers are independent, as the pair 181, 181 is
// invalid and still a pause.
TEST(KVSportActivityDataItemTest, ValidityAndPauseByTable) {
  struct Case {
    double latitude, longitude;
    int64_t state;
    bool valid, pause;
  };
  std::vector<Case> cases = {
      {90, 180, 1, true, false},      {-90, -180, 2, true, true},   {181, 181, 3, false, true},
      {90.0001, 0, -1, false, false}, {0, -180.5, 1, false, false},
  };
  for (const Case& c : cases) {
    KVSportActivityDataItem item;
    item.setLatitude(c.latitude);
    item.setLongitude(c.longitude);
    item.setState(c.state);
    EXPECT_EQ(item.isValid(), c.valid) << c.latitude << "," << c.longitude;
    EXPECT_EQ(item.isPause(), c.pause) << c.state;
  }
  KVSportActivityDataItem empty;
  // Fields that were never set are written as -1 rather than left out.
  EXPECT_EQ(empty.dictionary().at("stepLength"), -1);
  EXPECT_EQ(empty.dictionary().at("index"), -1);
}

}  // namespace
