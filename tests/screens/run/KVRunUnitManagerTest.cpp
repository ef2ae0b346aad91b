/*
 * Checks the texts a run shows for pace, speed and distance, in kilometres and in miles. Each test
 * puts a unit behind the user's settings through useUnit() and then calls the static formatters,
 * which ask for the unit again on each call. The tables centre on rounding, carrying and values
 * that are no usable number.
 */
#include "screens/run/KVRunUnitManager.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "foundation/KVUserInfo.h"
#include "support/TestSupport.h"

namespace {

class KVRunUnitManagerTest : public tarlin::test::TempHome {
 protected:
  // The unit as the user's settings give it.
  void useUnit(KVDistanceUnit unit) {
    // The reader captures the unit by value, since it is called after this helper has returned.
    KVUserInfo::setUnitSettingsReader(
        [unit] { return std::optional<KVUserUnitCodes>(KVUserUnitCodes{.distance = unit}); });
  }
  void TearDown() override {
    // Removed before the base class tears down, as the reader is static and would otherwise give
    // its unit to later tests.
    KVUserInfo::setUnitSettingsReader(nullptr);
    tarlin::test::TempHome::TearDown();
  }
};

TEST_F(KVRunUnitManagerTest, PaceTextsInKilometresAndMiles) {
  struct Case {
    double pace;
    const char* kilometres;
    const char* miles;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Pace is in seconds per metre, multiplied by 1000 or by 1609.344 and rounded to whole seconds.
  // So 0.3 is 300 s or 05'00'' per kilometre, and 482.8 s, rounded to 483, or 08'03'' per mile.
  // Zero, negative, non-finite and absurdly large values all give the zero text.
  const Case cases[] = {
      {0, "00'00''", "00'00''"},
      {DBL_MAX, "00'00''", "00'00''"},
      {0.3, "05'00''", "08'03''"},
      {0.5, "08'20''", "13'25''"},
      // 299.9 s: the seconds round to 60 and carry into the minutes.
      {0.2999, "05'00''", "08'03''"},
      // Halves round away from zero: 90.5 s.
      {0.0905, "01'31''", "02'26''"},
      // Minutes are not capped.
      {6.0, "100'00''", "160'56''"},
      {std::nan(""), "00'00''", "00'00''"},
      {inf, "00'00''", "00'00''"},
      {-0.3, "00'00''", "00'00''"},
      {1e300, "00'00''", "00'00''"},
  };
  for (const Case& c : cases) {
    useUnit(KVDistanceUnit::kilometre);
    EXPECT_EQ(KVRunUnitManager::realTimePaceForSecondsPerMeter(c.pace), c.kilometres) << c.pace;
    useUnit(KVDistanceUnit::mile);
    EXPECT_EQ(KVRunUnitManager::realTimePaceForSecondsPerMeter(c.pace), c.miles) << c.pace;
  }
}

TEST_F(KVRunUnitManagerTest, UnitLabelAndSpeedFollowTheUnitOnEveryCall) {
  useUnit(KVDistanceUnit::mile);
  EXPECT_EQ(KVRunUnitManager::getCurrentDistanceUnit(), "mi");
  // 2.5 m/s is 9000 m an hour: 9 km, or 9 / 1.609344 = 5.59 miles.
  EXPECT_NEAR(KVRunUnitManager::unitDistancePerHour(2.5), 5.59, 0.01);
  useUnit(KVDistanceUnit::kilometre);
  EXPECT_EQ(KVRunUnitManager::getCurrentDistanceUnit(), "km");
  EXPECT_NEAR(KVRunUnitManager::unitDistancePerHour(2.5), 9.0, 1e-9);
  // Any value but 1 is kilometres.
  useUnit(static_cast<KVDistanceUnit>(7));
  EXPECT_EQ(KVRunUnitManager::getCurrentDistanceUnit(), "km");
}

TEST_F(KVRunUnitManagerTest, StyledDistanceIsCutToTwoDecimalsWithABlankBeforeTheUnit) {
  useUnit(KVDistanceUnit::kilometre);
  const platform::graphics::Color orange{1, 0.5, 0, 1};
  struct Case {
    double value;
    const char* number;
  };
  // Cut, not rounded: 1.239 stays 1.23 and 9.999 never shows as 10.00, so a runner is not credited
  // with distance not yet covered. NaN and infinity show as zero.
  for (const Case& c : {Case{1.239, "1.23 "}, Case{0, "0.00 "}, Case{9.999, "9.99 "}, Case{std::nan(""), "0.00 "},
                        Case{-std::numeric_limits<double>::infinity(), "0.00 "}}) {
    const auto text =
        KVRunUnitManager::distanceAttributedStringWithValueColorNumberFontSizeTextFontSize(c.value, orange, 40, 12);
    // The blank belongs to the first run, so it takes the width of the large number font and not
    // that of the small unit font.
    ASSERT_EQ(text.runs().size(), 2u) << c.value;
    EXPECT_EQ(text.string(), std::string(c.number) + "km") << c.value;
    const auto& number = text.runs()[0].attributes;
    EXPECT_EQ(number.font->name, KVRunUnitManager::kNumberFontName);
    EXPECT_EQ(number.font->pointSize, 40);
    EXPECT_EQ(number.foregroundColor, orange);
    const auto& unit = text.runs()[1].attributes;
    EXPECT_EQ(unit.font, platform::graphics::Font::systemFontOfSize(12));
    EXPECT_EQ(unit.foregroundColor, platform::graphics::Color::fromWhite(0, 0.54));
  }
}

}  // namespace
