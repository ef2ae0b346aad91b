// The day detail screen on the signed-in week: its pages from the account's
// first day to today, what a settled page loads, the calendar strip and
// month, leaving it, its usage events, and its days across clock changes.
#include "screens/dayweek/KVDayDetailVC.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DetailScreenFixture.h"
#include "activity/KVDayDetailPanels.h"
#include "activity/KVWeekModel.h"
#include "banddata/KVBandDataModel.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/calendar/CalendarContentView.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "screens/dayweek/DetailModels.h"
#include "screens/dayweek/DayWeekScreens.h"
#include "screens/dayweek/KVCalendarDayView.h"
#include "screens/dayweek/KVDayDetailCollectionCell.h"
#include "screens/dayweek/KVDayDetailStepCell.h"
#include "screens/dayweek/KVDayDetailTableView.h"
#include "screens/dayweek/KVDayShareViewController.h"
#include "screens/dayweek/KVWeekDetailVC.h"
#include "screens/dayweek/detail/DetailCalendar.h"
#include "screens/dayweek/detail/DetailScreenParts.h"
#include "support/TestSupport.h"

namespace {

using base::Calendar;
using base::Date;
using namespace tarlin::test::detailscreens;
namespace parts = screens::dayweek::screenparts;
using tarlin::test::ScreenWorld;

constexpr double kWidth = 375;
// What a background load takes: it polls for its fetch on the clock.
constexpr double kAnswers = 5;

class KVDayDetailVCTest : public DetailScreenTest {
 protected:
  // The screen as the notifications open it: on `on`, with the models of
  // the day before, the day and the day after.
  std::shared_ptr<KVDayDetailVC> open(Date firstDay, Date on = today(), int64_t displayType = 0) {
    // The account's first day is set before the screen opens, because the number of pages is
    // counted from it.
    accountMadeOn(firstDay);
    auto screen = std::make_shared<KVDayDetailVC>();
    screen->hidesBottomBarWhenPushed = true;
    // The opener hands over three models, so today and yesterday can show at once without a load.
    // Tomorrow's is handed over too, even when today is the last page.
    screen->openDayDetail(on, screens::dayweek::dayModelOn(Calendar::dateByAddingDays(on, -1)),
                          screens::dayweek::dayModelOn(on),
                          screens::dayweek::dayModelOn(Calendar::dateByAddingDays(on, 1)),
                          static_cast<KVDayDetailOpening::DisplayType>(displayType));
    navigation_ = world_.showInNavigation(screen);
    // The events of opening are taken off here, so that a test compares just those its own actions
    // cause.
    newEvents();
    return screen;
  }
  static int64_t page(const KVDayDetailVC& screen) {
    // The offset is divided by the page width and cut to a whole number: 3750 / 375 is page 10.
    // Read in the middle of a turn, it would give the page on the left.
    return static_cast<int64_t>(screen.dayCollectionView->contentOffset().x / kWidth);
  }
  static int64_t kindAt(const KVDayDetailVC& screen, int64_t index) {
    // An index outside the pages throws from at() and fails the test instead of reading past the
    // end.
    return screen.allDataArray.at(static_cast<size_t>(index))->type;
  }
  // A sideways drag of the pager by one page (+1 forward to tomorrow, -1 back).
  void turn(const KVDayDetailVC& screen, int pages) {
    auto pager = screen.dayCollectionView;
    // The finger moves 225 points, 60% of a page, against the direction of the turn, and the pager
    // is expected to come to rest a whole 375 points on. The settle then lets the new page load
    // its models.
    ASSERT_TRUE(world_.driver().drag(pager, {-kWidth * 0.6 * pages, 0},
                                     platform::ui::Point{pager->contentOffset().x + kWidth * pages, 0}));
    world_.settle();
  }
  // The same drag of the calendar strip or month.
  void turnCalendar(const KVDayDetailVC& screen, int pages) {
    auto calendar = screen.calendarContentView;
    ASSERT_TRUE(world_.driver().drag(calendar, {-kWidth * 0.6 * pages, 0},
                                     platform::ui::Point{calendar->contentOffset().x + kWidth * pages, 0}));
    // Half a second of clock time lets the calendar come to rest and the selection or height
    // change that follows take effect.
    world_.advance(0.5);
  }
  static std::shared_ptr<KVCalendarDayView> dayView(const KVDayDetailVC& screen, Date day) {
    // The match is by calendar day and not by the number in the month, since a month's page also
    // holds days of its neighbours.
    for (const auto& view : screen.calendarContentView->page(0)->dayViews()) {
      if (Calendar::isSameDay(view->date(), day)) return std::dynamic_pointer_cast<KVCalendarDayView>(view);
    }
    ADD_FAILURE() << "no day " << Calendar::format(day, "yyyy-MM-dd") << " on the calendar";
    return nullptr;
  }
  std::shared_ptr<KVDayDetailCollectionCell> shownPage(const KVDayDetailVC& screen) const {
    // The pager is asked for the cell at its current page; the result is null when no cell is
    // there, so callers assert on it first.
    return std::dynamic_pointer_cast<KVDayDetailCollectionCell>(
        screen.dayCollectionView->cellForItemAtIndexPath({0, static_cast<size_t>(page(screen))}));
  }
};

TEST_F(KVDayDetailVCTest, AnAccountMadeTodayHasOnePageAndTomorrowIsDropped) {
  // The date label is compared in English below, so the texts and the language are set before the
  // screen is built.
  base::setLocalizationRoot(tarlin::test::sourceDirectory() + "/resources");
  base::setLocalizationLanguage("en");
  auto screen = open(today());
  // The opener also brought models for yesterday and tomorrow, but the account's first day and
  // today are the same day, which leaves one page and no place for either.
  EXPECT_EQ(screen->allDataArray.size(), 1u);
  EXPECT_EQ(screen->minDate, today());
  EXPECT_EQ(screen->maxDate, today());
  EXPECT_EQ(kindAt(*screen, 0), KVDetailModelTypeData) << "the opener's model of today";
  EXPECT_EQ(screen->dayCollectionView->numberOfItemsInSection(0), 1u);
  EXPECT_EQ(screen->dateNavLabel->text(), "Mar 2");
  EXPECT_EQ(screen->dayCollectionView->frame(), (platform::ui::Rect{{0, 150}, {kWidth, 667 - 150}}));
  EXPECT_EQ(screen->dayCollectionView->tag(), KVDayDetailVC::kPagerTag);
  EXPECT_EQ(screen->calendarContentViewHeight->constant(), screens::dayweek::DetailCalendar::kWeekHeight);
  EXPECT_EQ(stack(), (std::vector<std::string>{"ViewController", "KVDayDetailVC"}));
}

TEST_F(KVDayDetailVCTest, CreationTimesInTheFutureOrUnknownStillGivePages) {
  // A first day three days ahead would put the start after the end; the start is held at today
  // instead.
  auto future = open(daysFromToday(3));
  EXPECT_EQ(future->allDataArray.size(), 1u) << "one page, today's";
  EXPECT_EQ(future->minDate, today());

  // A creation time of 0 is not treated as a missing value: the pages then run from the local day
  // that holds the epoch.
  KVUserInfo::defaultUserInfo()->setCreateTime(0);
  auto screen = std::make_shared<KVDayDetailVC>();
  screen->openDayDetail(today(), nullptr, screens::dayweek::dayModelOn(today()), nullptr,
                        KVDayDetailOpening::kDisplayStep);
  navigation_ = world_.showInNavigation(screen);
  EXPECT_EQ(screen->minDate, Calendar::startOfDay(Date{0})) << "the local day holding 1 January 1970";
  // Both end days have a page, hence the 1 added to the days between them.
  EXPECT_EQ(static_cast<int64_t>(screen->allDataArray.size()), Calendar::daysBetween(Date{0}, today()) + 1);
  EXPECT_EQ(page(*screen), static_cast<int64_t>(screen->allDataArray.size()) - 1);
}

TEST_F(KVDayDetailVCTest, ASettledPageLoadsItsNeighboursAndShowsEmptyCardsUntilItsAnswer) {
  auto screen = open(daysFromToday(-10));
  ASSERT_EQ(screen->allDataArray.size(), 11u);
  EXPECT_EQ(page(*screen), 10);
  // Page 10 is today, and page 9 has its data before any turn because the opener supplied it. Page
  // 8 is the first one that must be loaded.
  EXPECT_EQ(kindAt(*screen, 9), KVDetailModelTypeData) << "the opener's yesterday";
  EXPECT_EQ(kindAt(*screen, 8), KVDetailModelTypeLoading);
  turn(*screen, -1);
  EXPECT_EQ(page(*screen), 9);
  EXPECT_EQ(screen->currentDate, daysFromToday(-1));
  EXPECT_EQ(kindAt(*screen, 8), KVDetailModelTypeData) << "a stored day comes at once";

  // A day before the stored week is asked of the cloud in the background.
  screen->displayPage(2);
  // Page 2 is day -8. Its answer arrives on the clock, which has not moved since displayPage, so
  // the page must still be loading.
  EXPECT_EQ(kindAt(*screen, 2), KVDetailModelTypeLoading);
  // The cell is fetched before the answer and checked again after it, so the test shows that the
  // visible cell itself is given the new model.
  auto shown = shownPage(*screen);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->detailTableView->noConsumeData && shown->detailTableView->noStepData &&
              shown->detailTableView->noSleepData)
      << "three empty cards";
  world_.advance(kAnswers);
  // Its week holds nothing: no data, or failed for the load that found its
  // neighbour fetching the same week.
  EXPECT_TRUE(kindAt(*screen, 2) == KVDetailModelTypeNoData || kindAt(*screen, 2) == KVDetailModelTypeFailed)
      << kindAt(*screen, 2);
  EXPECT_EQ(shown->dayModel, screen->allDataArray[2]) << "the page shown takes its answer";
  EXPECT_EQ(screen->middleDayModel, screen->allDataArray[2]);
  // Page 1 is a neighbour of page 2, so its load must have ended as well, whatever the result.
  EXPECT_NE(kindAt(*screen, 1), KVDetailModelTypeLoading);
  EXPECT_EQ(kindAt(*screen, 5), KVDetailModelTypeLoading) << "only the page and its neighbours load";
}

TEST_F(KVDayDetailVCTest, AnOldSummaryWithMinutesIsAnalysedAgainAndStaysAPlaceholderUntilLoadedAgain) {
  // The account begins six days back, so day -3 is page 3 and today is page 6.
  auto screen = open(daysFromToday(-6));
  const Date day = daysFromToday(-3);
  auto stored = KVBandDataModel::modelOfDate(day);
  // The day needs both a summary to mark as old and the minutes from which a new one can be worked
  // out.
  ASSERT_TRUE(stored.ok() && stored.value() && stored.value()->summaryOfBand && stored.value()->dataOfBand);
  KVBandDataModel old = *stored.value();
  // Version 7 stands for a summary older than the current 8; saving it puts the old one in the
  // store before any page asks for that day.
  old.summaryOfBand->version = 7;
  ASSERT_TRUE(old.save().ok());

  screen->displayPage(4);  // loads 3, 5 and 4
  // The day is stored, yet the load that finds the old summary leaves the page as a placeholder;
  // the new analysis goes to the store and not to the page.
  EXPECT_EQ(kindAt(*screen, 3), KVDetailModelTypeLoading);
  auto saved = KVBandDataModel::modelOfDate(day);
  ASSERT_TRUE(saved.ok() && saved.value() && saved.value()->summaryOfBand);
  EXPECT_EQ(saved.value()->summaryOfBand->version, 8) << "analysed again and saved";
  world_.advance(kAnswers);
  EXPECT_EQ(kindAt(*screen, 3), KVDetailModelTypeLoading) << "no background answer for it either";
  // This second load finds version 8 in the store and can show the day at once.
  screen->displayPage(3);
  EXPECT_EQ(kindAt(*screen, 3), KVDetailModelTypeData);
}

TEST_F(KVDayDetailVCTest, TheWeekStripScrolledPastAnEndSelectsThatEnd) {
  struct Case {
    const char* name;
    int firstDay;  // days from today
    int shownDay;
    int pages;  // the strip's drag
    int selected;
    std::vector<std::string> events;
  };
  // Today is a Monday.
  const Case cases[] = {
      {"past today", -10, -5, 1, 0, {"DayDetailClickDaySelector"}},
      {"past the account's first day", -5, 0, -1, -5, {"DayDetailClickDaySelector", "DayDetailSubtraction Result=6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = open(daysFromToday(c.firstDay), daysFromToday(c.shownDay));
    turnCalendar(*screen, c.pages);
    EXPECT_EQ(screen->currentDate, daysFromToday(c.selected));
    // Page numbers count from the first day: 0 - (-10) is page 10, and -5 - (-5) is page 0.
    EXPECT_EQ(page(*screen), c.selected - c.firstDay);
    EXPECT_EQ(newEvents(), c.events);
  }
}

TEST_F(KVDayDetailVCTest, TheMaskOverAnotherMonthGoesToItsFirstDayOrTheAccountsFirst) {
  struct Case {
    const char* name;
    Date firstDay;
    Date lands;
    const char* subtraction;
  };
  // Today is 2 March 2026. Fifty days back is 11 January, so 1 February is open to the first
  // account and lies 29 days back, which gives Result=30. Five days back is 25 February, later
  // than the 1st, so the second account lands there with Result=6.
  const Case cases[] = {
      {"an older account", daysFromToday(-50), *Calendar::dateFromComponents({2026, 2, 1, 0, 0, 0, 0, 0}),
       "DayDetailSubtraction Result=30"},
      {"an account of late February", daysFromToday(-5), daysFromToday(-5), "DayDetailSubtraction Result=6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = open(c.firstDay);
    ASSERT_TRUE(world_.driver().tap(screen->calendarBtn));
    world_.advance(0.5);
    EXPECT_TRUE(screen->calendarBtn->isHighlighted());
    EXPECT_FALSE(screen->calendarManager()->settings.weekModeEnabled);
    // Each week row takes 45 points on top of a fixed 33, so the height follows the number of
    // weeks in the month shown.
    EXPECT_EQ(screen->calendarContentViewHeight->constant(), 45 * Calendar::weeksInMonth(today()) + 33);
    // Turning the open month moves the month shown and its height; the day itself changes with the
    // tap on the mask below.
    turnCalendar(*screen, -1);
    EXPECT_EQ(Calendar::components(screen->currentMonthDate).month, 2);
    EXPECT_EQ(screen->calendarContentViewHeight->constant(), 45 * 5 + 33) << "February 2026 has five weeks";
    // One tap on the mask does two things: it folds the month back to the strip, and it selects a
    // day in the month that was showing.
    ASSERT_TRUE(world_.driver().tap(screen->calendarMaskView()));
    world_.advance(0.5);
    EXPECT_TRUE(screen->calendarManager()->settings.weekModeEnabled);
    EXPECT_FALSE(screen->calendarBtn->isHighlighted());
    EXPECT_EQ(screen->calendarContentViewHeight->constant(), screens::dayweek::DetailCalendar::kWeekHeight);
    EXPECT_EQ(screen->currentDate, c.lands);
    // The order matters as well: the subtraction event comes after the click that caused it.
    EXPECT_EQ(newEvents(),
              (std::vector<std::string>{"DayDetailOpenMonthSelector", "DayDetailClickDaySelector", c.subtraction}));
  }
}

TEST_F(KVDayDetailVCTest, AMonthPickGoesToItsDayOnlyInsideTheMonthShown) {
  auto screen = open(daysFromToday(-50));
  ASSERT_TRUE(world_.driver().tap(screen->calendarBtn));
  world_.advance(0.5);
  newEvents();
  // 23 February is on March's page, from the month before.
  ASSERT_TRUE(world_.driver().tap(dayView(*screen, daysFromToday(-7))));
  // A wait of 0.2 s is longer than the 0.1 s a pick takes to land, so an unchanged day means the
  // tap was refused and is not merely pending.
  world_.advance(0.2);
  EXPECT_FALSE(screen->calendarManager()->settings.weekModeEnabled) << "a day of another month does nothing";
  EXPECT_EQ(screen->currentDate, today());
  ASSERT_TRUE(world_.driver().tap(dayView(*screen, daysFromToday(-1))));
  // Halfway through the 0.1 s delay the old day must still be selected.
  world_.advance(0.05);
  EXPECT_EQ(screen->currentDate, today()) << "the pick lands 0.1 s later";
  world_.advance(0.5);
  EXPECT_EQ(screen->currentDate, daysFromToday(-1));
  EXPECT_TRUE(screen->calendarManager()->settings.weekModeEnabled) << "the month folds";
  // Today is page 50 for an account made fifty days ago, so yesterday is page 49.
  EXPECT_EQ(page(*screen), 49);
  // There is one click event although two days were tapped: the refused tap reports nothing.
  // Yesterday and today counted together give Result=2.
  EXPECT_EQ(newEvents(), (std::vector<std::string>{"DayDetailClickMonthSelector", "DayDetailSubtraction Result=2"}));
}

TEST_F(KVDayDetailVCTest, DragsTurnDaysOverTheCardListAndSettlingLowerCountsAsSubtraction) {
  auto screen = open(daysFromToday(-1));
  auto cards = shownPage(*screen);
  ASSERT_TRUE(cards);
  auto list = cards->detailTableView->detailTableView;
  // The card list lies inside the sideways pager, so a vertical drag must reach the list and leave
  // the pager where it is.
  ASSERT_TRUE(world_.driver().drag(list, {0, -200}));
  EXPECT_EQ(list->contentOffset().y, 200) << "the card list scrolls up";
  EXPECT_EQ(page(*screen), 1) << "and the day stays";
  // Two pages exist, 0 for yesterday and 1 for today, so this turn and the one after it use the
  // whole range.
  turn(*screen, -1);
  EXPECT_EQ(page(*screen), 0);
  EXPECT_EQ(screen->currentDate, daysFromToday(-1));
  turn(*screen, 1);
  EXPECT_EQ(page(*screen), 1);
  // Two turns leave one event: it is sent when the pager settles on a lower page than before, not
  // on a higher one.
  EXPECT_EQ(newEvents(), std::vector<std::string>{"DayDetailSubtraction Result=2"})
      << "going back to today is no subtraction";
}

TEST_F(KVDayDetailVCTest, LeavingGoesToTheRootAlsoFromTheWeekScreenAndShareOpensTheDaysCard) {
  auto screen = open(daysFromToday(-6));
  ASSERT_TRUE(world_.driver().tap(platform::ui::outlet<platform::ui::Button>(screen->view(), "shareButton")));
  world_.advance(1);
  auto card = std::dynamic_pointer_cast<KVDayShareViewController>(navigation_->topViewController());
  ASSERT_TRUE(card);
  // The pointers are compared, so the card must hold the very model the day screen has in its
  // middle place, not an equal one.
  EXPECT_EQ(card->dayModel, screen->middleDayModel);
  // The card is closed without animation to bring the day screen back to the top, where its week
  // button can be tapped.
  navigation_->popViewControllerAnimated(false);
  world_.settle();

  ASSERT_TRUE(world_.driver().tap(platform::ui::outlet<platform::ui::Button>(screen->view(), "weekButton")));
  world_.advance(1);
  auto week = std::dynamic_pointer_cast<KVWeekDetailVC>(navigation_->topViewController());
  ASSERT_TRUE(week);
  EXPECT_EQ(week->currentWeekDate, Calendar::startOfWeek(today()));
  // The week screen must arrive with its own week and both neighbours already filled in, as the
  // day screen does from its opener.
  ASSERT_TRUE(week->currentWeekModel && week->preWeekModel && week->nextWeekModel);
  EXPECT_EQ(week->currentWeekModel->type, KVDetailModelTypeData);
  EXPECT_EQ(newEvents(), (std::vector<std::string>{"DayDetailShare", "DayDetailWeekButton"}));
  ASSERT_TRUE(world_.driver().tap(platform::ui::outlet<platform::ui::Button>(week->view(), "backButton")));
  world_.advance(1);
  // The day screen lies between the root and the week screen, so going back a single step would
  // leave it on the stack.
  EXPECT_EQ(stack(), std::vector<std::string>{"ViewController"});

  // The screen is opened afresh because the first one has been popped; this time its own back
  // button is tried.
  auto again = open(daysFromToday(-6));
  ASSERT_TRUE(world_.driver().tap(platform::ui::outlet<platform::ui::Button>(again->view(), "backButton")));
  world_.advance(1);
  EXPECT_EQ(stack(), std::vector<std::string>{"ViewController"});
}

// Today's step card and the day's share card tell the same share of users
// beaten: the one the percentile tables give for the day's steps.
TEST_F(KVDayDetailVCTest, TheShareCardBeatsAsManyUsersAsTheStepCardForTheDaysSteps) {
  // The stored day of the week with the most steps.
  const auto stored = KVBandDataModel::allModels();
  ASSERT_TRUE(stored.ok());
  std::optional<KVBandDataModel> walked;
  for (const KVBandDataModel& day : stored.value()) {
    // Days without a band summary are passed over, and the strict comparison keeps the earlier of
    // two days with equal steps.
    if (day.summaryOfBand && (!walked || day.summaryOfBand->stepTotalCount > walked->summaryOfBand->stepTotalCount)) {
      walked = day;
    }
  }
  ASSERT_TRUE(walked);
  const int64_t steps = walked->summaryOfBand->stepTotalCount;
  // A week with no steps would make both screens agree on a figure for zero and prove little.
  ASSERT_GT(steps, 0) << "the world's band walked that week";
  // Display type 1 opens the list on the step card, so that row 1 is on screen and has a cell to
  // read below.
  auto screen = open(daysFromToday(-6), walked->date, 1);
  world_.advance(kAnswers);
  // The expected figure is taken straight from the percentile tables, so two screens that agreed
  // on a wrong number would still fail.
  const std::string percent = std::to_string(
      KVDayDetailSuggestPercentDispose::getExceedPercentWithNumberWithType(steps, KVExceedPercentTypeStep));
  auto page = shownPage(*screen);
  ASSERT_TRUE(page && page->detailTableView);
  auto stepCard = std::dynamic_pointer_cast<KVDayDetailStepCell>(
      page->detailTableView->detailTableView->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(stepCard && stepCard->headerExceedPercentLabel);
  // The step card's label may hold words around the number, so the figure is searched for in it;
  // the share card's text is compared whole further down.
  EXPECT_NE(stepCard->headerExceedPercentLabel->text().find(percent), std::string::npos)
      << stepCard->headerExceedPercentLabel->text();
  ASSERT_TRUE(world_.driver().tap(platform::ui::outlet<platform::ui::Button>(screen->view(), "shareButton")));
  world_.advance(1);
  auto card = std::dynamic_pointer_cast<KVDayShareViewController>(navigation_->topViewController());
  ASSERT_TRUE(card);
  world_.settle();
  EXPECT_EQ(card->percentLabel->text(),
            base::stringWithFormat(base::localized("dayShare_beyondUsers", "Localizable"), percent));
}

TEST_F(KVDayDetailVCTest, AnAnswerAfterTheScreenClosedTouchesNothing) {
  auto screen = open(daysFromToday(-10));
  screen->displayPage(1);  // asks the cloud for days 0 to 2
  // The weak pointer watches the screen without keeping it alive, so it can tell whether something
  // else still does.
  std::weak_ptr<KVDayDetailVC> weak = screen;
  navigation_->popToRootViewControllerAnimated(false);
  // Popping drops the navigation's hold and this drops the test's, while the loads for days 0 to 2
  // are still unanswered.
  screen.reset();
  world_.advance(kAnswers);
  // The check comes after the answers are in: a finished load must neither fail on the closed
  // screen nor hold on to it.
  EXPECT_TRUE(weak.expired());
}

// Berlin changes its clocks on 29 March and 25 October 2026.
class KVDetailScreensDaylightTest : public ::testing::Test {
 protected:
  KVDetailScreensDaylightTest() {
    // The default zone is shared by the whole process, so the old one is kept here and put back by
    // the destructor, also when a test fails. The members, world_ among them, are built before
    // this body runs and so before the zone changes.
    zone_ = Calendar::defaultTimeZone();
    EXPECT_TRUE(Calendar::setDefaultTimeZone("Europe/Berlin"));
    EXPECT_TRUE(activity::registerActivityInterfaceFiles().ok());
    EXPECT_TRUE(screens::dayweek::registerDayWeekScreens().ok());
  }
  ~KVDetailScreensDaylightTest() override { Calendar::setDefaultTimeZone(zone_); }
  static Date at(int year, int month, int day, int hour) {
    // The result is dereferenced unchecked, so the parts given must name a real date and hour.
    return *Calendar::dateFromComponents({year, month, day, hour, 0, 0, 0, 0});
  }

  std::string zone_;
  ScreenWorld world_;
};

TEST_F(KVDetailScreensDaylightTest, OnePagePerCalendarDayAndAMondayForEveryWeek) {
  struct Case {
    Date created, now;
    size_t days;
  };
  // The counts are calendar days with both ends: 20 March to 2 April is 13 days apart, so 14
  // pages. The short day takes an hour off that span, leaving 311 hours, and whole blocks of 24
  // would give 12. The second case ends at 1:00, less than seven full days after 9:00 on the 20th,
  // and still needs 8 pages.
  const Case cases[] = {
      {at(2026, 3, 20, 9), at(2026, 4, 2, 12), 14},    // across the short day
      {at(2026, 10, 20, 9), at(2026, 10, 27, 1), 8},   // across the long day
      {at(2026, 3, 20, 9), at(2026, 11, 2, 12), 228},  // across both
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Calendar::format(c.now, "yyyy-MM-dd"));
    // The clock is set before the screen opens, because the last page is the day the clock gives.
    tarlin::test::virtualClock().setNow(c.now);
    KVUserInfo::defaultUserInfo()->updateUserCreateTime(static_cast<int64_t>(c.created.secondsSince1970));
    auto day = std::make_shared<KVDayDetailVC>();
    day->openDayDetail(Calendar::startOfDay(c.now), nullptr, nullptr, nullptr, KVDayDetailOpening::kDisplayConsume);
    world_.setRoot(day);
    ASSERT_EQ(day->allDataArray.size(), c.days);
    for (int64_t i = 0; i < static_cast<int64_t>(c.days); ++i) {
      const Date date = day->preDaysFromMinDay(i);
      // Each page must start at local midnight; steps of 24 hours would drift to 1:00 after the
      // March change and to 23:00 after the October one.
      ASSERT_EQ(Calendar::components(date).hour, 0) << i;
      // Thirteen hours of elapsed time is 14:00 local on the short day and 12:00 on the long one,
      // and both must still map back to page i.
      ASSERT_EQ(day->daysFromMinDay(date.dateByAddingTimeInterval(3600 * 13)), i);
    }
    EXPECT_EQ(day->preDaysFromMinDay(static_cast<int64_t>(c.days) - 1), Calendar::startOfDay(c.now));

    auto week = std::make_shared<KVWeekDetailVC>();
    week->setCurrentWeekDate(Calendar::startOfWeek(c.now));
    world_.setRoot(week);
    // The week of creation and the current week both have a page, hence the 1 added.
    ASSERT_EQ(week->numberOfPages(), Calendar::weeksBetween(c.created, c.now) + 1);
    for (int64_t i = 0; i < week->numberOfPages(); ++i) {
      const base::DateComponents monday = Calendar::components(week->preWeeksFromFirst(i));
      // Weekdays count from Sunday as 1, so 2 is Monday.
      ASSERT_EQ(monday.weekday, 2) << i;
      ASSERT_EQ(monday.hour, 0) << i;
    }
    EXPECT_EQ(week->preWeeksFromFirst(week->numberOfPages() - 1), Calendar::startOfWeek(c.now));
  }
}

}  // namespace
