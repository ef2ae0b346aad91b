/*
 * Calls the style helper with numbers, times and words and compares the attributed text that comes
 * back, both as a plain string and as runs with their attributes. Expected unit words are looked
 * up by key rather than spelled out, so these cases do not depend on one language, while a
 * separate check reads the word tables from disk. Some cases replace shared state, namely the
 * device profile, the default locale and the distance provider, and set it again at their end
 * because later tests see the same state. Line counts are exact because text is measured with
 * fixed metrics.
 */
#include "ui/style/KVMDStyleHelper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <limits>

#include "base/Calendar.h"
#include "base/Localization.h"
#include "foundation/NSDateKVLib.h"
#include "platform/ui/DeviceProfile.h"
#include "support/FixedMetricsMeasurer.h"
#include "support/TestSupport.h"
#include "ui/style/DistanceTextProvider.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

namespace {

using S = KVMDStyleHelper;
using platform::graphics::AttributedString;
using platform::graphics::TextAttributes;
using platform::graphics::TextRange;

// Looks the key up in the language in use, so an expected value built from it changes together
// with that language.
std::string word(const char* key) { return base::localized(key, "Localizable"); }

// The text's runs as "text|attributes" pieces, for exact comparison of what each part carries.
struct Piece {
  std::string text;
  TextAttributes attributes;
  // Both members take part, so two texts with equal characters still differ when a run carries
  // another font or colour.
  bool operator==(const Piece&) const = default;
};
// gtest prints a failed comparison through this. Only the text and the font are written, so two
// pieces that differ in colour alone print the same.
std::ostream& operator<<(std::ostream& out, const Piece& p) {
  out << "\"" << p.text << "\"";
  if (p.attributes.font) out << " " << *p.attributes.font;
  return out;
}

// Cuts the text at its run borders, in order, so a test can state the whole layout of a text as
// one list.
std::vector<Piece> pieces(const AttributedString& s) {
  std::vector<Piece> out;
  for (const auto& run : s.runs()) {
    // Run ranges count characters while substr counts bytes, so both ends are converted first. The
    // Chinese day-part word further down has two characters but takes six bytes in UTF-8.
    const size_t from = s.byteOffset(run.range.location), to = s.byteOffset(run.range.end());
    out.push_back({s.string().substr(from, to - from), run.attributes});
  }
  return out;
}

const TextAttributes kNumber = S::darkNumberAttributesDictionary();
const TextAttributes kUnit = S::darkUnitAttributesDictionary();
// The space between a number and its unit is a run of its own with this font and no colour, which
// is why a number with a unit comes out as three pieces.
const TextAttributes kSpace = {.font = KVAppFonts::avenirNextCondensedMediumOfSize(14)};

TEST(KVMDStyleHelperTest, AttributeSetsFollowTheStyle) {
  // Style 0 selects the dark set. The light set answers to 7 here and to 1 in the next test, so it
  // is not tied to a single value.
  EXPECT_EQ(S::numberAttributesDictionaryWithStyle(0), kNumber);
  EXPECT_EQ(S::numberAttributesDictionaryWithStyle(7), S::lightContentNumberAttributesDictionary());
  EXPECT_EQ(kNumber.font, KVAppFonts::avenirNextCondensedDemiBoldOfSize(17));
  EXPECT_EQ(kNumber.foregroundColor, KVAppColor::kvDarkTextColor());
  EXPECT_EQ(S::lightContentUnitAttributesDictionary().foregroundColor, KVAppColor::kvLightWhiteTextColor());
  EXPECT_EQ(S::multiLineStyleAttributes().paragraphStyle, S::multiLineParagraphStyle());
  EXPECT_EQ(S::multiLineAlertStyleAttributes().paragraphStyle->alignment, platform::graphics::TextAlignment::left);
  EXPECT_EQ(S::multiLineAlertStyleAttributes().paragraphStyle->lineSpacing, 6);
  EXPECT_EQ(S::multiLineLightStyleAttributes().foregroundColor, KVAppColor::kvLightTextColor());
  EXPECT_EQ(S::spaceAttributedString(), AttributedString(" ", kSpace));
}

TEST(KVMDStyleHelperTest, NumbersWithUnitsCarryTheirSets) {
  EXPECT_EQ(pieces(S::stepCountAttributedStringWithStepsStyle(8456, 0)),
            (std::vector<Piece>{{"8456", kNumber}, {" ", kSpace}, {word("public_step"), kUnit}}));
  // The sign stays part of the number's run. Style 1 changes the number and the unit to the light
  // sets, but the space between them keeps the same attributes.
  EXPECT_EQ(pieces(S::caloriesAttributedStringWithCaloriesStyle(-3, 1)),
            (std::vector<Piece>{{"-3", S::lightContentNumberAttributesDictionary()},
                                {" ", kSpace},
                                {word("public_thousandClories"), S::lightContentUnitAttributesDictionary()}}));
  EXPECT_EQ(S::speedAttributedStringWithSpeedStyle("12.5", 0).string(), "12.5 / " + word("public_km"));
  // The count arrives as text. "2" and "30" take the second word, while "1" takes the first, and
  // so do "abc" and the empty string, which hold no number. The text itself is shown unchanged in
  // every case.
  struct Days {
    const char* days;
    const char* key;
  } days[] = {{"1", "day"}, {"2", "styleHelper_day"}, {"abc", "day"}, {"30", "styleHelper_day"}, {"", "day"}};
  for (const Days& d : days) {
    EXPECT_EQ(S::targetAttributeStringWithTargetDaysStyle(d.days, 0).string(), std::string(d.days) + " " + word(d.key))
        << d.days;
  }
}

TEST(KVMDStyleHelperTest, DurationsComeIntoOneDay) {
  // Minutes are brought into one day first: 1500 - 1440 = 60 reads as 1 hour 0 minutes, and -30 +
  // 1440 = 1410 as 23 hours 30 minutes. A result below 60 drops the hour part and uses a different
  // minute word from the one that follows hours.
  struct Case {
    int64_t minutes;
    std::string text;
  } cases[] = {
      {59, "59 " + word("public_minutes")},
      {60, "1 " + word("public_hour") + " 0 " + word("public_minute")},
      {1500, "1 " + word("public_hour") + " 0 " + word("public_minute")},
      {-30, "23 " + word("public_hour") + " 30 " + word("public_minute")},
      {1440, "0 " + word("public_minutes")},
      {-1440, "0 " + word("public_minutes")},
      {0, "0 " + word("public_minutes")},
      // 1440 - (2^63 mod 1440) = 352 and (2^63 - 1) mod 1440 = 1087, without overflow.
      {std::numeric_limits<int64_t>::min(), "5 " + word("public_hour") + " 52 " + word("public_minute")},
      {std::numeric_limits<int64_t>::max(), "18 " + word("public_hour") + " 7 " + word("public_minute")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S::timeCountAttributedStringWithMinutesStyle(c.minutes, 0).string(), c.text) << c.minutes;
  }
  // The two sets are passed in swapped roles, so the result shows that the arguments are used and
  // not the helper's own defaults.
  const auto split = pieces(S::timeCountAttributedStringWithMinutesNumberAttributesUnitAttributes(75, kUnit, kNumber));
  // 75 minutes give 1, space, hour, space, 15, space, minute: seven runs. The assertion stops the
  // test before the indexing below could run past the end.
  ASSERT_EQ(split.size(), 7u);
  EXPECT_EQ(split[0], (Piece{"1", kUnit}));
  EXPECT_EQ(split[2], (Piece{word("public_hour"), kNumber}));
}

TEST(KVMDStyleHelperTest, TimesOfDayComeIntoOneDay) {
  // The library decides between 12-hour and 24-hour text, so the expectation goes through it
  // instead of fixing one form.
  auto expected = [](const char* hhmm) { return NSDateKVLib::KV12hourSensitiveTimeStringWith24HourString(hhmm); };
  EXPECT_EQ(S::timeStringWithTimeMinutes(1440), expected("00:00"));
  EXPECT_EQ(S::timeStringWithTimeMinutes(0), expected("00:00"));
  EXPECT_EQ(S::timeStringWithTimeMinutes(75), expected("01:15"));
  EXPECT_EQ(S::timeStringWithTimeMinutes(-30), expected("23:30"));
  // The lowest value lands on minute 352 of the day, as with the durations above, and 352 = 5 * 60
  // + 52.
  EXPECT_EQ(S::timeStringWithTimeMinutes(std::numeric_limits<int64_t>::min()), expected("05:52"));
  EXPECT_EQ(S::timeStringWithTimeMinutesStartEnd(1380, 420), expected("23:00") + " - " + expected("07:00"));
  // A negative whole number of days gives 1440 and not 0, so a caller must be ready for a full day
  // as well as for 0 to 1439.
  EXPECT_EQ(S::minutesIntoOneDay(-2880), 1440);
}

TEST(KVMDStyleHelperTest, DayTexts) {
  // The decimals shrink as the distance grows: two below 10 km, one below 100 km, none for 123 km.
  // The choice is made before rounding, so 9999 m, being 9.999 km, keeps two decimals and rounds
  // to 10.00, while 10000 m shows 10.0.
  struct Case {
    int64_t meters;
    const char* digits;
  } cases[] = {{9999, "10.00"},
               {10000, "10.0"},
               {123456, "123"},
               {0, "0.00"},
               {99950, "99.9"}};  // 99.95 in single precision is below
  for (const Case& c : cases) {
    const auto text = S::dayDistanceAttributedStringWithMinutesFontNum(c.meters, 30);
    EXPECT_EQ(text.string(), std::string(c.digits) + " " + word("public_km")) << c.meters;
    EXPECT_EQ(text.runs()[0].attributes.font, KVAppFonts::avenirNextCondensedDemiBoldOfSize(30));
  }
  EXPECT_EQ(S::dayPercentAttributedStringWithCaloriesFontNum(85, 20).string(), "85 %");
  EXPECT_EQ(S::dayStepCountAttributedStringWithStepsFontNum(12, 20).string(), "12   " + word("public_step"));
  // The requested size of 20 does not reach the unit, which stays at 13 points in the system font.
  EXPECT_EQ(S::dayStepCountAttributedStringWithStepsFontNum(12, 20).runs().back().attributes.font,
            KVAppFonts::systemFontOfSize(13));
  EXPECT_EQ(S::dayLastSleepAttributedStringWithTimeMinutesStartEndStyle(1380, 420, 0).string(),
            word("public_lastSleep") + "   " + S::timeStringWithTimeMinutesStartEnd(1380, 420));
  EXPECT_EQ(S::shortSleepTimeAttributedStringMinutesStyle(90, 0).runs().front().attributes.font,
            KVAppFonts::systemFontOfSize(14));
}

TEST(KVMDStyleHelperTest, SelectedBarCaptionsByMergeMode) {
  // Mode 0 shows the middle text alone. Mode 2 joins the parts that are present with spaces and
  // skips a missing one, while mode 3 joins middle and end and keeps its space even without a
  // middle. Values outside the known modes, such as 4 and -1, give an empty caption.
  struct Case {
    std::optional<std::string> start, middle, end;
    int merge;
    const char* text;
  } cases[] = {
      {"a", "b", "c", 0, "b"},
      {"a", std::nullopt, "c", 1, ""},
      {"a", "b", "c", 2, "a b c"},
      {std::nullopt, "b", "c", 2, "b c"},
      {"a", "b", std::nullopt, 2, "a b"},
      {"a", "b", "c", 3, "b c"},
      {"a", std::nullopt, "c", 3, " c"},
      {"a", "b", "c", 4, ""},
      {"a", "b", "c", -1, ""},
  };
  for (const Case& c : cases) {
    const auto caption =
        S::kvDayDetailSelectedAttributedStringWithWithMiddleWithEndStringWithMerge(c.start, c.middle, c.end, c.merge);
    EXPECT_EQ(caption.string(), c.text) << c.merge;
    // An empty caption has no runs, so there is no first run to look at.
    if (caption.length() > 0) {
      EXPECT_EQ(caption.runs()[0].attributes.foregroundColor, KVAppColor::kvDayDetailSelectedVCColor());
    }
  }
}

TEST(KVMDStyleHelperTest, HudTitleSpacingAndSizeFollowItsLineCount) {
  const tarlin::test::ScopedFixedMetrics metrics;  // 7 points a character at 14 points
  // Installing a profile hands back the one it replaces, which is put back at the end of the test.
  const auto previous = platform::ui::DeviceProfile::install(platform::ui::DeviceProfile::phone4Inch());
  // 320 - 88 = 232 points: 33 characters a line.
  struct Case {
    size_t characters;
    double spacing;
    double size;
  } cases[] = {{33, 0, 14}, {34, 6, 14}, {66, 6, 14}, {67, 6, 13}, {99, 6, 13}, {100, 6, 14}, {0, 0, 14}};
  // Each step sits on a line border: 33 characters fill one line, 34 need two and 67 need three.
  // More than one line brings the spacing of 6, and exactly three lines bring the smaller font;
  // with 100 characters, a fourth line, the size is 14 again.
  for (const Case& c : cases) {
    const auto title = S::HUDOrToastAttributeTextWithTitleAndSpace(std::string(c.characters, 'x'), 88);
    if (c.characters == 0) {
      EXPECT_EQ(title.length(), 0u);
      continue;
    }
    const TextAttributes a = title.runs()[0].attributes;
    EXPECT_EQ(a.paragraphStyle->lineSpacing, c.spacing) << c.characters;
    EXPECT_EQ(a.font->pointSize, c.size) << c.characters;
    EXPECT_EQ(a.foregroundColor, platform::graphics::Color::white());
    EXPECT_EQ(title.runs().size(), 1u);
  }
  platform::ui::DeviceProfile::install(previous);
}

TEST(KVMDStyleHelperTest, LineCountsStopAtTheBoxBottom) {
  const tarlin::test::ScopedFixedMetrics metrics;  // 12 points a line at 10 points
  const AttributedString text("one\ntwo\nthree", {.font = platform::graphics::Font::systemFontOfSize(10)});
  EXPECT_EQ(S::boundingNumberOfLinesWithSizeAttributedString({100, 1000}, text), 3);
  // A height of 24 has room for two lines of 12 points, so the third line is not counted.
  EXPECT_EQ(S::boundingNumberOfLinesWithSizeAttributedString({100, 24}, text), 2);
  // "one" and "two" still fit in the narrow box and "three" takes two lines, which makes 1 + 1 + 2
  // = 4.
  EXPECT_EQ(S::boundingNumberOfLinesWithSizeAttributedString({20, 1000}, text), 4) << "\"three\" wraps";
}

TEST(KVMDStyleHelperTest, AlarmTimeSpacesTheDayPartWord) {
  const TextAttributes number{.font = KVAppFonts::avenirNextCondensedDemiBoldOfSize(40)};
  const TextAttributes unit{.font = KVAppFonts::systemFontOfSize(12)};
  const base::Date eightPm =
      tarlin::test::kStartDate.dateByAddingTimeInterval(12 * 3600);  // 20:00 in the test time zone
  // The default locale is shared by the whole process, so it is kept here and set again once both
  // languages are checked.
  const std::string was = base::Calendar::defaultLocale();
  base::Calendar::setDefaultLocale("en_US");
  auto english = S::alarmClockTimeAttributedStringWithTimeNumberAttributesUnitAttributes(eightPm, number, unit);
  // The locale's own separator (a narrow space) stays; one more space goes before the symbol.
  const auto parts = pieces(english);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].text.substr(0, 4), "8:00");
  // "8:00" and one plain space are five bytes. More than five shows that the locale's own
  // separator is still there beside the added space.
  EXPECT_GT(parts[0].text.size(), 5u);
  EXPECT_EQ(parts[0].text.back(), ' ');
  EXPECT_EQ(parts[0].attributes, number);
  EXPECT_EQ(parts[1], (Piece{"PM", unit}));
  base::Calendar::setDefaultLocale("zh_CN");
  auto chinese = S::alarmClockTimeAttributedStringWithTimeNumberAttributesUnitAttributes(eightPm, number, unit);
  // The added space belongs to the time's run and not to the symbol's, so it has the width of the
  // large number font.
  EXPECT_EQ(pieces(chinese), (std::vector<Piece>{{"下午", unit}, {" 8:00", number}}))
      << "a symbol at the start gets its space after it";
  base::Calendar::setDefaultLocale(was);

  AttributedString text("AM", unit);
  // The text has two characters and the range starts at 5, so the helper has to check the range
  // before it inserts anything.
  S::addAlarmClockTimeSpaceToAttributedStringAttributesSymbolRange(text, number, TextRange{5, 2});
  EXPECT_EQ(text.string(), "AM") << "a range past the end changes nothing";
}

// Gives texts that no ordinary formatting would produce: 5230 / 1000 is 5 in whole numbers, hence
// "5.x". Seeing it in the result proves that the provider was asked.
class FixedDistances : public ui::DistanceTextProvider {
 public:
  std::string distanceStringByMeter(double meters) const override { return std::to_string(int(meters) / 1000) + ".x"; }
  std::string currentDistanceUnit() const override { return "mi"; }
};

TEST(KVMDStyleHelperTest, DistancesComeFromTheRegisteredProvider) {
  ui::registerDistanceTextProvider(std::make_shared<FixedDistances>());
  EXPECT_EQ(pieces(S::distanceAttributedStringWithDistanceStyle(5230, 0)),
            (std::vector<Piece>{{"5.x", kNumber}, {" ", kSpace}, {"mi", kUnit}}));
  // A null provider removes the registration, and the helper falls back to plain metres. It also
  // keeps this provider from answering in later tests.
  ui::registerDistanceTextProvider(nullptr);
  EXPECT_EQ(S::distanceAttributedStringWithDistanceStyle(5230, 0).string(), "5230 m");
}

// A key without a text reaches the screen as the key itself.
TEST(KVMDStyleHelperTest, EveryUnitWordHasATextInEachLanguage) {
  struct Key {
    const char* key;
    const char* table;
  } keys[] = {{"public_step", "Localizable"},
              {"public_km", "Localizable"},
              {"public_thousandClories", "Localizable"},
              {"public_sleepTime", "Localizable"},
              {"public_lastSleep", "Localizable"},
              {"day", "Localizable"},
              {"styleHelper_day", "Localizable"},
              {"run_history_lbl_km", "RunLocalizable"},
              {"run_history_lbl_mile", "RunLocalizable"}};
  // The files are read directly because a lookup would cover only the language in use.
  for (const char* language : {"en", "zh-Hans"}) {
    for (const Key& k : keys) {
      std::ifstream in(base::localizationRoot() + "/strings/" + language + "/" + k.table + ".json");
      // With exceptions turned off, a missing or malformed file gives a discarded value that
      // contains no key, so the check below fails for each key instead of the test being thrown
      // out of.
      const nlohmann::json table = nlohmann::json::parse(in, nullptr, false);
      EXPECT_TRUE(table.contains(k.key) && table[k.key].is_string()) << language << " " << k.key;
    }
  }
  // If both keys had the same text, the day counts tested above could not tell which of the two
  // was chosen.
  EXPECT_NE(word("day"), word("styleHelper_day"));
}

}  // namespace
