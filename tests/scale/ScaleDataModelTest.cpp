/*
 * Checks how a 13-byte scale reading becomes a ScaleDataModel, and how that model converts,
 * compares and serialises itself. The parsing tests start from one valid reading, change a few
 * fields, turn it into bytes with data() and parse them again, so a failure points at the changed
 * field. parseWeightData handles stored history and parseWeightAdvData live readings; they part
 * ways when the reading's time is not believable. The fixture's world pins the clock, time zone
 * and texts, which is why expected times can be plain numbers.
 */
#include "scale/ScaleDataModel.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ScaleTestWorld.h"
#include "base/Bytes.h"
#include "ble/profile/ScaleReading.h"

namespace {

using tarlin::test::ScaleTestWorld;

// The example reading: 60.0 kg, stable, 2026-03-01 12:30:15, impedance 500.
ScaleReading exampleReading() { return ScaleReading{0x01, 0x20, 2026, 3, 1, 12, 30, 15, 500, 12000}; }

// 2026-03-01 12:30:15 in Asia/Shanghai.
constexpr double kReadingTime = 1772339415;

class ScaleDataModelTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so the captured log lines start empty and the
  // scale environment goes back to its defaults afterwards.
  ScaleTestWorld world;
};

TEST_F(ScaleDataModelTest, ParsesTheExampleReading) {
  // 60.0 kg, stable, taken on 2026-03-01 at 12:30:15, impedance 500.
  base::Bytes bytes{0x01, 0x20, 0xEA, 0x07, 0x03, 0x01, 0x0C, 0x1E, 0x0F, 0xF4, 0x01, 0xE0, 0x2E};
  // Two-byte fields are little-endian: 0xEA 0x07 is 0x07EA = 2026, 0xF4 0x01 is 500 and 0xE0 0x2E
  // is 0x2EE0 = 12000. Checking data() against literal bytes here lets the other tests build their
  // input with it.
  EXPECT_EQ(bytes, exampleReading().data());
  ScaleDataModel m = ScaleDataModel::parseWeightData(bytes);
  EXPECT_FALSE(m.isRestartData);
  EXPECT_FALSE(m.isDirtyData);
  EXPECT_FALSE(m.isOverWeight);
  EXPECT_FALSE(m.isAdvData);
  EXPECT_TRUE(m.isStableData);
  EXPECT_FALSE(m.isLeaveScale);
  EXPECT_TRUE(m.isKg);
  EXPECT_FALSE(m.isJin);
  EXPECT_EQ(m.wUnit, ScaleWeightUnit::kilogram);
  // One raw step is 0.005 kg, so 12000 gives 60.0, while mesure keeps the raw count.
  EXPECT_FLOAT_EQ(m.weight, 60.0f);
  EXPECT_FLOAT_EQ(m.kgWeight, 60.0f);
  EXPECT_FLOAT_EQ(m.impedance, 500.0f);
  EXPECT_EQ(m.mesure, 12000);
  EXPECT_DOUBLE_EQ(m.time, kReadingTime);
  EXPECT_EQ(m.date, "2026-03-01");
  EXPECT_EQ(m.description(),
            "Scale Data: date:2026-03-01 12:30:15, timestamp:1772339415, kg Weight:60, Units:, IsStable:1, "
            "IsAdvData:0, IsLeaveScale:0, IsRestartData:0 ,impedance:500");
}

// One row of the unit table: two flag bytes and a raw weight go in, the rest is expected out. unit
// is the number behind ScaleWeightUnit: 1 jin, 2 kilogram, 3 pound.
struct UnitCase {
  const char* name;
  uint8_t flagsA;
  uint8_t flagsB;
  uint16_t raw;
  uint8_t unit;
  float weight;
  float kgWeight;
  bool stable;
  bool leave;
};

// The rows tell the flag bits apart. Bit 0 of flagsA selects kilograms; in flagsB, 0x20 means
// stable, 0x40 jin and 0x80 stepped off. With neither unit bit set the weight is in pounds. Raw
// 12000 is 60 kg whichever unit applies: 12000 x 0.005 = 60 kg, 12000 x 0.01 = 120 jin, or 60 /
// 0.45359237 = 132.277 pounds.
TEST_F(ScaleDataModelTest, ConvertsTheRawWeightByTheUnitFlags) {
  const UnitCase cases[] = {
      {"kilograms", 0x01, 0x20, 12000, 2, 60.0f, 60.0f, true, false},
      {"jin", 0x00, 0x60, 12000, 1, 120.0f, 60.0f, true, false},
      {"jin wins over kilograms", 0x01, 0x40, 12000, 1, 120.0f, 60.0f, false, false},
      {"pounds", 0x00, 0x20, 12000, 3, 132.277356f, 60.0f, true, false},
      {"other bits of flags A are not read", 0xFE, 0x00, 12000, 3, 132.277356f, 60.0f, false, false},
      {"stable and stepped off", 0x01, 0xA0, 12000, 2, 60.0f, 60.0f, true, true},
      {"low bits of flags B are not read", 0x01, 0x1F, 1, 2, 0.005f, 0.005f, false, false},
      {"zero weight with a non-zero first byte", 0x01, 0x00, 0, 2, 0.0f, 0.0f, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScaleReading r = exampleReading();
    r.flagsA = c.flagsA;
    r.flagsB = c.flagsB;
    r.rawWeight = c.raw;
    ScaleDataModel m = ScaleDataModel::parseWeightData(r.data());
    EXPECT_FALSE(m.isRestartData);
    EXPECT_EQ(m.wUnit, ScaleWeightUnit(c.unit));
    EXPECT_FLOAT_EQ(m.weight, c.weight);
    // The tolerance absorbs float rounding, as in the pound row, and is still far below one raw
    // step of 0.005 kg.
    EXPECT_NEAR(m.kgWeight, c.kgWeight, 1e-4);
    EXPECT_EQ(m.isStableData, c.stable);
    EXPECT_EQ(m.isLeaveScale, c.leave);
    EXPECT_DOUBLE_EQ(m.time, kReadingTime);
  }
}

// 0xFFF0 is 65520, and 65520 x 0.005 = 327.6 kg. The mark does not stop the parse, so a caller has
// to look at isOverWeight: the weight itself reads like an ordinary number.
TEST_F(ScaleDataModelTest, OverRangeWeightIsMarkedAndStillConverted) {
  ScaleReading r = exampleReading();
  r.rawWeight = 0xFFF0;
  ScaleDataModel m = ScaleDataModel::parseWeightData(r.data());
  EXPECT_TRUE(m.isOverWeight);
  EXPECT_FALSE(m.isRestartData);
  EXPECT_FLOAT_EQ(m.weight, 327.6f);
  EXPECT_EQ(m.mesure, 0xFFF0);
  EXPECT_TRUE(world.logged("scale modal is overweight data."));
}

TEST_F(ScaleDataModelTest, ShortOrEmptyReadingsAreRestartReadings) {
  ScaleReading full = exampleReading();
  base::Bytes bytes = full.data();
  // Lengths 0 to 12 lack at least the last byte of the raw weight. At n = 12 the time and
  // impedance bytes are complete, yet the model must keep its defaults, and the live parser must
  // not fill in the current time either.
  for (size_t n = 0; n < 13; ++n) {
    SCOPED_TRACE(n);
    ScaleDataModel m = ScaleDataModel::parseWeightAdvData(base::Bytes(bytes.begin(), bytes.begin() + n));
    EXPECT_TRUE(m.isRestartData);
    EXPECT_EQ(m.time, 0);
    EXPECT_EQ(m.weight, 0);
    EXPECT_EQ(m.kgWeight, 0);
    EXPECT_EQ(m.wUnit, ScaleWeightUnit::kilogram);
    EXPECT_EQ(m.mesure, 0);
    EXPECT_EQ(m.impedance, 0);
    EXPECT_EQ(m.date, "");
  }
  // logged() compares whole lines, so this text and the one expected for the zero reading below
  // cannot stand in for each other.
  EXPECT_TRUE(world.logged("scale modal is restart data. ??"));

  ScaleReading empty = exampleReading();
  // A full-length reading is a restart when flagsA and the raw weight are both zero; flagsB is
  // still 0x20 here and does not prevent it. The unit table holds the counterpart, where raw
  // weight 0 with flagsA 0x01 is an ordinary reading.
  empty.flagsA = 0;
  empty.rawWeight = 0;
  ScaleDataModel m = ScaleDataModel::parseWeightData(empty.data());
  EXPECT_TRUE(m.isRestartData);
  EXPECT_EQ(m.impedance, 0);  // parsing stops before the impedance
  EXPECT_EQ(m.time, 0);
  EXPECT_TRUE(world.logged("scale modal is restart data."));
}

TEST_F(ScaleDataModelTest, BytesAfterTheThirteenthAreIgnored) {
  base::Bytes bytes = exampleReading().data();
  bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF});
  ScaleDataModel m = ScaleDataModel::parseWeightData(bytes);
  EXPECT_FLOAT_EQ(m.kgWeight, 60.0f);
  EXPECT_DOUBLE_EQ(m.time, kReadingTime);
}

// One clock setting with the outcome expected on each path. The two flags agree in every row: a
// time that makes history dirty is one that a live reading replaces with now.
struct TimeCase {
  const char* name;
  uint16_t year;
  uint8_t month, day, hour, minute, second;
  bool historyDirty;
  bool advTakesNow;
};

// The accepted span runs from the start of 2014 to one hour after now, both ends included: with
// now at 08:00:00, 09:00:00 passes and 09:00:01 does not. Fields that form no real date, such as
// month 13 or day 0, are refused in the same way.
TEST_F(ScaleDataModelTest, HistoryTimesMustBeBelievableWhileLiveReadingsTakeNow) {
  // Now is 2026-03-02 08:00:00.
  const TimeCase cases[] = {
      {"before 2014", 2013, 12, 31, 23, 59, 59, true, true},
      {"first moment of 2014", 2014, 1, 1, 0, 0, 0, false, false},
      {"two hours ahead", 2026, 3, 2, 10, 0, 0, true, true},
      {"exactly one hour ahead", 2026, 3, 2, 9, 0, 0, false, false},
      {"one hour and a second ahead", 2026, 3, 2, 9, 0, 1, true, true},
      {"a month that does not exist", 2026, 13, 1, 0, 0, 0, true, true},
      {"an hour that does not exist", 2026, 3, 1, 24, 0, 0, true, true},
      {"day zero", 2026, 3, 0, 12, 0, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScaleReading r = exampleReading();
    r.year = c.year;
    r.month = c.month;
    r.day = c.day;
    r.hour = c.hour;
    r.minute = c.minute;
    r.second = c.second;
    // An over-range weight shows which fields are set before the time check and which after it: a
    // dirty reading keeps the isOverWeight mark but has weight 0.
    r.rawWeight = 0xFFF0;

    ScaleDataModel history = ScaleDataModel::parseWeightData(r.data());
    EXPECT_EQ(history.isDirtyData, c.historyDirty);
    if (c.historyDirty) {
      EXPECT_EQ(history.time, 0);
      EXPECT_EQ(history.weight, 0);
      EXPECT_EQ(history.kgWeight, 0);
      EXPECT_EQ(history.wUnit, ScaleWeightUnit::kilogram);
      EXPECT_EQ(history.date, "");
      // Set before the time is looked at.
      EXPECT_EQ(history.mesure, 0xFFF0);
      EXPECT_FLOAT_EQ(history.impedance, 500.0f);
      EXPECT_TRUE(history.isOverWeight);
    } else {
      // local() unwraps an optional date, so it is called only in this branch, where the row holds
      // a real date.
      EXPECT_DOUBLE_EQ(history.time,
                       ScaleTestWorld::local(c.year, c.month, c.day, c.hour, c.minute, c.second).secondsSince1970);
    }

    // The same bytes as a live reading: a refused time becomes the pinned now and the weight is
    // kept, while an accepted time is used as it stands.
    ScaleDataModel live = ScaleDataModel::parseWeightAdvData(r.data());
    EXPECT_TRUE(live.isAdvData);
    EXPECT_FALSE(live.isDirtyData);
    EXPECT_FLOAT_EQ(live.weight, 327.6f);
    if (c.advTakesNow) {
      EXPECT_DOUBLE_EQ(live.time, ScaleTestWorld::kNow);
      EXPECT_EQ(live.date, "2026-03-02");
    } else {
      EXPECT_DOUBLE_EQ(live.time, history.time);
      EXPECT_EQ(live.date, history.date);
    }
  }
}

TEST_F(ScaleDataModelTest, DateIsTheLocalDayOfTheReading) {
  // 00:30 local is still the previous day in UTC; the date follows the local calendar.
  ScaleReading r = exampleReading();
  // Shanghai is eight hours ahead of UTC, so 00:30 on the 2nd is 16:30 UTC on the 1st, and a date
  // taken from UTC would read 2026-03-01.
  r.day = 2;
  r.hour = 0;
  r.minute = 30;
  ScaleDataModel m = ScaleDataModel::parseWeightData(r.data());
  EXPECT_EQ(m.date, "2026-03-02");
}

TEST_F(ScaleDataModelTest, DisplayUnitByteSetsTheUnit) {
  // 16 selects jin (1) and 1 selects pounds (3); the other values tried fall back to kilograms
  // (2).
  const std::pair<uint8_t, uint8_t> cases[] = {{16, 1}, {1, 3}, {0, 2}, {2, 2}, {17, 2}, {255, 2}};
  for (auto [display, unit] : cases) {
    ScaleDataModel m;
    // Starts from 0 because a fresh model already has kilograms, which would hide a setter that
    // leaves the unit alone.
    m.wUnit = ScaleWeightUnit(0);
    m.setWeightUnitWith(display);
    EXPECT_EQ(m.wUnit, ScaleWeightUnit(unit)) << int{display};
  }
}

TEST_F(ScaleDataModelTest, FillWeightToKGUsesTheUnit) {
  ScaleDataModel m;
  m.weight = 10;
  m.wUnit = ScaleWeightUnit::jin;
  // kgWeight does not follow weight or wUnit by itself, so this has to run again after either
  // changes. 10 jin is 5 kg and 10 pounds is 4.5359237 kg.
  m.fillWeightToKG();
  EXPECT_FLOAT_EQ(m.kgWeight, 5.0f);
  m.wUnit = ScaleWeightUnit::pound;
  m.fillWeightToKG();
  EXPECT_FLOAT_EQ(m.kgWeight, 4.5359237f);
  m.wUnit = ScaleWeightUnit::kilogram;
  m.fillWeightToKG();
  EXPECT_FLOAT_EQ(m.kgWeight, 10.0f);
}

TEST_F(ScaleDataModelTest, EqualityNeedsTheSameTimeAndKilogramsWithinAHundredth) {
  ScaleDataModel a = ScaleDataModel::parseWeightData(exampleReading().data());
  ScaleDataModel b = a;
  // isEqual looks at kgWeight, hence the refill after each new weight. A gap of 0.005 kg still
  // counts as equal and 0.02 kg does not.
  b.weight = a.weight + 0.005f;
  b.fillWeightToKG();
  EXPECT_TRUE(a.isEqual(b));
  b.weight = a.weight + 0.02f;
  b.fillWeightToKG();
  EXPECT_FALSE(a.isEqual(b));
  ScaleDataModel later = a;
  later.time += 1;
  EXPECT_FALSE(a.isEqual(later));
}

TEST_F(ScaleDataModelTest, EqualityComparesKilogramsNotTheReportedUnit) {
  ScaleReading kg = exampleReading();  // 60 kg
  ScaleReading jin = exampleReading();
  jin.flagsB = 0x60;  // 120 jin = 60 kg
  ScaleDataModel inKg = ScaleDataModel::parseWeightData(kg.data());
  ScaleDataModel inJin = ScaleDataModel::parseWeightData(jin.data());
  EXPECT_TRUE(inKg.isEqual(inJin));

  ScaleReading sixtyJin = jin;
  sixtyJin.rawWeight = 6000;  // 60 jin = 30 kg: the same number, not the same weight
  EXPECT_FALSE(inKg.isEqual(ScaleDataModel::parseWeightData(sixtyJin.data())));
}

TEST_F(ScaleDataModelTest, DynamicJsonRoundTripsAndSkipsAMissingMember) {
  ScaleDataModel m;
  m.dbId = 42;
  m.ownerMemberId = 7;
  // 61.5 and the .25 below are exact in binary, so widening the float to a JSON double does not
  // upset the comparison.
  m.kgWeight = 61.5f;
  m.time = 1772339415.25;
  base::json j = m.prepareJsonForDynamic();
  EXPECT_EQ(j, (base::json{{"dbId", 42}, {"memberId", 7}, {"weightKg", 61.5}, {"timestamp", 1772339415.25}}));
  ScaleDataModel back = ScaleDataModel::scaleDataFromDynamicJson(j);
  EXPECT_EQ(back.dbId, 42);
  EXPECT_EQ(back.ownerMemberId, 7);
  EXPECT_FLOAT_EQ(back.kgWeight, 61.5f);
  EXPECT_DOUBLE_EQ(back.time, 1772339415.25);

  // An absent key and an explicit null both leave ownerMemberId at 0, and dbId is still read.
  for (base::json noMember : {base::json{{"dbId", 1}}, base::json{{"dbId", 1}, {"memberId", nullptr}}}) {
    ScaleDataModel n = ScaleDataModel::scaleDataFromDynamicJson(noMember);
    EXPECT_EQ(n.ownerMemberId, 0);
    EXPECT_EQ(n.dbId, 1);
  }
  ScaleDataModel notObject = ScaleDataModel::scaleDataFromDynamicJson(base::json::array({1, 2}));
  EXPECT_EQ(notObject.dbId, 0);
}

TEST_F(ScaleDataModelTest, ServerFormsCarryTheirKeys) {
  ScaleDataModel m = ScaleDataModel::parseWeightData(exampleReading().data());
  m.ownerMemberId = 3;
  m.rvId = "1001";
  m.boneWeight = 2.5f;
  m.metabolism = 1500;
  m.fatRate = 20.5f;
  m.muscleRate = 40.25f;
  m.visceralFat = 5;
  m.bodyWaterRate = 55.5f;
  base::json sync = m.prepareScaleDataForServerSync();
  // Comparing whole objects also shows which keys are absent: did is not sent while deviceId is
  // empty.
  EXPECT_EQ(sync, (base::json{{"fuid", 3},
                              {"uid", "1001"},
                              {"dt", "2026-03-01"},
                              {"wt", 60.0},
                              {"ts", kReadingTime},
                              {"bw", 2.5},
                              {"ml", 1500.0},
                              {"fr", 20.5},
                              {"mr", 40.25},
                              {"vf", 5.0},
                              {"bwr", 55.5},
                              {"wdt", 0}}));

  m.deviceId = "C8:0F:10:00:00:01";
  m.isManualData = true;
  sync = m.prepareScaleDataForServerSync();
  EXPECT_EQ(sync["did"], "C8:0F:10:00:00:01");
  EXPECT_EQ(sync["wdt"], 1);
  // isManualData is still true, so the 2 shows that baby mode takes precedence over manual entry,
  // which gives 1.
  m.isBabyModeData = true;
  EXPECT_EQ(m.prepareScaleDataForServerSync()["wdt"], 2);

  EXPECT_EQ(m.prepareScaleDataForServerDelete(), (base::json{{"fuid", 3}, {"ts", kReadingTime}}));
}

TEST_F(ScaleDataModelTest, FreshModelHasTheCreationDefaults) {
  ScaleDataModel m;
  EXPECT_EQ(m.wUnit, ScaleWeightUnit::kilogram);
  EXPECT_EQ(m.deviceType, 1);
  EXPECT_EQ(m.rvId, "");
  EXPECT_EQ(m.date, "");
  EXPECT_EQ(m.unitString(), "");
}

}  // namespace
