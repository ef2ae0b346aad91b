#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "banddata/query/KVDayProgressCache.h"
#include "base/Date.h"

namespace platform::ui {
class CalendarManager;
}

// The goal progress cache of the day and week screens' calendars: each
// stored day's steps over its step goal (32-bit, not capped; a goal of 0 or
// less gives 0), filled by the query layer on its queue, and the calendars
// to reload when it changes, held weakly (a released calendar drops out by
// itself). refreshProgress always moves to the main queue before touching a
// calendar; clearCache (sign-out) forgets every day and every calendar. The
// composition root registers it as the query layer's KVDayProgressCache.
// Any thread, but calendars are registered and reloaded on the main thread.
class KVCalendarDayProgressCache : public KVInMemoryDayProgressCache {
 public:
  static std::shared_ptr<KVCalendarDayProgressCache> shared();

  void refreshProgress() override;
  void clearCache() override;
  void cacheCalendar(const std::shared_ptr<platform::ui::CalendarManager>& calendar);

  // The ring of a calendar day: today min(steps today / today's step goal,
  // 1), following the live count; another day its cached progress capped at
  // 1; 0 without a value, for a negative one or a goal of 0 or less. Main
  // thread (today's steps are read from the database).
  float ringProgressOnDay(base::Date day) const;

 private:
  mutable std::mutex calendarsMutex_;  // guards calendars_
  std::vector<std::weak_ptr<platform::ui::CalendarManager>> calendars_;
};
