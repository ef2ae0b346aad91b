// The query layer over three years of stored days: the figures over all
// records (a scan of every day row), the questions the day and week
// screens ask for one month, and a day model against its query.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "activity/KVDayModel.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "foundation/KVTaskSystem.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"

namespace {

constexpr int kQueryDays = 3 * 365 + 1;

// A stored day as the analysis leaves it: a night, steps in hourly stages,
// two activities, and the day's minutes.
KVBandDataModel storedDay(base::Date day, int seed) {
  KVBandDataModel row(day);
  row.source = KVBandDataModel::kSourceBand;
  KVBandSummary s;
  s.sleepStart = -60 - seed % 30;
  s.sleepStop = 420 + seed % 45;
  s.sleepAwakeCount = 12;
  s.sleepDeepCount = 150 + seed % 40;
  s.sleepLightCount = s.sleepStop - s.sleepStart - s.sleepAwakeCount - s.sleepDeepCount;
  for (int64_t m = s.sleepStart; m < s.sleepStop; m += 60) {
    s.sleepStages.push_back(KVSleepStage::initWithStartEndIsDeep(m, std::min(m + 59, s.sleepStop), (m / 60) % 2 == 0));
  }
  for (int h = 7; h < 23; ++h) {
    s.stepStages.push_back(KVStepStage::initWithStartEndStepsCalories(h * 60, h * 60 + 59, 300 + (seed * h) % 700, 20));
    s.stepTotalCount += s.stepStages.back().stepCount;
  }
  s.stepDistance = s.stepTotalCount * 7 / 10;
  s.activeStages = {KVActiveStage::initWithStartEndStepsDistanceCaloriesIsRun(480, 509, 3000, 2100, 110, false),
                    KVActiveStage::initWithStartEndStepsDistanceCaloriesIsRun(1080, 1109, 4500, 5600, 320, true)};
  s.totalCalories = 1900.5 + seed % 400;
  s.basalCalories = 1480.25;
  row.summaryOfBand = s;
  row.dataOfBand = KVBandData();
  row.dataOfBand->mergeDataFromToIsFromServer(base::Bytes(4320, static_cast<uint8_t>(seed % 90)), 0, 1439, true).ok();
  return row;
}

// Three years of days in a home of their own, made once for every benchmark
// of this file.
class ThreeYears {
 public:
  ThreeYears() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarlin-query-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    platform::Files::setRoot(path_);
    platform::Preferences::resetAll();
    platform::Preferences::standard().setObjectForKey("2002", "TARLIN_USERINFO_SAVE_STR");
    std::filesystem::create_directories(platform::Files::documentsDirectory() + "/2002/UserConfig");
    KVUserInfo::resetForTesting();
    KVUserInfo::defaultUserInfo()->updateUserId("2002");
    KVBandDataModel::resetForTesting();
    first = base::Calendar::startOfDay(base::Date{1672531200});  // 2023-01-01
    std::vector<KVBandDataModel> rows;
    for (int d = 0; d < kQueryDays; ++d) rows.push_back(storedDay(base::Calendar::dateByAddingDays(first, d), d));
    ok = KVBandDataModel::saveModels(rows).ok();
    tasks.start();
    manager = std::make_shared<KVBandDataManager>(tasks);
  }
  ~ThreeYears() {
    manager.reset();
    KVBandDataModel::resetForTesting();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  const std::string& path() const { return path_; }

  base::Date first;
  bool ok = false;
  KVTaskSystem tasks;
  std::shared_ptr<KVBandDataManager> manager;

 private:
  std::string path_;
};

ThreeYears& threeYears() {
  static ThreeYears* years = [] {
    platform::ConsoleCapture quiet = platform::Console::capture();
    auto* made = new ThreeYears();
    // Never destroyed (its queues may still run at exit); its folder still goes.
    static std::string folder = made->path();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    });
    return made;
  }();
  return *years;
}

void BM_FiguresOverAllDays(benchmark::State& state) {
  ThreeYears& years = threeYears();
  if (!years.ok) return state.SkipWithError("the days were not stored");
  for (auto _ : state) {
    base::Result<std::vector<KVBandDataModel>> rows = KVBandDataModel::allModels();
    if (!rows.ok()) return state.SkipWithError("the days could not be read");
    benchmark::DoNotOptimize(KVBandDataManager::averageSteps(rows.value()));
    benchmark::DoNotOptimize(KVBandDataManager::averageSleep(rows.value()));
    benchmark::DoNotOptimize(KVBandDataManager::goalDays(rows.value()));
  }
  state.counters["days/s"] =
      benchmark::Counter(static_cast<double>(kQueryDays) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FiguresOverAllDays)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every day and every week of the middle year's June, as the screens read them.
void BM_MonthQuery(benchmark::State& state) {
  ThreeYears& years = threeYears();
  if (!years.ok) return state.SkipWithError("the days were not stored");
  const base::Date june = base::Calendar::dateFromComponents({2024, 6, 1}).valueOr(years.first);
  int64_t models = 0;
  // The queries' debug lines stay out of the report.
  platform::ConsoleCapture quiet = platform::Console::capture();
  for (auto _ : state) {
    for (int d = 0; d < 30; ++d) {
      years.manager->dataOnDayWithCallbackIsSynchronous(
          base::Calendar::dateByAddingDays(june, d),
          [&models](const std::optional<base::json>& dict, int64_t, base::Date) { models += dict ? 1 : 0; }, true);
    }
    for (int w = 0; w < 5; ++w) {
      years.manager->dataOnWeekWithCallbackIsSynchronous(
          base::Calendar::dateByAddingDays(june, w * 7),
          [&models](const std::optional<base::json>& dict, int64_t, base::Date) { models += dict ? 1 : 0; }, true);
    }
  }
  if (models != 35 * state.iterations()) state.SkipWithError("a day or week of the month had no data");
}
BENCHMARK(BM_MonthQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

// One synchronous day model (the query, the model with its filled buckets and the tip
// pick) against the dictionary query alone, alternating in the same run over a month of
// days: the model may cost at most twice the query.
void BM_DayModelAgainstQuery(benchmark::State& state) {
  ThreeYears& years = threeYears();
  if (!years.ok) return state.SkipWithError("the days were not stored");
  platform::ConsoleCapture quiet = platform::Console::capture();
  static const bool tipsLoaded = [&years] {
    const base::Date first = years.first;
    KVDayDetailSuggestPercentDispose::setEarliestDayQuery([first] { return std::optional<base::Date>(first); });
    KVDayDetailSuggestPercentDispose::getSuggestionDataMappingShowFromSql();
    return KVDayDetailSuggestPercentDispose::dayList().has_value();
  }();
  if (!tipsLoaded) return state.SkipWithError("the day tips were not loaded");
  const base::Date june = base::Calendar::dateFromComponents({2024, 6, 1}).valueOr(years.first);
  using Clock = std::chrono::steady_clock;
  Clock::duration queries{}, models{};
  int64_t made = 0;
  for (auto _ : state) {
    for (int d = 0; d < 30; ++d) {
      const base::Date day = base::Calendar::dateByAddingDays(june, d);
      const Clock::time_point start = Clock::now();
      years.manager->dataOnDayWithCallbackIsSynchronous(
          day, [](const std::optional<base::json>& dict, int64_t, base::Date) { benchmark::DoNotOptimize(dict); },
          true);
      const Clock::time_point queried = Clock::now();
      years.manager->dataOnDayWithCallbackIsSynchronous(
          day, dayModelCallback([&made](std::shared_ptr<const KVDayModel> model) {
            made += model->type == KVDetailModelTypeData && model->dayDetailStepModel;
          }),
          true);
      models += Clock::now() - queried;
      queries += queried - start;
    }
  }
  if (made != 30 * state.iterations()) return state.SkipWithError("a day of the month made no data model");
  const double ratio = std::chrono::duration<double>(models).count() / std::chrono::duration<double>(queries).count();
  state.counters["model/query"] = ratio;
  if (ratio > 2) state.SkipWithError("a day model costs more than twice its query");
}
BENCHMARK(BM_DayModelAgainstQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
