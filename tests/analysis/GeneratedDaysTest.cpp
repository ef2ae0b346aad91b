// The figures of a few hundred generated days, pinned as one digest: the
// analysis is tuned for speed, and no such change may move a single bit of
// what it reports. Days mix nights, walks, runs, bands left off, lost minutes,
// noise and odd neighbours, so every rule has its say somewhere. A change of
// a rule changes the digest on purpose; print the new one and say why.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "analysis/BandMonitor.h"

namespace {

// A 64-bit xorshift generator. Its sequence depends on the seed alone and not on a standard
// library's distributions, which the pinned digest relies on.
class Random {
 public:
  // Seed 0 gives state 1; xorshift could never leave a state of 0.
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // Evenly enough in [low, high].
  int between(int low, int high) {
    // One call is one step of the state, so a draw added, dropped or moved shifts what follows it
    // and changes the digest.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    // Both ends can be drawn: between(3, 7) takes the remainder by 5 and adds 3. A high just below
    // low would divide by zero.
    return low + static_cast<int>(state_ % static_cast<uint64_t>(high - low + 1));
  }
  bool one_in(int n) { return between(0, n - 1) == 0; }

 private:
  uint64_t state_;
};

// Makes raw days from the shared generator, which it holds by reference and which must outlive it.
// What a day looks like therefore depends on the draws made before it.
class DayMaker {
 public:
  explicit DayMaker(Random& random) : random_(random) {}

  std::vector<uint8_t> make() {
    // Starts from zeros so nothing of the previous day shows through; the caller gets a copy and
    // may cut it.
    day_.assign(kDayBytes, 0);
    // On average one day in ten is noise, one is blocks and eight are lived.
    switch (random_.between(0, 9)) {
      case 0:
        noise();
        break;
      case 1:
        blocks();
        break;
      default:
        lived();
    }
    return day_;
  }

 private:
  // Writes one sample in the order category, intensity, steps. Values are cut to their low eight
  // bits, and m must lie within the day.
  void set(int m, int category, int intensity, int steps) {
    day_[m * kSampleBytes] = static_cast<uint8_t>(category);
    day_[m * kSampleBytes + 1] = static_cast<uint8_t>(intensity);
    day_[m * kSampleBytes + 2] = static_cast<uint8_t>(steps);
  }
  int between(int low, int high) { return random_.between(low, high); }

  // Fills first to last, both included, with deep or light stretches of 10 to 80 minutes. The
  // inner loop moves m on, so the last stretch is cut at last.
  void sleep(int first, int last) {
    for (int m = first; m <= last;) {
      const bool deep = random_.one_in(2);
      const int length = between(10, 80);
      for (int k = 0; k < length && m <= last; ++k, ++m) {
        int intensity = 0;
        // The later lines win: a rare jolt of 60 to 140 replaces the small movement of a deep or a
        // light minute.
        if (deep && random_.one_in(8)) intensity = between(1, 3);
        if (!deep && random_.one_in(3)) intensity = between(4, 25);
        if (random_.one_in(150)) intensity = between(60, 140);
        const int steps = random_.one_in(300) ? between(10, 80) : 0;
        set(m, steps != 0 ? 0x11 : 0, intensity, steps);
      }
    }
  }

  // Cuts the stretch at midnight, so a start of 1300 with length 300 writes 140 minutes.
  void stretch(int first, int length, int category, int intensity, int steps) {
    for (int m = first; m < std::min(first + length, kMinutesPerDay); ++m) set(m, category, intensity, steps);
  }

  // A night, a day awake with walks, maybe a run, maybe the band off or
  // minutes lost, and the start of the next night.
  void lived() {
    // The parts below are laid over each other and a later one overwrites an earlier one, so their
    // order shapes the day.
    const int wake = between(300, 540);
    const int bed = between(1200, 1430);
    sleep(0, wake - 1);
    for (int m = wake; m < bed; ++m) {
      set(m, random_.one_in(20) ? 0x07 : 0, between(0, 60), random_.one_in(10) ? between(1, 20) : 0);
    }
    const int walks = between(0, 8);
    for (int w = 0; w < walks; ++w) {
      const int start = between(wake, bed - 1);
      const int length = between(1, 60);
      const int category = random_.one_in(4) ? 0x12 : (random_.one_in(2) ? 0x21 : 0x0C);
      for (int m = start; m < std::min(start + length, bed); ++m) {
        set(m, category, between(20, 120), random_.one_in(5) ? between(0, 20) : between(40, 140));
      }
    }
    if (random_.one_in(2)) {
      // Starting at least 60 minutes before bed and lasting at most 60, the run cannot pass bed
      // and needs no clipping.
      const int start = between(wake, bed - 60);
      const int length = between(5, 60);
      for (int m = start; m < start + length; ++m) {
        set(m, random_.one_in(2) ? 0x52 : 0x62, between(90, 200), between(120, 190));
      }
    }
    if (random_.one_in(3)) stretch(between(0, 1300), between(5, 300), random_.one_in(4) ? 3 : 0, 0, 0);
    if (random_.one_in(4)) stretch(between(0, 1400), between(1, 200), MinuteMode::kNoData, 0, 0);
    if (random_.one_in(5)) {
      const int start = between(0, 1400);
      // The length is drawn again before each minute, so at offset k the stretch goes on with a
      // chance of (100 - k) in 100. Drawing it once before the loop would change the digest.
      for (int m = start; m < std::min(start + between(1, 100), kMinutesPerDay); ++m) {
        set(m, random_.one_in(2) ? 0x86 : 0xE0, between(0, 255), between(0, 255));
      }
    }
    // Comes after the overlays, so whatever reached past bed is overwritten; the two rare events
    // below come later still and stay visible.
    sleep(bed, kMinutesPerDay - 1);
    // A band stuck at its highest count for a whole hour: the day is refused.
    if (random_.one_in(15)) stretch(between(0, 23) * 60, 60, 0x21, 100, 255);
    // The transfer lost the last minute before midnight.
    if (random_.one_in(6)) set(kMinutesPerDay - 1, MinuteMode::kNoData, 0, 0);
  }

  void noise() {
    for (int m = 0; m < kMinutesPerDay; ++m) set(m, between(0, 255), between(0, 255), between(0, 255));
  }

  // Lays blocks of 1 to 120 minutes with one category and one step count each, which gives abrupt
  // changes at arbitrary minutes.
  void blocks() {
    constexpr int kCategories[] = {0, 0x11, 0x52, 3, MinuteMode::kNoData, 0x8C, 0x72};
    for (int m = 0; m < kMinutesPerDay;) {
      const int length = between(1, 120);
      const int category = kCategories[between(0, 6)];
      const int intensity = random_.one_in(4) ? 0 : between(0, 200);
      const int steps = random_.one_in(3) ? 0 : between(0, 255);
      for (int k = 0; k < length && m < kMinutesPerDay; ++k, ++m) {
        set(m, category, random_.one_in(5) ? intensity : between(0, intensity), steps);
      }
    }
  }

  Random& random_;
  std::vector<uint8_t> day_;
};

// A 64-bit FNV-1a hash over the values in the order they are added; the same values in another
// order give another digest.
class Digest {
 public:
  void add(int64_t value) {
    // Shifting takes the low byte first whatever the machine's byte order.
    for (int k = 0; k < 8; ++k) {
      hash_ = (hash_ ^ static_cast<uint8_t>(value >> (8 * k))) * 0x100000001B3ull;
    }
  }
  // Hashes the bit pattern, so even a change in the last bit of a double shows, and 0.0 differs
  // from -0.0.
  void add(double value) { add(std::bit_cast<int64_t>(value)); }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

// The order and choice of fields here are part of the digest: adding or moving one changes it
// although no figure moved.
void add_results(Digest& digest, const SleepResult& s, const ActivityResult& a) {
  for (int64_t v : {s.status, s.sleepStart, s.sleepStop, s.sleepMinutes, s.deepMinutes, s.lightMinutes, s.awakeMinutes,
                    s.awakeCount, s.hasSleep}) {
    digest.add(v);
  }
  for (double v : {s.durationScore, s.startScore, s.deepRatioScore, s.awakeDurationScore, s.awakeNumScore,
                   s.remRatioScore, s.questionaireScore, s.qualityIndex}) {
    digest.add(v);
  }
  for (const SleepStageNode& stage : s.stages) {
    for (int64_t v : {stage.start, stage.end, stage.mode}) digest.add(v);
  }
  for (int64_t v : {a.status, a.steps, a.distance, a.runDistance, a.runMinutes, a.walkMinutes}) digest.add(v);
  for (double v :
       {a.basalCalories, a.dailyCalories, a.activityCalories, a.activeBasalCalories, a.runCalories, a.walkCalories}) {
    digest.add(v);
  }
  for (const HourlyActivity& h : a.hourly) {
    for (int64_t v : {h.hour, h.steps, h.activeMinutes, h.distance, h.calories, h.activeBasal, h.restBasal}) {
      digest.add(v);
    }
  }
  for (const ActivitySegment& g : a.segments) {
    for (int64_t v : {g.start, g.end, g.kind, g.steps, g.distance, g.activityCalories, g.activeBasal, g.restBasal}) {
      digest.add(v);
    }
  }
}

TEST(GeneratedDaysTest, EveryFigureStaysTheSame) {
  Random random(2026);
  DayMaker maker(random);
  Digest digest;
  for (int d = 0; d < 600; ++d) {
    // Declarators are evaluated left to right, so the draws for yesterday, today and tomorrow keep
    // this order.
    std::vector<uint8_t> yesterday = maker.make(), today = maker.make(), tomorrow = maker.make();
    // Now and then a neighbour is missing or broken, or today is cut short.
    switch (random.between(0, 9)) {
      case 0:
        yesterday.clear();
        break;
      case 1:
        tomorrow.clear();
        break;
      case 2:
        yesterday.resize(300);
        break;
      case 3:
        // The cut can fall anywhere from an empty day to a full one, also in the middle of a
        // sample.
        today.resize(static_cast<size_t>(random.between(0, kDayBytes)));
        break;
      default:
        break;
    }
    // A braced list is evaluated left to right, which fixes the order of these draws. The second
    // and third values are each 0 in about one round of ten.
    const PersonInfo person{random.between(0, 1), random.one_in(10) ? 0 : random.between(120, 200),
                            random.one_in(10) ? 0 : random.between(40, 130), random.between(10, 80), 10000};
    const int bucket = random.one_in(10) ? random.between(1, 200) : 60;
    // A new monitor per round, so no round can depend on what an earlier one left behind.
    BandMonitor monitor;
    monitor.set_data(&person, bucket, yesterday, today, tomorrow);
    monitor.run();
    SleepResult sleep;
    ActivityResult activity;
    monitor.get_results(sleep, activity);
    add_results(digest, sleep, activity);
  }
  // One check after 600 rounds: a failure tells that some figure moved, not in which round.
  EXPECT_EQ(digest.value(), 0xc23868e5e755558dull) << std::hex << "digest 0x" << digest.value();
}

}  // namespace
