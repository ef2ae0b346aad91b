#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/Date.h"
#include "base/Json.h"

// One alarm slot of the band. A value: copies are independent (the copy
// constructor is the slot's copy operation).
class AlarmClockItem {
 public:
  // Repeat-day bits of `dow`; 0 rings once.
  static constexpr uint8_t kMonday = 1 << 0;
  static constexpr uint8_t kTuesday = 1 << 1;
  static constexpr uint8_t kWednesday = 1 << 2;
  static constexpr uint8_t kThursday = 1 << 3;
  static constexpr uint8_t kFriday = 1 << 4;
  static constexpr uint8_t kSaturday = 1 << 5;
  static constexpr uint8_t kSunday = 1 << 6;

  // The archive form: every field under its own name.
  base::json encodeWithCoder() const;
  static AlarmClockItem initWithCoder(const base::json& archive);

  // The server form: "mAlarmIndex", "calendar" {"year", "month" (0-based),
  // "dayOfMonth", "hourOfDay", "minute", "second"}, "enabled", "visible",
  // "isUpdate" 1, "mSmartWakeupDuration", "mDays".
  base::json getFormatedDict() const;
  // A slot from the server form; absent values are 0, one-byte fields keep
  // their low 8 bits, any non-zero "visible" is YES.
  static AlarmClockItem getItemFromDict(const base::json& dict);

  void fillWithAlarmClockItem(const AlarmClockItem& other) { *this = other; }
  // Fills the slot from a row of the alarm screen: its switch, its time in
  // the phone's calendar (month made 0-based), no smart window, and the
  // repeat days of its week-day numbers (1 Sunday to 7 Saturday).
  void fillWithAlarmClockCellModel(bool enabled, base::Date time, const std::vector<int64_t>& cycleArray);
  // The repeat bits of week-day numbers 1 (Sunday) to 7 (Saturday); other numbers are ignored.
  static uint8_t cycleBitmaskWithAlarmClockCellModel(const std::vector<int64_t>& cycleArray);

  // The slot's moment in the phone's time zone; none when its fields name no moment.
  std::optional<base::Date> getAlarmClockDate() const;
  // Whether that moment lies before now (a slot that names no moment is invalid too).
  bool isInvalidAlarmClockDate() const;

  uint8_t index() const { return index_; }
  bool visible() const { return visible_; }
  uint8_t enable() const { return enable_; }
  int64_t year() const { return year_; }
  uint8_t month() const { return month_; }
  uint8_t day() const { return day_; }
  uint8_t hour() const { return hour_; }
  uint8_t min() const { return min_; }
  uint8_t sec() const { return sec_; }
  uint8_t duration() const { return duration_; }
  uint8_t dow() const { return dow_; }
  void setIndex(uint8_t v) { index_ = v; }
  void setVisible(bool v) { visible_ = v; }
  void setEnable(uint8_t v) { enable_ = v; }
  void setYear(int64_t v) { year_ = v; }
  void setMonth(uint8_t v) { month_ = v; }
  void setDay(uint8_t v) { day_ = v; }
  void setHour(uint8_t v) { hour_ = v; }
  void setMin(uint8_t v) { min_ = v; }
  void setSec(uint8_t v) { sec_ = v; }
  void setDuration(uint8_t v) { duration_ = v; }
  void setDow(uint8_t v) { dow_ = v; }

  bool operator==(const AlarmClockItem&) const = default;

 private:
  uint8_t index_ = 0;
  bool visible_ = false;
  uint8_t enable_ = 0;
  int64_t year_ = 0;
  uint8_t month_ = 0;  // 0 = January
  uint8_t day_ = 0;
  uint8_t hour_ = 0;
  uint8_t min_ = 0;
  uint8_t sec_ = 0;
  uint8_t duration_ = 0;
  uint8_t dow_ = 0;
};
