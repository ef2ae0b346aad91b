/*
 * Answers queries about the stored band days (one day, a week, a timeline, today's figures, step
 * ranks, averages) as JSON or plain numbers. The day, week and timeline queries read the store
 * only when synchronous; otherwise they run on the global pool, may fetch missing days from the
 * cloud through fetchAndWait, and read the store again before calling back. fetchAndWait blocks
 * its thread until the request ends, so it is reached from the pool queries alone. Fetches in
 * flight sit in fetches_, and the outcome of each week or month fetch is kept per user in the
 * preferences, both under mutex_.
 */
#include "banddata/query/KVBandDataManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <nlohmann/json.hpp>

#include "banddata/KVBandDataModel.h"
#include "banddata/KVDayGoalSource.h"
#include "banddata/MinuteSample.h"
#include "banddata/network/BandNetworkTask.h"
#include "banddata/query/KVDayProgressCache.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/SharedInstance.h"
#include "foundation/KVLogger.h"
#include "foundation/KVTaskSystem.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/Sync.h"

namespace {

// These values are written to the preferences and read back by later runs, so changing a number
// would change the meaning of states already saved.
constexpr int64_t kFetchFailed = 0;
constexpr int64_t kFetchQueued = 1;
constexpr int64_t kFetched = 2;
// The sleep times the week figures take; the rest marks no sleep.
constexpr int64_t kSleepTimeLimit = 1440;

// The time comes from the platform clock object, so whatever clock is current there also decides
// which day counts as today below.
base::Date now() { return platform::Clock::current().now(); }

std::string nowText() { return base::Calendar::format(now(), "yyyy-MM-dd HH:mm:ss.SSS"); }

void logStart() { KVDBG(base::stringWithFormat("start: %@", nowText())); }
void logEnd() { KVDBG(base::stringWithFormat("end: %@", nowText())); }

// The start of the Monday on or before the date. (weekday + 5) % 7 is the number of days to go
// back: Monday 2 gives 0, Saturday 7 gives 5 and Sunday 1 gives 6, so a Sunday closes its week
// instead of opening the next.
base::Date mondayOf(base::Date date) {
  const int weekday = base::Calendar::components(date).weekday;  // 1 Sunday .. 7 Saturday
  return base::Calendar::dateByAddingDays(base::Calendar::startOfDay(date), -((weekday + 5) % 7));
}

// Falls back to the start of the given day if the calendar cannot build the first of the month, so
// callers always get a date.
base::Date firstOfMonth(base::Date date) {
  const base::DateComponents parts = base::Calendar::components(date);
  return base::Calendar::dateFromComponents({parts.year, parts.month, 1}).valueOr(base::Calendar::startOfDay(date));
}

// Goes to the first of the next month and one day back, which needs no table of month lengths: 10
// February 2016 gives 1 February, then 1 March, then 29 February.
base::Date lastOfMonth(base::Date date) {
  return base::Calendar::dateByAddingDays(base::Calendar::dateByAddingMonths(firstOfMonth(date), 1), -1);
}

// A read error is logged and then looks like a day without a row, so the day and timeline queries
// may answer it with a fetch.
std::optional<KVBandDataModel> rowOf(base::Date date) {
  base::Result<std::optional<KVBandDataModel>> row = KVBandDataModel::modelOfDate(date);
  if (row.ok()) return row.value();
  KVERR(base::stringWithFormat("cannot read the day %@: %@", banddata::dayText(date), row.error()));
  return std::nullopt;
}

// The pointer aims into the optional passed in and is valid only as long as that optional lives
// and is not assigned again.
const KVBandDataModel* ptr(const std::optional<KVBandDataModel>& row) { return row ? &*row : nullptr; }

// Both ends must be set. With only one set, the kNoSleep marker would enter the subtraction in
// minutesAsleep as if it were a time.
bool hasSleep(const KVBandSummary& s) {
  return s.sleepStart != KVBandSummary::kNoSleep && s.sleepStop != KVBandSummary::kNoSleep;
}

// sleepStop - sleepStart - sleepAwakeCount; 0 without sleep.
int64_t minutesAsleep(const KVBandSummary& s) {
  // Start -60, stop 420 and 20 minutes awake give 420 + 60 - 20 = 460. The week figures use
  // sleepMinutesOf instead, which adds up stages, so the two can differ for the same night.
  return hasSleep(s) ? s.sleepStop - s.sleepStart - s.sleepAwakeCount : 0;
}

bool withinSleepLimits(int64_t minute) { return minute >= -kSleepTimeLimit && minute <= kSleepTimeLimit; }

int64_t stepGoalOn(base::Date date) { return KVDayGoalSource::current()->stepGoalOnDate(date); }

// A failed read gives an empty list, so the averages and the goal count come out as 0 and their
// callbacks still report code 0.
std::vector<KVBandDataModel> allRows() {
  base::Result<std::vector<KVBandDataModel>> rows = KVBandDataModel::allModels();
  if (rows.ok()) return std::move(rows.value());
  KVERR(base::stringWithFormat("cannot list the days: %@", rows.error()));
  return {};
}

// Takes no lock itself; its callers hold mutex_, so that the saved state and fetches_ change
// together. The state is flushed at once and so can outlive the process, which is why readState
// has to deal with queued states left behind.
void writeState(const std::string& key, int64_t state) {
  platform::Preferences& prefs = platform::Preferences::standard();
  prefs.setObjectForKey(state, key);
  prefs.synchronize();
}

base::SharedInstance<KVBandDataManager>& slot() {
  // Allocated once and not deleted, so no static destructor can remove the holder while pool
  // threads still use it at exit. The task system is started before the manager takes its
  // reference, and the manager must be made by make_shared because the queries call
  // shared_from_this.
  static auto* made = new base::SharedInstance<KVBandDataManager>([] {
    KVTaskSystem::run();
    return std::make_shared<KVBandDataManager>(KVTaskSystem::shared());
  });
  return *made;
}

}  // namespace

// One cloud fetch in flight: every query waiting for it reads its result.
struct KVBandDataManager::Fetch {
  std::atomic<int> result{-1};  // -1 not run, 0 failed, 1 succeeded
};

std::shared_ptr<KVBandDataManager> KVBandDataManager::shared() { return slot().get(); }
void KVBandDataManager::resetForTesting() { slot().reset(); }

KVBandDataManager::KVBandDataManager(KVTaskSystem& tasks) : tasks_(tasks) {}

// User id plus the Monday's date, so all days of one week share a state and accounts do not mix.
std::string KVBandDataManager::weekStateKey(base::Date date) {
  return base::stringWithFormat("%@%@", KVUserInfo::defaultUserInfo()->getUserId(), banddata::dayText(mondayOf(date)));
}

// The suffix keeps month and week apart when the first of a month is a Monday: for 1 June 2015
// both keys would otherwise be the same text.
std::string KVBandDataManager::monthStateKey(base::Date date) {
  return base::stringWithFormat("%@%@Month", KVUserInfo::defaultUserInfo()->getUserId(),
                                banddata::dayText(firstOfMonth(date)));
}

// --- dictionaries

int64_t KVBandDataManager::sleepMinutesOf(const KVBandDataModel& row) {
  if (!row.summaryOfBand) return 0;
  int64_t minutes = 0;
  // Both ends of a stage count, hence the + 1: a stage from 10 to 19 is 10 minutes.
  for (const KVSleepStage& stage : row.summaryOfBand->sleepStages) minutes += stage.endTime - stage.startTime + 1;
  return minutes;
}

// Gives nothing for a missing row, a row without a summary, or a day with no sleep stage, no stage
// with steps and zero total calories. dayQuery tells these apart afterwards by looking at the row
// itself.
std::optional<base::json> KVBandDataManager::bandDataModelToRetDict(const KVBandDataModel* row) {
  if (!row || !row->summaryOfBand) return std::nullopt;
  const KVBandSummary& s = *row->summaryOfBand;
  const bool anySteps =
      std::any_of(s.stepStages.begin(), s.stepStages.end(), [](const KVStepStage& st) { return st.stepCount > 0; });
  if (s.sleepStages.empty() && !anySteps && s.totalCalories == 0) return std::nullopt;

  base::json sleeps = base::json::array();
  for (const KVSleepStage& stage : s.sleepStages) {
    sleeps.push_back({{"startTime", stage.startTime}, {"stopTime", stage.endTime}, {"isDeepSleep", stage.isDeepSleep}});
  }
  base::json steps = base::json::array();
  for (const KVStepStage& stage : s.stepStages) {
    // Stages with a negative count are left out; those with 0 steps stay in the array.
    if (stage.stepCount < 0) continue;
    steps.push_back({{"startTime", stage.startTime},
                     {"stopTime", stage.endTime},
                     {"stepsNum", stage.stepCount},
                     {"calories", stage.calories}});
  }
  return base::json{
      {"dataDate", row->date.secondsSince1970},
      {"sleepStartTime", s.sleepStart},
      {"sleepStopTime", s.sleepStop},
      {"sleepAllTime", minutesAsleep(s)},
      {"deepSleepTime", s.sleepDeepCount},
      {"lightSleepTime", s.sleepLightCount},
      {"sleepDurationScore", s.sleepDurationScore},
      {"sleepStartScore", s.sleepStartScore},
      {"deepSleepRatioScore", s.deepSleepRatioScore},
      {"awakeDurationScore", s.awakeDurationScore},
      {"awakeNumScore", s.awakeNumScore},
      {"remRatioScore", s.remRatioScore},
      {"questionaireScore", s.questionaireScore},
      {"sleepQualityIndex", s.sleepQualityIndex},
      {"awakeCount", s.sleepAwakeCount},
      {"sleepArray", std::move(sleeps)},
      {"dayStepsNum", s.stepTotalCount},
      {"targetStepsNum", stepGoalOn(row->date)},
      {"distanceNum", s.stepDistance},
      {"caloriesNum", s.totalCalories},
      {"walkCaloriesNum", s.walkCalories},
      {"runCaloriesNum", s.runCalories},
      {"basalCaloriesNum", s.basalCalories},
      {"stepsArray", std::move(steps)},
  };
}

// Builds arrays of exactly seven entries, Monday first, and the week's totals. The rows must be in
// date order, since the search only moves forward. No rows, or more than seven, give nothing.
std::optional<base::json> KVBandDataManager::bandDataModelsToRetDictWithMonday(const std::vector<KVBandDataModel>& rows,
                                                                               base::Date date) {
  if (rows.empty() || rows.size() > 7) return std::nullopt;
  const base::Date monday = mondayOf(date);
  std::vector<std::string> days;
  for (int i = 0; i < 7; ++i) days.push_back(banddata::dayText(base::Calendar::dateByAddingDays(monday, i)));

  base::json sleepArray = base::json::array(), stepsArray = base::json::array(), goalsArray = base::json::array();
  auto addDay = [&](int64_t sleep, int64_t steps, int64_t goal) {
    sleepArray.push_back(sleep);
    stepsArray.push_back(steps);
    goalsArray.push_back(goal);
  };
  // Rows for Tuesday and Thursday: Tuesday is found at 1, so Monday is filled with zeros and next
  // becomes 2; Thursday is found at 3, so Wednesday is filled and next becomes 4; the loop after
  // the rows fills Friday to Sunday.
  size_t next = 0;  // the first day not yet filled
  int64_t sleepTotal = 0, withSleep = 0, stepsTotal = 0, distanceTotal = 0, calories = 0;
  std::optional<int64_t> lastSleep, earlyWake;
  for (const KVBandDataModel& row : rows) {
    // Starting at next also drops a second row for the same day, so no day is added or totalled
    // twice.
    auto at = std::find(days.begin() + static_cast<std::ptrdiff_t>(next), days.end(), row.dateText());
    // A row of another week, or out of order, has no place in the arrays.
    if (at == days.end()) continue;
    // Days without a row get 0 for the goal too, not the goal that was set for them.
    for (size_t i = next; i < static_cast<size_t>(at - days.begin()); ++i) addDay(0, 0, 0);
    next = static_cast<size_t>(at - days.begin()) + 1;

    const KVBandSummary s = row.summaryOfBand.value_or(KVBandSummary());
    const int64_t sleep = sleepMinutesOf(row);
    addDay(sleep, s.stepTotalCount, stepGoalOn(row.date));
    sleepTotal += sleep;
    // Only nights with sleep divide the average: 420, 0 and 480 minutes give 900 / 2 = 450, not
    // 300.
    if (sleep > 0) ++withSleep;
    stepsTotal += s.stepTotalCount;
    distanceTotal += s.stepDistance;
    // Cut toward zero after each day, as a whole number is kept.
    calories = static_cast<int64_t>(std::trunc(static_cast<double>(calories) + s.totalCalories - s.basalCalories));
    // The latest start and the earliest stop of the week. Values outside the limits are passed
    // over, or a no-sleep marker could win the comparison. If no day qualifies the result shows 0,
    // the same as a real time of 0.
    if (withinSleepLimits(s.sleepStart)) lastSleep = std::max(lastSleep.value_or(s.sleepStart), s.sleepStart);
    if (withinSleepLimits(s.sleepStop)) earlyWake = std::min(earlyWake.value_or(s.sleepStop), s.sleepStop);
  }
  for (size_t i = next; i < days.size(); ++i) addDay(0, 0, 0);

  return base::json{
      {"dataDate", date.secondsSince1970},       {"averageSleepTime", withSleep > 0 ? sleepTotal / withSleep : 0},
      {"lastSleepTime", lastSleep.value_or(0)},  {"earlyWakeTime", earlyWake.value_or(0)},
      {"weekSleepArray", std::move(sleepArray)}, {"weekStepsNum", stepsTotal},
      {"weekDistanceNum", distanceTotal},        {"weekCaloriesNum", calories},
      {"weekStepsArray", std::move(stepsArray)}, {"weekGoalsArray", std::move(goalsArray)},
  };
}

// Only a missing row gives nothing. A row with neither sleep nor activity gives an empty array,
// which the timeline queries report as success.
std::optional<base::json> KVBandDataManager::bandDataModelToTimelineArray(const KVBandDataModel* row) {
  if (!row) return std::nullopt;
  const KVBandSummary s = row->summaryOfBand.value_or(KVBandSummary());
  std::vector<base::json> items;
  const int64_t asleep = minutesAsleep(s);
  // Short sleep carries only its length, and from 120 minutes on the deep and light parts are
  // added: 119 gives sleepCount, 120 gives sleepSummary. Zero or negative results add no item.
  if (asleep > 0 && asleep < 120) {
    items.push_back(
        {{"type", "sleepCount"}, {"startTime", s.sleepStart}, {"endTime", s.sleepStop}, {"sleepAllTime", asleep}});
  } else if (asleep >= 120) {
    items.push_back({{"type", "sleepSummary"},
                     {"startTime", s.sleepStart},
                     {"endTime", s.sleepStop},
                     {"sleepAllTime", asleep},
                     {"deepSleepTime", s.sleepDeepCount},
                     {"lightSleepTime", s.sleepLightCount}});
  }
  for (const KVActiveStage& stage : s.activeStages) {
    items.push_back({{"type", stage.isRun ? "runSummary" : "walkSummary"},
                     {"startTime", stage.startTime},
                     {"endTime", stage.endTime},
                     {"stepsNum", stage.stepCount},
                     {"distanceNum", stage.stepDistance},
                     {"caloriesNum", stage.stepCalories}});
  }
  // The sort is stable and the sleep item was added first, so it stays ahead of an activity with
  // the same start time.
  std::stable_sort(items.begin(), items.end(), [](const base::json& a, const base::json& b) {
    return a["startTime"].get<int64_t>() < b["startTime"].get<int64_t>();
  });
  return base::json(items);
}

// --- fetch state and fetches

int64_t KVBandDataManager::readState(const std::string& key, const std::string& fetchName) {
  // Returns the saved state of a week or month. A key not yet present is saved as failed, which is
  // what lets the first query for that period fetch. The name must be the one fetchAndWait is
  // given for the same period, as it is looked up in fetches_.
  platform::Preferences& prefs = platform::Preferences::standard();
  std::lock_guard lock(mutex_);
  std::optional<base::json> value = prefs.objectForKey(key);
  if (!value) {
    writeState(key, kFetchFailed);
    return kFetchFailed;
  }
  const int64_t state = value->is_number_integer() ? value->get<int64_t>() : kFetchFailed;
  // Queued is believed only while this process has a fetch of that name. Without this check, a
  // process that ended during a fetch would leave the period queued, and dayQuery would not ask
  // for it again.
  if (state == kFetchQueued && !fetches_.count(fetchName)) {
    KVLOG(base::stringWithFormat("%@ was left queued by an earlier run; fetching again", key));
    return kFetchFailed;
  }
  return state;
}

// Runs the fetch as a named task and blocks until it is over; true only if the request succeeded
// in time. Queries for the same name share one Fetch record and one task, so they all read the
// same result. Without a state key, as from the timeline, the saved state is left alone.
bool KVBandDataManager::fetchAndWait(const std::string& name, const std::string& from, const std::string& to,
                                     const std::optional<std::string>& stateKey) {
  std::shared_ptr<Fetch> fetch;
  {
    std::lock_guard lock(mutex_);
    // A reference into the map, so assigning to it also stores the new record; a record already
    // there is joined.
    std::shared_ptr<Fetch>& entry = fetches_[name];
    if (!entry) entry = std::make_shared<Fetch>();
    fetch = entry;
    if (stateKey) writeState(*stateKey, kFetchQueued);
  }
  // Holds `this` as a raw pointer. The query that made it stays in task->wait() below, and the
  // pool lambda around that query keeps the manager alive.
  auto work = [this, fetch, name, from, to] {
    // Shared with the completion, which may still run after the wait has timed out and this lambda
    // has returned; locals held by reference would be gone by then.
    auto done = std::make_shared<platform::Event>();
    auto succeeded = std::make_shared<std::atomic<bool>>(false);
    BandNetworkTask().fetchBandDetailFromToCompeletionIsSynchronous(
        from, to,
        [done, succeeded](bool success, const std::optional<std::string>&, const base::json&, int64_t) {
          *succeeded = success;
          // Set after the result is stored, so the waiting thread cannot wake and read the old
          // value.
          done->set();
        },
        false);
    // A timeout counts as failure without looking at the answer, and an answer that comes later
    // changes nothing.
    const bool ok = done->waitFor(BandNetworkTask::kSynchronousWaitLimit) && *succeeded;
    std::lock_guard lock(mutex_);
    fetch->result = ok ? 1 : 0;
    auto entry = fetches_.find(name);
    // Removes only its own record, so one put there since for a newer fetch of the same name
    // survives.
    if (entry != fetches_.end() && entry->second == fetch) fetches_.erase(entry);
  };
  // A query of the same name already queued or running is waited for instead.
  std::shared_ptr<KVTask> task = tasks_.addTask(KVTask::initWithNameWork(name, work));
  task->wait();
  // Anything but 1 is a failure, including -1 for a record whose work has not run.
  const bool ok = fetch->result == 1;
  if (stateKey) {
    std::lock_guard lock(mutex_);
    writeState(*stateKey, ok ? kFetched : kFetchFailed);
  }
  return ok;
}

// --- queries

void KVBandDataManager::dataOnDayWithCallbackIsSynchronous(base::Date date, ModelCallback callback,
                                                           bool isSynchronous) {
  // The synchronous form answers from the store on the caller's thread and reports no data even
  // where a fetch might have found some. Only the other form can report a failed fetch.
  logStart();
  if (isSynchronous) {
    std::optional<KVBandDataModel> row = rowOf(date);
    std::optional<base::json> dict = bandDataModelToRetDict(ptr(row));
    logEnd();
    if (callback) callback(dict, dict ? kModelData : kModelNoData, date);
    return;
  }
  // The captured `self` keeps the manager alive until the query has called back, which happens on
  // a pool thread.
  platform::globalAsync(
      [self = shared_from_this(), date, callback = std::move(callback)] { self->dayQuery(date, callback); });
}

// Fetches the whole week, Monday to Sunday, but only when the day has no row and the week's state
// is failed. A week already fetched is not asked for again, so a day still missing from it is
// reported as no data.
void KVBandDataManager::dayQuery(base::Date date, const ModelCallback& callback) {
  const base::Date monday = mondayOf(date);
  const std::string name = base::stringWithFormat(kWeekFetchName, banddata::dayText(monday));
  const int64_t state = readState(weekStateKey(date), name);
  std::optional<KVBandDataModel> row = rowOf(date);
  bool fetched = false;
  if (state == kFetchFailed && !row) {
    fetched = fetchAndWait(name, banddata::dayText(monday),
                           banddata::dayText(base::Calendar::dateByAddingDays(monday, 6)), weekStateKey(date));
    row = rowOf(date);
  }
  std::optional<base::json> dict = bandDataModelToRetDict(ptr(row));
  int64_t type = kModelData;
  // A failed fetch is reported only when there is no row, this query fetched nothing and the week
  // was not fetched before. A row that holds nothing to show is no data.
  if (!dict) type = row || fetched || state == kFetched ? kModelNoData : kModelFetchFailed;
  // Queued on the pool, so it does not delay the answer. It passes the stored days to the progress
  // cache, whose count weekQuery compares with the stored rows.
  queryProgressOnDaysWithCallback(nullptr);
  logEnd();
  if (callback) callback(dict, type, date);
}

void KVBandDataManager::dataOnWeekWithCallbackIsSynchronous(base::Date date, ModelCallback callback,
                                                            bool isSynchronous) {
  logStart();
  if (isSynchronous) {
    base::Result<std::vector<KVBandDataModel>> rows = KVBandDataModel::modelsOfWeek(date);
    std::optional<base::json> dict =
        rows.ok() ? bandDataModelsToRetDictWithMonday(rows.value(), date) : std::optional<base::json>();
    // Here a week whose calories, steps and average sleep are all 0 counts as no data; weekQuery
    // would hand such a week over with its zeros.
    const bool empty =
        !dict || ((*dict)["weekCaloriesNum"] == 0 && (*dict)["weekStepsNum"] == 0 && (*dict)["averageSleepTime"] == 0);
    logEnd();
    if (callback) callback(empty ? std::nullopt : dict, empty ? kModelNoData : kModelData, date);
    return;
  }
  platform::globalAsync(
      [self = shared_from_this(), date, callback = std::move(callback)] { self->weekQuery(date, callback); });
}

// Fetches the whole month around the date when the store and the progress cache disagree about the
// week, then reads the week again. The state is kept per month for that reason, apart from the
// week states of dayQuery.
void KVBandDataManager::weekQuery(base::Date date, const ModelCallback& callback) {
  const base::Date first = firstOfMonth(date);
  const std::string name = base::stringWithFormat(kMonthFetchName, banddata::dayText(first));
  const int64_t state = readState(monthStateKey(date), name);
  base::Result<std::vector<KVBandDataModel>> rows = KVBandDataModel::modelsOfWeek(date);
  const int64_t cached = KVDayProgressCache::shareCache()->numberOfWeekWhichHasProgess(date);
  const int64_t count = rows.ok() ? static_cast<int64_t>(rows.value().size()) : 0;
  bool fetched = false;
  // A difference leads to a fetch whatever the saved state: 5 days in the cache against 7 rows is
  // enough. If both are 0, only a failed state does. A store that cannot be read counts as 0 rows.
  if (cached != count || (count == 0 && state == kFetchFailed)) {
    fetched = fetchAndWait(name, banddata::dayText(first), banddata::dayText(lastOfMonth(date)), monthStateKey(date));
    rows = KVBandDataModel::modelsOfWeek(date);
  }
  std::optional<base::json> dict;
  int64_t type = kModelNoData;
  if (!rows.ok()) {
    KVERR(base::stringWithFormat("cannot read the week of %@: %@", banddata::dayText(date), rows.error()));
    type = fetched || state == kFetched ? kModelNoData : kModelFetchFailed;
  } else {
    dict = bandDataModelsToRetDictWithMonday(rows.value(), date);
    // Once the rows can be read, an empty week is no data even if the fetch just failed; the fetch
    // outcome matters only in the branch above.
    type = dict ? kModelData : kModelNoData;
  }
  queryProgressOnDaysWithCallback(nullptr);
  logEnd();
  if (callback) callback(dict, type, date);
}

// The codes given to the callback are 0 with items, 1 when the fetch failed and 2 when there is no
// row; the synchronous form does not fetch and so gives only 0 or 2.
void KVBandDataManager::timelineOnDayWithCallbackIsSynchronous(base::Date date, TimelineCallback callback,
                                                               bool isSynchronous) {
  logStart();
  if (isSynchronous) {
    std::optional<KVBandDataModel> row = rowOf(date);
    std::optional<base::json> items = bandDataModelToTimelineArray(ptr(row));
    logEnd();
    if (!callback) return;
    if (items) return callback(0, items, "");
    return callback(2, std::nullopt, "No Data");
  }
  platform::globalAsync(
      [self = shared_from_this(), date, callback = std::move(callback)] { self->timelineQuery(date, callback); });
}

// Fetches on a missing row without asking the saved state, so each call for a day that stays
// missing sends a new request or joins one in flight. It uses the same fetch name as dayQuery and
// can therefore share its task.
void KVBandDataManager::timelineQuery(base::Date date, const TimelineCallback& callback) {
  std::optional<KVBandDataModel> row = rowOf(date);
  bool fetched = false;
  if (!row) {
    const base::Date monday = mondayOf(date);
    fetched = fetchAndWait(base::stringWithFormat(kWeekFetchName, banddata::dayText(monday)), banddata::dayText(monday),
                           banddata::dayText(base::Calendar::dateByAddingDays(monday, 6)), std::nullopt);
    row = rowOf(date);
  }
  std::optional<base::json> items = bandDataModelToTimelineArray(ptr(row));
  logEnd();
  if (!callback) return;
  if (items) return callback(0, items, "");
  if (fetched) return callback(2, std::nullopt, "No data");
  callback(1, std::nullopt, "RPC error");
}

// --- today

int64_t KVBandDataManager::stepsToday() {
  logStart();
  std::optional<KVBandDataModel> row = rowOf(now());
  const int64_t steps = row && row->summaryOfBand ? row->summaryOfBand->stepTotalCount : 0;
  KVDBG(base::stringWithFormat("Steps of today:%ld", steps));
  logEnd();
  return steps;
}

int64_t KVBandDataManager::distanceToday() {
  logStart();
  std::optional<KVBandDataModel> row = rowOf(now());
  const int64_t distance = row && row->summaryOfBand ? row->summaryOfBand->stepDistance : 0;
  KVDBG(base::stringWithFormat("Distance of today:%ld", distance));
  logEnd();
  return distance;
}

// Read from today's row, so the night is the one stored under the day it is asked on.
int64_t KVBandDataManager::sleepTimeLastNight() {
  logStart();
  std::optional<KVBandDataModel> row = rowOf(now());
  const int64_t minutes = row && row->summaryOfBand ? minutesAsleep(*row->summaryOfBand) : 0;
  logEnd();
  return minutes;
}

int64_t KVBandDataManager::deepSleepTimeLastNight() {
  logStart();
  std::optional<KVBandDataModel> row = rowOf(now());
  const int64_t minutes = row && row->summaryOfBand ? row->summaryOfBand->sleepDeepCount : 0;
  logEnd();
  return minutes;
}

int64_t KVBandDataManager::caloriesToday() {
  logStart();
  std::optional<KVBandDataModel> row = rowOf(now());
  const double calories = row && row->summaryOfBand ? row->summaryOfBand->totalCalories : 0;
  logEnd();
  // Cut toward zero, so 1234.9 gives 1234. The check comes first because converting NaN or
  // infinity to an integer is undefined.
  return std::isfinite(calories) ? static_cast<int64_t>(std::trunc(calories)) : 0;
}

// --- ranks

int64_t KVBandDataManager::rank(bool daily, int64_t steps, base::Date from, base::Date to, RankCallback callback) {
  // Returns the rank saved in the profile at once, while the new one arrives later through the
  // callback. The two can differ, and the first may be from an earlier day or week.
  auto profile = KVUserInfo::defaultUserInfo();
  const int64_t last = daily ? profile->getUserDailyStepRank() : profile->getUserWeekStepRank();
  auto completion = [daily, callback = std::move(callback)](bool success, const std::optional<std::string>&,
                                                            const base::json& data, int64_t) {
    // After a failed request the callback is not called at all. Without a callback the new rank is
    // not saved to the profile either.
    if (!success || !callback) return;
    // An answer that is not a whole number becomes rank 0 and is saved and passed on like any
    // other.
    const int64_t rank = data.is_number_integer() ? data.get<int64_t>() : 0;
    auto profile = KVUserInfo::defaultUserInfo();
    daily ? profile->updateUserDailyStepRank(rank) : profile->updateUserWeekStepRank(rank);
    if (!profile->saveToFile()) KVERR("the profile was not saved");
    callback(0, rank);
  };
  if (daily) {
    BandNetworkTask().getStepRankWithCountOnWithCompeletion(steps, from, std::move(completion));
  } else {
    BandNetworkTask().getStepRankWithCountFromToWithCompeletion(steps, from, to, std::move(completion));
  }
  return last;
}

int64_t KVBandDataManager::dailyRankRateOfStepsWithCallback(int64_t steps, RankCallback callback) {
  return rank(true, steps, now(), now(), std::move(callback));
}

int64_t KVBandDataManager::weekRankRateOfStepsWithCallback(int64_t steps, RankCallback callback) {
  // Six days back plus today makes seven days, both ends included.
  return rank(false, steps, base::Calendar::dateByAddingDays(now(), -6), now(), std::move(callback));
}

int64_t KVBandDataManager::dailyRankRateOfStepsOnDayWithCallback(int64_t steps, base::Date day, RankCallback callback) {
  return rank(true, steps, day, day, std::move(callback));
}

int64_t KVBandDataManager::weekRankRateOfStepsOnWeekWithCallback(int64_t steps, base::Date firstDay,
                                                                 RankCallback callback) {
  return rank(false, steps, firstDay, base::Calendar::dateByAddingDays(firstDay, 6), std::move(callback));
}

// --- over all records

int64_t KVBandDataManager::averageSteps(const std::vector<KVBandDataModel>& rows) {
  // Rows without a summary are left out of both the sum and the count, while a day with a summary
  // and 0 steps lowers the average. The division drops the remainder.
  int64_t steps = 0, days = 0;
  for (const KVBandDataModel& row : rows) {
    if (!row.summaryOfBand) continue;
    steps += row.summaryOfBand->stepTotalCount;
    ++days;
  }
  return days > 0 ? steps / days : 0;
}

// Divides by the nights with sleep, not by the days, as the week figures do; a day without sleep
// does not pull the average down.
int64_t KVBandDataManager::averageSleep(const std::vector<KVBandDataModel>& rows) {
  int64_t minutes = 0, nights = 0;
  for (const KVBandDataModel& row : rows) {
    if (!row.summaryOfBand) continue;
    const int64_t sleep = sleepMinutesOf(row);
    minutes += sleep;
    if (sleep > 0) ++nights;
  }
  return nights > 0 ? minutes / nights : 0;
}

// Each day is held against the goal of its own date, so a later change of goal need not touch
// earlier days. Unlike in averageSteps, a row without a summary takes part with 0 steps and counts
// if that day's goal is 0.
int64_t KVBandDataManager::goalDays(const std::vector<KVBandDataModel>& rows) {
  int64_t days = 0;
  for (const KVBandDataModel& row : rows) {
    const int64_t steps = row.summaryOfBand ? row.summaryOfBand->stepTotalCount : 0;
    if (steps >= stepGoalOn(row.date)) ++days;
  }
  return days;
}

// This and the two queries below need no `self`: the lambda uses only static helpers and its own
// callback.
void KVBandDataManager::queryAverageStepsWithCallback(ValueCallback callback) {
  logStart();
  platform::globalAsync([callback = std::move(callback)] {
    const int64_t average = averageSteps(allRows());
    logEnd();
    if (callback) callback(0, average, "");
  });
}

void KVBandDataManager::queryAverageSleepWithCallback(ValueCallback callback) {
  logStart();
  platform::globalAsync([callback = std::move(callback)] {
    const int64_t average = averageSleep(allRows());
    logEnd();
    if (callback) callback(0, average, "");
  });
}

void KVBandDataManager::queryGoalDaysWithCallback(ValueCallback callback) {
  logStart();
  platform::globalAsync([callback = std::move(callback)] {
    const int64_t days = goalDays(allRows());
    logEnd();
    if (callback) callback(0, days, "");
  });
}

// Hands every stored day to the progress cache and refreshes it once at the end, not after each
// day. The callback may be null, as from the day and week queries; otherwise it gets an empty
// object, since the result lies in the cache.
void KVBandDataManager::queryProgressOnDaysWithCallback(ValueCallback callback) {
  platform::globalAsync([callback = std::move(callback)] {
    std::shared_ptr<KVDayProgressCache> cache = KVDayProgressCache::shareCache();
    for (const KVBandDataModel& row : allRows()) cache->cacheProgress(&row);
    cache->refreshProgress();
    if (callback) callback(0, base::json::object(), "");
  });
}
