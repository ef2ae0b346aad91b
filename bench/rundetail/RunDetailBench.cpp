// A 4-hour run encoded into its detail texts and decoded back: a point a
// second, a 5-minute pause every hour, a 2-minute tunnel without position and
// a heart rate a second. Reported per run and per point.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sport/KVSportDetailDecoder.h"
#include "sport/KVSportDetailEncoder.h"

namespace {

// Used both as the run's id and as its start in seconds: the timestamps below are this number plus
// the second of the run.
constexpr int64_t kTrackId = 1772409600;
constexpr int kSeconds = 4 * 3600;

struct Run {
  std::vector<KVSportActivityDataItem> points;
  std::vector<KVSportActivityHeartRateItem> heartRates;
};

// Builds the same run on every call, so both benchmarks work on equal data. Of the 14,400 seconds,
// 300 in each hour are skipped, which leaves 13,200 points and as many heart rates.
Run fourHourRun() {
  Run run;
  int64_t index = 0;
  for (int s = 0; s < kSeconds; ++s) {
    const int inHour = s % 3600;
    // A pause leaves a gap in time but not in the index: second 3299 has index 3299 and the next
    // point, second 3600, has index 3300.
    if (inHour >= 3300) continue;  // paused
    KVSportActivityDataItem p;
    p.setTrackId(kTrackId);
    p.setIndex(index++);
    // The last point before each pause ends a running segment.
    p.setState(inHour == 3299 ? 2 : 1);
    const bool tunnel = s >= 7200 && s < 7320;
    // 181 is outside the range of both latitude and longitude, so it cannot pass for a real
    // position.
    p.setLatitude(tunnel ? 181 : 39.9 + s * 2.7e-5);
    p.setLongitude(tunnel ? 181 : 116.4 + std::sin(s / 600.0) * 0.01);
    p.setAltitude(tunnel ? -1 : 40 + 10 * std::sin(s / 300.0));
    p.setHorizontalAccuracy(tunnel ? 0 : 5 + s % 7);
    p.setTimestamp(static_cast<double>(kTrackId) + s + 0.37);
    p.setPace(0.33 + (s % 50) * 0.001);
    p.setStepCount(s * 3);
    p.setStepLength(1.05);
    run.points.push_back(p);
    run.heartRates.push_back({kTrackId, kTrackId + s, 140 + s % 25});
  }
  return run;
}

void BM_EncodeFourHourRun(benchmark::State& state) {
  const Run run = fourHourRun();
  for (auto _ : state) {
    KVSportRunDetailItem detail;
    KVSportDetailEncoder::encodeActivityTrackItemsWithDetailItem(run.points, detail);
    detail.heart_rate = KVSportDetailEncoder::heartRateStringWithItems(run.heartRates);
    benchmark::DoNotOptimize(detail);
  }
  state.counters["points"] = static_cast<double>(run.points.size());
  // The inverted rate is the time per point: 13.2 ms for 13,200 points shows as 1 µs.
  state.counters["per_point"] =
      benchmark::Counter(static_cast<double>(run.points.size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EncodeFourHourRun)->Unit(benchmark::kMillisecond);

void BM_DecodeFourHourRun(benchmark::State& state) {
  const Run run = fourHourRun();
  // Encoded once before the loop, so that only decoding is timed.
  KVSportRunDetailItem detail = KVSportDetailEncoder::detailItemWithActivityDataItems(run.points);
  detail.trackId = kTrackId;
  KVSportRunSummaryItem summary;
  summary.location = "wx4g0bm6c408";
  for (auto _ : state) {
    auto decoded = KVSportDetailDecoder::decodeDetailTexts(detail, summary);
    benchmark::DoNotOptimize(decoded);
  }
  state.counters["points"] = static_cast<double>(run.points.size());
  state.counters["per_point"] =
      benchmark::Counter(static_cast<double>(run.points.size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecodeFourHourRun)->Unit(benchmark::kMillisecond);

}  // namespace
