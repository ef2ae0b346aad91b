/*
 * Pins the exact texts shown for distance, pace, speed, duration, heart rate and cadence, mostly
 * as tables of input and expected text. The unit type is state shared by the whole tool: 1 means
 * miles and any other value kilometres. Table rows that depend on it therefore set it before each
 * call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sport/KVSportUnitsTool.h"

namespace {

class KVSportUnitsToolTest : public ::testing::Test {
 protected:
  // Puts the shared unit back to kilometres, so that a test that ended in miles does not change
  // the texts of the next one.
  void TearDown() override { KVSportUnitsTool::setupUnitType(0); }
};

TEST_F(KVSportUnitsToolTest, DistanceTextsAreCutNotRounded) {
  struct Case {
    unsigned unit;
    double meters;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "0.00"},     {0, 5, "0.01"},      {0, -200, "0.01"},     {0, 10, "0.01"},       {0, 1230, "1.23"},
      {0, 9999, "9.99"},  {0, 10000, "10.00"}, {0, 10050, "10.0"},    {0, 99999, "99.9"},    {0, 100000, "100.0"},
      {0, 100001, "100"}, {0, 150500, "150"},  {1, 1609, "0.99"},     {1, 1609.344, "1.00"}, {1, 200000, "124"},
      {7, 1230, "1.23"},  {0, NAN, "0.00"},    {0, INFINITY, "0.00"},
  };
  for (const Case& c : cases) {
    KVSportUnitsTool::setupUnitType(c.unit);
    EXPECT_EQ(KVSportUnitsTool::distanceStringByMeter(c.meters), c.text) << c.unit << " " << c.meters;
  }
  KVSportUnitsTool::setupUnitType(1);
  // The tolerance is tight enough to pin the factor 0.6213712 itself; 1000 / 1609.344 differs from
  // it by about 8e-9 and would fail.
  EXPECT_NEAR(KVSportUnitsTool::distanceByMeter(1000), 0.6213712, 1e-12);
  KVSportUnitsTool::setupUnitType(2);
  EXPECT_EQ(KVSportUnitsTool::distanceByMeter(1000), 1.0) << "any unit but 1 is kilometres";
}

// The colour passed in applies to the number alone; the unit keeps its own translucent black and
// names no font. The unit text is the caller's and is not derived from the unit type.
TEST_F(KVSportUnitsToolTest, DistanceAttributedTextPairsNumberAndUnit) {
  const sport::Color orange{1, 0.5, 0, 1};
  const sport::AttributedText text =
      KVSportUnitsTool::distanceAttributedStringByMeterUnitStringColorNumberFontSizeTextFontSize(5230, "km", orange, 40,
                                                                                                 12);
  ASSERT_EQ(text.runs.size(), 2u);
  EXPECT_EQ(text.string(), "5.23km");
  EXPECT_EQ(text.runs[0].fontName, "AvenirNextCondensed-DemiBold");
  EXPECT_EQ(text.runs[0].fontSize, 40);
  EXPECT_EQ(text.runs[0].color, orange);
  EXPECT_EQ(text.runs[1].fontName, "");
  EXPECT_EQ(text.runs[1].fontSize, 12);
  EXPECT_EQ(text.runs[1].color, (sport::Color{0, 0, 0, 0.54}));
}

TEST_F(KVSportUnitsToolTest, PaceTexts) {
  struct Case {
    int64_t seconds;
    const char* text;
  };
  // The cap applies above 6000 s: 6000 itself still reads 100 minutes, 6001 falls to 99'59".
  const Case byTime[] = {{0, "00'00\""},     {65, "01'05\""},   {5999, "99'59\""},
                         {6000, "100'00\""}, {6001, "99'59\""}, {1000000, "99'59\""}};
  for (const Case& c : byTime) EXPECT_EQ(KVSportUnitsTool::paceStringByTime(c.seconds), c.text) << c.seconds;

  struct PaceCase {
    unsigned unit;
    double pace;
    const char* text;
  };
  // Pace is in seconds per metre. 0.3 gives 300 s per kilometre, or 0.3 * 1609.344 = 482.8 s per
  // mile, cut to 482 s = 8'02". The value 1e300 is far outside the integer range and must still
  // end at the cap.
  const PaceCase byPace[] = {
      {0, 0.3, "05'00\""}, {1, 0.3, "08'02\""}, {0, 0.29, "04'50\""},  {0, 0.3009, "05'00\""},
      {0, 0, "00'00\""},   {0, NAN, "00'00\""}, {0, 1e300, "99'59\""},
  };
  for (const PaceCase& c : byPace) {
    KVSportUnitsTool::setupUnitType(c.unit);
    EXPECT_EQ(KVSportUnitsTool::paceStringByAveragePace(c.pace), c.text) << c.unit << " " << c.pace;
  }
}

TEST_F(KVSportUnitsToolTest, SpeedTextsAreRoundedToTwoDecimals) {
  struct Case {
    unsigned unit;
    double pace;
    const char* text;
  };
  // Speed is 3.6 / pace: 3.6 / 0.25 = 14.40 km/h, which is 8.948 mph and rounds up to 8.95, where
  // the distance texts would cut. Zero, negative and NaN paces give "0.00", and very small paces
  // are not capped.
  const Case cases[] = {
      {0, 0, "0.00"},    {0, -1, "0.00"},   {0, NAN, "0.00"},  {0, 0.25, "14.40"},
      {1, 0.25, "8.95"}, {0, 0.3, "12.00"}, {0, 0.37, "9.73"}, {0, 1e-9, "3600000000.00"},
  };
  for (const Case& c : cases) {
    KVSportUnitsTool::setupUnitType(c.unit);
    EXPECT_EQ(KVSportUnitsTool::speedPerHourStringByAveragePace(c.pace), c.text) << c.unit << " " << c.pace;
  }
}

TEST_F(KVSportUnitsToolTest, DurationHeartRateAndCadenceTexts) {
  // Hours are not wrapped into days and grow past two digits: 360000 s is 100 hours.
  const std::pair<int64_t, const char*> durations[] = {
      {0, "00:00:00"},    {59, "00:00:59"},   {60, "00:01:00"},   {61, "00:01:01"},
      {3599, "00:59:59"}, {3600, "01:00:00"}, {3661, "01:01:01"}, {360000, "100:00:00"},
  };
  for (const auto& [seconds, text] : durations) EXPECT_EQ(KVSportUnitsTool::spentTimeStringByTime(seconds), text);

  EXPECT_EQ(KVSportUnitsTool::averageHearrateStringWithAverageHearrate(142), "142");
  EXPECT_EQ(KVSportUnitsTool::averageHearrateStringWithAverageHearrate(0), "--");
  EXPECT_EQ(KVSportUnitsTool::averageHearrateStringWithAverageHearrate(-1), "--");

  struct Cadence {
    int64_t frequency, cap;
    const char* fallback;
    const char* text;
  };
  // The fallback replaces a cadence of 0, and an empty fallback becomes "0". Values above the cap
  // are lowered to it, so 400 reads "330", while 330 itself passes unchanged.
  const Cadence cadences[] = {
      {0, 330, "0", "0"},    {0, 330, "--", "--"}, {0, 330, "", "0"},      {180, 330, "", "180"},
      {400, 330, "", "330"}, {-5, 330, "", "0"},   {330, 330, "-", "330"},
  };
  for (const Cadence& c : cadences) {
    EXPECT_EQ(KVSportUnitsTool::strideFrequencyStringByAvgFrequencyMaxAvgFrequencyDefaultString(c.frequency, c.cap,
                                                                                                c.fallback),
              c.text)
        << c.frequency << " " << c.cap << " '" << c.fallback << "'";
  }
}

}  // namespace
