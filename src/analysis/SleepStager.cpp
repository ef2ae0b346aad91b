/*
 * Turns the per-minute intensity of one sleep candidate into light and deep minutes, leaving awake
 * minutes as they came. The constructor copies modes and intensities, stage() works on the copies,
 * and only write_back() changes the caller's records. A first marking tests each minute and its
 * moving mean against limits chosen from how still the candidate is. Four passes then reshape the
 * runs, each reading the modes the one before left, so their order matters.
 */
#include "analysis/SleepStager.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kLight = MinuteMode::kLightSleep;
constexpr int kDeep = MinuteMode::kDeepSleep;
constexpr int kAwake = MinuteMode::kAwake;

// Both are limits on a three-minute mean: the first admits a total intensity of 1 (0.33 passes,
// 0.67 does not), the second a total of 4 (1.33 passes, 1.67 does not).
constexpr float kStillMean = 0.5f;
constexpr float kGrowMean = 1.5f;
constexpr int kDeepIntensityBelow = 4;
constexpr int kQuietEdgeMean = 5;
constexpr int kEdgeMinutes = 10;
constexpr int kBeforeAwake = 5;
constexpr int kAfterAwake = 5;  // the first minute after and the 4 following

// Finds the last position of the run of `mode` that starts at `first`.
int run_end(const std::vector<int>& modes, int first) {
  int last = first;
  while (last + 1 < static_cast<int>(modes.size()) && modes[last + 1] == modes[first]) ++last;
  return last;
}

// Clips the inclusive range to the candidate, so a caller may pass n - 10 even when n is below 10.
void lighten(std::vector<int>& modes, int first, int last) {
  for (int i = std::max(first, 0); i <= last && i < static_cast<int>(modes.size()); ++i) {
    if (modes[i] == kDeep) modes[i] = kLight;
  }
}

}  // namespace

SleepStager::SleepStager(std::span<const MinuteRecord> minutes) : modes_(minutes.size()), intensity_(minutes.size()) {
  int* mode = modes_.data();
  int* intensity = intensity_.data();
  int nonAwake = 0;
  for (size_t i = 0; i < minutes.size(); ++i) {
    mode[i] = minutes[i].mode;
    // Awake minutes bring their intensity along, so a busy awake stretch raises the moving means
    // of the sleep minutes beside it.
    intensity[i] = minutes[i].intensity;
    nonAwake += minutes[i].mode != kAwake;
  }
  nonAwake_ = nonAwake;
}

const std::vector<float>& SleepStager::moving_mean(int window) const {
  static const std::vector<float> kNone;
  if (window < kFirstMeanWindow || window > kLastMeanWindow || !staged_) return kNone;
  // Each window has its own slot in a fixed array, so filling one leaves references to the others
  // valid: stage() holds the three-minute means while mark_first() asks for a second window.
  std::vector<float>& means = means_[window - kFirstMeanWindow];
  if (means.empty() && !intensity_.empty()) {
    if (prefix_.empty()) {
      prefix_.assign(intensity_.size() + 1, 0);
      for (size_t i = 0; i < intensity_.size(); ++i) prefix_[i + 1] = prefix_[i] + intensity_[i];
    }
    means = moving_means_of_prefix(prefix_, window);
  }
  return means;
}

std::vector<float> SleepStager::moving_means(std::span<const int> intensity, int window) {
  const int n = static_cast<int>(intensity.size());
  if (n == 0 || window < 1) return std::vector<float>(n);
  std::vector<int64_t> prefix(n + 1, 0);
  for (int i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + intensity[i];
  return moving_means_of_prefix(prefix, window);
}

std::vector<float> SleepStager::moving_means_of_prefix(std::span<const int64_t> prefix, int window) {
  const int n = static_cast<int>(prefix.size()) - 1;
  std::vector<float> means(std::max(n, 0));
  if (n <= 0 || window < 1) return means;
  const int width = std::min(window, n);
  // Centred where possible, shifted to stay inside the candidate: the window
  // starts at 0 up to `centred` and at n - width from `shifted` on.
  const int half = window / 2;
  // With n = 10 and window = 6, half and centred are 3 and shifted is 8: minutes 0 to 2 average
  // positions 0 to 5, minute 5 averages 2 to 7, minutes 8 and 9 average 4 to 9. An even window
  // reaches one minute further back than forward.
  const int centred = std::min(half, n);
  const int shifted = std::max(n - width + half + 1, centred);
  auto mean = [&](int first) {
    return static_cast<float>(prefix[first + width] - prefix[first]) / static_cast<float>(width);
  };
  for (int i = 0; i < centred; ++i) means[i] = mean(0);
  for (int i = centred; i < std::min(shifted, n); ++i) means[i] = mean(i - half);
  for (int i = shifted; i < n; ++i) means[i] = mean(n - width);
  return means;
}

void SleepStager::stage() {
  // On this early return staged_ stays false, so moving_mean() keeps returning an empty vector.
  // Past it nonAwake_ is at least 30, which also rules out a zero divisor below.
  if (nonAwake_ < kFewestSleepMinutes) {
    for (int& mode : modes_) {
      if (mode != kAwake) mode = kLight;
    }
    return;
  }
  staged_ = true;
  const std::vector<float>& mean3 = moving_mean(3);
  const auto still = std::count_if(mean3.begin(), mean3.end(), [](float m) { return m <= kStillMean; });
  stillFraction_ = static_cast<double>(still) / nonAwake_;
  choose_parameters();
  mark_first();
  grow_deep_runs(modes_, mean3);
  widen_short_light_runs(modes_, mean3);
  lighten_edges(modes_);
  clear_short_deep_runs(modes_);
}

void SleepStager::write_back(std::span<MinuteRecord> minutes) const {
  const size_t count = std::min(minutes.size(), modes_.size());
  for (size_t i = 0; i < count; ++i) minutes[i].mode = static_cast<uint8_t>(modes_[i]);
}

// The stiller the candidate, the longer the window and the lower the mean a deep minute may have.
// Marking reads only window_ and threshold_; base_ serves upper() and lower().
void SleepStager::choose_parameters() {
  const double t = stillFraction_;
  if (t < 0.45) {
    base_ = 0.222 * t + 0.05;
    window_ = 6;
    threshold_ = 1.0;
  } else if (t <= 0.75) {
    base_ = 0.333 * t;
    window_ = 8;
    threshold_ = 0.5;
  } else {
    base_ = t - 0.5;
    window_ = 10;
    threshold_ = 0;
  }
}

// At a still fraction of 0.6 the window is 8 and the limit 0.5, so a deep minute needs a window
// total of at most 4 and an intensity of its own below 4.
void SleepStager::mark_first() {
  const std::vector<float>& mean = moving_mean(window_);
  for (size_t i = 0; i < modes_.size(); ++i) {
    if (modes_[i] == kAwake) continue;
    // Both tests without a jump between them: in a night either comes out
    // either way from minute to minute.
    const bool deep =
        (static_cast<int>(intensity_[i] < kDeepIntensityBelow) & static_cast<int>(mean[i] <= threshold_)) != 0;
    modes_[i] = deep ? kDeep : kLight;
  }
}

// Extends each deep run into the light runs touching it, minute by minute, until a mean exceeds
// the limit or 10 light minutes remain. Of 14 quiet light minutes between two deep runs the first
// run takes 4; the second then counts 10 and takes none.
void SleepStager::grow_deep_runs(std::vector<int>& modes, std::span<const float> mean3) {
  const int n = static_cast<int>(modes.size());
  if (static_cast<int>(mean3.size()) != n) return;
  int i = 0;
  while (i < n) {
    if (modes[i] != kDeep) {
      ++i;
      continue;
    }
    const int first = i;
    const int last = run_end(modes, first);
    if (first > 0 && modes[first - 1] == kLight) {
      int lightFirst = first - 1;
      while (lightFirst > 0 && modes[lightFirst - 1] == kLight) --lightFirst;
      int lightLength = first - lightFirst;
      for (int j = first - 1; lightLength > kShortRun && mean3[j] <= kGrowMean; --j, --lightLength) modes[j] = kDeep;
    }
    int next = last + 1;
    if (next < n && modes[next] == kLight) {
      int lightLength = run_end(modes, next) - last;
      for (; lightLength > kShortRun && mean3[next] <= kGrowMean; ++next, --lightLength) modes[next] = kDeep;
    }
    i = next;
  }
}

// Widens light runs under 10 minutes at the cost of the deep minutes beside them, and goes on past
// 10 while the mean at either edge is 5 or more. Widening halts at the first minute or near the
// end, so a run there can stay short.
void SleepStager::widen_short_light_runs(std::vector<int>& modes, std::span<const float> mean3) {
  const int n = static_cast<int>(modes.size());
  if (static_cast<int>(mean3.size()) != n) return;
  int i = 0;
  while (i < n) {
    if (modes[i] != kLight) {
      ++i;
      continue;
    }
    const int first = i;
    const int last = run_end(modes, first);
    int length = last - first + 1;
    if (length >= kShortRun || first == 0 || last >= n - 2) {
      i = last + 1;
      continue;
    }
    // The run is [left, right): left is its first minute, right the minute after it.
    int left = first;
    int right = last + 1;
    // Equal edges take turns, left first: with flat, quiet means a run of minutes 20 to 23 grows
    // to 17 to 26.
    bool leftOnTie = true;
    while (left > 0 && right < n - 2) {
      const int leftValue = static_cast<int>(mean3[left]);
      const int rightValue = static_cast<int>(mean3[right]);
      if (length >= kShortRun && leftValue < kQuietEdgeMean && rightValue < kQuietEdgeMean) break;
      bool goLeft = leftValue > rightValue;
      if (leftValue == rightValue) {
        goLeft = leftOnTie;
        leftOnTie = !leftOnTie;
      }
      if (goLeft) {
        --left;
        if (modes[left] == kDeep) modes[left] = kLight;
      } else {
        if (modes[right] == kDeep) modes[right] = kLight;
        ++right;
      }
      // Awake minutes passed over keep their mode but count toward the length.
      ++length;
    }
    i = right;
  }
}

// An awake stretch at minutes 30 to 32, well inside the night, makes 25 to 29 and 33 to 37 light.
void SleepStager::lighten_edges(std::vector<int>& modes) {
  const int n = static_cast<int>(modes.size());
  lighten(modes, 0, kEdgeMinutes - 1);
  lighten(modes, n - kEdgeMinutes, n - 1);
  const int scanFirst = kEdgeMinutes;
  const int scanLast = n - kEdgeMinutes - 1;
  int i = 0;
  while (i < n) {
    if (modes[i] != kAwake) {
      ++i;
      continue;
    }
    const int first = i;
    const int last = run_end(modes, first);
    // Falling asleep and waking are light: the minutes before and after an awake stretch.
    if (first > scanFirst && first <= scanLast) lighten(modes, std::max(first - kBeforeAwake, scanFirst), first - 1);
    const int after = last + 1;
    if (after >= scanFirst && after <= scanLast) lighten(modes, after, after + kAfterAwake - 1);
    i = last + 1;
  }
}

// Has to follow the other passes, which can cut deep runs: a 12-minute run before an awake stretch
// loses 5 minutes to lighten_edges(), and the 7 left become light here.
void SleepStager::clear_short_deep_runs(std::vector<int>& modes) {
  const int n = static_cast<int>(modes.size());
  int i = 0;
  while (i < n) {
    const int last = run_end(modes, i);
    if (modes[i] == kDeep && last - i + 1 < kShortRun) lighten(modes, i, last);
    i = last + 1;
  }
}
