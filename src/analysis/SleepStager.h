#pragma once

#include <array>
#include <span>
#include <vector>

#include "analysis/MinuteRecord.h"

// Stages one sleep candidate: every minute that is not awake (7) becomes light
// (4) or deep (5) from the moving means of its intensity. Construct over the
// candidate's minutes, stage(), then write_back() over the same minutes.
class SleepStager {
 public:
  static constexpr int kFirstMeanWindow = 3;
  static constexpr int kLastMeanWindow = 12;
  static constexpr int kFewestSleepMinutes = 30;
  static constexpr int kShortRun = 10;

  explicit SleepStager(std::span<const MinuteRecord> minutes);

  void stage();
  void write_back(std::span<MinuteRecord> minutes) const;

  int size() const { return static_cast<int>(modes_.size()); }
  int non_awake() const { return nonAwake_; }
  const std::vector<int>& modes() const { return modes_; }
  // The moving mean for a window of 3 to 12 minutes; empty before stage().
  const std::vector<float>& moving_mean(int window) const;
  double still_fraction() const { return stillFraction_; }
  double base() const { return base_; }
  double upper() const { return base_ + 0.1; }
  double lower() const { return base_ - 0.1; }
  int staging_window() const { return window_; }
  double staging_threshold() const { return threshold_; }

  // Steps of stage(), over plain values (modes are 4, 5 or 7).
  static std::vector<float> moving_means(std::span<const int> intensity, int window);
  // The same over prefix sums of the intensity (prefix[0] = 0, one more than the minutes).
  static std::vector<float> moving_means_of_prefix(std::span<const int64_t> prefix, int window);
  static void grow_deep_runs(std::vector<int>& modes, std::span<const float> mean3);
  static void widen_short_light_runs(std::vector<int>& modes, std::span<const float> mean3);
  static void lighten_edges(std::vector<int>& modes);
  static void clear_short_deep_runs(std::vector<int>& modes);

 private:
  void choose_parameters();
  void mark_first();

  std::vector<int> modes_;
  std::vector<int> intensity_;
  int nonAwake_ = 0;
  // Made at the first ask after stage(): staging reads two of the windows.
  mutable std::array<std::vector<float>, kLastMeanWindow - kFirstMeanWindow + 1> means_;
  mutable std::vector<int64_t> prefix_;
  bool staged_ = false;
  double stillFraction_ = 0;
  double base_ = 0;
  int window_ = 0;
  double threshold_ = 0;
};
