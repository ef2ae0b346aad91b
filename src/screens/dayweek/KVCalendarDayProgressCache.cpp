/*
 * Works out the rings of the calendar days and reloads the registered calendars when the cached
 * progress changes. The list of calendars has its own mutex, which is held only while the list is
 * read or changed.
 */
#include "screens/dayweek/KVCalendarDayProgressCache.h"

#include <algorithm>
#include <cmath>

#include "banddata/KVDayGoalSource.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "base/SharedInstance.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ui/calendar/CalendarManager.h"

namespace {

// Not a number is tested first because clamp would pass it through.
float ring(float progress) { return std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f); }

}  // namespace

std::shared_ptr<KVCalendarDayProgressCache> KVCalendarDayProgressCache::shared() {
  static auto* slot = new base::SharedInstance<KVCalendarDayProgressCache>();
  return slot->get();
}

void KVCalendarDayProgressCache::refreshProgress() {
  KVInMemoryDayProgressCache::refreshProgress();
  std::vector<std::weak_ptr<platform::ui::CalendarManager>> calendars;
  {
    std::lock_guard lock(calendarsMutex_);
    std::erase_if(calendars_, [](const auto& c) { return c.expired(); });
    // The copy lets the reloads run without the lock, so a reload may register a calendar without
    // blocking itself.
    calendars = calendars_;
  }
  platform::mainQueue().async([calendars] {
    for (const auto& weakCalendar : calendars) {
      if (auto calendar = weakCalendar.lock()) calendar->reload();
    }
  });
}

void KVCalendarDayProgressCache::clearCache() {
  KVInMemoryDayProgressCache::clearCache();
  std::lock_guard lock(calendarsMutex_);
  calendars_.clear();
}

void KVCalendarDayProgressCache::cacheCalendar(const std::shared_ptr<platform::ui::CalendarManager>& calendar) {
  if (!calendar) return;
  std::lock_guard lock(calendarsMutex_);
  // Dropping an earlier entry of the same calendar keeps it to one reload per refresh.
  std::erase_if(calendars_, [&](const auto& c) { return c.expired() || c.lock() == calendar; });
  calendars_.push_back(calendar);
}

float KVCalendarDayProgressCache::ringProgressOnDay(base::Date day) const {
  const base::Date now = platform::Clock::current().now();
  if (base::Calendar::isSameDay(day, now)) {
    const int64_t goal = KVDayGoalSource::current()->stepGoalOnDate(now);
    // Also keeps the division below from a zero goal. With a goal of 8000, 4000 steps give 0.5 and
    // 12000 give 1.5, capped to 1.
    if (goal <= 0) return 0;
    return ring(static_cast<float>(KVBandDataManager::shared()->stepsToday()) / static_cast<float>(goal));
  }
  return ring(progressOnDay(day).value_or(0.0f));
}
