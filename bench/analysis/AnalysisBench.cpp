// Days per second of the day analysis: one realistic day (a night of sleep,
// walks and a run) and a year of such days, each with its two neighbours;
// beside them one decoding pass over a day's bytes, the floor the analysis
// cost is read against.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "analysis/BandMonitor.h"
#include "analysis/MinuteRecord.h"

namespace {

constexpr uint8_t kWalkCategory = 0x21;  // walk, level 2
constexpr uint8_t kRunCategory = 0x52;   // run, level 5

class DayMaker {
 public:
  explicit DayMaker(uint32_t seed) : random_(seed) {}

  // A day from midnight: the end of last night, a day with walks and maybe a
  // run, and the start of tonight's sleep.
  std::vector<uint8_t> make() {
    std::vector<uint8_t> day(kDayBytes, 0);
    const int wake = uniform(390, 450);
    const int bed = uniform(1350, 1410);
    sleep(day, 0, wake - 1);
    for (int m = wake; m < bed; ++m) set(day, m, 0, static_cast<uint8_t>(uniform(16, 45)), 0);
    const int walks = uniform(2, 5);
    for (int w = 0; w < walks; ++w) {
      const int start = uniform(wake + 30, bed - 90);
      const int length = uniform(5, 40);
      for (int m = start; m < start + length; ++m) {
        set(day, m, kWalkCategory, static_cast<uint8_t>(uniform(40, 90)), static_cast<uint8_t>(uniform(70, 125)));
      }
    }
    if (uniform(0, 2) == 0) {
      const int start = uniform(1000, 1200);
      for (int m = start; m < start + 30; ++m) {
        set(day, m, kRunCategory, static_cast<uint8_t>(uniform(100, 160)), static_cast<uint8_t>(uniform(140, 175)));
      }
    }
    sleep(day, bed, kMinutesPerDay - 1);
    return day;
  }

 private:
  int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  static void set(std::vector<uint8_t>& day, int minute, uint8_t category, uint8_t intensity, uint8_t steps) {
    day[minute * kSampleBytes] = category;
    day[minute * kSampleBytes + 1] = intensity;
    day[minute * kSampleBytes + 2] = steps;
  }

  // Cycles of deep sleep (a worn band still twitches now and then) and light
  // sleep (a slight movement every few minutes), with now and then a turn in bed.
  void sleep(std::vector<uint8_t>& day, int first, int last) {
    for (int m = first; m <= last;) {
      const bool deep = uniform(0, 1) == 0;
      const int length = uniform(30, 70);
      for (int k = 0; k < length && m <= last; ++k, ++m) {
        uint8_t intensity = 0;
        if (deep && uniform(0, 7) == 0) intensity = static_cast<uint8_t>(uniform(1, 3));
        if (!deep && uniform(0, 2) == 0) intensity = static_cast<uint8_t>(uniform(6, 20));
        if (uniform(0, 200) == 0) intensity = static_cast<uint8_t>(uniform(60, 90));
        set(day, m, 0, intensity, 0);
      }
    }
  }

  std::mt19937 random_;
};

const PersonInfo kPerson{0, 175, 70, 35, 10000};

void analyse(const std::vector<uint8_t>& yesterday, const std::vector<uint8_t>& today,
             const std::vector<uint8_t>& tomorrow) {
  BandMonitor monitor;
  monitor.set_data(&kPerson, 60, yesterday, today, tomorrow);
  monitor.run();
  SleepResult sleep;
  ActivityResult activity;
  monitor.get_results(sleep, activity);
  benchmark::DoNotOptimize(sleep.qualityIndex);
  benchmark::DoNotOptimize(activity.steps);
}

void BM_AnalyseOneDay(benchmark::State& state) {
  DayMaker maker(7);
  const auto yesterday = maker.make();
  const auto today = maker.make();
  const auto tomorrow = maker.make();
  for (auto _ : state) analyse(yesterday, today, tomorrow);
  state.counters["days/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalyseOneDay);

// Unpacking the 4,320 bytes into minute records, as the analysis does first.
void BM_DecodeOneDay(benchmark::State& state) {
  DayMaker maker(7);
  const auto day = maker.make();
  std::vector<MinuteRecord> records(kMinutesPerDay);
  std::vector<uint8_t> flags(kMinutesPerDay);
  for (auto _ : state) {
    unpack_raw_minutes(records, flags, day);
    benchmark::DoNotOptimize(records.data());
    benchmark::DoNotOptimize(flags.data());
    benchmark::ClobberMemory();
  }
  state.counters["days/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeOneDay);

void BM_AnalyseOneYear(benchmark::State& state) {
  constexpr int kDays = 365;
  DayMaker maker(2024);
  std::vector<std::vector<uint8_t>> days;
  for (int d = 0; d < kDays + 2; ++d) days.push_back(maker.make());
  for (auto _ : state) {
    for (int d = 1; d <= kDays; ++d) analyse(days[d - 1], days[d], days[d + 1]);
  }
  state.counters["days/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kDays, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalyseOneYear)->Unit(benchmark::kMillisecond);

}  // namespace
