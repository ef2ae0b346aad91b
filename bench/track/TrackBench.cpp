// Cost of the run algorithms per fix and per accelerometer sample over a long
// run: 4 hours of one fix a second through the GPS track algorithm, the same
// run twice over in two engines fed alternately (two runs side by side), and
// an hour of 25 Hz samples through the pedometer.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "sport/algorithm/sensor_algo_engine.h"
#include "sport/algorithm/sensor_algo_gps.h"
#include "sport/algorithm/sensor_algo_log.h"
#include "sport/algorithm/sensor_algo_pedometer.h"

namespace {

constexpr uint64_t kStart = 1'500'000'000'000ull;
constexpr int kRunSeconds = 4 * 3600;
constexpr int kPauseFrom = 2 * 3600;  // a five-minute pause half way
constexpr int kPauseSeconds = 300;
constexpr int kTunnelFrom = 3 * 3600;  // three minutes without signal
constexpr int kTunnelSeconds = 180;

void silence(std::string_view) {}

struct PlannedFix {
  enum Kind { kFix, kLost, kPause, kResume } kind;
  uint64_t time;
  double latitude, longitude, altitude;
  float accuracy;
  int32_t step;
};

// A runner at about 3 m/s with 2.8 steps a second, wandering gently, with GPS
// noise and an occasional wild fix.
std::vector<PlannedFix> planRun() {
  std::vector<PlannedFix> plan;
  uint32_t noise = 12345;
  auto jitter = [&noise](double scale) {
    noise = noise * 1664525u + 1013904223u;
    return ((noise >> 8) % 2001 / 1000.0 - 1.0) * scale;
  };
  const double metresPerDegree = 111320.0;
  double north = 0, east = 0, heading = 0.3;
  int elapsed = 0;
  for (int second = 0; second < kRunSeconds + kPauseSeconds; ++second) {
    const uint64_t t = kStart + 1000ull * static_cast<uint64_t>(second);
    if (second == kPauseFrom) plan.push_back({PlannedFix::kPause, t, 0, 0, 0, 0, 0});
    if (second >= kPauseFrom && second < kPauseFrom + kPauseSeconds) continue;
    if (second == kPauseFrom + kPauseSeconds) plan.push_back({PlannedFix::kResume, t, 0, 0, 0, 0, 0});
    ++elapsed;
    heading += jitter(0.02);
    north += 3.0 * std::cos(heading);
    east += 3.0 * std::sin(heading);
    const int32_t step = static_cast<int32_t>(elapsed * 2.8);
    if (second >= kTunnelFrom && second < kTunnelFrom + kTunnelSeconds) {
      plan.push_back({PlannedFix::kLost, t, 181, 181, 0, -1, step});
      continue;
    }
    const bool wild = second % 997 == 0;
    const double n = north + jitter(3.0) + (wild ? 400 : 0);
    const double e = east + jitter(3.0);
    plan.push_back({PlannedFix::kFix, t, -33.45 + n / metresPerDegree,
                    -70.66 + e / (metresPerDegree * std::cos(-33.45 * M_PI / 180)), 520 + jitter(2.0),
                    static_cast<float>(8 + jitter(6.0)), step});
  }
  return plan;
}

// The run glue of one engine: fills the fix record, calls the algorithm and
// keeps the last-fix fields.
class TrackPlayer {
 public:
  explicit TrackPlayer(SportAlgoEngine& engine) : engine_(engine) {
    engine_.gps_init();
    engine_.gps_setMaxAccuracy(35);
    *engine_.gps_getFixInput() = GpsFixInput{};
    engine_.gps_start(kGpsStartNew, kStart);
  }

  void play(const PlannedFix& f) {
    switch (f.kind) {
      case PlannedFix::kPause:
        engine_.gps_stop(f.time);
        return;
      case PlannedFix::kResume:
        engine_.gps_start(kGpsStartResume, f.time);
        return;
      default:
        break;
    }
    GpsFixInput* in = engine_.gps_getFixInput();
    in->time = f.time;
    in->latitude = f.latitude;
    in->longitude = f.longitude;
    in->altitude = f.altitude;
    in->accuracy = f.accuracy;
    in->step = f.step;
    in->invalid = f.kind == PlannedFix::kLost ? 1 : 0;
    int result;
    if (f.kind == PlannedFix::kLost || afterLoss_) {
      result = engine_.gps_compensateDistance();
      afterLoss_ = f.kind == PlannedFix::kLost;
      if (!afterLoss_) {
        if (result != kGpsSampleTimeBackwards) {
          in->lastTime = in->time;
          in->lastStep = in->step;
        }
        result = engine_.gps_receiveSample();
      }
    } else {
      result = engine_.gps_receiveSample();
    }
    if (result != kGpsSampleTimeBackwards) {
      in->lastTime = in->time;
      in->lastStep = in->step;
      in->lastInvalid = in->invalid;
    }
    benchmark::DoNotOptimize(engine_.gps_getRevisedLocationList(result));
  }

  float finish(uint64_t time) {
    engine_.gps_stop(time);
    return engine_.gps_getTrackStatistics()->mTotalDistance;
  }

 private:
  SportAlgoEngine& engine_;
  bool afterLoss_ = false;
};

// Plays the plan through one engine; answers the published distance.
float runTrack(SportAlgoEngine& engine, const std::vector<PlannedFix>& plan) {
  TrackPlayer player(engine);
  for (const PlannedFix& f : plan) player.play(f);
  return player.finish(plan.back().time);
}

int64_t countFixes(const std::vector<PlannedFix>& plan) {
  int64_t fixes = 0;
  for (const PlannedFix& f : plan) fixes += (f.kind == PlannedFix::kFix || f.kind == PlannedFix::kLost) ? 1 : 0;
  return fixes;
}

void BM_TrackFourHourRun(benchmark::State& state) {
  sensor_algo_setLogSink(&silence);
  const std::vector<PlannedFix> plan = planRun();
  const int64_t fixes = countFixes(plan);
  SportAlgoEngine engine;
  float distance = 0;
  for (auto _ : state) distance = runTrack(engine, plan);
  state.SetItemsProcessed(state.iterations() * fixes);
  state.counters["fixes"] = static_cast<double>(fixes);
  state.counters["km"] = distance / 1000.0;
  state.counters["per_fix"] = benchmark::Counter(
      static_cast<double>(fixes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  sensor_algo_setLogSink(nullptr);
}
BENCHMARK(BM_TrackFourHourRun)->Unit(benchmark::kMillisecond);

// Two runs side by side: two engines take the plan's fixes in turn, as two
// recorders on one thread would. Each must end with the distance of a run
// alone, and the cost per fix should match the single run.
void BM_TrackTwoEnginesAlternately(benchmark::State& state) {
  sensor_algo_setLogSink(&silence);
  const std::vector<PlannedFix> plan = planRun();
  const int64_t fixes = countFixes(plan);
  SportAlgoEngine alone;
  const float expected = runTrack(alone, plan);
  SportAlgoEngine first;
  SportAlgoEngine second;
  float distances[2] = {0, 0};
  for (auto _ : state) {
    TrackPlayer a(first);
    TrackPlayer b(second);
    for (const PlannedFix& f : plan) {
      a.play(f);
      b.play(f);
    }
    distances[0] = a.finish(plan.back().time);
    distances[1] = b.finish(plan.back().time);
  }
  if (distances[0] != expected || distances[1] != expected) state.SkipWithError("engines disagree with a run alone");
  state.SetItemsProcessed(state.iterations() * 2 * fixes);
  state.counters["fixes"] = static_cast<double>(2 * fixes);
  state.counters["km"] = distances[0] / 1000.0;
  state.counters["per_fix"] = benchmark::Counter(
      static_cast<double>(2 * fixes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  sensor_algo_setLogSink(nullptr);
}
BENCHMARK(BM_TrackTwoEnginesAlternately)->Unit(benchmark::kMillisecond);

void BM_PedometerHourOfSamples(benchmark::State& state) {
  constexpr int kSamples = 3600 * 25;
  std::vector<PedometerAccInput> samples(kSamples);
  uint32_t noise = 99;
  for (int i = 0; i < kSamples; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double t = i / 25.0;
    const double bounce = 420 * std::sin(2 * M_PI * 2.6 * t) + static_cast<int>((noise >> 16) % 61) - 30;
    samples[static_cast<size_t>(i)] = {static_cast<int16_t>(40 + bounce / 6), static_cast<int16_t>(-1000 + bounce),
                                       static_cast<int16_t>(120 - bounce / 4)};
  }
  int32_t steps = 0;
  SportAlgoEngine engine;
  for (auto _ : state) {
    engine.pedometer_init();
    PedometerAccInput* in = engine.pedometer_getAccInput();
    for (const PedometerAccInput& s : samples) {
      *in = s;
      benchmark::DoNotOptimize(engine.pedometer_receiveSample());
    }
    steps = engine.pedometer_getTotalStep();
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
  state.counters["steps"] = steps;
  state.counters["per_sample"] =
      benchmark::Counter(kSamples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PedometerHourOfSamples)->Unit(benchmark::kMillisecond);

}  // namespace
