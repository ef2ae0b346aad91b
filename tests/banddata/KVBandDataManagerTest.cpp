/*
 * Checks how KVBandDataManager turns stored day summaries into dictionaries, timelines and
 * figures, and how its queries choose between the database and the cloud. The first group of tests
 * calls the static conversions on rows built in memory. The second runs a manager over a real
 * database, a task system and a loopback cloud, where an asynchronous query for missing days
 * fetches their week or month and answers through a callback. The callbacks store their answers
 * under the fixture's mutex, and settle() lets all work end before a test reads them.
 */
#include "banddata/query/KVBandDataManager.h"

#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>

#include "BandCloudHome.h"
#include "DayMinutes.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/KVDayGoalSource.h"
#include "banddata/MinuteSample.h"
#include "banddata/query/KVDayProgressCache.h"
#include "devcloud/Envelope.h"
#include "foundation/KVTaskSystem.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"

namespace tarlin::test {
namespace {

// Marks a missing sleep time. Zero cannot serve for that, since it is a valid start at midnight.
constexpr int64_t kNoSleep = KVBandSummary::kNoSleep;
using Ints = std::vector<int64_t>;

// Times are minutes from the day's midnight and negative on the evening before: -60 is 23:00.
KVBandSummary sleepDay(int64_t start, int64_t stop, int64_t awake, std::vector<KVSleepStage> stages = {}) {
  KVBandSummary s;
  s.sleepStart = start;
  s.sleepStop = stop;
  s.sleepAwakeCount = awake;
  s.sleepStages = std::move(stages);
  return s;
}

// All steps go into one stage from 10:00 to 10:59, minutes 600 to 659. With no steps there is no
// stage either, so such a day can count as empty; the sleep times keep their defaults.
KVBandSummary stepDay(int64_t steps, double calories = 0, double basal = 0) {
  KVBandSummary s;
  s.stepTotalCount = steps;
  s.totalCalories = calories;
  s.basalCalories = basal;
  if (steps > 0) s.stepStages = {KVStepStage::initWithStartEndStepsCalories(600, 659, steps, 10)};
  return s;
}

KVBandDataModel row(const std::string& text, std::optional<KVBandSummary> summary) {
  // A text that does not parse gives a default date and does not stop the test.
  KVBandDataModel day(banddata::dayFromText(text).valueOr(base::Date{}));
  day.source = KVBandDataModel::kSourceBand;
  day.summaryOfBand = std::move(summary);
  return day;
}

// Dictionaries and figures: plain values, no database.
class KVBandDataManagerDictTest : public BandDataHome {
 protected:
  void SetUp() override {
    BandDataHome::SetUp();
    KVDayGoalSource::registerSource(std::make_shared<FixedGoals>(9000, 2000));
  }
};

TEST_F(KVBandDataManagerDictTest, ADayDictionaryCarriesTheSummaryAndTheGoalInForce) {
  KVBandSummary s = sleepDay(
      -60, 420, 20,
      {KVSleepStage::initWithStartEndIsDeep(-60, 99, true), KVSleepStage::initWithStartEndIsDeep(100, 420, false)});
  s.sleepDeepCount = 160;
  s.sleepLightCount = 300;
  s.sleepQualityIndex = 81.5;
  s.stepTotalCount = 4321;
  // Must not show up in the dictionary: targetStepsNum is 9000, from the registered goal source,
  // whatever goal the summary stored.
  s.stepGoal = 7000;
  s.stepDistance = 3100;
  s.totalCalories = 1800.5;
  s.walkCalories = 120.25;
  s.runCalories = 30;
  s.basalCalories = 1650.25;
  // The second stage has -1 steps and is left out of stepsArray below.
  s.stepStages = {KVStepStage::initWithStartEndStepsCalories(480, 539, 4321, 120),
                  KVStepStage::initWithStartEndStepsCalories(540, 599, -1, 0)};
  KVBandDataModel day = row("2026-03-02", s);
  std::optional<base::json> dict = KVBandDataManager::bandDataModelToRetDict(&day);
  ASSERT_TRUE(dict);
  EXPECT_EQ((*dict)["dataDate"], day.date.secondsSince1970);
  EXPECT_EQ((*dict)["sleepStartTime"], -60);
  EXPECT_EQ((*dict)["sleepStopTime"], 420);
  // From start to stop without the time awake: 420 - (-60) - 20 = 460.
  EXPECT_EQ((*dict)["sleepAllTime"], 460);
  EXPECT_EQ((*dict)["deepSleepTime"], 160);
  EXPECT_EQ((*dict)["lightSleepTime"], 300);
  EXPECT_EQ((*dict)["awakeCount"], 20);
  EXPECT_EQ((*dict)["sleepQualityIndex"], 81.5);
  EXPECT_EQ((*dict)["sleepArray"], base::json::parse(R"([{"startTime":-60,"stopTime":99,"isDeepSleep":true},
                                                         {"startTime":100,"stopTime":420,"isDeepSleep":false}])"));
  EXPECT_EQ((*dict)["dayStepsNum"], 4321);
  EXPECT_EQ((*dict)["targetStepsNum"], 9000);
  EXPECT_EQ((*dict)["distanceNum"], 3100);
  EXPECT_EQ((*dict)["caloriesNum"], 1800.5);
  EXPECT_EQ((*dict)["walkCaloriesNum"], 120.25);
  EXPECT_EQ((*dict)["runCaloriesNum"], 30.0);
  EXPECT_EQ((*dict)["basalCaloriesNum"], 1650.25);
  EXPECT_EQ((*dict)["stepsArray"],
            base::json::parse(R"([{"startTime":480,"stopTime":539,"stepsNum":4321,"calories":120}])"));
}

TEST_F(KVBandDataManagerDictTest, AnEmptyDayHasNoDictionary) {
  KVBandSummary zeroSteps;
  // A stage without steps does not make a day worth showing, whereas calories alone do, as the
  // 1500 below.
  zeroSteps.stepStages = {KVStepStage::initWithStartEndStepsCalories(0, 59, 0, 0)};
  KVBandDataModel noSummary = row("2026-03-02", std::nullopt);
  KVBandDataModel empty = row("2026-03-02", zeroSteps);
  EXPECT_FALSE(KVBandDataManager::bandDataModelToRetDict(nullptr));
  EXPECT_FALSE(KVBandDataManager::bandDataModelToRetDict(&noSummary));
  EXPECT_FALSE(KVBandDataManager::bandDataModelToRetDict(&empty));
  KVBandDataModel caloriesOnly = row("2026-03-02", stepDay(0, 1500));
  std::optional<base::json> dict = KVBandDataManager::bandDataModelToRetDict(&caloriesOnly);
  ASSERT_TRUE(dict);
  EXPECT_EQ((*dict)["sleepAllTime"], 0);  // no sleep: both times are the marker
}

TEST_F(KVBandDataManagerDictTest, AWeekPlacesItsDaysMondayFirstWithZerosBetween) {
  KVBandSummary tuesday = stepDay(5000, 2000.7, 1900);  // 100.7 active
  tuesday.sleepStart = -90;
  tuesday.sleepStop = 400;
  // Both ends of a stage count: 329 - (-90) + 1 = 420. The week adds up the stages; stop minus
  // start would give 490.
  tuesday.sleepStages = {KVSleepStage::initWithStartEndIsDeep(-90, 329, true)};  // 420 minutes
  KVBandSummary friday = stepDay(7000, 2100.6, 1900);                            // 200.6 active
  friday.sleepStart = -1441;
  friday.sleepStop = 380;
  friday.sleepStages = {KVSleepStage::initWithStartEndIsDeep(-20, 379, false)};  // 400 minutes
  KVBandSummary saturday = stepDay(100);                                         // no sleep
  std::optional<base::json> week = KVBandDataManager::bandDataModelsToRetDictWithMonday(
      {row("2026-03-03", tuesday), row("2026-03-06", friday), row("2026-03-07", saturday)},
      BandDataHome::at("2026-03-05", 15, 0));
  ASSERT_TRUE(week);
  // The date passed in comes back unchanged, with its time of day, and is not moved to the Monday.
  EXPECT_EQ((*week)["dataDate"], BandDataHome::at("2026-03-05", 15, 0).secondsSince1970);
  EXPECT_EQ((*week)["weekSleepArray"], base::json(Ints{0, 420, 0, 0, 400, 0, 0}));
  EXPECT_EQ((*week)["weekStepsArray"], base::json(Ints{0, 5000, 0, 0, 7000, 100, 0}));
  // The goal appears on days that have a row, also when it was missed as on Saturday; days without
  // a row hold 0.
  EXPECT_EQ((*week)["weekGoalsArray"], base::json(Ints{0, 9000, 0, 0, 9000, 9000, 0}));
  // Days without sleep do not pull the average down: (420 + 400) / 2 = 410, not a seventh or a
  // third of the sum.
  EXPECT_EQ((*week)["averageSleepTime"], 410);
  EXPECT_EQ((*week)["lastSleepTime"], -90);  // -1441 is out of range
  // The earlier of the two stops, 400 and 380. Friday's stop counts although its start was
  // rejected.
  EXPECT_EQ((*week)["earlyWakeTime"], 380);
  EXPECT_EQ((*week)["weekStepsNum"], 12100);
  // Each day is cut to whole calories before adding: 100 + 200 + 0 = 300. Adding first would give
  // 301.3.
  EXPECT_EQ((*week)["weekCaloriesNum"], 300);
}

TEST_F(KVBandDataManagerDictTest, AWeekWithoutSleepOrWithTooManyRows) {
  // Weeks begin on Monday, so this day takes the last of the seven places.
  std::optional<base::json> week = KVBandDataManager::bandDataModelsToRetDictWithMonday(
      {row("2026-03-08", stepDay(10))}, BandDataHome::day("2026-03-08"));  // a Sunday
  ASSERT_TRUE(week);
  EXPECT_EQ((*week)["weekStepsArray"], base::json(Ints{0, 0, 0, 0, 0, 0, 10}));
  EXPECT_EQ((*week)["lastSleepTime"], 0);
  EXPECT_EQ((*week)["earlyWakeTime"], 0);
  EXPECT_EQ((*week)["averageSleepTime"], 0);

  std::vector<KVBandDataModel> eight;
  // The 2nd to the 9th make eight rows, one more than a week holds. The whole list is then
  // refused, not shortened.
  for (int d = 2; d <= 9; ++d) eight.push_back(row("2026-03-0" + std::to_string(d), stepDay(1)));
  EXPECT_FALSE(KVBandDataManager::bandDataModelsToRetDictWithMonday(eight, BandDataHome::day("2026-03-02")));
  EXPECT_FALSE(KVBandDataManager::bandDataModelsToRetDictWithMonday({}, BandDataHome::day("2026-03-02")));
}

TEST_F(KVBandDataManagerDictTest, TheTimelineHasOneSleepItemByLengthAndTheActivitiesInOrder) {
  struct Case {
    int64_t start, stop, awake;
    std::optional<std::string> type;
  };
  // The type changes at 120 minutes of sleep, counted without the time awake: 130 - 10 = 120 is a
  // summary, while 125 - 6 = 119 is still a count. A length of zero or missing times give no item.
  const Case cases[] = {
      {0, 119, 0, "sleepCount"}, {0, 130, 10, "sleepSummary"},
      {0, 125, 6, "sleepCount"}, {kNoSleep, kNoSleep, 0, std::nullopt},
      {10, 10, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    KVBandDataModel day = row("2026-03-02", sleepDay(c.start, c.stop, c.awake));
    base::json items = *KVBandDataManager::bandDataModelToTimelineArray(&day);
    if (!c.type) {
      EXPECT_TRUE(items.empty()) << c.stop;
      continue;
    }
    ASSERT_EQ(items.size(), 1u) << c.stop;
    EXPECT_EQ(items[0]["type"], *c.type);
    EXPECT_EQ(items[0]["sleepAllTime"], c.stop - c.start - c.awake);
  }

  KVBandSummary s = sleepDay(-60, 400, 0);
  s.sleepDeepCount = 200;
  s.sleepLightCount = 260;
  // Given with the later stage first, to show that the timeline sorts by start: the walk at 480
  // comes before the run at 1080. The last argument decides between the two types.
  s.activeStages = {KVActiveStage::initWithStartEndStepsDistanceCaloriesIsRun(1080, 1109, 4000, 5200, 300, true),
                    KVActiveStage::initWithStartEndStepsDistanceCaloriesIsRun(480, 509, 2500, 1800, 90, false)};
  KVBandDataModel day = row("2026-03-02", s);
  EXPECT_EQ(*KVBandDataManager::bandDataModelToTimelineArray(&day), base::json::parse(R"([
    {"type":"sleepSummary","startTime":-60,"endTime":400,"sleepAllTime":460,"deepSleepTime":200,"lightSleepTime":260},
    {"type":"walkSummary","startTime":480,"endTime":509,"stepsNum":2500,"distanceNum":1800,"caloriesNum":90},
    {"type":"runSummary","startTime":1080,"endTime":1109,"stepsNum":4000,"distanceNum":5200,"caloriesNum":300}])"));
  // No day gives no array at all, unlike a day without sleep or activity, which gives an empty
  // one.
  EXPECT_FALSE(KVBandDataManager::bandDataModelToTimelineArray(nullptr));
}

TEST_F(KVBandDataManagerDictTest, FiguresOverAllRecordsSkipDaysWithoutSummary) {
  KVBandSummary n1 = stepDay(9000);
  n1.sleepStages = {KVSleepStage::initWithStartEndIsDeep(0, 419, true)};
  KVBandSummary n2 = stepDay(3000);
  KVBandSummary n3 = stepDay(12001);
  n3.sleepStages = {KVSleepStage::initWithStartEndIsDeep(0, 399, false)};
  std::vector<KVBandDataModel> rows = {row("2026-03-01", n1), row("2026-03-02", n2), row("2026-03-03", n3),
                                       row("2026-03-04", std::nullopt)};
  // (9000 + 3000 + 12001) / 3 is 8000.33, cut to 8000. Counting the row without a summary would
  // give 6000.
  EXPECT_EQ(KVBandDataManager::averageSteps(rows), 8000);
  // Two days have sleep stages, of 420 and 400 minutes; the day without any is not counted.
  EXPECT_EQ(KVBandDataManager::averageSleep(rows), 410);
  // A day that meets the goal exactly counts: 9000 and 12001 reach it, 3000 does not.
  EXPECT_EQ(KVBandDataManager::goalDays(rows), 2);
  EXPECT_EQ(KVBandDataManager::averageSteps({}), 0);
  EXPECT_EQ(KVBandDataManager::averageSleep({row("2026-03-02", stepDay(5))}), 0);
}

// Queries over the real database, the task system and the loopback cloud.
class KVBandDataManagerTest : public BandCloudHome {
 protected:
  void SetUp() override {
    BandCloudHome::SetUp();
    KVDayGoalSource::registerSource(std::make_shared<FixedGoals>(9000, 2000));
    progress = std::make_shared<KVInMemoryDayProgressCache>();
    KVDayProgressCache::registerCache(progress);
    tasks = std::make_unique<KVTaskSystem>();
    tasks->start();
    manager = std::make_shared<KVBandDataManager>(*tasks);
  }

  void TearDown() override {
    // Running queries still use the task system and write into this fixture, so they end first.
    // The manager then goes before the task system it was built on.
    settle();
    manager.reset();
    tasks.reset();
    BandCloudHome::TearDown();
  }

  // What a day or week callback received. The type is 0 for data, 1 for no data and 2 for a failed
  // fetch or one that is already queued; -1 stays when no answer came.
  struct Model {
    std::optional<base::json> dict;
    int64_t type = -1;
    base::Date date;
  };
  // The codes differ from those of Model: here 0 comes with items, 1 is a failed fetch and 2 is no
  // data.
  struct Timeline {
    int64_t code = -1;
    std::optional<base::json> items;
    std::string message;
  };

  // Lets the queries, their tasks and requests run to the end.
  static void settle() {
    platform::runFor(1);
    platform::runUntilIdle();
  }

  // The callback keeps a reference to the optional, which therefore has to live until the answer
  // is in. While it is empty the query has not answered, and the test with the held fetch relies
  // on that.
  KVBandDataManager::ModelCallback into(std::optional<Model>& out) {
    return [this, &out](const std::optional<base::json>& dict, int64_t type, base::Date date) {
      std::lock_guard lock(mutex);
      out = Model{dict, type, date};
    };
  }
  KVBandDataManager::TimelineCallback into(std::optional<Timeline>& out) {
    return [this, &out](int64_t code, const std::optional<base::json>& items, const std::string& message) {
      std::lock_guard lock(mutex);
      out = Timeline{code, items, message};
    };
  }

  // Asks for a day without the synchronous flag and waits for the answer. A missing answer is
  // recorded as a failure and returned as a Model of type -1, so the caller can carry on.
  Model dayAsync(const std::string& text) {
    std::optional<Model> out;
    manager->dataOnDayWithCallbackIsSynchronous(day(text), into(out), false);
    settle();
    EXPECT_TRUE(out) << text;
    return out.value_or(Model{});
  }

  // Minutes the cloud holds for a day: a night and a day with a walk and a run.
  void cloudHoldsDay(const std::string& text) {
    base::Bytes bytes = dayAfterNight().bytes();
    band->setDay(userId, text, devcloud::BandDataService::Day{"", std::string(bytes.begin(), bytes.end())});
  }

  // Keeps the GET requests for details and drops others to the same path, so that the counts in
  // the tests stand for fetches of days alone.
  std::vector<devcloud::Request> detailFetches() const {
    std::vector<devcloud::Request> found;
    for (const auto& r : requestsTo("/v1/data/band.json")) {
      if (r.method == "GET" && r.paramOr("query_type") == "detail") found.push_back(r);
    }
    return found;
  }

  // The request is answered, but with an error code in the envelope. This lasts until the handler
  // is restored.
  void failBandData() {
    cloud.setHandler("GET", "/v1/data/band.json",
                     [](const devcloud::Request&) { return devcloud::envelopeReply(5, "storage down", nullptr); });
  }

  // Reads the stored state of a week or month: 0 after a failed fetch, 1 while one is queued, 2
  // once one succeeded, even without finding data. The result is empty when nothing was stored
  // under the key.
  static std::optional<base::json> stateOf(const std::string& key) {
    return platform::Preferences::standard().objectForKey(key);
  }

  std::mutex mutex;  // guards what the callbacks write
  std::shared_ptr<KVInMemoryDayProgressCache> progress;
  std::unique_ptr<KVTaskSystem> tasks;
  std::shared_ptr<KVBandDataManager> manager;
};

TEST_F(KVBandDataManagerTest, StateKeysNameTheUserAndTheWeekOrMonth) {
  // 2026-03-08 is a Sunday and still belongs to the week from Monday, 2026-03-02. The suffix on
  // month keys keeps them apart from week keys when a month begins on a Monday, as 2026-06-01
  // does.
  EXPECT_EQ(KVBandDataManager::weekStateKey(day("2026-03-08")), userId + "2026-03-02");
  EXPECT_EQ(KVBandDataManager::weekStateKey(day("2026-03-04")), userId + "2026-03-02");
  EXPECT_EQ(KVBandDataManager::monthStateKey(day("2026-03-31")), userId + "2026-03-01Month");
}

TEST_F(KVBandDataManagerTest, SynchronousQueriesReadTheDatabaseOnly) {
  ASSERT_TRUE(row("2026-03-02", stepDay(4000, 1900, 1800)).save().ok());
  std::optional<Model> dayModel, missing, weekModel, emptyWeek;
  // With true the callback runs before the call returns, so this test reads the answers without
  // settle().
  manager->dataOnDayWithCallbackIsSynchronous(day("2026-03-02"), into(dayModel), true);
  manager->dataOnDayWithCallbackIsSynchronous(day("2026-03-03"), into(missing), true);
  manager->dataOnWeekWithCallbackIsSynchronous(day("2026-03-04"), into(weekModel), true);
  // This week has a row, but its summary is empty. That is answered like a week without rows.
  ASSERT_TRUE(row("2026-02-24", KVBandSummary()).save().ok());
  manager->dataOnWeekWithCallbackIsSynchronous(day("2026-02-24"), into(emptyWeek), true);
  ASSERT_TRUE(dayModel && missing && weekModel && emptyWeek);
  EXPECT_EQ(dayModel->type, 0);
  EXPECT_EQ((*dayModel->dict)["dayStepsNum"], 4000);
  EXPECT_EQ(missing->type, 1);
  EXPECT_EQ(missing->date, day("2026-03-03"));
  EXPECT_EQ(weekModel->type, 0);
  EXPECT_EQ((*weekModel->dict)["weekStepsArray"][0], 4000);
  EXPECT_EQ(emptyWeek->type, 1);  // every figure 0
  std::optional<Timeline> timeline;
  manager->timelineOnDayWithCallbackIsSynchronous(day("2026-03-05"), into(timeline), true);
  ASSERT_TRUE(timeline);
  EXPECT_EQ(timeline->code, 2);
  // The synchronous answer is spelled with a capital D; the one after a fetch is "No data". The
  // texts are compared exactly.
  EXPECT_EQ(timeline->message, "No Data");
  EXPECT_TRUE(requestsTo("/v1/data/band.json").empty());
}

TEST_F(KVBandDataManagerTest, AMissingDayFetchesItsWeekOnceThenKnowsItHasNoData) {
  cloudHoldsDay("2026-02-24");
  Model tuesday = dayAsync("2026-02-24");
  ASSERT_EQ(detailFetches().size(), 1u);
  // One missing day brings in its whole week, from Monday to Sunday, here across the end of the
  // month.
  EXPECT_EQ(detailFetches()[0].paramOr("from_date"), "2026-02-23");
  EXPECT_EQ(detailFetches()[0].paramOr("to_date"), "2026-03-01");
  EXPECT_EQ(tuesday.type, 0);
  EXPECT_GT((*tuesday.dict)["dayStepsNum"].get<int64_t>(), 0);
  EXPECT_EQ(stateOf(KVBandDataManager::weekStateKey(day("2026-02-24"))), base::json(2));

  // Same week as the Tuesday, and its state is now 2. The day is missing from the database, so the
  // answer is no data without asking the cloud again.
  Model thursday = dayAsync("2026-02-26");
  EXPECT_EQ(thursday.type, 1);
  EXPECT_EQ(detailFetches().size(), 1u);
  // The calendar's progress was refreshed from the stored days.
  EXPECT_TRUE(progress->progressOnDay(day("2026-02-24")));
  EXPECT_GT(progress->refreshCount(), 0);
}

TEST_F(KVBandDataManagerTest, AFetchThatFindsNothingOrFailsReportsNoDataOrFailure) {
  Model nothing = dayAsync("2026-02-17");
  EXPECT_EQ(nothing.type, 1);
  // A fetch that succeeds without data still marks the week as fetched, unlike the failure below,
  // which leaves 0 and so permits another try.
  EXPECT_EQ(stateOf(KVBandDataManager::weekStateKey(day("2026-02-17"))), base::json(2));

  failBandData();
  Model failed = dayAsync("2026-02-10");
  EXPECT_EQ(failed.type, 2);
  EXPECT_EQ(stateOf(KVBandDataManager::weekStateKey(day("2026-02-10"))), base::json(0));
  cloud.restoreHandler("GET", "/v1/data/band.json");
  cloudHoldsDay("2026-02-10");
  Model again = dayAsync("2026-02-10");  // state 0: asked again
  EXPECT_EQ(again.type, 0);
  // One for the empty week, one that failed and one that was asked again.
  EXPECT_EQ(detailFetches().size(), 3u);
}

TEST_F(KVBandDataManagerTest, AHeldFetchIsSharedAndItsQueuedStateAnswersFailureAtOnce) {
  cloudHoldsDay("2026-02-23");
  auto gate = std::make_shared<platform::Event>();
  // Occupies the task system until the gate opens, so the fetch queued behind it cannot start and
  // its state stays at 1.
  tasks->addTask(KVTask::initWithNameWork("hold", [gate] { gate->wait(); }));
  std::optional<Model> monday, tuesday;
  std::optional<Timeline> wednesday;
  manager->dataOnDayWithCallbackIsSynchronous(day("2026-02-23"), into(monday), false);
  settle();
  EXPECT_EQ(stateOf(KVBandDataManager::weekStateKey(day("2026-02-23"))), base::json(1));
  // The second day query sees the queued state and answers 2 at once. The timeline query does not
  // go by that state: it joins the waiting fetch and answers together with the first query.
  manager->dataOnDayWithCallbackIsSynchronous(day("2026-02-24"), into(tuesday), false);
  manager->timelineOnDayWithCallbackIsSynchronous(day("2026-02-25"), into(wednesday), false);
  settle();
  {
    // The held queries are still open here, so the answers are read under the mutex their
    // callbacks take.
    std::lock_guard lock(mutex);
    ASSERT_TRUE(tuesday);
    EXPECT_EQ(tuesday->type, 2);  // queued, not waited for
    EXPECT_FALSE(monday);
    EXPECT_FALSE(wednesday);
  }
  gate->set();
  settle();
  ASSERT_TRUE(monday && wednesday);
  EXPECT_EQ(monday->type, 0);
  EXPECT_EQ(wednesday->code, 2);  // the shared fetch succeeded without that day
  EXPECT_EQ(wednesday->message, "No data");
  EXPECT_EQ(detailFetches().size(), 1u);
  EXPECT_EQ(stateOf(KVBandDataManager::weekStateKey(day("2026-02-23"))), base::json(2));
}

TEST_F(KVBandDataManagerTest, AQueuedStateLeftByAnEarlierRunDoesNotBlockTheWeek) {
  cloudHoldsDay("2026-02-18");
  // Stands for a run that ended with its fetch still queued. The stored 1 alone must not count as
  // a fetch under way, or each later query for this week would answer 2.
  platform::Preferences::standard().setObjectForKey(1, KVBandDataManager::weekStateKey(day("2026-02-18")));
  Model model = dayAsync("2026-02-18");
  EXPECT_EQ(model.type, 0);
  EXPECT_EQ(detailFetches().size(), 1u);
}

TEST_F(KVBandDataManagerTest, AWeekQueryFetchesItsMonthWhenTheCalendarDisagrees) {
  cloudHoldsDay("2026-02-10");
  std::optional<Model> week;
  manager->dataOnWeekWithCallbackIsSynchronous(day("2026-02-12"), into(week), false);
  settle();
  ASSERT_TRUE(week);
  ASSERT_EQ(detailFetches().size(), 1u);
  // A week query fetches the whole month around the week, where a day query fetches just the week.
  EXPECT_EQ(detailFetches()[0].paramOr("from_date"), "2026-02-01");
  EXPECT_EQ(detailFetches()[0].paramOr("to_date"), "2026-02-28");
  EXPECT_EQ(week->type, 0);
  // Index 1 is Tuesday, 2026-02-10, in the week that starts on Monday the 9th.
  EXPECT_GT((*week->dict)["weekStepsArray"][1].get<int64_t>(), 0);
  EXPECT_EQ(stateOf(KVBandDataManager::monthStateKey(day("2026-02-12"))), base::json(2));

  // The calendar now counts the same day: no new fetch.
  std::optional<Model> again;
  manager->dataOnWeekWithCallbackIsSynchronous(day("2026-02-12"), into(again), false);
  settle();
  EXPECT_EQ(detailFetches().size(), 1u);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->type, 0);
  // A week of that fetched month without records: no data, no fetch.
  std::optional<Model> empty;
  manager->dataOnWeekWithCallbackIsSynchronous(day("2026-02-18"), into(empty), false);
  settle();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->type, 1);
  EXPECT_EQ(detailFetches().size(), 1u);
}

TEST_F(KVBandDataManagerTest, TheTimelineFetchesWithoutTouchingTheState) {
  failBandData();
  std::optional<Timeline> failed;
  manager->timelineOnDayWithCallbackIsSynchronous(day("2026-02-03"), into(failed), false);
  settle();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, 1);
  EXPECT_EQ(failed->message, "RPC error");
  // Even a failed timeline fetch leaves no state behind, whereas a failed day query stores 0. The
  // next timeline query simply asks again.
  EXPECT_FALSE(stateOf(KVBandDataManager::weekStateKey(day("2026-02-03"))));

  cloud.restoreHandler("GET", "/v1/data/band.json");
  cloudHoldsDay("2026-02-03");
  std::optional<Timeline> found;
  manager->timelineOnDayWithCallbackIsSynchronous(day("2026-02-03"), into(found), false);
  settle();
  ASSERT_TRUE(found && found->items);
  EXPECT_EQ(found->code, 0);
  EXPECT_FALSE(found->items->empty());
}

TEST_F(KVBandDataManagerTest, TodaysFiguresComeFromTodaysRecord) {
  EXPECT_EQ(manager->stepsToday(), 0);
  EXPECT_EQ(manager->caloriesToday(), 0);
  EXPECT_EQ(manager->sleepTimeLastNight(), 0);
  KVBandSummary s = sleepDay(-30, 410, 15);
  s.stepTotalCount = 3456;
  s.stepDistance = 2500;
  s.sleepDeepCount = 180;
  s.totalCalories = 1234.9;
  // This date is the fixture's today; the ranges of the rank requests in the next test depend on
  // it as well.
  ASSERT_TRUE(row("2026-03-02", s).save().ok());
  EXPECT_EQ(manager->stepsToday(), 3456);
  EXPECT_EQ(manager->distanceToday(), 2500);
  // 410 - (-30) - 15 = 425 minutes. The calories below are cut, not rounded: 1234.9 gives 1234.
  EXPECT_EQ(manager->sleepTimeLastNight(), 425);
  EXPECT_EQ(manager->deepSleepTimeLastNight(), 180);
  EXPECT_EQ(manager->caloriesToday(), 1234);
}

TEST_F(KVBandDataManagerTest, RanksAreStoredOnlyWhenTheRequestSucceeds) {
  auto profile = KVUserInfo::defaultUserInfo();
  profile->updateUserDailyStepRank(40);
  profile->updateUserWeekStepRank(30);
  std::optional<int64_t> daily, weekly;
  // The call returns the rank stored so far, 40, at once. The new rank comes later through the
  // callback and replaces the stored one.
  EXPECT_EQ(manager->dailyRankRateOfStepsWithCallback(5000,
                                                      [&](int64_t code, int64_t rank) {
                                                        EXPECT_EQ(code, 0);
                                                        daily = rank;
                                                      }),
            40);
  EXPECT_EQ(manager->weekRankRateOfStepsWithCallback(30000, [&](int64_t, int64_t rank) { weekly = rank; }), 30);
  platform::runUntilIdle();
  ASSERT_TRUE(daily && weekly);
  EXPECT_EQ(profile->getUserDailyStepRank(), *daily);
  EXPECT_EQ(profile->getUserWeekStepRank(), *weekly);
  auto ranks = requestsTo("/v1/data/rank.json");
  ASSERT_EQ(ranks.size(), 2u);
  // The two went out together and may arrive in either order.
  if (ranks[0].paramOr("rank_time_type") == "week") std::swap(ranks[0], ranks[1]);
  EXPECT_EQ(ranks[0].paramOr("from_date"), "2026-03-02");
  EXPECT_EQ(ranks[0].paramOr("to_date"), "2026-03-02");
  // Seven days that end today, from 24 February to 2 March, and not the week from Monday.
  EXPECT_EQ(ranks[1].paramOr("from_date"), "2026-02-24");
  EXPECT_EQ(ranks[1].paramOr("to_date"), "2026-03-02");

  profile->updateUserDailyStepRank(55);
  cloud.setHandler("GET", "/v1/data/rank.json",
                   [](const devcloud::Request&) { return devcloud::envelopeReply(5, "busy", nullptr); });
  // On a failed request the callback is not called at all, so a caller cannot wait for it to learn
  // of the failure. The stored 55 stays.
  bool called = false;
  manager->dailyRankRateOfStepsOnDayWithCallback(100, day("2026-02-20"), [&](int64_t, int64_t) { called = true; });
  platform::runUntilIdle();
  cloud.restoreHandler("GET", "/v1/data/rank.json");
  EXPECT_FALSE(called);
  EXPECT_EQ(profile->getUserDailyStepRank(), 55);
  // The request still goes out without a callback, as the last line shows.
  manager->weekRankRateOfStepsOnWeekWithCallback(100, day("2026-02-20"), nullptr);  // no callback: not stored
  platform::runUntilIdle();
  EXPECT_EQ(profile->getUserWeekStepRank(), *weekly);
  // With a day given, the range ends six days after it: 20 + 6 = 26 February. The call without a
  // day ended on today.
  EXPECT_EQ(requestsTo("/v1/data/rank.json").back().paramOr("to_date"), "2026-02-26");
}

TEST_F(KVBandDataManagerTest, FiguresOverAllRecordsCallBackWithCodeZero) {
  ASSERT_TRUE(row("2026-03-01", stepDay(9500)).save().ok());
  ASSERT_TRUE(row("2026-03-02", stepDay(4500)).save().ok());
  std::vector<std::pair<int64_t, base::json>> answers(4);
  auto at = [&](size_t i) {
    // The index is copied because at() has returned by the time the answer arrives; the vector is
    // taken by reference and outlives the answers.
    return [&, i](int64_t code, const base::json& value, const std::string&) {
      std::lock_guard lock(mutex);
      answers[i] = {code, value};
    };
  };
  manager->queryAverageStepsWithCallback(at(0));
  manager->queryAverageSleepWithCallback(at(1));
  manager->queryGoalDaysWithCallback(at(2));
  manager->queryProgressOnDaysWithCallback(at(3));
  // A query with nobody to answer is accepted and leaves the four answers alone.
  manager->queryAverageStepsWithCallback(nullptr);
  platform::runUntilIdle();
  // (9500 + 4500) / 2 = 7000. Of the two days, 9500 alone reaches the goal of 9000, hence the
  // single goal day below.
  EXPECT_EQ(answers[0], (std::pair<int64_t, base::json>{0, 7000}));
  EXPECT_EQ(answers[1], (std::pair<int64_t, base::json>{0, 0}));
  EXPECT_EQ(answers[2], (std::pair<int64_t, base::json>{0, 1}));
  // The progress query answers with an empty object; its result goes into the registered cache,
  // where 4500 of 9000 steps is 0.5.
  EXPECT_EQ(answers[3], (std::pair<int64_t, base::json>{0, base::json::object()}));
  EXPECT_FLOAT_EQ(progress->progressOnDay(day("2026-03-02")).value_or(-1), 0.5f);
  // The two stored days are neighbours but lie in different weeks, as 1 March is a Sunday, so each
  // week counts one.
  EXPECT_EQ(progress->numberOfWeekWhichHasProgess(day("2026-03-04")), 1);
  EXPECT_EQ(progress->numberOfWeekWhichHasProgess(day("2026-03-01")), 1);
}

}  // namespace
}  // namespace tarlin::test
