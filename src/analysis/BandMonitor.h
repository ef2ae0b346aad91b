#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/ActivityMonitor.h"
#include "analysis/ActivityResult.h"
#include "analysis/MinuteRecord.h"
#include "analysis/PersonInfo.h"
#include "analysis/SleepMonitor.h"
#include "analysis/SleepResult.h"

// The analysis of one day from the band minutes of yesterday, today and
// tomorrow. Pure computation: no I/O, no shared state, so days may be analysed
// on different threads with one monitor each.
//
// Use, in this order, once per monitor:
//   BandMonitor monitor;
//   monitor.set_data(&person, 60, yesterday, today, tomorrow);
//   monitor.run();
//   monitor.get_results(sleep, activity);
//
// Each day is a buffer of 3-byte minute samples from its local midnight
// (category/mode, intensity, steps); an empty buffer means the day is absent.
// A neighbour day is used only when it is a whole day (4,320 bytes) and, for
// tomorrow, when today is one too: otherwise today would not start at the
// position every rule assumes, so such a neighbour is treated as absent.
class BandMonitor {
 public:
  BandMonitor() = default;
  ~BandMonitor() = default;
  BandMonitor(const BandMonitor&) = delete;
  BandMonitor& operator=(const BandMonitor&) = delete;

  // Stores a copy of the person and unpacks the minutes the rules read (of
  // yesterday those from 18:00, of tomorrow its first; the others hold no
  // data, at their places on the three days' axis). Refuses the data
  // (the monitor then holds no minutes and run() does nothing) when there is
  // no person, the bucket is not positive or today is empty.
  void set_data(const PersonInfo* person, int32_t bucket, std::span<const uint8_t> yesterday,
                std::span<const uint8_t> today, std::span<const uint8_t> tomorrow);
  // The sleep analysis, then the activity analysis over its window.
  void run();
  // Fills both results. The activity's run seconds are folded into whole
  // minutes as they are read, so call this once per run. Before a run (or on
  // refused data) both results are left at their empty defaults.
  void get_results(SleepResult& sleep, ActivityResult& activity);

  bool has_data() const { return hasData_; }
  int32_t count() const { return static_cast<int32_t>(minutes_.size()); }
  int32_t today_length() const { return todayLength_; }
  std::span<const MinuteRecord> minutes() const { return minutes_; }
  std::span<const uint8_t> flags() const { return flags_; }
  const ActivityMonitor& activity_monitor() const { return activity_; }
  const SleepMonitor& sleep_monitor() const { return sleep_; }

 private:
  std::vector<MinuteRecord> minutes_;
  int32_t todayLength_ = 0;
  ActivityMonitor activity_;
  SleepMonitor sleep_;
  std::vector<uint8_t> flags_;
  // A copy rather than the caller's record, so a run never reads a person
  // that went out of scope after set_data.
  std::optional<PersonInfo> person_;
  bool hasData_ = false;
  bool ran_ = false;
};
