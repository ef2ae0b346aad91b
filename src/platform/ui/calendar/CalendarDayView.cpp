/*
 * Forwards a day's reloads and touches to its manager, and does nothing once that manager is gone.
 */
#include "platform/ui/calendar/CalendarDayView.h"

#include "platform/ui/calendar/CalendarManager.h"

namespace platform::ui {

void CalendarDayView::setDate(base::Date date) {
  date_ = date;
  reload();
}

void CalendarDayView::reload() {
  if (auto owner = manager.lock()) owner->prepareDayView(*this);
}

void CalendarDayView::didTouch() {
  if (auto owner = manager.lock()) owner->didTouchDayView(*this);
}

void CalendarDayView::touchesEnded(const std::vector<Touch>& touches) {
  for (const Touch& touch : touches) {
    // One touch inside is enough: returning here reports the day once even when several fingers
    // lift together.
    if (pointInside(touch.locationInView(this))) {
      didTouch();
      return;
    }
  }
}

}  // namespace platform::ui
