// The home road: pull to synchronise (the ring turns and closes), the two
// goal pages, the timeline's rows; the day page, the day before by a swipe,
// the week, and back to the day page. The figures are the band's week as the
// development world defines it.
#include <unistd.h>

#include <string>
#include <vector>

#include "Road.h"
#include "devworld/Steps.h"

namespace desktoptest {
namespace {

// The steps of a day of the world's week: the third byte of each minute.
long stepsOf(const std::vector<uint8_t>& day) {
  long steps = 0;
  for (size_t at = 2; at < day.size(); at += 3) steps += day[at];
  return steps;
}

}  // namespace

void Road::walkHome(const Speech& speech) {
  SCOPED_TRACE(speech.name);
  ASSERT_TRUE(begin(speech.options));
  const double w = wide(), h = high();
  // The week as the band held it: full days as defined, today cut at the
  // minute the world synchronised.
  const auto week = devworld::weekDays();
  const std::vector<long> told = numbersIn(storyLine("steps a day from"));
  ASSERT_EQ(told.size(), week.size()) << storyLine("steps a day from");
  for (size_t day = 0; day + 1 < week.size(); ++day) EXPECT_EQ(told[day], stepsOf(week[day])) << "day " << day;
  const std::string today = std::to_string(told.back());
  const std::string yesterday = std::to_string(stepsOf(week[week.size() - 2]));

  ASSERT_TRUE(showsScreen(app(), "KVStatusViewController", "status.circleButton"));
  EXPECT_EQ(figureBefore(texts(), speech.steps), today) << "today's steps" << textsShown();
  look("home");

  // Pull to synchronise: the band is read once more, and the ring closes
  // with today's steps shown again.
  EXPECT_TRUE(pullToSynchronise()) << "the band synchronised";
  ASSERT_TRUE(showsScreen(app(), "KVStatusViewController", "status.circleButton")) << "the ring closed";
  EXPECT_EQ(figureBefore(texts(), speech.steps), today);

  // The timeline: last night's sleep, its chart from midnight to the minute
  // the band's night ends (seven hours on the week's last day).
  EXPECT_TRUE(showsText(speech.sleptWell, 0)) << textsShown();
  const auto midnight = waitForView(speech.nightFrom, 0), morning = waitForView(speech.nightTo, 0);
  ASSERT_TRUE(midnight && morning) << "the night's ends under its chart" << textsShown();
  EXPECT_NEAR(midnight->second, morning->second, 1) << "on one line";
  EXPECT_LT(midnight->first, morning->first);

  // The day page, opened on its step card, shows today's steps.
  ASSERT_TRUE(walk({{"status.circleButton", "KVDayDetailVC", speech.dayTitle(0)}}));
  EXPECT_EQ(figureBefore(texts(), speech.dayPageSteps), today) << textsShown();
  look("the day page");

  // The day before, by a finger across the page from the left.
  window().drag(40, h - 147, w - 40, h - 147);
  ASSERT_TRUE(showsScreen(app(), "KVDayDetailVC", speech.dayTitle(1)));
  EXPECT_EQ(figureBefore(texts(), speech.dayPageSteps), yesterday) << textsShown();
  look("the day before");

  // The week, and back to the day page.
  ASSERT_TRUE(walk({{"weekButton", "KVWeekDetailVC", "dayButton"}}));
  look("the week");
  ASSERT_TRUE(walk({{"dayButton", "KVDayDetailVC", "weekButton"}}));
  ASSERT_TRUE(walk({{"backButton", "KVStatusViewController", "status.circleButton"}}));

  // The calorie page, swiped to from the step page: the day page opened from
  // it shows its calorie card, with the same figure.
  window().drag(w * 0.8, 250, w * 0.2, 250);
  ASSERT_TRUE(settle(app()));
  const std::string calories = figureBefore(texts(), speech.calories);
  EXPECT_TRUE(!calories.empty() && calories.find_first_not_of("0123456789") == std::string::npos)
      << "a number of kilocalories: " << textsShown();
  look("the calorie page");
  ASSERT_TRUE(walk({{"status.circleButton", "KVDayDetailVC", speech.dayTitle(0)}}));
  EXPECT_EQ(figureBefore(texts(), speech.dayPageCalories), calories) << "home and the day page agree" << textsShown();
  ASSERT_TRUE(walk({{"backButton", "KVStatusViewController", "status.circleButton"}}));
  window().drag(w * 0.2, 250, w * 0.8, 250);
  ASSERT_TRUE(settle(app()));
  EXPECT_EQ(figureBefore(texts(), speech.steps), today) << "the step page again";
  end();
}

TEST_F(Road, Home) { walkHome(kChinese); }

}  // namespace desktoptest
