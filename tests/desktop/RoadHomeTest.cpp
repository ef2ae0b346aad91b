// The home road: pull to synchronise (the ring turns and closes), the two
// goal pages, the timeline's rows; the day page, the day before by a swipe,
// the week, and back to the day page. The figures are the band's week as the
// development world defines it.
#include <unistd.h>

#include <ctime>
#include <sstream>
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

// The numbers after the colon of a story line ("steps a day from
// 2026-12-19: 6150 11100 ...; every day ...").
std::vector<long> numbersIn(const std::string& line) {
  std::vector<long> numbers;
  const size_t colon = line.find(": ");
  if (colon == std::string::npos) return numbers;
  std::istringstream in(line.substr(colon + 2, line.find(';') - colon - 2));
  for (long n; in >> n;) numbers.push_back(n);
  return numbers;
}

// The day page's title: "12月19日" for a day `back` days before today.
std::string dayTitle(int back) {
  const std::time_t now = std::time(nullptr) - std::time_t{back} * 24 * 3600;
  std::tm local{};
  ::localtime_r(&now, &local);
  return std::to_string(local.tm_mon + 1) + "月" + std::to_string(local.tm_mday) + "日";
}

std::string figureBefore(const std::vector<std::string>& texts, const std::string& label) {
  for (size_t i = 1; i < texts.size(); ++i) {
    if (texts[i] == label) return texts[i - 1];
  }
  return "(no " + label + ")";
}

TEST_F(Road, Home) {
  ASSERT_TRUE(begin());
  // The week as the band held it: full days as defined, today cut at the
  // minute the world synchronised.
  const auto week = devworld::weekDays();
  const std::vector<long> told = numbersIn(storyLine("steps a day from"));
  ASSERT_EQ(told.size(), week.size()) << storyLine("steps a day from");
  for (size_t day = 0; day + 1 < week.size(); ++day) EXPECT_EQ(told[day], stepsOf(week[day])) << "day " << day;
  const std::string today = std::to_string(told.back());
  const std::string yesterday = std::to_string(stepsOf(week[week.size() - 2]));

  ASSERT_TRUE(showsScreen(app(), "KVStatusViewController", "status.circleButton"));
  EXPECT_EQ(figureBefore(texts(), "步"), today) << "today's steps" << textsShown();
  look("home");

  // Pull to synchronise: the band is read once more, and the ring closes
  // with today's steps shown again.
  const auto synchronised = [&] {
    size_t count = 0;
    const std::string log = this->log();
    for (size_t at = 0; (at = log.find("sync band data suc", at)) != std::string::npos; ++at) ++count;
    return count;
  };
  const size_t before = synchronised();
  window().drag(kPointsWide / 2.0, 300, kPointsWide / 2.0, 450);
  const auto deadline = Clock::now() + std::chrono::duration<double>(kStepSeconds);
  while (synchronised() == before && Clock::now() < deadline) ::usleep(250 * 1000);
  EXPECT_GT(synchronised(), before) << "the band synchronised";
  ASSERT_TRUE(showsScreen(app(), "KVStatusViewController", "status.circleButton")) << "the ring closed";
  EXPECT_EQ(figureBefore(texts(), "步"), today);

  // The timeline: last night's sleep, its chart from midnight to the minute
  // the band's night ends (seven hours on the week's last day).
  EXPECT_TRUE(showsText("昨晚睡得不错", 0)) << textsShown();
  const auto midnight = waitForView("00:00", 0), morning = waitForView("07:00", 0);
  ASSERT_TRUE(midnight && morning) << "the night's ends under its chart" << textsShown();
  EXPECT_NEAR(midnight->second, morning->second, 1) << "on one line";
  EXPECT_LT(midnight->first, morning->first);

  // The day page, opened on its step card, shows today's steps.
  ASSERT_TRUE(walk({{"status.circleButton", "KVDayDetailVC", dayTitle(0)}}));
  EXPECT_EQ(figureBefore(texts(), "(步)"), today) << textsShown();
  look("the day page");

  // The day before, by a finger across the page from the left.
  window().drag(40, 520, 335, 520);
  ASSERT_TRUE(showsScreen(app(), "KVDayDetailVC", dayTitle(1)));
  EXPECT_EQ(figureBefore(texts(), "(步)"), yesterday) << textsShown();
  look("the day before");

  // The week, and back to the day page.
  ASSERT_TRUE(walk({{"weekButton", "KVWeekDetailVC", "dayButton"}}));
  look("the week");
  ASSERT_TRUE(walk({{"dayButton", "KVDayDetailVC", "weekButton"}}));
  ASSERT_TRUE(walk({{"backButton", "KVStatusViewController", "status.circleButton"}}));

  // The calorie page, swiped to from the step page: the day page opened from
  // it shows its calorie card, with the same figure.
  window().drag(300, 250, 75, 250);
  ASSERT_TRUE(settle(app()));
  const std::string calories = figureBefore(texts(), "千卡");
  EXPECT_TRUE(!calories.empty() && calories.find_first_not_of("0123456789") == std::string::npos)
      << "a number of kilocalories: " << textsShown();
  look("the calorie page");
  ASSERT_TRUE(walk({{"status.circleButton", "KVDayDetailVC", dayTitle(0)}}));
  EXPECT_EQ(figureBefore(texts(), "(千卡)"), calories) << "home and the day page agree" << textsShown();
  ASSERT_TRUE(walk({{"backButton", "KVStatusViewController", "status.circleButton"}}));
  window().drag(75, 250, 300, 250);
  ASSERT_TRUE(settle(app()));
  EXPECT_EQ(figureBefore(texts(), "步"), today) << "the step page again";
  end();
}

}  // namespace
}  // namespace desktoptest
