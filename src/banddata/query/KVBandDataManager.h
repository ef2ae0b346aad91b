#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Json.h"

class KVBandDataModel;
class KVTaskSystem;

// The screens' questions about stored band data: one day, one week or a
// day's timeline as dictionaries, today's figures, step ranks and figures
// over all stored days. A day or week without records may first be fetched
// from the cloud as a named task of the task system (one request a week for
// day and timeline queries, a month for week queries).
//
// Fetch state per user in the standard preferences: 0 nothing fetched or the
// last fetch failed, 1 queued, 2 fetched; a day query reads its week's key
// ("<user id><Monday yyyy-MM-dd>"), a week query its month's
// ("<user id><first day yyyy-MM-dd>Month"). A state 1 counts only while this
// process holds that fetch: one left by a process that ended mid-fetch reads
// as 0, so the week or month is fetched again.
//
// Dictionary dates ("dataDate") are seconds since 1970. Synchronous forms run
// on the caller's thread and read the database only; asynchronous forms run
// on the global pool, may fetch first and call back there. Any thread.
class KVBandDataManager : public std::enable_shared_from_this<KVBandDataManager> {
 public:
  enum ModelType : int64_t { kModelData = 0, kModelNoData = 1, kModelFetchFailed = 2 };

  // The display model's inputs: the dictionary (nothing for types 1 and 2),
  // its type and the date asked for.
  using ModelCallback = std::function<void(const std::optional<base::json>& dict, int64_t type, base::Date date)>;
  // Timeline: code 0 with the items; 2 "No Data"/"No data"; 1 "RPC error".
  using TimelineCallback =
      std::function<void(int64_t code, const std::optional<base::json>& items, const std::string& message)>;
  // Figures over all records: code 0 and a number (an empty object for the progress).
  using ValueCallback = std::function<void(int64_t code, const base::json& value, const std::string& message)>;
  // A new rank: code 0 and the whole percent of users beaten.
  using RankCallback = std::function<void(int64_t code, int64_t rank)>;

  static constexpr const char* kWeekFetchName = "fetch a week raw data from %@";
  static constexpr const char* kMonthFetchName = "fetch a month raw data from %@";

  static std::shared_ptr<KVBandDataManager> shared();
  static void resetForTesting();
  // A manager over a task system of its own (tests; held by a shared
  // pointer, as the asynchronous forms keep it alive); shared() uses the
  // application's.
  explicit KVBandDataManager(KVTaskSystem& tasks);

  // --- dictionaries (pure)
  static std::optional<base::json> bandDataModelToRetDict(const KVBandDataModel* row);
  static std::optional<base::json> bandDataModelsToRetDictWithMonday(const std::vector<KVBandDataModel>& rows,
                                                                     base::Date date);
  static std::optional<base::json> bandDataModelToTimelineArray(const KVBandDataModel* row);
  // Minutes asleep: the sum over the sleep stages of end - start + 1.
  static int64_t sleepMinutesOf(const KVBandDataModel& row);

  // --- queries
  void dataOnDayWithCallbackIsSynchronous(base::Date date, ModelCallback callback, bool isSynchronous);
  void dataOnWeekWithCallbackIsSynchronous(base::Date date, ModelCallback callback, bool isSynchronous);
  void timelineOnDayWithCallbackIsSynchronous(base::Date date, TimelineCallback callback, bool isSynchronous);

  // --- today, from today's record; 0 without one
  int64_t stepsToday();
  int64_t distanceToday();
  int64_t sleepTimeLastNight();
  int64_t deepSleepTimeLastNight();
  int64_t caloriesToday();

  // --- ranks: the last stored rank at once; a callback, when given, gets the
  // new rank after it is stored (never on failure).
  int64_t dailyRankRateOfStepsWithCallback(int64_t steps, RankCallback callback);
  int64_t weekRankRateOfStepsWithCallback(int64_t steps, RankCallback callback);
  int64_t dailyRankRateOfStepsOnDayWithCallback(int64_t steps, base::Date day, RankCallback callback);
  int64_t weekRankRateOfStepsOnWeekWithCallback(int64_t steps, base::Date firstDay, RankCallback callback);

  // --- over all records, on the global pool; the callback may be absent
  void queryAverageStepsWithCallback(ValueCallback callback);
  void queryAverageSleepWithCallback(ValueCallback callback);
  void queryGoalDaysWithCallback(ValueCallback callback);
  void queryProgressOnDaysWithCallback(ValueCallback callback);

  // The pure figures behind the four above.
  static int64_t averageSteps(const std::vector<KVBandDataModel>& rows);
  static int64_t averageSleep(const std::vector<KVBandDataModel>& rows);
  static int64_t goalDays(const std::vector<KVBandDataModel>& rows);

  static std::string weekStateKey(base::Date date);
  static std::string monthStateKey(base::Date date);

 private:
  struct Fetch;
  // Runs (or joins) the named fetch of from..to and waits for it; true when
  // it succeeded. A state key gets 1 before and 2 or 0 after.
  bool fetchAndWait(const std::string& name, const std::string& from, const std::string& to,
                    const std::optional<std::string>& stateKey);
  // The key's state; 0 when absent (written) or when a 1 belongs to no fetch
  // of this process.
  int64_t readState(const std::string& key, const std::string& fetchName);
  void dayQuery(base::Date date, const ModelCallback& callback);
  void weekQuery(base::Date date, const ModelCallback& callback);
  void timelineQuery(base::Date date, const TimelineCallback& callback);
  int64_t rank(bool daily, int64_t steps, base::Date from, base::Date to, RankCallback callback);

  KVTaskSystem& tasks_;
  std::mutex mutex_;                                       // guards fetches_ and the state writes that go with them
  std::map<std::string, std::shared_ptr<Fetch>> fetches_;  // by task name, while in flight
};
