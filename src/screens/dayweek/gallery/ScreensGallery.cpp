// The gallery's day and week screens on the development world, for an
// account made 40 days before today (given back after each entry).
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "activity/KVDayModel.h"
#include "activity/KVWeekModel.h"
#include "base/Calendar.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/ui/Window.h"
#include "screens/dayweek/KVDayDetailVC.h"
#include "screens/dayweek/KVWeekDetailVC.h"
#include "screens/dayweek/DetailModels.h"
#include "screens/dayweek/gallery/Galleries.h"
#include "ui/Gallery.h"
#include "ui/Registrations.h"
#include "ui/hud/ZRProgressHUD.h"

namespace screens::dayweek {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;

// Long enough that yesterday, the day before it and the whole previous week, at most 13 days back,
// fall after the account's creation.
constexpr int kAccountDays = 40;

base::Date today() { return base::Calendar::startOfDay(platform::Clock::current().now()); }

// The account's creation time for one entry, given back after its pictures.
struct AccountAge {
  int64_t previous = 0;
  // Saves the current creation time, then sets it to 09:00 on the day `days` before today: on 10
  // May, 40 days give 31 March at 09:00. Each make needs its restore before the next one, or the
  // time saved would be the one set here.
  void make(int days) {
    auto user = KVUserInfo::defaultUserInfo();
    previous = user->getUserCreateTime();
    user->updateUserCreateTime(static_cast<int64_t>(
        base::Calendar::dateByAddingDays(today(), -days).dateByAddingTimeInterval(9 * 3600).secondsSince1970));
  }
  // Has to follow make: until then `previous` is 0, and that would be written as the creation
  // time.
  void restore() const { KVUserInfo::defaultUserInfo()->updateUserCreateTime(previous); }
};

// Builds an entry around a screen maker and an optional step, `after`, that acts on the screen
// once it is shown.
ui::GalleryEntry screenEntry(std::string name, std::string screen, std::string state,
                             std::function<std::shared_ptr<platform::ui::ViewController>()> make,
                             std::function<void(platform::ui::ViewController&)> after = {}) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = std::move(screen);
  entry.state = std::move(state);
  entry.opensOnDataWorld = true;
  entry.instants = {1};
  // Shared by build and tearDown: the time that build saves is the one tearDown gives back.
  // Captured by value, each would have its own copy and tearDown would write 0.
  auto age = std::make_shared<AccountAge>();
  entry.build = [age, make = std::move(make),
                 after = std::move(after)](const WindowPtr& window) -> std::shared_ptr<void> {
    // The account is aged before the screen is made, so whatever the screen reads of it, from its
    // constructor on, is already the 40-day account.
    age->make(kAccountDays);
    auto shown = make();
    auto navigation = ui::showInNavigation(window, shown);
    // Runs after the screen is in its navigation controller, since these steps press its calendar
    // button or reload its collection view. An empty function must be skipped, as calling one
    // throws.
    if (after) after(*shown);
    return navigation;
  };
  entry.tearDown = [age] {
    age->restore();
    ZRProgressHUD::dismiss();
  };
  return entry;
}

// Opens on yesterday, not today, so that the day after it also lies within the account's days; the
// three models are those of two days ago, yesterday and today.
std::shared_ptr<platform::ui::ViewController> dayScreen() {
  auto screen = std::make_shared<KVDayDetailVC>();
  const base::Date day = base::Calendar::dateByAddingDays(today(), -1);
  screen->openDayDetail(day, dayModelOn(base::Calendar::dateByAddingDays(day, -1)), dayModelOn(day),
                        dayModelOn(today()), KVDayDetailOpening::kDisplayStep);
  return screen;
}

// Hands over the current week with both its neighbours; the next week has not begun yet.
std::shared_ptr<platform::ui::ViewController> weekScreen() {
  auto screen = std::make_shared<KVWeekDetailVC>();
  const base::Date monday = base::Calendar::startOfWeek(today());
  screen->setCurrentWeekDate(monday);
  screen->setCurrentWeekModel(weekModelOn(monday));
  screen->setPreWeekModel(weekModelOn(base::Calendar::dateByAddingDays(monday, -7)));
  screen->setNextWeekModel(weekModelOn(base::Calendar::dateByAddingDays(monday, 7)));
  return screen;
}

// Serves both screens: each cast gives null for a screen of another class, and that line then does
// nothing.
void openMonth(platform::ui::ViewController& screen) {
  if (auto* day = dynamic_cast<KVDayDetailVC*>(&screen)) day->calendarBtnClicked();
  if (auto* week = dynamic_cast<KVWeekDetailVC*>(&screen)) week->calendarBtnClicked();
}

// The week shown failed to load: its page shows the retry.
void failWeek(platform::ui::ViewController& screen) {
  auto* week = dynamic_cast<KVWeekDetailVC*>(&screen);
  if (!week || week->weekModelArray.empty()) return;
  // The last model is replaced by one without data, of the failed type. The collection view does
  // not learn of a change in the array by itself, hence the reload.
  week->weekModelArray.back() =
      KVWeekModel::initWithDicWithTypeWithDataDate(std::nullopt, KVDetailModelTypeFailed, today());
  week->weekDetailCollectionView->reloadData();
}

}  // namespace

// The month and failed entries reuse the plain screens' makers and differ in the step run
// afterwards.
base::Status addScreenGalleryEntries(ui::Gallery& gallery) {
  return ui::Registrations()
      .keep(gallery.add(
          screenEntry("detail-day-screen", "day-screen", "a 40-day account, yesterday on the step card", dayScreen)))
      .keep(gallery.add(
          screenEntry("detail-day-screen-month", "day-screen", "with the month calendar open", dayScreen, openMonth)))
      .keep(gallery.add(screenEntry("detail-week-screen", "week-screen", "the current week", weekScreen)))
      .keep(gallery.add(screenEntry("detail-week-screen-month", "week-screen", "with the month calendar open",
                                    weekScreen, openMonth)))
      .keep(gallery.add(
          screenEntry("detail-week-screen-failed", "week-screen", "a week that failed to load", weekScreen, failWeek)))
      .status();
}

}  // namespace screens::dayweek
