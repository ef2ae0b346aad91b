/*
 * Moves a time of day onto today or tomorrow and writes times in the user's clock style. The text
 * converters split or parse their input into an hour and a minute and end in
 * KV12hourSensitiveTimeStringWith24HourMinute, which picks the 24-hour, 12-hour or Chinese
 * day-part form. Input that cannot be read as a time is handed back as it came. No state is kept:
 * the clock style, the interface language and the current time are looked up on each call.
 */
#include "foundation/NSDateKVLib.h"

#include <memory>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <vector>

#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "platform/Clock.h"

namespace {

base::Date now() { return platform::Clock::current().now(); }

std::vector<std::string> split(const std::string& text, char sep) {
  // Starting with one empty part means parts[0] exists even for an empty text; "7:" gives "7" and
  // "".
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == sep) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// The leading integer of a text, 0 when there is none (the platform's intValue).
long leadingLong(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long v = 0;
  // Digits stop being taken once v reaches 100000000, so the result is at most 999999999 and fits
  // a 32-bit long.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 100000000; ++i) v = v * 10 + (s[i] - '0');
  return negative ? -v : v;
}

bool isChineseInterface() {
  const std::string lang = base::localized("app_language", "Localizable");
  return lang == "zh-Hans" || lang == "zh-Hant" || lang == "zh-Hant-HK";
}

}  // namespace

base::Date NSDateKVLib::updateDateToToday(base::Date date) {
  const base::DateComponents time = base::Calendar::components(date);
  base::DateComponents today = base::Calendar::components(now());
  today.hour = time.hour;
  today.minute = time.minute;
  today.second = time.second;
  today.millisecond = 0;
  auto moved = base::Calendar::dateFromComponents(today);
  // If the calendar cannot build the combined date, the caller gets its own date back, still on
  // its old day.
  return moved.ok() ? *moved : date;
}

base::Date NSDateKVLib::updateDateToTodayOrTomorrow(base::Date date) {
  const base::Date current = now();
  const base::Date today = updateDateToToday(date);
  const double ahead = today.timeIntervalSinceDate(current);
  if (ahead > 60) return today;
  // Within the last 60 seconds the minute decides. At 08:00:30 a time of 08:01:00 is 30 s ahead in
  // another minute, so it stays today; at 08:00:10 a time of 08:00:40 shares the minute and moves
  // to tomorrow, as does a time already past.
  if (ahead >= 0 && base::Calendar::components(today).minute != base::Calendar::components(current).minute) {
    return today;
  }
  return base::Calendar::dateByAddingDays(today, 1);
}

bool NSDateKVLib::is24hour() {
  const std::string text = base::Calendar::shortTimeString(now());
  const std::string am = base::Calendar::amSymbol();
  const std::string pm = base::Calendar::pmSymbol();
  // The emptiness test matters because find("") succeeds at position 0, which would make a locale
  // without the symbol look like a 12-hour one.
  const bool hasAm = !am.empty() && text.find(am) != std::string::npos;
  const bool hasPm = !pm.empty() && text.find(pm) != std::string::npos;
  return !hasAm && !hasPm;
}

std::string NSDateKVLib::KV12hourSensitiveTimeStringWith24HourMinute(long hour, long minute) {
  if (is24hour()) return base::stringWithFormat("%02ld:%02ld", hour, minute);
  // Hours 0 and 12 both become 12, and 13 becomes 1; the am or pm word is chosen from the original
  // hour, so 0 is "am" and 12 is "pm".
  const long hour12 = hour % 12 == 0 ? 12 : hour % 12;
  const std::string word = base::localized(hour < 12 ? "am" : "pm", "Localizable");
  if (isChineseInterface()) return KV12HourInChinaoptimizeTimeStringWithHourWithMinute(word, hour12, minute);
  return base::stringWithFormat("%ld:%02ld %@", hour12, minute, word);
}

std::string NSDateKVLib::KV12hourSensitiveTimeString(base::Date date) {
  const base::DateComponents c = base::Calendar::components(date);
  return KV12hourSensitiveTimeStringWith24HourMinute(c.hour, c.minute);
}

std::string NSDateKVLib::KV12hourSensitiveTimeStringWith24HourString(const std::string& text) {
  const std::vector<std::string> parts = split(text, ':');
  if (parts.size() < 2) return text;
  // Parts after the second are ignored, so "09:05:30" reads as 9 and 5; a part without leading
  // digits counts as 0.
  return KV12hourSensitiveTimeStringWith24HourMinute(leadingLong(parts[0]), leadingLong(parts[1]));
}

std::string NSDateKVLib::KV12hourSensitiveTimeStringWithFormatOriginalString(const std::string& format,
                                                                             const std::string& text) {
  auto date = base::Calendar::parse(text, format);
  if (!date.ok()) return text;
  return KV12hourSensitiveTimeString(*date);
}

std::string NSDateKVLib::KV12hourSensitiveTimeStringWithOriginalString(const std::string& text) {
  return KV12hourSensitiveTimeStringWithFormatOriginalString("HH:mm", text);
}

std::string NSDateKVLib::KV12hourSensitiveTimeStringWithLuaString(const std::string& range) {
  const std::vector<std::string> parts = split(range, '-');
  if (parts.size() < 2) return range;
  // Each end falls back on its own: one that does not parse is kept as written while the other is
  // still converted.
  return base::stringWithFormat("%@-%@", KV12hourSensitiveTimeStringWithFormatOriginalString("H:mm", parts[0]),
                                KV12hourSensitiveTimeStringWithFormatOriginalString("H:mm", parts[1]));
}

std::string NSDateKVLib::baseSystem12hourChangeString(const std::string& text) {
  if (is24hour()) return text;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8("\\d{1,2}:\\d{1,2}"), u, 0, status);
  if (U_FAILURE(status) || !matcher.find()) return text;
  // These offsets count UTF-16 units, so the pieces are cut from the ICU string and not from the
  // UTF-8 bytes of `text`.
  const int32_t start = matcher.start(status);
  const int32_t end = matcher.end(status);
  if (U_FAILURE(status)) return text;
  std::string before;
  std::string time;
  u.tempSubString(0, start).toUTF8String(before);
  u.tempSubString(start, end - start).toUTF8String(time);
  return base::stringWithFormat("%@%@", before, KV12hourSensitiveTimeStringWithOriginalString(time));
}

std::string NSDateKVLib::KV12HourInChinaoptimizeTimeStringWithHourWithMinute(const std::string& amPmWord, long hour12,
                                                                             long minute) {
  // The comparison is with the localised word itself; any other word takes the afternoon and
  // evening branches.
  const bool morning = amPmWord == "上午";
  if (morning && hour12 == 12) {
    // Midnight's hour is written as 0.
    return base::stringWithFormat("%@ %@", "凌晨", base::stringWithFormat("%d:%02ld", 0, minute));
  }
  const char* word = nullptr;
  if (morning) {
    if (hour12 >= 1 && hour12 <= 5) {
      word = "凌晨";
    } else if (hour12 == 6 || hour12 == 7) {
      word = "早上";
    } else if (hour12 >= 8 && hour12 <= 10) {
      word = "上午";
    } else if (hour12 == 11) {
      word = "中午";
    }
  } else if (hour12 >= 1 && hour12 <= 5) {
    word = "下午";
  } else if (hour12 >= 6 && hour12 <= 11) {
    word = "晚上";
  } else if (hour12 == 12) {
    word = "中午";
  }
  // Morning 12 has already returned above, so word stays null only for an hour outside 1..12.
  if (word == nullptr) return {};
  return base::stringWithFormat("%@ %@", word, base::stringWithFormat("%ld:%02ld", hour12, minute));
}
