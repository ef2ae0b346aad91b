/*
 * Keeps the calendar's date and passes work between the content view, the day views and the
 * delegate. A reload hands the manager to the content view, which asks back for page dates, day
 * views and leave to show the neighbours. A page turn changes the date, reloads, then tells the
 * delegate.
 */
#include "platform/ui/calendar/CalendarManager.h"

#include "base/Calendar.h"
#include "platform/ui/calendar/CalendarContentView.h"
#include "platform/ui/calendar/CalendarDayView.h"

namespace platform::ui {

void CalendarManager::setContentView(std::shared_ptr<CalendarContentView> view) { contentView_ = std::move(view); }

void CalendarManager::reload() {
  if (contentView_) contentView_->reloadPages(*this);
}

base::Date CalendarManager::dateOfPage(int offset) const {
  if (offset == 0) return date_;
  return settings.weekModeEnabled ? base::Calendar::dateByAddingDays(date_, 7 * offset)
                                  : base::Calendar::dateByAddingMonths(date_, offset);
}

void CalendarManager::prepareDayView(CalendarDayView& dayView) {
  if (auto d = delegate.lock()) d->calendarPrepareDayView(*this, dayView);
}

void CalendarManager::didTouchDayView(CalendarDayView& dayView) {
  if (auto d = delegate.lock()) d->calendarDidTouchDayView(*this, dayView);
}

bool CalendarManager::canDisplayPageWithDate(base::Date date) {
  auto d = delegate.lock();
  return !d || d->calendarCanDisplayPageWithDate(*this, date);
}

std::shared_ptr<CalendarDayView> CalendarManager::makeDayView() {
  std::shared_ptr<CalendarDayView> made = dayViewMaker ? dayViewMaker() : nullptr;
  // A maker that returns null also falls back to the plain view.
  return made ? made : std::make_shared<CalendarDayView>();
}

void CalendarManager::turnPage(int offset) {
  date_ = dateOfPage(offset);
  // The delegate may move the calendar again (to a date it prefers); the
  // pages show the turned-to page first.
  std::shared_ptr<CalendarManager> keep = shared_from_this();
  // The date has already moved, so the middle page becomes the one dragged to.
  reload();
  if (auto d = delegate.lock()) d->calendarDidLoadPage(*this);
}

}  // namespace platform::ui
