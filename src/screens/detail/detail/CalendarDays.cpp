/*
 * Applies a look to one calendar day, setting each part on every call so that nothing of an
 * earlier look remains.
 */
#include "screens/detail/detail/CalendarDays.h"

#include "platform/ui/Label.h"
#include "screens/detail/KVCalendarDayView.h"

namespace screens::detail {

void applyDayLook(KVCalendarDayView& day, const DayLook& look, float ring) {
  day.bgcircleView->setHidden(true);
  day.textLabel->setTextColor(look.text);
  day.circleView->setHidden(!look.ring);
  day.dotView->setHidden(!look.dot);
  day.circleView->setProgress(ring);
}

}  // namespace screens::detail
