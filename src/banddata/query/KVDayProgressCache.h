#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "base/Date.h"

class KVBandDataModel;

// The calendar's goal progress per day, which the query layer fills and the
// day and week detail screens draw. The band data layer declares what it
// uses; the screens register their cache at start-up, and until then an
// in-memory one answers. Any thread.
class KVDayProgressCache {
 public:
  virtual ~KVDayProgressCache();

  // Stores the day's steps over the step goal in force on its date; nothing
  // for no record.
  virtual void cacheProgress(const KVBandDataModel* row) = 0;
  // Asks the calendar's day views to redraw (on the main queue).
  virtual void refreshProgress() = 0;
  // The days, Monday to Sunday of the date's week, with a progress of 0 or more.
  virtual int64_t numberOfWeekWhichHasProgess(base::Date date) = 0;
  // Forgets every day's progress (sign-out and sign-in: another user's days).
  virtual void clearCache() = 0;

  // The registered cache, else the in-memory one (made on first use).
  static std::shared_ptr<KVDayProgressCache> shareCache();
  // Null goes back to the in-memory cache.
  static void registerCache(std::shared_ptr<KVDayProgressCache> cache);
};

// The cache without screens: the progress per day and a count of refreshes.
class KVInMemoryDayProgressCache : public KVDayProgressCache {
 public:
  void cacheProgress(const KVBandDataModel* row) override;
  void refreshProgress() override;
  int64_t numberOfWeekWhichHasProgess(base::Date date) override;
  void clearCache() override;

  std::optional<float> progressOnDay(base::Date date) const;
  int64_t refreshCount() const;

 private:
  mutable std::mutex mutex_;          // guards the two below
  std::map<double, float> progress_;  // local midnight -> steps / goal
  int64_t refreshes_ = 0;
};
