// The week detail screen on the signed-in week: its weeks from the account's
// first week, the title and day number, the day button and its targets, the
// retry and the loading of weeks not asked for yet, shares, the calendar and
// leaving.
#include "screens/dayweek/KVWeekDetailVC.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DetailScreenFixture.h"
#include "activity/KVWeekModel.h"
#include "base/Format.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/calendar/CalendarContentView.h"
#include "platform/ui/calendar/CalendarDayView.h"
#include "screens/dayweek/KVDayDetailVC.h"
#include "screens/dayweek/KVWeekDetailCollectionCell.h"
#include "screens/dayweek/KVWeekShareViewController.h"
#include "screens/dayweek/detail/DetailCalendar.h"
#include "screens/dayweek/DetailModels.h"
#include "screens/dayweek/detail/DetailScreenParts.h"
#include "ui/hud/ZRProgressHUD.h"

namespace {

using base::Calendar;
using base::Date;
using namespace tarlin::test::detailscreens;
namespace parts = screens::dayweek::screenparts;

// The width of one page, used to turn scroll offsets into page numbers and back: page 13 begins at
// 4875.
constexpr double kWidth = 375;
// What a background load takes: it polls for its fetch on the clock.
constexpr double kAnswers = 5;

// Opens the week screen over a root screen for an account of a chosen age. In these tests the
// clock stands on Monday 2 March, so daysFromToday(-7) is Monday 23 February and the current
// week's page is the last one.
class KVWeekDetailVCTest : public DetailScreenTest {
 protected:
  // The screen as the day screen opens it, on the week of `day`.
  std::shared_ptr<KVWeekDetailVC> open(Date firstDay, Date day = today()) {
    // The account's first day decides how many weeks the screen has, so it is set before the
    // screen is made.
    accountMadeOn(firstDay);
    auto screen = std::make_shared<KVWeekDetailVC>();
    const Date monday = Calendar::startOfWeek(day);
    // The date and the three models are handed over before the screen is shown, as an opener would
    // do it. They are the week itself and the weeks seven days to either side; the screen decides
    // which of them have a page.
    screen->setCurrentWeekDate(monday);
    screen->setCurrentWeekModel(screens::dayweek::weekModelOn(monday));
    screen->setPreWeekModel(screens::dayweek::weekModelOn(Calendar::dateByAddingDays(monday, -7)));
    screen->setNextWeekModel(screens::dayweek::weekModelOn(Calendar::dateByAddingDays(monday, 7)));
    navigation_ = world_.showInNavigation(screen);
    // Throws away the events recorded while opening, so that a test's next newEvents() holds just
    // what its own actions caused.
    newEvents();
    return screen;
  }
  // The cast cuts off the fraction, so an offset between two pages counts as the lower one: 2.5
  // widths give page 2.
  static int64_t page(const KVWeekDetailVC& screen) {
    return static_cast<int64_t>(screen.weekDetailCollectionView->contentOffset().x / kWidth);
  }
  // Null when the collection view has no such cell for the page, so tests assert on it before use.
  // The cell is found through the offset, so after paging it has to be fetched again.
  static std::shared_ptr<KVWeekDetailCollectionCell> shownPage(const KVWeekDetailVC& screen) {
    return std::dynamic_pointer_cast<KVWeekDetailCollectionCell>(
        screen.weekDetailCollectionView->cellForItemAtIndexPath({0, static_cast<size_t>(page(screen))}));
  }
  // ASSERT_TRUE needs a function that returns void, and a failed tap leaves this helper but not
  // the test that called it. The wait covers the loading of the day that the button opens.
  void tapDayButton(KVWeekDetailVC& screen) {
    ASSERT_TRUE(world_.driver().tap(platform::ui::outlet<platform::ui::Button>(screen.view(), "dayButton")));
    world_.advance(kAnswers);
  }
  // Returns the first overlay that shows, in this order; two at once would read as the first of
  // them.
  static std::string state(const KVWeekDetailCollectionCell& page) {
    if (!page.loadingView->isHidden()) return "loading";
    if (!page.loadFaileView->isHidden()) return "failed";
    if (!page.emptyView->isHidden()) return "empty";
    return "rows";
  }
};

// The account's first week is also the current one, so neither the week before nor the week after
// has a page, although open() hands over models for both.
TEST_F(KVWeekDetailVCTest, AnAccountOfTheCurrentWeekHasOnePageWithTodaysNumber) {
  auto screen = open(today());
  EXPECT_EQ(screen->numberOfPages(), 1);
  EXPECT_EQ(screen->weekModelArray.size(), 1u);
  EXPECT_EQ(screen->weekModelArray[0]->type, KVDetailModelTypeData) << "the opener's week; its neighbours dropped";
  EXPECT_EQ(screen->rightTimeLabel->text(), "2");
  // Today is the week's Monday, so the title runs from today to the Sunday six days on, 2 to 8
  // March.
  EXPECT_EQ(screen->navLabel->text(),
            base::stringWithFormat("%@-%@", parts::dateText(today(), "dayDetail_monthAndDay"),
                                   parts::dateText(daysFromToday(6), "dayDetail_monthAndDay")));
  auto shown = shownPage(*screen);
  ASSERT_TRUE(shown);
  EXPECT_EQ(state(*shown), "empty") << "this morning's night alone, no steps yet";
  EXPECT_TRUE(screen->weekModelArray[0]->animated) << "the first page's charts grow";
}

TEST_F(KVWeekDetailVCTest, TheDayButtonOpensTheDayOfItsWeek) {
  struct Case {
    const char* name;
    int firstDay;
    int week;  // weeks from this one
    const char* number;
    int target;  // days from today
  };
  // Today is Monday 2 March.
  const Case cases[] = {
      {"this week: today", -5, 0, "2", 0},
      {"the account's first week: its first day", -5, -1, "25", -5},
      {"another week: its Monday", -20, -1, "23", -7},
  };
  // The target is the week's Monday unless a rule moves it. In the second case the account begins
  // on Wednesday 25 February, after that week's Monday the 23rd, so the button shows 25 and opens
  // that day. In the third the account begins on 10 February, well before the week, so Monday the
  // 23rd stands.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = open(daysFromToday(c.firstDay), daysFromToday(7 * c.week));
    EXPECT_EQ(screen->rightTimeLabel->text(), c.number);
    tapDayButton(*screen);
    auto day = std::dynamic_pointer_cast<KVDayDetailVC>(navigation_->topViewController());
    ASSERT_TRUE(day);
    EXPECT_EQ(day->currentDate, daysFromToday(c.target));
    ASSERT_TRUE(day->middleDayModel);
    // The date alone is not enough: the model handed to the day screen has to be that day's too.
    EXPECT_EQ(day->middleDayModel->dataDate, daysFromToday(c.target));
    // With no day screen below, a new one is pushed on top and the week screen stays under it.
    EXPECT_EQ(stack(), (std::vector<std::string>{"ViewController", "KVWeekDetailVC", "KVDayDetailVC"}));
    EXPECT_EQ(newEvents(), std::vector<std::string>{"WeekDetailDayButton"});
  }
}

TEST_F(KVWeekDetailVCTest, TheDayButtonGoesBackToTheDayScreenAlreadyInTheStack) {
  accountMadeOn(daysFromToday(-20));
  auto day = std::make_shared<KVDayDetailVC>();
  day->openDayDetail(today(), nullptr, screens::dayweek::dayModelOn(today()), nullptr,
                     KVDayDetailOpening::kDisplayConsume);
  navigation_ = world_.showInNavigation(day);
  ASSERT_TRUE(world_.driver().tap(platform::ui::outlet<platform::ui::Button>(day->view(), "weekButton")));
  world_.advance(kAnswers);
  auto week = std::dynamic_pointer_cast<KVWeekDetailVC>(navigation_->topViewController());
  ASSERT_TRUE(week);
  // One page back makes the week's date differ from the day the day screen was left on, so the
  // test can see that the day screen is moved as well as uncovered.
  week->displayPage(page(*week) - 1);
  world_.settle();
  EXPECT_EQ(week->currentWeekDate, daysFromToday(-7));
  tapDayButton(*week);
  EXPECT_EQ(navigation_->topViewController(), day) << "popped back to it, not a new one";
  EXPECT_EQ(stack(), (std::vector<std::string>{"ViewController", "KVDayDetailVC"}));
  EXPECT_EQ(day->currentDate, daysFromToday(-7));
  // The day screen has one page per day from the account's first day: 20 days ago is page 0, so 7
  // days ago is page 13.
  EXPECT_EQ(day->dayCollectionView->contentOffset().x, kWidth * 13) << "on its page";
}

TEST_F(KVWeekDetailVCTest, AWeekNotAskedForShowsLoadingUntilItsAnswer) {
  auto screen = open(daysFromToday(-40));
  // The first day, 21 January, lies in the week of Monday the 19th, six weeks before this one.
  // With the current week that makes seven pages, 0 to 6.
  ASSERT_EQ(screen->numberOfPages(), 7);
  EXPECT_EQ(screen->weekModelArray[2]->type, KVDetailModelTypeLoading);
  // Page 2 is the week of 2 February. The opener supplied models just for the last two pages, so
  // this one starts as a placeholder, and showing it sets off the fetch.
  screen->displayPage(2);
  auto shown = shownPage(*screen);
  ASSERT_TRUE(shown);
  EXPECT_EQ(state(*shown), "loading");
  world_.advance(kAnswers);
  EXPECT_EQ(screen->weekModelArray[2]->type, KVDetailModelTypeNoData) << "its month was fetched and holds nothing";
  // The cell was taken before the wait, so this shows that the answer redrew the page already on
  // screen.
  EXPECT_EQ(state(*shown), "empty");
  EXPECT_NE(screen->weekModelArray[1]->type, KVDetailModelTypeLoading);
  EXPECT_NE(screen->weekModelArray[3]->type, KVDetailModelTypeLoading);
  EXPECT_EQ(screen->weekModelArray[0]->type, KVDetailModelTypeLoading) << "only the week and its neighbours";
}

TEST_F(KVWeekDetailVCTest, TheRetryShowsLoadingAndFillsOnlyItsOwnSlot) {
  auto screen = open(daysFromToday(-20), daysFromToday(-7));
  // The account's first day falls in the week of 9 February, so the pages begin there and the week
  // of the 23rd is page 2 of 0 to 3.
  const int64_t current = page(*screen);
  auto failed = KVWeekModel::initWithDicWithTypeWithDataDate(std::nullopt, KVDetailModelTypeFailed, today());
  // The failed model is put straight into the array, which the collection view does not notice by
  // itself; the reload makes it draw.
  screen->weekModelArray[static_cast<size_t>(current)] = failed;
  screen->weekDetailCollectionView->reloadData();
  world_.advance(0.5);
  auto shown = shownPage(*screen);
  ASSERT_TRUE(shown);
  ASSERT_EQ(state(*shown), "failed");
  ASSERT_TRUE(world_.driver().tap(shown->refreshButton));
  EXPECT_EQ(newEvents(), std::vector<std::string>{"WeekDetailRetry"});
  world_.advance(kAnswers);
  EXPECT_EQ(screen->weekModelArray[static_cast<size_t>(current)]->type, KVDetailModelTypeData);
  EXPECT_EQ(state(*shown), "rows");

  // A retry answered after paging away: its slot filled, the page shown left alone.
  screen->weekModelArray[static_cast<size_t>(current)] = failed;
  screen->weekDetailCollectionView->reloadData();
  // Called directly and followed at once by paging away, with no time passing between the two, so
  // the answer arrives while another page is shown.
  screen->refreshData();
  screen->displayPage(current - 1);
  auto other = shownPage(*screen);
  ASSERT_TRUE(other);
  world_.advance(kAnswers);
  EXPECT_EQ(screen->weekModelArray[static_cast<size_t>(current)]->type, KVDetailModelTypeData);
  // Compares pointers: the page on screen must not have been given the answered week's model.
  EXPECT_NE(other->weekModel, screen->weekModelArray[static_cast<size_t>(current)]);
  EXPECT_EQ(page(*screen), current - 1);
}

TEST_F(KVWeekDetailVCTest, SharesOpenTheWeeksCardOfTheirTab) {
  auto screen = open(daysFromToday(-20));
  // Taken before sharing, because the card has to receive this very object and not an equal one.
  const auto model = screen->weekModelArray[static_cast<size_t>(page(*screen))];
  // Each round calls one share method through a member pointer. It expects the card of that tab,
  // on the same week, and one event of its own.
  for (const auto& [touch, type, event] :
       {std::tuple{&KVWeekDetailVC::stepsShareButtonTouch, KVWeekShareViewController::kTypeActivity,
                   "WeekDetailActiveShare"},
        std::tuple{&KVWeekDetailVC::sleepShareButtonTouch, KVWeekShareViewController::kTypeSleep,
                   "WeekDetailSleepShare"}}) {
    SCOPED_TRACE(event);
    ((*screen).*touch)();
    world_.advance(kAnswers);
    auto card = std::dynamic_pointer_cast<KVWeekShareViewController>(navigation_->topViewController());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->weekModel, model);
    EXPECT_EQ(card->type, type);
    EXPECT_EQ(newEvents(), std::vector<std::string>{event});
    // Returns to the week screen without animation, so the second round starts from there and not
    // from the first card.
    navigation_->popViewControllerAnimated(false);
    world_.settle();
  }
}

TEST_F(KVWeekDetailVCTest, PagingBackCountsAsSubtractionAndTheMonthPickGoesToItsWeek) {
  auto screen = open(daysFromToday(-20));
  const int64_t last = page(*screen);
  auto pager = screen->weekDetailCollectionView;
  // The drag aims at an offset one page width below the present one, which is the week before.
  ASSERT_TRUE(
      world_.driver().drag(pager, {kWidth * 0.6, 0}, platform::ui::Point{pager->contentOffset().x - kWidth, 0}));
  world_.settle();
  EXPECT_EQ(page(*screen), last - 1);
  EXPECT_EQ(screen->currentWeekDate, daysFromToday(-7));
  // Both results in this test fit a count of weeks back with the current one as 1: page 2 of 0 to
  // 3 gives 2, and page 0, further down, gives 4.
  EXPECT_EQ(newEvents(), std::vector<std::string>{base::stringWithFormat("WeekDetailSubtraction Result=%ld", 2L)});

  ASSERT_TRUE(world_.driver().tap(screen->calendarBtn));
  world_.advance(0.5);
  EXPECT_FALSE(screen->calendarManager()->settings.weekModeEnabled);
  std::shared_ptr<platform::ui::CalendarDayView> target;
  // Looks the day up by its date, so the test does not depend on where the month grid puts it.
  for (const auto& view : screen->calendarContentView->page(0)->dayViews()) {
    if (Calendar::isSameDay(view->date(), daysFromToday(-16))) target = view;
  }
  ASSERT_TRUE(target) << "14 February is on the month shown";
  ASSERT_TRUE(world_.driver().tap(target));
  world_.advance(0.5);
  EXPECT_TRUE(screen->calendarManager()->settings.weekModeEnabled);
  // 14 February is a Saturday, so its week starts on Monday the 9th. That is the account's first
  // week and therefore page 0.
  EXPECT_EQ(screen->currentWeekDate, Calendar::startOfWeek(daysFromToday(-16)));
  EXPECT_EQ(page(*screen), 0);
  // Three events in order: the month opens, a day is picked, and the page change that follows is
  // counted like a drag.
  EXPECT_EQ(newEvents(), (std::vector<std::string>{"WeekDetailOpenMonthSelector", "WeekDetailClickMonthSelector",
                                                   "WeekDetailSubtraction Result=4"}));
  // Touches of the week strip do nothing.
  const auto stripDay = screen->calendarContentView->page(0)->dayViews()[3];
  ASSERT_TRUE(world_.driver().tap(stripDay));
  world_.advance(0.5);
  EXPECT_EQ(page(*screen), 0);
  EXPECT_TRUE(newEvents().empty());
}

// The week screen was opened directly over the root, so going back leaves the root alone in the
// stack.
TEST_F(KVWeekDetailVCTest, BackReturnsToTheRoot) {
  auto screen = open(daysFromToday(-20));
  ASSERT_TRUE(world_.driver().tap(platform::ui::outlet<platform::ui::Button>(screen->view(), "backButton")));
  world_.advance(kAnswers);
  EXPECT_EQ(stack(), std::vector<std::string>{"ViewController"});
}

}  // namespace
