// The gallery's day and week pages and calendars, each in the place its
// screen gives it (a day page 150 points down, a week page 129).
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "activity/KVDayModel.h"
#include "activity/KVWeekModel.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/KVDayGoalSource.h"
#include "base/Calendar.h"
#include "platform/Clock.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/calendar/CalendarContentView.h"
#include "platform/ui/calendar/CalendarManager.h"
#include "screens/dayweek/KVCalendarDayProgressCache.h"
#include "screens/dayweek/KVCalendarDayView.h"
#include "screens/dayweek/KVDayDetailCollectionCell.h"
#include "screens/dayweek/KVWeekDetailCollectionCell.h"
#include "screens/dayweek/detail/CalendarDays.h"
#include "screens/dayweek/gallery/Galleries.h"
#include "screens/dayweek/DetailSamples.h"
#include "ui/Gallery.h"
#include "ui/Registrations.h"
#include "ui/hud/ZRProgressHUD.h"

namespace screens::dayweek {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;
using Build = std::function<std::shared_ptr<void>(platform::ui::View& root)>;

// A white screen whose content the entry builds once loaded; it keeps what
// the build made.
class PageScreen final : public platform::ui::ViewController {
 public:
  explicit PageScreen(Build build) : build_(std::move(build)) {}
  // Owns the build's result for as long as the screen lives; for the calendars that is the
  // delegate and the managers, which no local variable holds once the build has returned. Null
  // when a page's interface file gave nothing.
  std::shared_ptr<void> held;

 protected:
  // The build runs here rather than in the constructor because it needs the root view, whose
  // bounds give the pages their width and height.
  void viewDidLoad() override {
    view()->setBackgroundColor(platform::ui::Color::white());
    held = build_(*view());
  }

 private:
  Build build_;
};

// Wraps a build in a gallery entry. The entry keeps the build and copies it into a new PageScreen
// on each run, so building an entry again starts with a new screen and an empty `held`.
ui::GalleryEntry entry(std::string name, std::string screen, std::string state, Build build, bool dataWorld = false) {
  ui::GalleryEntry made;
  made.name = std::move(name);
  made.screen = std::move(screen);
  made.state = std::move(state);
  made.opensOnDataWorld = dataWorld;
  made.build = [build = std::move(build)](const WindowPtr& window) -> std::shared_ptr<void> {
    auto screen = std::make_shared<PageScreen>(build);
    window->setRootViewController(screen);
    return screen;
  };
  // The HUD is dismissed apart from the screen, so one put up while this entry showed does not
  // stay over the next entry's picture.
  made.tearDown = [] { ZRProgressHUD::dismiss(); };
  return made;
}

// Midnight of the current day by the platform clock, read afresh on each call: a date worked out
// while entries are added and one worked out while an entry is built come from separate readings.
base::Date today() { return base::Calendar::startOfDay(platform::Clock::current().now()); }

// Loads a page from its interface file and places it across the root's full width. A file that
// fails to load and one whose object is not a Page both end as null, and nothing is added to the
// root then.
template <class Page>
std::shared_ptr<Page> loadPage(platform::ui::View& root, const char* nib, double top, double height) {
  auto page = std::dynamic_pointer_cast<Page>(platform::ui::NibRegistry::shared().loadNibNamed(nib).valueOr(nullptr));
  if (!page) return nullptr;
  page->setFrame({{0, top}, {root.bounds().size.width, height}});
  root.addSubview(page);
  return page;
}

// Builds a day page from the pager's top down to the bottom of the root: with a top of 150, a root
// 667 points high leaves the page 517. displayType picks the card: 0 calories, 1 steps, 2 sleep.
Build dayPage(std::shared_ptr<const KVDayModel> model, int64_t displayType) {
  return [model, displayType](platform::ui::View& root) -> std::shared_ptr<void> {
    const double top = KVDayDetailCollectionCell::kPagerTop;
    auto page = loadPage<KVDayDetailCollectionCell>(root, KVDayDetailCollectionCell::kIdentifier, top,
                                                    root.bounds().size.height - top);
    if (!page) return nullptr;
    // Model and card are set before loadCollectionViewCell, which takes no arguments and so has to
    // find them on the page.
    page->dayModel = model;
    page->preDisplayType = displayType;
    page->loadCollectionViewCell();
    return page;
  };
}

// A week whose totals agree with its days: the seven step counts add up to 66050, and the sleep
// values to 3114, which over seven days is 444 with the fraction dropped. The goal rises from 8000
// to 10000 on the fourth day, so four days reach it (8200, 10400, 12800, 15200) and three do not.
// Keep the sums in step when changing a day. Without sleep, all the sleep values are 0.
std::shared_ptr<KVWeekModel> galleryWeek(bool sleep) {
  return KVWeekModel::initWithDicWithTypeWithDataDate(
      base::json{
          {"weekStepsArray", {8200, 10400, 6100, 12800, 9050, 15200, 4300}},
          {"weekGoalsArray", {8000, 8000, 8000, 10000, 10000, 10000, 10000}},
          {"weekSleepArray", sleep ? base::json{452, 401, 488, 366, 420, 515, 472} : base::json{0, 0, 0, 0, 0, 0, 0}},
          {"weekStepsNum", 66050},
          {"weekDistanceNum", 47380},
          {"weekCaloriesNum", 2140},
          {"averageSleepTime", sleep ? 444 : 0},
          {"lastSleepTime", sleep ? 35 : 0},
          {"earlyWakeTime", sleep ? 390 : 0}},
      0, base::Calendar::startOfWeek(today()));
}

// The week page's counterpart of dayPage; a root 667 points high leaves it 538. The model is
// shared with the entry, so each build of that entry draws the same object.
Build weekPage(std::shared_ptr<KVWeekModel> model) {
  return [model](platform::ui::View& root) -> std::shared_ptr<void> {
    const double top = 129;
    auto page = loadPage<KVWeekDetailCollectionCell>(root, KVWeekDetailCollectionCell::kIdentifier, top,
                                                     root.bounds().size.height - top);
    if (!page) return nullptr;
    // Animation is switched off before the page gets the model and draws. A null model skips this
    // step and is still handed to the page.
    if (model) model->setAnimated(false);
    page->weekModel = model;
    page->drawCollectionViewCell();
    return page;
  };
}

// Draws the days as the screens do in week mode: black with the ring inside
// the account's days, the dot on the day shown.
class StripDays final : public platform::ui::CalendarDelegate {
 public:
  StripDays(base::Date first, base::Date shown) : first_(first), shown_(shown) {}
  // Called for a day view before it shows. Views of another class are left as they are;
  // dayViewMaker below makes KVCalendarDayView, which passes the cast.
  void calendarPrepareDayView(platform::ui::CalendarManager& calendar, platform::ui::CalendarDayView& view) override {
    auto* day = dynamic_cast<KVCalendarDayView*>(&view);
    if (!day) return;
    // Both ends count: the first day and today are inside, tomorrow is not.
    const bool inside = view.date() >= first_ && view.date() <= today();
    const bool month = !calendar.settings.weekModeEnabled;
    const bool shown = inside && base::Calendar::isSameDay(view.date(), shown_);
    DayLook look{inside ? platform::ui::Color::black() : kOutsideDayColor, inside, shown};
    // The day shown takes the calendar's today colour for its text, whether or not it is today.
    if (shown) look.text = calendar.todayColor;
    // In a month, days of the neighbouring months are painted white on the white screen, without
    // ring or dot, so they vanish but keep their place. A week strip skips this, because a week
    // across a month's end must show all seven days. This comes last to override the looks chosen
    // above.
    if (month && view.isFromAnotherMonth) look = {platform::ui::Color::white(), false, false};
    applyDayLook(*day, look, KVCalendarDayProgressCache::shared()->ringProgressOnDay(view.date()));
  }

 private:
  base::Date first_, shown_;
};

// What the calendars entry has to keep alive together: the delegate and the managers that use it.
struct Calendars {
  std::shared_ptr<StripDays> days;
  std::vector<std::shared_ptr<platform::ui::CalendarManager>> managers;
};

// Makes one calendar in its own content view. held.days must already be set, as it becomes the
// delegate here; delegate, view maker, mode and colour are all in place before reload, so that the
// days are drawn with them.
std::shared_ptr<platform::ui::CalendarManager> calendar(platform::ui::View& root, const Calendars& held,
                                                        base::Date date, bool weekMode, double top, double height) {
  auto manager = platform::ui::CalendarManager::create();
  manager->delegate = held.days;
  manager->dayViewMaker = [] {
    return std::static_pointer_cast<platform::ui::CalendarDayView>(KVCalendarDayView::create());
  };
  manager->settings.weekModeEnabled = weekMode;
  manager->settings.pageViewHideWhenPossible = true;
  manager->todayColor = platform::ui::Color{248.0 / 255, 109.0 / 255, 57.0 / 255, 1};
  auto view = platform::ui::CalendarContentView::create({{0, top}, {root.bounds().size.width, height}});
  root.addSubview(view);
  manager->setContentView(view);
  manager->setDate(date);
  manager->reload();
  return manager;
}

// The week before this one with rings of 0, 40 %, 100 % and 150 %, this
// week with today's live ring, and this month.
Build calendars() {
  return [](platform::ui::View& root) -> std::shared_ptr<void> {
    // If this week starts on the 13th, monday is the 6th, the four rows below fall on the 6th to
    // the 9th, and the 8th, the one with the full ring, is the day shown.
    const base::Date monday = base::Calendar::dateByAddingDays(base::Calendar::startOfWeek(today()), -7);
    auto cache = KVCalendarDayProgressCache::shared();
    const double shares[] = {0, 0.4, 1, 1.5};
    for (int i = 0; i < 4; ++i) {
      KVBandDataModel row(base::Calendar::dateByAddingDays(monday, i));
      row.summaryOfBand = KVBandSummary{};
      // Steps are a share of that day's own goal, so the rings keep their shares whatever the goal
      // is: a goal of 8000 gives 0, 3200, 8000 and 12000 steps. The rows go into the shared cache
      // before any calendar is made, because StripDays reads the progress from there.
      row.summaryOfBand->stepTotalCount =
          static_cast<int64_t>(shares[i] * static_cast<double>(KVDayGoalSource::current()->stepGoalOnDate(row.date)));
      cache->cacheProgress(&row);
    }
    auto held = std::make_shared<Calendars>();
    held->days = std::make_shared<StripDays>(monday, base::Calendar::dateByAddingDays(monday, 2));
    held->managers.push_back(calendar(root, *held, base::Calendar::dateByAddingDays(monday, 2), true, 40, 70));
    held->managers.push_back(calendar(root, *held, today(), true, 120, 70));
    // The month's height follows its number of weeks: 45 points each and 25 more, so five weeks
    // take 250 and six take 295. The strips above end at 110 and 190, which leaves 10 points
    // before each next calendar.
    held->managers.push_back(
        calendar(root, *held, today(), false, 200, 45 * base::Calendar::weeksInMonth(today()) + 25));
    for (const auto& manager : held->managers) cache->cacheCalendar(manager);
    return held;
  };
}

}  // namespace

// Adds the entries in the order written. Each add is an argument of a chained keep, so a later
// entry is still added when an earlier one fails; status() gives the outcome of them all.
base::Status addPageGalleryEntries(ui::Gallery& gallery) {
  using KVWeek = KVWeekModel;
  // Makes the sample day when an entry is built, so that yesterday is counted from the clock of
  // that moment. The empty day and the week models are made while the entries are added.
  const auto tipped = [] { return samples::day(base::Calendar::dateByAddingDays(today(), -1), true); };
  return ui::Registrations()
      .keep(gallery.add(entry("detail-day-page-calorie", "day-page", "on the calorie card, with its tip",
                              [tipped](platform::ui::View& root) { return dayPage(tipped(), 0)(root); })))
      .keep(gallery.add(entry("detail-day-page-step", "day-page", "on the step card, with its tip",
                              [tipped](platform::ui::View& root) { return dayPage(tipped(), 1)(root); })))
      .keep(gallery.add(entry("detail-day-page-sleep", "day-page", "on the sleep card, with its tip and marks",
                              [tipped](platform::ui::View& root) { return dayPage(tipped(), 2)(root); })))
      .keep(gallery.add(entry("detail-day-page-empty", "day-page", "a day without data: three empty cards",
                              dayPage(KVDayModel::initWithDicWithTypeWithDataDate(std::nullopt, 1, today()), 0))))
      .keep(
          gallery.add(entry("detail-week-page", "week-page", "a week of steps and sleep", weekPage(galleryWeek(true)))))
      .keep(gallery.add(
          entry("detail-week-page-no-sleep", "week-page", "a week without sleep", weekPage(galleryWeek(false)))))
      .keep(gallery.add(entry("detail-week-page-loading", "week-page", "loading",
                              weekPage(KVWeek::initWithDicWithTypeWithDataDate(std::nullopt, 3, std::nullopt)), true)))
      .keep(gallery.add(entry("detail-week-page-empty", "week-page", "no data",
                              weekPage(KVWeek::initWithDicWithTypeWithDataDate(std::nullopt, 1, today())))))
      .keep(gallery.add(entry("detail-week-page-failed", "week-page", "failed, with its retry",
                              weekPage(KVWeek::initWithDicWithTypeWithDataDate(std::nullopt, 2, today())))))
      .keep(gallery.add(entry("detail-calendars", "calendar",
                              "week strips with rings of 0, 40, 100 and 150 % and today; a month", calendars(), true)))
      .status();
}

}  // namespace screens::dayweek
