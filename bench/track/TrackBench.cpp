// Cost of the run algorithms per fix and per accelerometer sample over a long
// run: 4 hours of one fix a second through the GPS track algorithm, and an
// hour of 25 Hz samples through the pedometer.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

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

// Plays the run glue over the plan; answers the published distance.
float runTrack(const std::vector<PlannedFix>& plan) {
  gps_init();
  gps_setMaxAccuracy(35);
  GpsFixInput* in = gps_getFixInput();
  *in = GpsFixInput{};
  gps_start(kGpsStartNew, kStart);
  bool afterLoss = false;
  for (const PlannedFix& f : plan) {
    switch (f.kind) {
      case PlannedFix::kPause:
        gps_stop(f.time);
        continue;
      case PlannedFix::kResume:
        gps_start(kGpsStartResume, f.time);
        continue;
      default:
        break;
    }
    in->time = f.time;
    in->latitude = f.latitude;
    in->longitude = f.longitude;
    in->altitude = f.altitude;
    in->accuracy = f.accuracy;
    in->step = f.step;
    in->invalid = f.kind == PlannedFix::kLost ? 1 : 0;
    int result;
    if (f.kind == PlannedFix::kLost || afterLoss) {
      result = gps_compensateDistance();
      afterLoss = f.kind == PlannedFix::kLost;
      if (!afterLoss) {
        if (result != kGpsSampleTimeBackwards) {
          in->lastTime = in->time;
          in->lastStep = in->step;
        }
        result = gps_receiveSample();
      }
    } else {
      result = gps_receiveSample();
    }
    if (result != kGpsSampleTimeBackwards) {
      in->lastTime = in->time;
      in->lastStep = in->step;
      in->lastInvalid = in->invalid;
    }
    benchmark::DoNotOptimize(gps_getRevisedLocationList(result));
  }
  gps_stop(plan.back().time);
  return gps_getTrackStatistics()->mTotalDistance;
}

void BM_TrackFourHourRun(benchmark::State& state) {
  sensor_algo_setLogSink(&silence);
  const std::vector<PlannedFix> plan = planRun();
  int64_t fixes = 0;
  for (const PlannedFix& f : plan) fixes += (f.kind == PlannedFix::kFix || f.kind == PlannedFix::kLost) ? 1 : 0;
  float distance = 0;
  // The run works on the algorithm's file-level state, so nothing here can be
  // optimised away; the distance is only reported.
  for (auto _ : state) distance = runTrack(plan);
  state.SetItemsProcessed(state.iterations() * fixes);
  state.counters["fixes"] = static_cast<double>(fixes);
  state.counters["km"] = distance / 1000.0;
  state.counters["per_fix"] =
      benchmark::Counter(static_cast<double>(fixes), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  sensor_algo_setLogSink(nullptr);
}
BENCHMARK(BM_TrackFourHourRun)->Unit(benchmark::kMillisecond);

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
  for (auto _ : state) {
    pedometer_init();
    PedometerAccInput* in = pedometer_getAccInput();
    for (const PedometerAccInput& s : samples) {
      *in = s;
      benchmark::DoNotOptimize(pedometer_receiveSample());
    }
    steps = pedometer_getTotalStep();
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
  state.counters["steps"] = steps;
  state.counters["per_sample"] = benchmark::Counter(
      kSamples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PedometerHourOfSamples)->Unit(benchmark::kMillisecond);

}  // namespace
