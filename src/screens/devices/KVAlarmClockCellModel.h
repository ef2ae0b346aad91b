#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Result.h"
#include "platform/graphics/AttributedString.h"

class AlarmClockItem;

// One row of the alarm list: the alarm's time, its repeat days as weekday
// numbers 1 (Sunday) to 7 (Saturday), ascending (empty: once), its switch and
// the slot it stands for. A value: the copy constructor is the row's copy
// (the add and edit screens work on a copy, the switch on the listed row).
// Main thread.
class KVAlarmClockCellModel {
 public:
  // What the last read of cycleString found.
  enum RangType : int64_t { kOnce = 0, kEveryDay = 1, kWorkDay = 2, kWeekEnd = 3, kOtherDays = 4 };

  KVAlarmClockCellModel() = default;
  // A row from a slot: its switch, its index, its date and time in the
  // current calendar (seconds 0) and its repeat days. Refused, with the facts,
  // for a slot whose fields name no date (month 12, hour 24) or whose day
  // bits use bit 7.
  static base::Result<KVAlarmClockCellModel> initWithAlarmClockItem(const AlarmClockItem& item);
  // Switched off, generic fields 0.
  static KVAlarmClockCellModel initWithTimeCycleArray(base::Date time, std::vector<int64_t> cycleArray);
  void fillWithAlarmClockCellModel(const KVAlarmClockCellModel& other) { *this = other; }

  // The day list of a slot's day bits (127 every day, 31 workdays, 0 none).
  static std::vector<int64_t> cycleArrayWithDow(uint8_t dow);

  // "clock_once", "clock_everyDay", "clock_workDay", "clock_weekEnd" of the
  // exact lists, else the chosen days' short names (Monday to Saturday in
  // list order, then Sunday) joined by blanks. Sets rangType.
  std::string cycleString();
  // The locale's time with the number and unit sets of the factory, enabled
  // or disabled by `conneted`.
  platform::graphics::AttributedString timeAttributedString() const;

  base::Date time;
  std::vector<int64_t> cycleArray;
  bool enabled = false;
  bool conneted = false;
  uint8_t bandIndex = 0;
  std::string iconName;
  std::string itemName;
  int64_t itemType = 0;
  int64_t accessoryType = 0;
  int64_t rangType = kOnce;
};
