/*
 * Keeps each day's steps-over-goal ratio in memory and hands out one process-wide cache. Callers
 * reach it through shareCache(), which makes the in-memory kind on demand unless registerCache()
 * has put another in its place. Writing and reading both reduce a date to its local midnight, so
 * any two moments of one day meet at the same key.
 */
#include "banddata/query/KVDayProgressCache.h"

#include "banddata/KVBandDataModel.h"
#include "banddata/KVDayGoalSource.h"
#include "base/Calendar.h"
#include "base/SharedInstance.h"

namespace {

base::SharedInstance<KVDayProgressCache>& slot() {
  static auto* made =
      new base::SharedInstance<KVDayProgressCache>([] { return std::make_shared<KVInMemoryDayProgressCache>(); });
  return *made;
}

}  // namespace

KVDayProgressCache::~KVDayProgressCache() = default;

std::shared_ptr<KVDayProgressCache> KVDayProgressCache::shareCache() { return slot().get(); }

void KVDayProgressCache::registerCache(std::shared_ptr<KVDayProgressCache> cache) { slot().set(std::move(cache)); }

void KVInMemoryDayProgressCache::cacheProgress(const KVBandDataModel* row) {
  if (!row) return;
  // A record without a band summary still gets an entry, with 0 steps, so its day counts in the
  // week.
  const int64_t steps = row->summaryOfBand ? row->summaryOfBand->stepTotalCount : 0;
  const int64_t goal = KVDayGoalSource::current()->stepGoalOnDate(row->date);
  // A goal of 0 would divide by zero; such a day shows no progress.
  const float progress = goal > 0 ? static_cast<float>(steps) / static_cast<float>(goal) : 0.0f;
  // Locked only after the goal lookup, so no goal source code runs under mutex_. A later record of
  // the same day replaces the earlier ratio.
  std::lock_guard lock(mutex_);
  progress_[base::Calendar::startOfDay(row->date).secondsSince1970] = progress;
}

void KVInMemoryDayProgressCache::refreshProgress() {
  std::lock_guard lock(mutex_);
  ++refreshes_;
}

int64_t KVInMemoryDayProgressCache::numberOfWeekWhichHasProgess(base::Date date) {
  const base::Date monday = base::Calendar::startOfWeek(date);
  std::lock_guard lock(mutex_);
  int64_t days = 0;
  for (int i = 0; i < 7; ++i) {
    auto found = progress_.find(base::Calendar::dateByAddingDays(monday, i).secondsSince1970);
    // A stored 0 counts but an absent day does not: entries of 0, 0.5 and 1.2 give 3.
    if (found != progress_.end() && found->second >= 0) ++days;
  }
  return days;
}

std::optional<float> KVInMemoryDayProgressCache::progressOnDay(base::Date date) const {
  std::lock_guard lock(mutex_);
  auto found = progress_.find(base::Calendar::startOfDay(date).secondsSince1970);
  if (found == progress_.end()) return std::nullopt;
  return found->second;
}

int64_t KVInMemoryDayProgressCache::refreshCount() const {
  std::lock_guard lock(mutex_);
  return refreshes_;
}

void KVInMemoryDayProgressCache::clearCache() {
  std::lock_guard lock(mutex_);
  progress_.clear();
}
