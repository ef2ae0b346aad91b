#pragma once

#include <string>

#include "base/Date.h"

// Dates of alarms and clock texts that follow the user's 12- or 24-hour
// clock. "Now" is the platform clock; calendars are Gregorian in the default
// time zone; the clock style follows the default locale; the words come from
// the table "Localizable" ("am", "pm", "app_language").
class NSDateKVLib {
 public:
  // The receiver's hour, minute and second on today's date.
  static base::Date updateDateToToday(base::Date date);
  // The next occurrence of the receiver's time of day: today's when it is
  // more than 60 s ahead, or ahead and in a later minute than now; else
  // tomorrow's.
  static base::Date updateDateToTodayOrTomorrow(base::Date date);

  // True when the locale's short time text carries neither AM nor PM symbol.
  static bool is24hour();
  // "09:05" on a 24-hour clock; "9:05 am" (localised word) on a 12-hour
  // clock; for Chinese interfaces the day-part form ("早上 7:00").
  static std::string KV12hourSensitiveTimeStringWith24HourMinute(long hour, long minute);
  static std::string KV12hourSensitiveTimeString(base::Date date);
  // "H:mm" or "HH:mm" split at ":"; a text without a minute part comes back unchanged.
  static std::string KV12hourSensitiveTimeStringWith24HourString(const std::string& text);
  // The text parsed with the ICU pattern and written as clock text;
  // unchanged when it does not parse.
  static std::string KV12hourSensitiveTimeStringWithFormatOriginalString(const std::string& format,
                                                                         const std::string& text);
  static std::string KV12hourSensitiveTimeStringWithOriginalString(const std::string& text);  // "HH:mm"
  // "7:00-8:30": both ends converted ("H:mm") and joined with "-"; a text
  // without "-" comes back unchanged.
  static std::string KV12hourSensitiveTimeStringWithLuaString(const std::string& range);
  // On a 12-hour clock the first "h:mm" in the text converted, the text
  // before it kept and the text after it dropped; otherwise unchanged.
  static std::string baseSystem12hourChangeString(const std::string& text);
  // The Chinese day-part text "<word> <time>" for a 12-hour value; "" for
  // values outside 1..12. The morning words apply when `amPmWord` is "上午".
  static std::string KV12HourInChinaoptimizeTimeStringWithHourWithMinute(const std::string& amPmWord, long hour12,
                                                                         long minute);
};
