#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Json.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"

// Chart values, labels, clock and duration texts and the text styles of the day and week
// detail, over the two list kinds of a day: hourly buckets ("startTime", "stopTime",
// "stepsNum", "calories") and sleep segments ("startTime", "stopTime", "isDeepSleep": 0
// light, 1 deep, 2 awake). Minutes count from the day's midnight. Lists passed in are
// never changed; an index past a list's end gives nothing. Stateless; any thread (the
// styled texts are plain values).
class KVDayDetailHelper {
 public:
  using Text = platform::graphics::AttributedString;

  // --- curve charts (hourly buckets)
  // Each bucket's calories (flag set) or steps, in order; an empty list for none.
  static base::json kvDayDetailCurveDatasWithType(const base::json& buckets, bool calories);
  // "hh:mm-hh:mm" of the bucket's start and stop; nothing without a list.
  static std::optional<std::string> kvDayDetailEachTimeDatasWithIndexWithType(const std::optional<base::json>& buckets,
                                                                              size_t index, bool calories);
  // The selected bucket's value line: a label, " value " coloured, a unit label.
  static Text kvDayDetailEachUseDatasWithIndexWithType(const std::optional<base::json>& buckets, size_t index,
                                                       bool calories);

  // --- segment charts
  // "hh:mm-hh:mm"; the last segment of the list ends at its stop minute plus 1.
  static std::optional<std::string> eachHistogramTimePeriodWithIndexWithDataArray(size_t index,
                                                                                  const base::json& segments);
  // The duration text of stop - start + 1 minutes (flag clear).
  static std::optional<Text> eachHistogramTotalTimeWithIndexWithDataArray(size_t index, const base::json& segments);
  // "share_light_sleep", "share_deep_sleep" or "dynamic_sleep_active"; nothing for other codes.
  static std::optional<std::string> eachHistogramSleepModeWithIndexWithDataArray(size_t index,
                                                                                 const base::json& segments);
  static std::optional<std::string> eachHistogramStepWithIndexWithDataArray(size_t index, const base::json& records);
  static std::optional<std::string> eachHistogramClaresWithIndexWithDataArray(size_t index, const base::json& records);
  // A copy with an awake segment in every gap of more than a minute between neighbours of
  // the given order, sorted by start.
  static base::json configAwakeHistogramWithSleepArray(const base::json& segments);
  // A copy sorted by "startTime" (as 32-bit floats) with the exchange sort: equal starts
  // keep their order.
  static base::json sortOutModelArray(const base::json& records);

  // --- time and text
  // "hh:mm"; no wrap at 24 hours; a negative count is counted back from midnight.
  static std::string timeConvertToClockTime(int64_t minutes);
  static Text durationTimeWithMinuteAttributed(int64_t minutes, bool attributed);

  static Text scoreAttributedStringWithString(const std::string& text);
  static Text numAttributedStringWithStringAttributed(const std::string& text, bool attributed);
  static Text stringAttributedStringWithStringAttributed(const std::string& text, bool attributed);
  static Text timeAttributedStringWithString(const std::string& text);
  static Text numberAttributedStringWithStringWithColor(const std::string& text,
                                                        const platform::graphics::Color& color);
  // left, " middle% ", right: the users-beaten sentence.
  static Text betterThanAttributedStringWithLeftTextWithMiddleTextWithRightText(const std::string& left,
                                                                                const std::string& middle,
                                                                                const std::string& right);

  // A number of a record as the platform reads it: a 32-bit float; 0 when missing or not
  // a number.
  static float floatOf(const base::json& record, const char* key);
};
