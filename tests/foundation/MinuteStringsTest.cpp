/*
 * Checks how a count of minutes is split into hour and minute words, in English and Chinese.
 */
#include "foundation/MinuteStrings.h"

#include <gtest/gtest.h>

#include "base/Localization.h"

namespace {

TEST(MinuteStringsTest, HourAndMinuteWordsFollowTheCounts) {
  base::setLocalizationLanguage("en");
  struct Case {
    int minutes;
    const char* hours;
    const char* mins;
  };
  // Minutes have two digits beside an hour, and 0 takes the singular: 61 gives "01 min", 120 gives
  // "00 min".
  const Case cases[] = {
      {59, "0 hour", "59 mins"},  {61, "1 hour", "01 min"},   {62, "1 hour", "02 mins"},
      {119, "1 hour", "59 mins"}, {120, "2 hours", "00 min"}, {125, "2 hours", "05 mins"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hourStringFromMinutes(c.minutes), c.hours) << c.minutes;
    EXPECT_EQ(minuteStringFromMinutes(c.minutes), c.mins) << c.minutes;
    EXPECT_EQ(hourMinuteStringFromMinutes(c.minutes), std::string(c.hours) + " " + c.mins);
  }
  base::setLocalizationLanguage("zh-Hans");
  EXPECT_EQ(hourMinuteStringFromMinutes(125), "2 小时 05 分钟");
  // The language is global, so it is set back for later tests.
  base::setLocalizationLanguage("en");
}

}  // namespace
