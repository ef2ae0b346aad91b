/*
 * Gives one calendar day cell its look, writing each part whether on or off, so nothing of an
 * earlier look stays behind.
 */
#include "screens/dayweek/detail/CalendarDays.h"

#include "platform/ui/Label.h"
#include "screens/dayweek/KVCalendarDayView.h"

namespace screens::dayweek {

void applyDayLook(KVCalendarDayView& day, const DayLook& look, float ring) {
  day.bgcircleView->setHidden(true);
  day.textLabel->setTextColor(look.text);
  day.circleView->setHidden(!look.ring);
  day.dotView->setHidden(!look.dot);
  day.circleView->setProgress(ring);
}

}  // namespace screens::dayweek
