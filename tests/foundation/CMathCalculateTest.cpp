/*
 * Checks the static helpers for units, rounding, step estimates, heart-rate zones and plane and
 * perspective geometry. They take plain values and return plain values; bad units, dates or zero
 * base steps are answered with 0 instead of an error. What they share from outside is the display
 * language, which the fixture resets, and the test clock, which decides ages.
 */
#include "foundation/CMathCalculate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "base/Localization.h"
#include "support/TestSupport.h"

namespace {

using U = KVLengthUnit;
using V = KVVolumeUnit;

using Point = CMathCalculate::Point;
using Rect = CMathCalculate::Rect;
using Transform3D = CMathCalculate::Transform3D;

// The cast lets a test pass codes that are no unit at all, such as 0 and 13.
U unit(int code) { return static_cast<U>(code); }

void expectNear(const Transform3D& a, const Transform3D& b) {
  using T = Transform3D;
  // Pointers to members let one loop compare all sixteen entries. They are listed row by row, so
  // "entry 9" in a failure means m32.
  constexpr double T::*kEntries[] = {&T::m11, &T::m12, &T::m13, &T::m14, &T::m21, &T::m22, &T::m23, &T::m24,
                                     &T::m31, &T::m32, &T::m33, &T::m34, &T::m41, &T::m42, &T::m43, &T::m44};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.*kEntries[i], b.*kEntries[i], 1e-12) << "entry " << i;
}

class CMathCalculateTest : public ::testing::Test {
 protected:
  // The language is global and one test switches it to Chinese, so it is set again before each
  // test.
  void SetUp() override { base::setLocalizationLanguage("en"); }
};

TEST_F(CMathCalculateTest, GeneralLengthConversion) {
  struct Case {
    float length;
    int source;
    int target;
    float want;
  };
  // Codes stand in for the enumerators so that invalid ones fit into the same table. Results that
  // pass through metres collect rounding from two steps.
  const Case cases[] = {
      {1, 4, 12, 1.609344f},   // mile to kilometre through metres
      {100, 10, 2, 3.28084f},  // centimetres to feet through metres
      {1, 4, 5, 0.8689762f},   // mile to nautical mile directly
      {1, 5, 2, 6076.1157f},   // nautical mile to feet
      {1, 5, 3, 2025.3718f},  {1, 5, 6, 1012.6859f}, {1, 5, 7, 9.206236f},
      {1, 8, 1, 39.37008f},   {2.5f, 12, 8, 2500},   {1500, 9, 11, 15},  // millimetres to decimetres
      {3, 2, 2, 3},                                                      // same unit: unchanged
      {12, 1, 2, 1},          {-5, 4, 12, 0},                            // 0 or less answers 0
      {0, 4, 12, 0},          {1, 13, 8, 0},                             // unknown codes answer 0
      {1, 8, 13, 0},          {1, 0, 8, 0},
  };
  for (const auto& c : cases) {
    const float got =
        CMathCalculate::getLengthWithSourceLengthSourceUnitTargetUnit(c.length, unit(c.source), unit(c.target));
    // The tolerance grows with the value, as float keeps about seven digits: 6076.1157 may be off
    // by about 0.006. The fixed part covers expected zeros.
    EXPECT_NEAR(got, c.want, std::fabs(c.want) * 1e-6f + 1e-6f) << c.source << "->" << c.target;
  }
}

// Each helper serves a limited set of source or target units and answers 0 outside it; only the
// general conversion joins the groups by going through metres.
TEST_F(CMathCalculateTest, SingleUnitConvertersRefuseUnitsOutsideTheirGroup) {
  EXPECT_EQ(CMathCalculate::getInLengthWithSourceUnitSourceLength(U::Kilometre, 1), 0);
  EXPECT_EQ(CMathCalculate::getFurLengthWithSourceUnitSourceLength(unit(0), 1), 0);
  EXPECT_FLOAT_EQ(CMathCalculate::getMLengthWithSourceUnitSourceLength(U::Kilometre, 1), 1000);
  EXPECT_EQ(CMathCalculate::getMLengthWithSourceUnitSourceLength(unit(13), 1), 0);
  EXPECT_FLOAT_EQ(CMathCalculate::getYdLengthWithSourceUnitSourceLength(U::Mile, 1), 1760);
  EXPECT_EQ(CMathCalculate::getLengthEnglishConversionhSourceUnitTargetUnit(1, U::Mile, U::Kilometre), 0);
  EXPECT_EQ(CMathCalculate::getLengthMetricSystemConversionhWithMLengthTargetUnit(1, U::Mile), 0);
}

TEST_F(CMathCalculateTest, FeetAndInchesRoundHalfUp) {
  // 5 x 30.48 + 7 x 2.54 = 170.18, which rounds down, while 6 x 30.48 = 182.88 rounds up.
  EXPECT_EQ(CMathCalculate::getCmLengthWithFtLengthInLength(5, 7), 170);  // 170.18
  EXPECT_EQ(CMathCalculate::getCmLengthWithFtLengthInLength(6, 0), 183);  // 182.88
  EXPECT_EQ(CMathCalculate::getCmLengthWithFtLengthInLength(0, 0), 0);
}

TEST_F(CMathCalculateTest, VolumeCountsAGallonAsFourLitres) {
  EXPECT_FLOAT_EQ(CMathCalculate::getVolumeWithSourceVolumeSourceUnitTargetUnit(2, V::Gallon, V::Litre), 8);
  EXPECT_FLOAT_EQ(CMathCalculate::getVolumeWithSourceVolumeSourceUnitTargetUnit(8, V::Litre, V::Gallon), 2);
  // Negative volumes are converted, -4 / 4 = -1, whereas lengths of 0 or less answer 0.
  EXPECT_FLOAT_EQ(CMathCalculate::getVolumeWithSourceVolumeSourceUnitTargetUnit(-4, V::Litre, V::Gallon), -1);
  EXPECT_EQ(CMathCalculate::getVolumeWithSourceVolumeSourceUnitTargetUnit(1, V::Litre, static_cast<V>(3)), 0);
  EXPECT_EQ(CMathCalculate::getVolumeWithSourceVolumeSourceUnitTargetUnit(1, static_cast<V>(3), V::Litre), 0);
  // Litres are the source of this helper and not one of its targets, so the answer is 0 and not 5.
  EXPECT_EQ(CMathCalculate::getVolumeMetricSystemConversionhWithLVolumeTargetUnit(5, V::Litre), 0);
}

TEST_F(CMathCalculateTest, LengthTextsAndUnitNames) {
  // Zero is a special case: neither decimals nor the unit are printed, whatever was asked for.
  EXPECT_EQ(CMathCalculate::stringFromLengthInUnitPointReservedAppendUnit(0, U::Kilometre, 2, true), "0");
  EXPECT_EQ(CMathCalculate::stringFromLengthInUnitPointReservedAppendUnit(2.5f, U::Kilometre, 1, true), "2.5km");
  EXPECT_EQ(CMathCalculate::stringFromLengthInUnitPointReservedAppendUnit(2.5f, U::Kilometre, 2, false), "2.50");
  // A negative count of decimals is treated as none. Printing then rounds the tie 2.5 to the even
  // 2, and yards have no unit name to append.
  EXPECT_EQ(CMathCalculate::stringFromLengthInUnitPointReservedAppendUnit(2.5f, U::Yard, -3, true), "2");
  EXPECT_EQ(CMathCalculate::getStringWithLengthUnit(U::Yard), "");
  EXPECT_EQ(CMathCalculate::getStringWithLengthUnit(U::Mile), "mi");
  base::setLocalizationLanguage("zh-Hans");
  EXPECT_EQ(CMathCalculate::getStringWithLengthUnit(U::Kilometre), "公里");
}

TEST_F(CMathCalculateTest, RoundingFollowsFormattedPrinting) {
  EXPECT_FLOAT_EQ(CMathCalculate::roundingWithSourceReserved(3.14159f, 2), 3.14f);
  EXPECT_FLOAT_EQ(CMathCalculate::roundingWithSourceReserved(2.675f, 2), 2.67f);  // stored as 2.67499...
  EXPECT_FLOAT_EQ(CMathCalculate::roundingWithSourceReserved(7.6f, 0), 8);
  EXPECT_EQ(CMathCalculate::roundingStringWithSourceReserved(1.5f, 3), "1.500");
  // Again a tie that goes to the even neighbour, here upwards from 1.5 to 2.
  EXPECT_EQ(CMathCalculate::roundingStringWithSourceReserved(1.5f, -2), "2");
  // The zero, the point and 150 decimals make 152 characters.
  EXPECT_EQ(CMathCalculate::roundingStringWithSourceReserved(0.25f, 1000).size(), 152u);  // capped at 150 decimals
}

TEST_F(CMathCalculateTest, StepEstimates) {
  nlohmann::json r = CMathCalculate::getMetersAndCaloriesWithRealTimeStepsWeightHeight(1000, 60, 170);
  // The distance fits a step of 0.42 times the height: 1000 x 0.42 x 1.70 m = 714 m, and 756 m for
  // a height of 180.
  EXPECT_NEAR(r["distance"].get<double>(), 714, 1e-9);
  EXPECT_NEAR(r["calories"].get<double>(), 39.35, 0.01);
  // A height of 0 gives the same distance as 170, so a missing height falls back to that value.
  r = CMathCalculate::getMetersAndCaloriesWithRealTimeStepsWeightHeight(1000, 60, 0);
  EXPECT_NEAR(r["distance"].get<double>(), 714, 1e-9);
  r = CMathCalculate::getMetersAndCaloriesWithRealTimeStepsWeightHeight(1000, 60, 180);
  EXPECT_NEAR(r["distance"].get<double>(), 756, 1e-9);
  EXPECT_DOUBLE_EQ(CMathCalculate::getMetesWithRealTimeStepsBaseStepsBaseStepsDistance(500, 1000, 700), 350);
  // 3 / 2 x 1 must give 1.5; an integer division of the steps would lose the half.
  EXPECT_DOUBLE_EQ(CMathCalculate::getCaloriesWithRealTimeStepsBaseStepsBaseStepsCalories(3, 2, 1), 1.5);
  // With no base steps there is no ratio to scale by, and the answer is 0 instead of a division by
  // zero.
  EXPECT_EQ(CMathCalculate::getMetesWithRealTimeStepsBaseStepsBaseStepsDistance(500, 0, 700), 0);
  EXPECT_EQ(CMathCalculate::getCaloriesWithRealTimeStepsBaseStepsBaseStepsCalories(500, 0, 7), 0);
}

TEST_F(CMathCalculateTest, AgeAndHeartRateZonesFromTheClock) {
  // The test clock stands at 2026-03-02.
  EXPECT_EQ(CMathCalculate::getAgesWithBirthday("1996-03"), 30);
  // The month of birth has not come round yet on 2 March, so the year does not count; a birthday
  // in March already counts.
  EXPECT_EQ(CMathCalculate::getAgesWithBirthday("1996-04"), 29);
  EXPECT_EQ(CMathCalculate::getAgesWithBirthday("not a date"), 0);
  nlohmann::json zones = CMathCalculate::getHeartRateDataWithBirthdayCurrentHR("1996-03", 200);
  ASSERT_EQ(zones.size(), 4u);
  // At age 30 the highest rate is 220 - 30 = 190, and the inner bounds are 50, 70 and 84 percent
  // of it: 95, 133 and 159.6. The last zone ends at the measured 200, because that lies above 190.
  const double bounds[4][2] = {{0, 95}, {95, 133}, {133, 159.6}, {159.6, 200}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(zones[i]["type"], i);
    EXPECT_NEAR(zones[i]["minHeartRate"].get<double>(), bounds[i][0], 1e-9);
    EXPECT_NEAR(zones[i]["maxHeartRate"].get<double>(), bounds[i][1], 1e-9);
  }
  zones = CMathCalculate::getHeartRateDataWithBirthdayCurrentHR("1996-03", 120);
  // A measured rate below the maximum does not move the upper end, which stays at 190.
  EXPECT_EQ(zones[3]["maxHeartRate"].get<double>(), 190);
}

TEST_F(CMathCalculateTest, Geometry) {
  // Angles start on the x axis and grow towards larger y: at a quarter turn the radius of 5 goes
  // wholly into y, 20 + 5 = 25. The tolerance absorbs the cosine of pi/2 not being exactly 0.
  Point p = CMathCalculate::getCirclePointWithCenterRadiusAngle({10, 20}, 5, M_PI / 2);
  EXPECT_NEAR(p.x, 10, 1e-6);
  EXPECT_NEAR(p.y, 25, 1e-6);
  // A square with no corner radius: x = h, so the angle is 2 (pi/4 - pi/4) = 0.
  EXPECT_NEAR(CMathCalculate::calculateRounedCornerAngleInRectRounedRadius(Rect::make(0, 0, 100, 100), 0), 0, 1e-6);
  // Corners as round as the half height: x = 0, the whole quarter turn.
  EXPECT_NEAR(CMathCalculate::calculateRounedCornerAngleInRectRounedRadius(Rect::make(0, 0, 100, 100), 50), M_PI / 2,
              1e-6);

  Transform3D t = CMathCalculate::CATransform3DMakePerspectiveWithCenterDistanceZ({100, 50}, 500);
  // Starts as the identity, so only the changed entries are set. Shifting the centre to the origin
  // and back cancels out except in the third row, where m34 = -1/500 is multiplied by the centre:
  // -100/500 and -50/500.
  Transform3D want;
  want.m31 = -100.0 / 500;
  want.m32 = -50.0 / 500;
  want.m34 = -1.0 / 500;
  expectNear(t, want);
  Transform3D moved =
      CMathCalculate::CATransform3DPerspectTransformCenterDistnaceZ(Transform3D::translation(1, 2, 3), {100, 50}, 500);
  // The given transform comes first and the perspective second; the reverse order would give
  // another matrix. The shift of 3 along z meets m34, which makes m44 = 1 - 3/500 = 0.994.
  expectNear(moved, Transform3D::translation(1, 2, 3).concatenating(want));
  EXPECT_NEAR(moved.m44, 1 - 3.0 / 500, 1e-12);
}

}  // namespace
