/*
 * Builds styled texts for numbers, units, times and captions by joining short runs that each carry
 * their own font and color. A style number selects a matching pair of number and unit sets, which
 * the builders either look up or receive from the caller. Durations and clock times first pass
 * through minutesIntoOneDay, which folds the count into 0 to 1440, and both then handle 1440
 * apart. Toast texts are instead measured against the screen width and adjusted to the number of
 * lines they take.
 */
#include "ui/style/KVMDStyleHelper.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "base/Calendar.h"
#include "base/Localization.h"
#include "foundation/NSDateKVLib.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "ui/style/DistanceTextProvider.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::graphics::AttributedString;
using platform::graphics::ParagraphStyle;
using platform::graphics::TextAlignment;
using platform::graphics::TextAttributes;
using platform::graphics::TextRange;

namespace {

TextAttributes attributes(const platform::graphics::Font& font, const platform::graphics::Color& color) {
  return {.font = font, .foregroundColor = color};
}

AttributedString text(const std::string& s, const TextAttributes& a) { return AttributedString(s, a); }

std::string number(int64_t n) { return std::to_string(n); }

std::string unitWord(const char* key) { return base::localized(key, "Localizable"); }

// N, separator, U.
AttributedString numberWithUnit(const std::string& n, const char* key, int style) {
  AttributedString out = text(n, KVMDStyleHelper::numberAttributesDictionaryWithStyle(style));
  // The separator has its own fixed font, so the gap is equally wide in dark and light texts.
  out.append(KVMDStyleHelper::spaceAttributedString());
  out.append(text(unitWord(key), KVMDStyleHelper::unitAttributesDictionaryWithStyle(style)));
  return out;
}

TextAttributes dark(const platform::graphics::Font& font) { return attributes(font, KVAppColor::kvDarkTextColor()); }

// The leading integer of a text, as a number-reading platform call takes it: 0 when there is none.
long long leadingInteger(const std::string& s) {
  // strtoll reports overflow through errno and does not clear it on success, so a stale ERANGE
  // would turn a good number into 0.
  errno = 0;
  const long long v = std::strtoll(s.c_str(), nullptr, 10);
  // On overflow strtoll returns the nearest limit, which is replaced by 0 here. Trailing text is
  // ignored, so "12abc" gives 12.
  return errno == ERANGE ? 0 : v;
}

// Asks ICU how the default locale writes a 12-hour time. The status is tested after each step, so
// a generator whose creation failed is not used, and either failure ends in the fixed pattern.
std::string localeTimePattern() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale(base::Calendar::defaultLocale().c_str());
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return "hh:mm a";
  // The skeleton only names the wanted fields. ICU supplies their order and punctuation for the
  // locale, so the AM or PM word may come before the digits.
  const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("hhmma"), status);
  if (U_FAILURE(status)) return "hh:mm a";
  std::string out;
  pattern.toUTF8String(out);
  return out;
}

}  // namespace

// The remainder takes the sign of the dividend: -30 leaves -30 and becomes 1410, half an hour
// before midnight. Only a negative multiple of 1440 yields 1440, since 1440 itself gives 0;
// callers that divide the result by 60 must therefore expect both ends of the range.
int64_t KVMDStyleHelper::minutesIntoOneDay(int64_t minutes) {
  const int64_t r = minutes % 1440;  // the sign of minutes; never overflows
  if (minutes < 0) return 1440 + r;  // r == 0 gives 1440, as 1440 - 0
  return r;
}

TextAttributes KVMDStyleHelper::darkNumberAttributesDictionary() {
  return dark(KVAppFonts::avenirNextCondensedDemiBoldOfSize(17));
}
TextAttributes KVMDStyleHelper::darkUnitAttributesDictionary() {
  return attributes(KVAppFonts::systemFontOfSize(12), KVAppColor::kvLightGrayTextColor());
}
TextAttributes KVMDStyleHelper::lightContentNumberAttributesDictionary() {
  return attributes(KVAppFonts::avenirNextCondensedMediumOfSize(17), platform::graphics::Color::white());
}
TextAttributes KVMDStyleHelper::lightContentUnitAttributesDictionary() {
  return attributes(KVAppFonts::systemFontOfSize(12), KVAppColor::kvLightWhiteTextColor());
}
// The test on the style has to stay the same as in unitAttributesDictionaryWithStyle, or a number
// and its unit would be drawn for different backgrounds.
TextAttributes KVMDStyleHelper::numberAttributesDictionaryWithStyle(int style) {
  return style == 0 ? darkNumberAttributesDictionary() : lightContentNumberAttributesDictionary();
}
TextAttributes KVMDStyleHelper::unitAttributesDictionaryWithStyle(int style) {
  return style == 0 ? darkUnitAttributesDictionary() : lightContentUnitAttributesDictionary();
}

ParagraphStyle KVMDStyleHelper::multiLineParagraphStyle() {
  return {.lineSpacing = 6, .alignment = TextAlignment::center};
}
TextAttributes KVMDStyleHelper::multiLineStyleAttributes() {
  return {.font = KVAppFonts::systemFontOfSize(14),
          .foregroundColor = KVAppColor::kvLightGrayTextColor(),
          .paragraphStyle = multiLineParagraphStyle()};
}
TextAttributes KVMDStyleHelper::multiLineLightStyleAttributes() {
  return {.font = KVAppFonts::systemFontOfSize(14),
          .foregroundColor = KVAppColor::kvLightTextColor(),
          .paragraphStyle = multiLineParagraphStyle()};
}
// Builds its own paragraph because the shared one is centred. The spacing of 6 is repeated here,
// so a change to multiLineParagraphStyle does not reach alerts.
TextAttributes KVMDStyleHelper::multiLineAlertStyleAttributes() {
  return {.font = KVAppFonts::systemFontOfSize(14),
          .foregroundColor = KVAppColor::kvLightGrayTextColor(),
          .paragraphStyle = ParagraphStyle{.lineSpacing = 6, .alignment = TextAlignment::left}};
}
TextAttributes KVMDStyleHelper::colorContentNumberAttributesDictionaryWithColorWithFont(const Color& color,
                                                                                        double size) {
  return attributes(KVAppFonts::avenirNextCondensedMediumOfSize(size), color);
}
TextAttributes KVMDStyleHelper::stringContentAttributesDictionaryWithColorWithFont(const Color& color, double size) {
  return attributes(KVAppFonts::systemFontOfSize(size), color);
}

AttributedString KVMDStyleHelper::spaceAttributedString() { return spaceAttributedStringOfSize(14); }
// No color is set because a space draws nothing; the font matters, as it decides the width of the
// gap.
AttributedString KVMDStyleHelper::spaceAttributedStringOfSize(double size) {
  return text(" ", {.font = KVAppFonts::avenirNextCondensedMediumOfSize(size)});
}

AttributedString KVMDStyleHelper::stepCountAttributedStringWithStepsStyle(int64_t steps, int style) {
  return numberWithUnit(number(steps), "public_step", style);
}
// Takes the count as finished text and shows it unchanged, so the caller decides on its
// formatting.
AttributedString KVMDStyleHelper::stepCountAttributedStringWithStepsStringStyle(const std::string& steps, int style) {
  return numberWithUnit(steps, "public_step", style);
}
AttributedString KVMDStyleHelper::caloriesAttributedStringWithCaloriesStyle(int64_t calories, int style) {
  return numberWithUnit(number(calories), "public_thousandClories", style);
}

// The slash and the kilometre word both use the unit set, so only the speed itself stands out. The
// speed is not parsed: "6.5" appears as given, followed by the slash and the word.
AttributedString KVMDStyleHelper::speedAttributedStringWithSpeedStyle(const std::string& speed, int style) {
  const TextAttributes unit = unitAttributesDictionaryWithStyle(style);
  AttributedString out = text(speed, numberAttributesDictionaryWithStyle(style));
  out.append(spaceAttributedString());
  out.append(text("/", unit));
  out.append(spaceAttributedString());
  out.append(text(unitWord("public_km"), unit));
  return out;
}

// Number and unit are replaced together, because a converted number beside the wrong unit would
// mislead. Without a registered provider the text shows the plain metres with an "m" that is not
// looked up in the string table.
AttributedString KVMDStyleHelper::distanceAttributedStringWithDistanceStyle(int64_t meters, int style) {
  std::string distance = number(meters);
  std::string unit = "m";
  if (auto provider = ui::registeredDistanceTextProvider()) {
    distance = provider->distanceStringByMeter(static_cast<double>(meters));
    unit = provider->currentDistanceUnit();
  }
  AttributedString out = text(distance, numberAttributesDictionaryWithStyle(style));
  out.append(spaceAttributedString());
  out.append(text(unit, unitAttributesDictionaryWithStyle(style)));
  return out;
}

// The parsed count only selects the word; the text itself is shown as passed. "1" and "abc" both
// take "day", while "2" takes "styleHelper_day".
AttributedString KVMDStyleHelper::targetAttributeStringWithTargetDaysStyle(const std::string& days, int style) {
  return numberWithUnit(days, leadingInteger(days) < 2 ? "day" : "styleHelper_day", style);
}

AttributedString KVMDStyleHelper::timeCountAttributedStringWithMinutesStyle(int64_t minutes, int style) {
  return timeCountAttributedStringWithMinutesNumberAttributesUnitAttributes(
      minutes, numberAttributesDictionaryWithStyle(style), unitAttributesDictionaryWithStyle(style));
}

AttributedString KVMDStyleHelper::timeCountAttributedStringWithMinutesNumberAttributesUnitAttributes(
    int64_t minutes, const Attributes& numberSet, const Attributes& unitSet) {
  const int64_t m = minutesIntoOneDay(minutes);
  AttributedString out;
  // A full 1440 joins the short form, as it would otherwise read as 24 hours. The remainder turns
  // it into 0 and leaves counts below 60 as they are. This form uses the key "public_minutes", the
  // longer one "public_minute".
  if (m < 60 || m == 1440) {
    out.append(text(number(m % 60), numberSet));
    out.append(spaceAttributedString());
    out.append(text(unitWord("public_minutes"), unitSet));
    return out;
  }
  // For 90 this gives 1 and 30, and for -30, already folded to 1410, it gives 23 and 30. The
  // minutes are written even when they are 0, so 120 reads as 2 hours and 0 minutes.
  out.append(text(number(m / 60), numberSet));
  out.append(spaceAttributedString());
  out.append(text(unitWord("public_hour"), unitSet));
  out.append(spaceAttributedString());
  out.append(text(number(m % 60), numberSet));
  out.append(spaceAttributedString());
  out.append(text(unitWord("public_minute"), unitSet));
  return out;
}

AttributedString KVMDStyleHelper::shortSleepTimeAttributedStringMinutesStyle(int64_t minutes, int style) {
  const TextAttributes system14 = dark(KVAppFonts::systemFontOfSize(14));
  AttributedString out = text(unitWord("public_sleepTime"), system14);
  out.append(spaceAttributedString());
  out.append(timeCountAttributedStringWithMinutesNumberAttributesUnitAttributes(
      minutes, numberAttributesDictionaryWithStyle(style), system14));
  return out;
}

// The whole time starts out in the number set; a day-period symbol found in it is then restyled
// and set apart. The search uses the Calendar's symbols, so they have to match what its formatter
// writes.
AttributedString KVMDStyleHelper::alarmClockTimeAttributedStringWithTimeNumberAttributesUnitAttributes(
    base::Date time, const Attributes& numberSet, const Attributes& unitSet) {
  AttributedString out(base::Calendar::format(time, localeTimePattern(), base::DateLocale::Default), numberSet);
  // Both symbols are looked up in the text before any space goes in.
  const auto am = out.rangeOfString(base::Calendar::amSymbol());
  const auto pm = out.rangeOfString(base::Calendar::pmSymbol());
  for (const auto& symbol : {am, pm}) {
    // A text that holds neither symbol stays entirely in the number set and gets no extra space.
    if (!symbol) continue;
    if (!out.setAttributes(unitSet, *symbol)) continue;
    addAlarmClockTimeSpaceToAttributedStringAttributesSymbolRange(out, numberSet, *symbol);
  }
  return out;
}

void KVMDStyleHelper::addAlarmClockTimeSpaceToAttributedStringAttributesSymbolRange(Text& text,
                                                                                    const Attributes& attributes,
                                                                                    TextRange range) {
  // The space goes on the side of the symbol that faces the digits. In "08:30AM" the range starts
  // at 5, so the space is inserted at 5; with the symbol first, as in "AM08:30", it goes in at 2,
  // just behind the symbol.
  const size_t at = range.location == 0 ? range.length : range.location;
  (void)text.insert(AttributedString(" ", attributes), at);
}

AttributedString KVMDStyleHelper::dayStepCountAttributedStringWithStepsFontNum(int64_t steps, double size) {
  const TextAttributes numberSet = dark(KVAppFonts::avenirNextCondensedDemiBoldOfSize(size));
  // The gap is three spaces inside the number run, so unlike the shared separator it grows with
  // the requested size.
  AttributedString out = text(number(steps) + "   ", numberSet);
  out.append(
      text(unitWord("public_step"), attributes(KVAppFonts::systemFontOfSize(13), KVAppColor::kvLightGrayTextColor())));
  return out;
}

namespace {

// Common layout of the percent, calorie and distance texts. Only the number follows the given
// size; the separator and the unit keep their fixed fonts. The unit arrives as final text, which
// lets the percent sign skip the string table.
AttributedString dayNumberWithUnit(const std::string& n, double size, const std::string& unit) {
  AttributedString out = text(n, dark(KVAppFonts::avenirNextCondensedDemiBoldOfSize(size)));
  out.append(KVMDStyleHelper::spaceAttributedString());
  out.append(text(unit, KVMDStyleHelper::darkUnitAttributesDictionary()));
  return out;
}

}  // namespace

AttributedString KVMDStyleHelper::dayPercentAttributedStringWithCaloriesFontNum(int64_t percent, double size) {
  return dayNumberWithUnit(number(percent), size, "%");
}

AttributedString KVMDStyleHelper::dayCaloriesAttributedStringWithCaloriesFontNum(int64_t calories, double size) {
  return dayNumberWithUnit(number(calories), size, unitWord("public_thousandClories"));
}

AttributedString KVMDStyleHelper::dayDistanceAttributedStringWithMinutesFontNum(int64_t meters, double size) {
  const float km = static_cast<float>(meters) / 1000.0f;
  char digits[64];
  // The precision is chosen before rounding: 1234 metres give "1.23", 12345 give "12.3" and 123456
  // give "123", while 9999 still counts as below 10 and prints "10.00". Even the largest 64-bit
  // count has only 16 digits in kilometres, so the buffer is ample.
  std::snprintf(digits, sizeof digits, km < 10 ? "%.2f" : km < 100 ? "%.1f" : "%.0f", static_cast<double>(km));
  return dayNumberWithUnit(digits, size, unitWord("public_km"));
}

AttributedString KVMDStyleHelper::dayTimeCountAttributedStringWithMinutesFontNum(int64_t minutes, double size) {
  return timeCountAttributedStringWithMinutesNumberAttributesUnitAttributes(
      minutes, dark(KVAppFonts::avenirNextCondensedDemiBoldOfSize(size)), darkUnitAttributesDictionary());
}

AttributedString KVMDStyleHelper::dayLastSleepAttributedStringWithTimeMinutesStartEndStyle(int64_t start, int64_t end,
                                                                                           int style) {
  AttributedString out =
      text(unitWord("public_lastSleep") + "   ", dark(KVAppFonts::avenirNextCondensedDemiBoldOfSize(16)));
  out.append(text(timeStringWithTimeMinutesStartEnd(start, end), unitAttributesDictionaryWithStyle(style)));
  return out;
}

AttributedString KVMDStyleHelper::kvDayDetailSelectedAttributedStringWithWithMiddleWithEndStringWithMerge(
    const std::optional<std::string>& start, const std::optional<std::string>& middle,
    const std::optional<std::string>& end, int merge) {
  const TextAttributes caption = attributes(KVAppFonts::systemFontOfSize(12), KVAppColor::kvDayDetailSelectedVCColor());
  std::string s;
  switch (merge) {
    case 0:
    case 1:
      s = middle.value_or("");
      break;
    case 2:
    case 3:
      // The spaces belong to the start and the end, so leaving out either one also drops its
      // space. With "a", "b" and "c", merge 2 gives "a b c" and merge 3 gives "b c".
      if (merge == 2 && start) s += *start + " ";
      if (middle) s += *middle;
      if (end) s += " " + *end;
      break;
    default:
      break;
  }
  return text(s, caption);
}

AttributedString KVMDStyleHelper::HUDOrToastAttributeTextWithTitleAndSpace(const std::string& title, double space) {
  ParagraphStyle paragraph{.alignment = TextAlignment::left};
  AttributedString out = text(title, {.font = KVAppFonts::systemFontOfSize(14),
                                      .foregroundColor = platform::graphics::Color::white(),
                                      .paragraphStyle = paragraph});
  const double width = platform::ui::Screen::main().bounds().size.width - space;
  // The unlimited height leaves the width as the only bound, so the count covers the whole title.
  // It is taken at 14 points before any adjustment and is not repeated afterwards.
  const int lines =
      boundingNumberOfLinesWithSizeAttributedString({width, std::numeric_limits<double>::infinity()}, out);
  if (lines > 1) {
    paragraph.lineSpacing = 6;
    (void)out.addAttributes({.paragraphStyle = paragraph}, {0, out.length()});
    // Only a count of exactly three shrinks the font; two lines, or four and more, stay at 14
    // points with the wider spacing.
    if (lines == 3) (void)out.addAttributes({.font = KVAppFonts::systemFontOfSize(13)}, {0, out.length()});
  }
  return out;
}

std::string KVMDStyleHelper::timeStringWithTimeMinutes(int64_t minutes) {
  const int64_t m = minutesIntoOneDay(minutes);
  // 1440 would divide to hour 24, so it is mapped to 0: -1440 gives "00:00" and 1439 gives
  // "23:59". The text is put together in 24-hour form because the conversion below expects that as
  // its input.
  const int64_t hours = m == 1440 ? 0 : m / 60;
  char text[32];
  std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64, hours, m % 60);
  return NSDateKVLib::KV12hourSensitiveTimeStringWith24HourString(text);
}

// Each end is folded into the day separately, so a night from 1380 to 420 runs from 23:00 to 07:00
// and needs no ordering of the two.
std::string KVMDStyleHelper::timeStringWithTimeMinutesStartEnd(int64_t start, int64_t end) {
  return timeStringWithTimeMinutes(start) + " - " + timeStringWithTimeMinutes(end);
}

// The toast text picks its spacing and font from this count, so the installed measurer influences
// its look.
int KVMDStyleHelper::boundingNumberOfLinesWithSizeAttributedString(const platform::graphics::Size& size,
                                                                   const Text& text) {
  return platform::graphics::TextMeasurer::installed()->lineCount(text, size);
}

void KVMDStyleHelper::applyRoundSyleToView(platform::ui::View& view) {
  // Without the mask, content could still show outside the rounded corners.
  view.layer()->setMasksToBounds(true);
  // The radius is taken from the height at the time of the call, so call this after layout and
  // again when the height changes. A view 40 points square gets a radius of 20 and becomes a
  // circle.
  view.layer()->setCornerRadius(view.bounds().size.height / 2);
}
