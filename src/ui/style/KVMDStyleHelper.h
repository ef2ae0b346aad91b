#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Date.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform::ui {
class View;
}

// The common typography of the screens: attribute sets, ready attributed
// texts for numbers with units, captions, body, alert, toast and HUD texts.
// Style 0 is dark text for light backgrounds, any other value light text.
// Unit words come from the table "Localizable". Stateless; main thread (texts
// are measured with the installed TextMeasurer).
class KVMDStyleHelper {
 public:
  using Attributes = platform::graphics::TextAttributes;
  using Text = platform::graphics::AttributedString;
  using Color = platform::graphics::Color;

  static Attributes darkNumberAttributesDictionary();          // DemiBold 17, dark text
  static Attributes darkUnitAttributesDictionary();            // system 12, light grey
  static Attributes lightContentNumberAttributesDictionary();  // Medium 17, white
  static Attributes lightContentUnitAttributesDictionary();    // system 12, light white
  static Attributes numberAttributesDictionaryWithStyle(int style);
  static Attributes unitAttributesDictionaryWithStyle(int style);
  static Attributes multiLineStyleAttributes();       // system 14, light grey, spacing 6, centred
  static Attributes multiLineLightStyleAttributes();  // system 14, light text, spacing 6, centred
  static Attributes multiLineAlertStyleAttributes();  // system 14, light grey, spacing 6, left
  static Attributes colorContentNumberAttributesDictionaryWithColorWithFont(const Color& color, double size);
  static Attributes stringContentAttributesDictionaryWithColorWithFont(const Color& color, double size);
  // Centred, line spacing 6.
  static platform::graphics::ParagraphStyle multiLineParagraphStyle();
  // The separator between a number and its unit: one space in Medium 14 (or of a size).
  static Text spaceAttributedString();
  static Text spaceAttributedStringOfSize(double size);

  static Text stepCountAttributedStringWithStepsStyle(int64_t steps, int style);
  static Text stepCountAttributedStringWithStepsStringStyle(const std::string& steps, int style);
  static Text caloriesAttributedStringWithCaloriesStyle(int64_t calories, int style);
  // The speed text, space, "/", space, the kilometre word.
  static Text speedAttributedStringWithSpeedStyle(const std::string& speed, int style);
  // Through the registered ui::DistanceTextProvider.
  static Text distanceAttributedStringWithDistanceStyle(int64_t meters, int style);
  // "day" below 2 days, else "styleHelper_day"; a text that is no number counts as 0.
  static Text targetAttributeStringWithTargetDaysStyle(const std::string& days, int style);
  static Text timeCountAttributedStringWithMinutesStyle(int64_t minutes, int style);
  // Within one day: "m minutes" below an hour and for a whole day (1440
  // shows 0), else "h hour m minute".
  static Text timeCountAttributedStringWithMinutesNumberAttributesUnitAttributes(int64_t minutes,
                                                                                 const Attributes& number,
                                                                                 const Attributes& unit);
  static Text shortSleepTimeAttributedStringMinutesStyle(int64_t minutes, int style);
  // The locale's "hh:mm a" time with the AM or PM word in the unit set,
  // spaced from the digits.
  static Text alarmClockTimeAttributedStringWithTimeNumberAttributesUnitAttributes(base::Date time,
                                                                                   const Attributes& number,
                                                                                   const Attributes& unit);
  static Text dayStepCountAttributedStringWithStepsFontNum(int64_t steps, double size);
  static Text dayPercentAttributedStringWithCaloriesFontNum(int64_t percent, double size);
  static Text dayCaloriesAttributedStringWithCaloriesFontNum(int64_t calories, double size);
  // The argument is metres: "%.2f" km below 10, "%.1f" below 100, else "%.0f".
  static Text dayDistanceAttributedStringWithMinutesFontNum(int64_t meters, double size);
  static Text dayTimeCountAttributedStringWithMinutesFontNum(int64_t minutes, double size);
  static Text dayLastSleepAttributedStringWithTimeMinutesStartEndStyle(int64_t start, int64_t end, int style);
  // Merge 0 or 1: the middle; 2: start, space, then as 3; 3: the middle, then
  // space and end when the end is there; other merges: empty.
  static Text kvDayDetailSelectedAttributedStringWithWithMiddleWithEndStringWithMerge(
      const std::optional<std::string>& start, const std::optional<std::string>& middle,
      const std::optional<std::string>& end, int merge);
  // White system 14, left aligned; wrapping within the screen width less
  // `space` gives line spacing 6, and exactly three lines system 13.
  static Text HUDOrToastAttributeTextWithTitleAndSpace(const std::string& title, double space);

  // "%02ld:%02ld" of a minute of the day (any count brought into one day),
  // in the 12-hour form where the phone reads one.
  static std::string timeStringWithTimeMinutes(int64_t minutes);
  static std::string timeStringWithTimeMinutesStartEnd(int64_t start, int64_t end);

  // The line fragments the text takes in a box of that size.
  static int boundingNumberOfLinesWithSizeAttributedString(const platform::graphics::Size& size, const Text& text);
  // One space with the attributes at the range's start, or after the range
  // when it starts the text. A range past the end changes nothing.
  static void addAlarmClockTimeSpaceToAttributedStringAttributesSymbolRange(Text& text, const Attributes& attributes,
                                                                            platform::graphics::TextRange range);

  // Clips the view's layer to its bounds with corners of half the view's height.
  static void applyRoundSyleToView(platform::ui::View& view);

  // Minutes into one day as the duration and time texts take them: a
  // negative count becomes 1440 - (-m mod 1440) (a multiple of 1440 gives
  // 1440), others m mod 1440. No overflow for any 64-bit count.
  static int64_t minutesIntoOneDay(int64_t minutes);
};
