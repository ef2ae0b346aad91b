/*
 * Converts an alarm slot between its fields, two JSON layouts, a row of the alarm screen and a
 * calendar date. Both JSON readers go through the same lenient integer lookup, so malformed input
 * gives zeros instead of an error. The month stays 0-based in the slot and in both JSON forms, and
 * is shifted by one just where calendar fields are read or built.
 */
#include "ble/profile/AlarmClockItem.h"

#include <nlohmann/json.hpp>
#include <string_view>

#include "ble/profile/detail/ProfileSupport.h"

using bleprofile::detail::CalendarFields;
using bleprofile::detail::jsonInteger;

namespace {

// The integer under a key of an object; 0 when absent or not a number.
int64_t integerAt(const base::json& object, std::string_view key) {
  // A non-object yields 0 here, so callers can pass unchecked JSON, such as a "calendar" value of
  // the wrong type.
  if (!object.is_object()) return 0;
  auto it = object.find(key);
  if (it == object.end()) return 0;
  return jsonInteger(*it).value_or(0);
}

// Wraps instead of clamping: 300 becomes 44 and -1 becomes 255.
uint8_t lowByte(int64_t v) { return static_cast<uint8_t>(v & 0xff); }

}  // namespace

base::json AlarmClockItem::encodeWithCoder() const {
  return base::json{
      {"index", index_}, {"visible", visible_},   {"enable", enable_}, {"year", year_},
      {"month", month_}, {"day", day_},           {"hour", hour_},     {"min", min_},
      {"sec", sec_},     {"duration", duration_}, {"dow", dow_},
  };
}

AlarmClockItem AlarmClockItem::initWithCoder(const base::json& archive) {
  AlarmClockItem item;
  item.index_ = lowByte(integerAt(archive, "index"));
  item.visible_ = integerAt(archive, "visible") != 0;
  item.enable_ = lowByte(integerAt(archive, "enable"));
  // The year is the one number kept at full width; the other numeric fields are cut to a byte.
  item.year_ = integerAt(archive, "year");
  item.month_ = lowByte(integerAt(archive, "month"));
  item.day_ = lowByte(integerAt(archive, "day"));
  item.hour_ = lowByte(integerAt(archive, "hour"));
  item.min_ = lowByte(integerAt(archive, "min"));
  item.sec_ = lowByte(integerAt(archive, "sec"));
  item.duration_ = lowByte(integerAt(archive, "duration"));
  item.dow_ = lowByte(integerAt(archive, "dow"));
  return item;
}

base::json AlarmClockItem::getFormatedDict() const {
  return base::json{
      {"mAlarmIndex", index_},
      {"calendar",
       {{"year", year_},
        {"month", month_},
        {"dayOfMonth", day_},
        {"hourOfDay", hour_},
        {"minute", min_},
        {"second", sec_}}},
      {"enabled", enable_ != 0},
      {"visible", visible_},
      {"isUpdate", 1},
      {"mSmartWakeupDuration", duration_},
      {"mDays", dow_},
  };
}

AlarmClockItem AlarmClockItem::getItemFromDict(const base::json& dict) {
  AlarmClockItem item;
  item.index_ = lowByte(integerAt(dict, "mAlarmIndex"));
  item.enable_ = lowByte(integerAt(dict, "enabled"));
  item.visible_ = integerAt(dict, "visible") != 0;
  item.dow_ = lowByte(integerAt(dict, "mDays"));
  item.duration_ = lowByte(integerAt(dict, "mSmartWakeupDuration"));
  if (dict.is_object()) {
    // Without a "calendar" entry the date and time fields keep their zeros, and the year 0 then
    // makes getAlarmClockDate return none.
    if (auto it = dict.find("calendar"); it != dict.end()) {
      const base::json& calendar = *it;
      item.year_ = integerAt(calendar, "year");
      item.month_ = lowByte(integerAt(calendar, "month"));
      item.day_ = lowByte(integerAt(calendar, "dayOfMonth"));
      item.hour_ = lowByte(integerAt(calendar, "hourOfDay"));
      item.min_ = lowByte(integerAt(calendar, "minute"));
      item.sec_ = lowByte(integerAt(calendar, "second"));
    }
  }
  return item;
}

// Leaves index_ and visible_ as they were, so the slot keeps its place when its row is edited.
void AlarmClockItem::fillWithAlarmClockCellModel(bool enabled, base::Date time,
                                                 const std::vector<int64_t>& cycleArray) {
  CalendarFields f = bleprofile::detail::calendarFields(time);
  enable_ = enabled ? 1 : 0;
  year_ = f.year;
  // Calendar fields count months from 1, the slot from 0: March is 3 there and 2 here.
  month_ = static_cast<uint8_t>(f.month - 1);
  day_ = static_cast<uint8_t>(f.day);
  hour_ = static_cast<uint8_t>(f.hour);
  min_ = static_cast<uint8_t>(f.minute);
  sec_ = static_cast<uint8_t>(f.second);
  duration_ = 0;
  dow_ = cycleArray.empty() ? 0 : cycleBitmaskWithAlarmClockCellModel(cycleArray);
}

uint8_t AlarmClockItem::cycleBitmaskWithAlarmClockCellModel(const std::vector<int64_t>& cycleArray) {
  // Day numbers start at Sunday but the bits start at Monday, hence the explicit mapping. {2, 4}
  // gives 1 | 4 = 5 and {1, 7} gives 64 | 32 = 96; a repeated day changes nothing.
  uint8_t mask = 0;
  for (int64_t weekday : cycleArray) {
    switch (weekday) {
      case 1:
        mask |= kSunday;
        break;
      case 2:
        mask |= kMonday;
        break;
      case 3:
        mask |= kTuesday;
        break;
      case 4:
        mask |= kWednesday;
        break;
      case 5:
        mask |= kThursday;
        break;
      case 6:
        mask |= kFriday;
        break;
      case 7:
        mask |= kSaturday;
        break;
      default:
        break;
    }
  }
  return mask;
}

std::optional<base::Date> AlarmClockItem::getAlarmClockDate() const {
  // Checked before the cast below, so the 64-bit year fits an int. An unfilled slot, with year 0,
  // stops here.
  if (year_ < 1 || year_ > 9999) return std::nullopt;
  CalendarFields f{static_cast<int>(year_), month_ + 1, day_, hour_, min_, sec_};
  return bleprofile::detail::dateFromFields(f);
}

bool AlarmClockItem::isInvalidAlarmClockDate() const {
  // The enable flag and the repeat days play no part: a repeating slot whose stored date has
  // passed also counts as invalid.
  auto date = getAlarmClockDate();
  return !date || *date < bleprofile::detail::now();
}
