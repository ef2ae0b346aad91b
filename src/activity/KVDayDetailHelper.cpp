/*
 * Turns the day's JSON records into chart values, label texts and styled strings. Index-based
 * getters look the record up with recordAt, read numbers with floatOf, cut them to whole numbers
 * with wholeOf and pass them to the clock, duration or style functions. Bad input does not throw
 * on this path: a missing record gives an empty result and a missing number counts as 0. The sleep
 * functions treat start and stop minutes as both belonging to the segment, which explains the plus
 * and minus ones.
 */
#include "activity/KVDayDetailHelper.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/Localization.h"
#include "platform/graphics/Font.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/UIColorExtension.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::TextAttributes;
using Text = KVDayDetailHelper::Text;

constexpr const char* kNumberFace = "AvenirNextCondensed-DemiBold";

Text styled(const std::string& text, Font font, Color color) {
  TextAttributes attributes;
  attributes.font = std::move(font);
  attributes.foregroundColor = color;
  return Text(text, attributes);
}

// Null for a list that is not an array, an index past its end or an entry that is not an object,
// so callers need one check. The pointer leads into the list and is valid only while the list
// lives unchanged.
const base::json* recordAt(const base::json& list, size_t index) {
  if (!list.is_array() || index >= list.size() || !list[index].is_object()) return nullptr;
  return &list[index];
}

// A float as a whole number of minutes or units; values past the range stay at its end.
int64_t wholeOf(float value) {
  // Casting NaN or a value outside int64_t is undefined, so those cases come first; 9.2e18 lies
  // just under the type's limit of about 9.22e18. The cast drops the fraction towards zero: 7.9
  // gives 7 and -7.9 gives -7.
  if (std::isnan(value)) return 0;
  if (value >= 9.2e18f) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18f) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// Pads to at least two digits and never cuts: 5 gives "05", 12 gives "12" and 125 gives "125".
std::string twoDigits(int64_t value) { return base::stringWithFormat("%@%ld", value <= 9 ? "0" : "", value); }

// Hours and minutes of a count, a negative count taken back from midnight.
std::pair<int64_t, int64_t> hoursAndMinutes(int64_t minutes) {
  // -30 gives 1410, which is 23:30, and -1500 gives 1380, which is 23:00. Whole negative days
  // leave a remainder of 0 and would come out as 24:00, so they are mapped to 0:00 instead. Counts
  // of 1440 and more are not reduced.
  if (minutes < 0) minutes = 1440 + (minutes % 1440 == 0 ? -1440 : minutes % 1440);
  return {minutes / 60, minutes % 60};
}

}  // namespace

float KVDayDetailHelper::floatOf(const base::json& record, const char* key) {
  if (!record.is_object()) return 0;
  auto it = record.find(key);
  if (it == record.end() || !it->is_number()) return 0;
  // A float holds whole numbers exactly up to 16,777,216; larger ones may be rounded.
  return static_cast<float>(it->get<double>());
}

base::json KVDayDetailHelper::kvDayDetailCurveDatasWithType(const base::json& buckets, bool calories) {
  base::json values = base::json::array();
  if (!buckets.is_array()) return values;
  for (const base::json& bucket : buckets) {
    const char* key = calories ? "calories" : "stepsNum";
    // A bucket without the key adds a 0 and is not skipped, so position i in the result still
    // belongs to bucket i. A value that is present is copied as it stands, whatever its JSON type.
    values.push_back(bucket.is_object() && bucket.contains(key) ? bucket[key] : base::json(0));
  }
  return values;
}

// The flag has no effect on the text. The stop minute is printed unchanged: 60 and 119 give
// "01:00-01:59".
std::optional<std::string> KVDayDetailHelper::kvDayDetailEachTimeDatasWithIndexWithType(
    const std::optional<base::json>& buckets, size_t index, bool) {
  if (!buckets) return std::nullopt;
  const base::json* bucket = recordAt(*buckets, index);
  if (!bucket) return std::nullopt;
  return timeConvertToClockTime(wholeOf(floatOf(*bucket, "startTime"))) + "-" +
         timeConvertToClockTime(wholeOf(floatOf(*bucket, "stopTime")));
}

Text KVDayDetailHelper::kvDayDetailEachUseDatasWithIndexWithType(const std::optional<base::json>& buckets, size_t index,
                                                                 bool calories) {
  if (!buckets) return Text();
  const base::json* bucket = recordAt(*buckets, index);
  if (!bucket) return Text();
  // The fraction is cut, not rounded: 12.7 shows as 12. A bucket without the key shows 0, while a
  // missing bucket has already returned an empty text.
  const int64_t value = wholeOf(floatOf(*bucket, calories ? "calories" : "stepsNum"));
  Text line = stringAttributedStringWithStringAttributed(
      base::localized(calories ? "day_detail_consume" : "share_walk_already", "Localizable"), false);
  line.append(numberAttributedStringWithStringWithColor(
      base::stringWithFormat(" %ld ", value), UIColorExtension::colorWithHEXStr(calories ? "F86D39" : "2D62F5")));
  line.append(stringAttributedStringWithStringAttributed(
      base::localized(calories ? "day_detail_consume_kcal" : "day_detail_step_title", "Localizable"), false));
  return line;
}

std::optional<std::string> KVDayDetailHelper::eachHistogramTimePeriodWithIndexWithDataArray(
    size_t index, const base::json& segments) {
  const base::json* segment = recordAt(segments, index);
  if (!segment) return std::nullopt;
  int64_t stop = wholeOf(floatOf(*segment, "stopTime"));
  // A stop minute belongs to its segment, so the end of the list is moved to the minute after it:
  // 360 to 419 reads "06:00-07:00" as the last segment and "06:00-06:59" anywhere else.
  if (index + 1 == segments.size()) stop += 1;
  return timeConvertToClockTime(wholeOf(floatOf(*segment, "startTime"))) + "-" + timeConvertToClockTime(stop);
}

std::optional<Text> KVDayDetailHelper::eachHistogramTotalTimeWithIndexWithDataArray(size_t index,
                                                                                    const base::json& segments) {
  const base::json* segment = recordAt(segments, index);
  if (!segment) return std::nullopt;
  // Both end minutes count, hence the 1: 360 to 419 is 60 minutes. A segment that crosses midnight
  // gives a negative count, which the duration text brings back into the day: 1380 to 29 is -1350,
  // shown as 90 minutes.
  return durationTimeWithMinuteAttributed(
      wholeOf(floatOf(*segment, "stopTime")) - wholeOf(floatOf(*segment, "startTime")) + 1, false);
}

std::optional<std::string> KVDayDetailHelper::eachHistogramSleepModeWithIndexWithDataArray(size_t index,
                                                                                           const base::json& segments) {
  const base::json* segment = recordAt(segments, index);
  // floatOf would turn a missing or non-numeric code into 0, which means light sleep, so the type
  // is checked first.
  if (!segment || !segment->contains("isDeepSleep") || !(*segment)["isDeepSleep"].is_number()) return std::nullopt;
  switch (wholeOf(floatOf(*segment, "isDeepSleep"))) {
    case 0:
      return base::localized("share_light_sleep", "Localizable");
    case 1:
      return base::localized("share_deep_sleep", "Localizable");
    case 2:
      return base::localized("dynamic_sleep_active", "Localizable");
    default:
      return std::nullopt;
  }
}

// A record without the key gives "0"; only a missing record gives nothing.
std::optional<std::string> KVDayDetailHelper::eachHistogramStepWithIndexWithDataArray(size_t index,
                                                                                      const base::json& records) {
  const base::json* record = recordAt(records, index);
  if (!record) return std::nullopt;
  return base::stringWithFormat("%ld", wholeOf(floatOf(*record, "stepsNum")));
}

std::optional<std::string> KVDayDetailHelper::eachHistogramClaresWithIndexWithDataArray(size_t index,
                                                                                        const base::json& records) {
  const base::json* record = recordAt(records, index);
  if (!record) return std::nullopt;
  return base::stringWithFormat("%ld", wholeOf(floatOf(*record, "calories")));
}

base::json KVDayDetailHelper::configAwakeHistogramWithSleepArray(const base::json& segments) {
  base::json filled = base::json::array();
  if (!segments.is_array()) return filled;
  for (size_t i = 0; i < segments.size(); ++i) {
    filled.push_back(segments[i]);
    // The last segment has no neighbour to measure a gap against, and reading i + 1 would run past
    // the end.
    if (i + 1 == segments.size()) break;
    const float stop = floatOf(segments[i], "stopTime");
    const float start = floatOf(segments[i + 1], "startTime");
    // Stops at 119 and starts at 120 differ by 1 and touch. A stop at 119 and a start at 150
    // differ by 31, so an awake segment from 120 to 149 fills the space without sharing a minute
    // with either side. Overlapping neighbours give a negative difference and add nothing.
    if (start - stop > 1) {
      filled.push_back({{"startTime", stop + 1}, {"stopTime", start - 1}, {"isDeepSleep", 2}});
    }
  }
  return sortOutModelArray(filled);
}

// After each outer pass, position i holds the smallest start of those left. The work grows with
// the square of the length, which suits a day's short lists. A record without "startTime" counts
// as 0, and anything but an array gives an empty list.
base::json KVDayDetailHelper::sortOutModelArray(const base::json& records) {
  base::json sorted = records.is_array() ? records : base::json::array();
  for (size_t i = 0; i < sorted.size(); ++i) {
    for (size_t j = i + 1; j < sorted.size(); ++j) {
      if (floatOf(sorted[i], "startTime") > floatOf(sorted[j], "startTime")) std::swap(sorted[i], sorted[j]);
    }
  }
  return sorted;
}

std::string KVDayDetailHelper::timeConvertToClockTime(int64_t minutes) {
  auto [hours, rest] = hoursAndMinutes(minutes);
  return twoDigits(hours) + ":" + twoDigits(rest);
}

// Leaves out a part that is zero: 90 gives an hour part of 1 and a minute part of 30, and 120
// gives only the hours. The flag is passed on to both the number and the word style, so the two
// must be kept in step.
Text KVDayDetailHelper::durationTimeWithMinuteAttributed(int64_t minutes, bool attributed) {
  auto [hours, rest] = hoursAndMinutes(minutes);
  const std::string hourWord = base::localized("public_hour", "Localizable");
  const std::string minuteWord = base::localized("public_minutes", "Localizable");
  Text text;
  if (hours > 0) {
    text.append(numAttributedStringWithStringAttributed(base::stringWithFormat(" %ld ", hours), attributed));
    text.append(stringAttributedStringWithStringAttributed(hourWord, attributed));
  }
  // The second condition keeps a duration of 0 from giving an empty text; it shows 0 minutes.
  if (rest > 0 || hours <= 0) {
    text.append(numAttributedStringWithStringAttributed(base::stringWithFormat(" %ld ", rest), attributed));
    text.append(stringAttributedStringWithStringAttributed(minuteWord, attributed));
  }
  return text;
}

Text KVDayDetailHelper::scoreAttributedStringWithString(const std::string& text) {
  return styled(text, Font::fontWithNameSize(kNumberFace, 45), KVAppColor::kvDarkTextColor());
}

// The flag picks the larger dark style over the smaller purple one. In
// stringAttributedStringWithStringAttributed the same flag makes the words light gray and its
// absence makes them dark, so a set flag stresses the number over its unit.
Text KVDayDetailHelper::numAttributedStringWithStringAttributed(const std::string& text, bool attributed) {
  return styled(text, Font::fontWithNameSize(kNumberFace, attributed ? 24 : 18),
                attributed ? KVAppColor::kvDarkTextColor() : KVAppColor::kvDayDetailSleepPurpleColor());
}

Text KVDayDetailHelper::stringAttributedStringWithStringAttributed(const std::string& text, bool attributed) {
  return styled(text, Font::systemFontOfSize(12),
                attributed ? KVAppColor::kvLightGrayTextColor() : KVAppColor::kvDarkTextColor());
}

Text KVDayDetailHelper::timeAttributedStringWithString(const std::string& text) {
  return styled(text, Font::systemFontOfSize(10), KVAppColor::kvLightGrayTextColor());
}

Text KVDayDetailHelper::numberAttributedStringWithStringWithColor(const std::string& text, const Color& color) {
  return styled(text, Font::fontWithNameSize(kNumberFace, 18), color);
}

// The middle text is expected without a percent sign, since the sign and the spaces around it are
// added here: "85" becomes " 85% " in the heavier face.
Text KVDayDetailHelper::betterThanAttributedStringWithLeftTextWithMiddleTextWithRightText(const std::string& left,
                                                                                          const std::string& middle,
                                                                                          const std::string& right) {
  const Color dark = KVAppColor::kvDarkTextColor();
  Text text = styled(left, Font::fontWithNameSize("STHeitiSC-Light", 14), dark);
  text.append(styled(" " + middle + "% ", Font::fontWithNameSize("STHeitiSC-Medium", 14), dark));
  text.append(styled(right, Font::fontWithNameSize("STHeitiSC-Light", 14), dark));
  return text;
}
