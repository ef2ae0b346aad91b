/*
 * Reads the clock once and derives both neighbouring days from that one midnight by calendar
 * steps, so the three models and the date given to the screen agree even if midnight passes while
 * they load.
 */
#include "activity/KVDayDetailOpening.h"

#include "base/Calendar.h"
#include "platform/Clock.h"

void openDayDetailOnToday(KVDayDetailOpening& opening, KVDayDetailOpening::DisplayType displayType,
                          const std::function<std::shared_ptr<const KVDayModel>(base::Date day)>& load) {
  const base::Date today = base::Calendar::startOfDay(platform::Clock::current().now());
  std::shared_ptr<const KVDayModel> yesterday = load(base::Calendar::dateByAddingDays(today, -1));
  std::shared_ptr<const KVDayModel> day = load(today);
  std::shared_ptr<const KVDayModel> tomorrow = load(base::Calendar::dateByAddingDays(today, 1));
  opening.openDayDetail(today, std::move(yesterday), std::move(day), std::move(tomorrow), displayType);
}
