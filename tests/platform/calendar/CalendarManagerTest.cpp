// The calendar package: week and month pages Monday first, the delegate
// relay, turning pages by dragging and the pages a delegate refuses.
#include "platform/ui/calendar/CalendarManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "platform/ui/Label.h"
#include "platform/ui/calendar/CalendarContentView.h"
#include "platform/ui/calendar/CalendarDayView.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using base::Calendar;
using base::Date;
using namespace platform::ui;
using tarlin::test::UiDriver;
using tarlin::test::UiWorld;

// Noon keeps a date well away from midnight, so small shifts of the clock do not move it to
// another day.
Date day(int year, int month, int dayOfMonth) {
  return *Calendar::dateFromComponents(base::DateComponents{year, month, dayOfMonth, 12, 0, 0, 0, 0});
}
std::string text(Date date) { return Calendar::format(date, "yyyy-MM-dd"); }

// Counts what the calendar asks and tells; refuses pages after `latest`.
class Delegate : public CalendarDelegate {
 public:
  // While empty, it lets the calendar show any page. Once set, it is an inclusive limit: a page
  // dated exactly latest is still allowed.
  std::optional<Date> latest;
  int prepared = 0;
  std::vector<std::string> touched;
  std::vector<std::string> loaded;

  void calendarPrepareDayView(CalendarManager&, CalendarDayView&) override { ++prepared; }
  void calendarDidTouchDayView(CalendarManager&, CalendarDayView& view) override {
    touched.push_back(text(view.date()));
  }
  bool calendarCanDisplayPageWithDate(CalendarManager&, Date date) override { return !latest || date <= *latest; }
  void calendarDidLoadPage(CalendarManager& calendar) override { loaded.push_back(text(calendar.date())); }
};

struct Fixture {
  // The order of these members matters: the driver's initializer asks the world for its key
  // window, so the world has to be built first.
  UiWorld world;
  UiDriver driver{world.keyWindow()};
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
  std::shared_ptr<CalendarManager> manager = CalendarManager::create();
  std::shared_ptr<CalendarContentView> view;

  // A week strip one row high, or a month six rows high.
  explicit Fixture(bool weekMode, Date date = day(2026, 3, 4))
      : view(CalendarContentView::create(Rect::make(0, 100, 375, weekMode ? 70 : 295))) {
    // The delegate and the settings are in place before the first reload, which builds the pages
    // from them and asks the delegate about the neighbours.
    manager->delegate = delegate;
    manager->settings.weekModeEnabled = weekMode;
    manager->settings.pageViewHideWhenPossible = true;
    manager->setContentView(view);
    manager->setDate(date);
    world.keyWindow()->addSubview(view);
    manager->reload();
    world.settle();
  }
  // Page 0 is the middle one, -1 and 1 are the pages before and after it. A star marks a day that
  // its page counts to another month.
  std::vector<std::string> shown(int page = 0) const {
    std::vector<std::string> out;
    for (const auto& d : view->page(page)->dayViews())
      out.push_back(text(d->date()) + (d->isFromAnotherMonth ? "*" : ""));
    return out;
  }
  // A sideways drag by a page and a bit, settling on the page it points to.
  void drag(double pages) {
    // For one page forward the finger moves 225 points to the left, which is 0.6 of the width, and
    // the aim is the present offset plus 375. A negative count turns back.
    driver.drag(view, {-375 * pages * 0.6, 0}, Point{view->contentOffset().x + 375 * pages, 0});
    world.settle();
  }
};

TEST(CalendarManagerTest, AWeekPageRunsMondayToSundayWithItsNeighbours) {
  // With Monday first this Sunday closes its week, so the page begins on 23 February and not on
  // the date itself.
  Fixture f(true, day(2026, 3, 1));  // a Sunday
  EXPECT_EQ(f.shown(), (std::vector<std::string>{"2026-02-23", "2026-02-24", "2026-02-25", "2026-02-26", "2026-02-27",
                                                 "2026-02-28", "2026-03-01"}))
      << "a week page marks no day of another month";
  EXPECT_EQ(f.shown(-1).front(), "2026-02-16");
  EXPECT_EQ(f.shown(1).back(), "2026-03-08");
  std::vector<std::string> labels;
  for (const auto& label : f.view->page(0)->weekDayLabels()) labels.push_back(label->text());
  EXPECT_EQ(labels, (std::vector<std::string>{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
  EXPECT_EQ(f.view->page(0)->weekDayLabels().front()->textColor(), f.manager->weekDayTextColor);
  // The count of 21 also shows that settling after the reload prepares no view a second time.
  EXPECT_EQ(f.delegate->prepared, 3 * 7) << "each day of the three pages prepared once";
}

TEST(CalendarManagerTest, AMonthPageHoldsSixWeeksFromTheWeekOfItsFirstDay) {
  struct Case {
    const char* zone;
    Date date;
    const char* first;
    const char* last;
    size_t fromOtherMonths;
    const char* monthBeforeSecondRow;
  };
  // March 2026 starts on a Sunday; Berlin moves its clocks on its 29th.
  const Case cases[] = {
      {"Asia/Shanghai", day(2026, 3, 20), "2026-02-23*", "2026-04-05*", 11, "2026-02-02"},
      {"Europe/Berlin", day(2026, 3, 20), "2026-02-23*", "2026-04-05*", 11, "2026-02-02"},
      {"Asia/Shanghai", day(2027, 2, 10), "2027-02-01", "2027-03-14*", 14, "2027-01-04"},
  };
  // The default zone is global to the process. Restoring it in a destructor also covers a failed
  // assertion, which leaves the test by returning early.
  struct ZoneBack {
    std::string zone = Calendar::defaultTimeZone();
    ~ZoneBack() { Calendar::setDefaultTimeZone(zone); }
  } back;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + text(c.date));
    // Set before the fixture is built, because the pages and the formatted texts depend on the
    // default zone. The dates were made earlier in the former zone, but lie far enough inside
    // their months for a shift of a day not to matter.
    ASSERT_TRUE(Calendar::setDefaultTimeZone(c.zone));
    Fixture f(false, c.date);
    const std::vector<std::string> days = f.shown();
    ASSERT_EQ(days.size(), 42u);
    EXPECT_EQ(days.front(), c.first);
    EXPECT_EQ(days.back(), c.last);
    EXPECT_EQ(static_cast<size_t>(
                  std::count_if(days.begin(), days.end(), [](const std::string& d) { return d.back() == '*'; })),
              c.fromOtherMonths);
    for (size_t i = 1; i < days.size(); ++i) {
      // Counted in calendar days, since Berlin's 29 March lasts 23 hours and elapsed time would
      // not come to a full day.
      ASSERT_EQ(
          Calendar::daysBetween(f.view->page(0)->dayViews()[i - 1]->date(), f.view->page(0)->dayViews()[i]->date()), 1)
          << "one calendar day after another at " << days[i];
    }
    // Index 7 is the Monday of the second row. February 2026 begins in the row of 26 January, so
    // its second row starts on 2 February.
    EXPECT_EQ(f.shown(-1)[7], c.monthBeforeSecondRow) << "the page before is the month before";
  }
}

TEST(CalendarManagerTest, DraggingTurnsToAPageTheDelegateAllows) {
  Fixture f(true, day(2026, 3, 4));
  // The limit lies between the next two pages: 11 March is allowed and 18 March is not. The reload
  // makes the calendar ask the delegate again.
  f.delegate->latest = day(2026, 3, 12);
  f.manager->reload();
  f.world.settle();
  EXPECT_TRUE(f.view->canReachPage(1));
  f.drag(1);
  // A single entry, so the reloads before the drag did not count as loading a page.
  EXPECT_EQ(f.delegate->loaded, std::vector<std::string>{"2026-03-11"});
  EXPECT_EQ(f.shown().front(), "2026-03-09");
  // After a turn the pages are shifted round and the offset returns to 375, the middle of three
  // pages 375 points wide. A further drag can then start from the same place.
  EXPECT_EQ(f.view->contentOffset().x, 375) << "back on the middle page";
  // The week after is refused: hidden, out of reach, and a drag stays.
  EXPECT_FALSE(f.view->canReachPage(1));
  EXPECT_TRUE(f.view->page(1)->isHidden());
  f.drag(1);
  EXPECT_EQ(f.delegate->loaded.size(), 1u);
  EXPECT_EQ(f.view->contentOffset().x, 375);
  f.drag(-1);
  f.drag(-1);
  EXPECT_EQ(f.delegate->loaded, (std::vector<std::string>{"2026-03-11", "2026-03-04", "2026-02-25"}));
  // Without hiding, a refused page shows but is still out of reach.
  f.manager->settings.pageViewHideWhenPossible = false;
  // The calendar now stands at 25 February, so its next page is dated 4 March, past this limit.
  f.delegate->latest = day(2026, 2, 26);
  f.manager->reload();
  EXPECT_FALSE(f.view->page(1)->isHidden());
  f.drag(1);
  EXPECT_EQ(f.delegate->loaded.size(), 3u);
}

TEST(CalendarManagerTest, MonthPagesTurnByMonths) {
  // The 31st has no counterpart in February, which tests how the day is carried over.
  Fixture f(false, day(2026, 1, 31));
  f.drag(1);
  EXPECT_EQ(f.delegate->loaded, std::vector<std::string>{"2026-02-28"}) << "the month's last day at most";
  // 1 February 2026 is a Sunday, so it ends the first row, after six days of January.
  EXPECT_EQ(f.shown()[6], "2026-02-01");
  f.drag(-1);
  // The turn back starts from the 28th that was reached, so the original 31st is not restored.
  EXPECT_EQ(f.delegate->loaded.back(), "2026-01-28");
}

TEST(CalendarManagerTest, TouchesOfADayReachTheDelegateButDragsDoNot) {
  Fixture f(true, day(2026, 3, 4));
  const auto wednesday = f.view->page(0)->dayViews()[2];
  ASSERT_TRUE(f.driver.tap(wednesday));
  EXPECT_EQ(f.delegate->touched, std::vector<std::string>{"2026-03-04"});
  // With the limit on the current date, the next week's page is refused and the strip springs back
  // under the finger.
  f.delegate->latest = day(2026, 3, 4);
  f.manager->reload();
  f.drag(1);  // refused, so the finger lifts over the day it went down on
  EXPECT_EQ(f.delegate->touched.size(), 1u) << "the drag began on a day";
}

TEST(CalendarManagerTest, ReloadingSwitchesModesAndReusesTheDayViews) {
  // Declared before the fixture, so it outlives the manager whose maker refers to it.
  int made = 0;
  Fixture f(true);
  // The first 21 views were made before this maker was set, so made counts just those added from
  // here on.
  f.manager->dayViewMaker = [&made] {
    ++made;
    return std::make_shared<CalendarDayView>();
  };
  f.manager->settings.weekModeEnabled = false;
  f.manager->reload();
  // A month page needs 42 views and has 7 from the week page, so 35 are new on each of the three
  // pages, 105 together.
  EXPECT_EQ(made, 3 * 35) << "the week pages' seven views each are kept";
  EXPECT_EQ(f.shown().size(), 42u);
  // Going to the week and back makes no view, so the ones a week page does not need are kept and
  // not thrown away.
  f.manager->settings.weekModeEnabled = true;
  f.manager->reload();
  f.manager->settings.weekModeEnabled = false;
  f.manager->reload();
  EXPECT_EQ(made, 3 * 35);
  EXPECT_EQ(f.shown().size(), 42u);
  // The rows keep their height, so a view four rows high shows four weeks.
  f.view->setFrame(Rect::make(0, 100, 375, CalendarPageView::kWeekDayHeight + 4 * CalendarPageView::kRowHeight));
  f.world.settle();
  // Index 28 opens the fifth row. Its top is exactly the view's height, so that row lies just
  // outside and four weeks remain in sight.
  EXPECT_EQ(f.view->page(0)->dayViews()[28]->frame().origin.y,
            CalendarPageView::kWeekDayHeight + 4 * CalendarPageView::kRowHeight);
  EXPECT_EQ(f.view->page(0)->dayViews()[0]->frame().size, (Size{375.0 / 7, CalendarPageView::kRowHeight}));
}

}  // namespace
