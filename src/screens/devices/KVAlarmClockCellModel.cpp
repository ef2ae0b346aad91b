/*
 * Turns a stored alarm slot into a list row and a row into the texts shown for it. Day bits become
 * an ascending list of weekday numbers, and cycleString later compares that list as a whole with
 * the factory's fixed lists, so order and duplicates matter. Reading the repeat text also records
 * its kind in rangType, which the cell relies on.
 */
#include "screens/devices/KVAlarmClockCellModel.h"

#include <algorithm>

#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "ble/profile/AlarmClockItem.h"
#include "screens/devices/KVAlarmClockCellModelFactory.h"
#include "ui/style/KVMDStyleHelper.h"

namespace {

constexpr uint8_t kEveryDayBits = 127;
constexpr uint8_t kWorkDayBits = 31;

// Slot bits in the order that gives an ascending day list.
constexpr std::pair<uint8_t, int64_t> kBitDays[] = {
    {AlarmClockItem::kSunday, 1},    {AlarmClockItem::kMonday, 2},   {AlarmClockItem::kTuesday, 3},
    {AlarmClockItem::kWednesday, 4}, {AlarmClockItem::kThursday, 5}, {AlarmClockItem::kFriday, 6},
    {AlarmClockItem::kSaturday, 7},
};

}  // namespace

std::vector<int64_t> KVAlarmClockCellModel::cycleArrayWithDow(uint8_t dow) {
  auto factory = KVAlarmClockCellModelFactory::sharedInstance();
  if (dow == kEveryDayBits) return factory->everydayCycleArray();
  if (dow == kWorkDayBits) return factory->workdayCycleArray();
  std::vector<int64_t> days;
  // The table's order decides the result, not the values of the bits: Monday and Sunday give {1,
  // 2}. Saturday and Sunday need no case of their own, as they come out as {1, 7}, the factory's
  // weekend list.
  for (const auto& [bit, day] : kBitDays) {
    if (dow & bit) days.push_back(day);
  }
  return days;
}

base::Result<KVAlarmClockCellModel> KVAlarmClockCellModel::initWithAlarmClockItem(const AlarmClockItem& item) {
  // Seven days need seven bits. Without this check a value of 0x80 would match no day and pass for
  // a one-off alarm.
  if (item.dow() & 0x80) {
    return base::Error{"screens.devices.alarm", 1,
                       base::stringWithFormat("slot %d: day bits %d use bit 7", int(item.index()), int(item.dow()))};
  }
  base::DateComponents c = KVAlarmClockCellModelFactory::dateComponentsWithAlarmClockItem(item);
  auto time = base::Calendar::dateFromComponents(c);
  if (!time.ok()) {
    return base::Error{"screens.devices.alarm", 2,
                       base::stringWithFormat("slot %d: %lld-%d-%d %d:%d names no date", int(item.index()),
                                              static_cast<long long>(c.year), c.month, c.day, c.hour, c.minute)};
  }
  // conneted stays false, so a new row looks disconnected until the factory's
  // setAlarmClockCellModelsConnected says otherwise.
  KVAlarmClockCellModel row;
  row.enabled = item.enable() != 0;
  row.bandIndex = item.index();
  row.time = *time;
  row.cycleArray = cycleArrayWithDow(item.dow());
  return row;
}

KVAlarmClockCellModel KVAlarmClockCellModel::initWithTimeCycleArray(base::Date time, std::vector<int64_t> cycleArray) {
  KVAlarmClockCellModel row;
  row.time = time;
  row.cycleArray = std::move(cycleArray);
  return row;
}

std::string KVAlarmClockCellModel::cycleString() {
  auto factory = KVAlarmClockCellModelFactory::sharedInstance();
  if (cycleArray.empty()) {
    rangType = kOnce;
    return base::localized("clock_once");
  }
  // An exact comparison: {7, 1} would not count as the weekend and would be spelled out by name
  // below.
  if (cycleArray == factory->everydayCycleArray()) {
    rangType = kEveryDay;
    return base::localized("clock_everyDay");
  }
  if (cycleArray == factory->workdayCycleArray()) {
    rangType = kWorkDay;
    return base::localized("clock_workDay");
  }
  if (cycleArray == factory->weekendCycleArray()) {
    rangType = kWeekEnd;
    return base::localized("clock_weekEnd");
  }
  rangType = kOtherDays;
  const std::vector<std::string> names = base::Calendar::shortWeekdaySymbols();
  // The names start with Sunday at position 0, so day 1 reads names[0]. A day out of range gives
  // an empty name, which add skips without leaving a stray blank.
  auto name = [&](int64_t day) { return day >= 1 && day <= 7 && names.size() == 7 ? names[day - 1] : std::string(); };
  std::string text;
  auto add = [&](int64_t day) {
    const std::string n = name(day);
    if (n.empty()) return;
    if (!text.empty()) text += " ";
    text += n;
  };
  // Sunday is held back so that it closes the week: {1, 3, 5} reads "Tue Thu Sun" with English
  // names.
  for (int64_t day : cycleArray) {
    if (day != 1) add(day);
  }
  if (std::find(cycleArray.begin(), cycleArray.end(), 1) != cycleArray.end()) add(1);
  return text;
}

platform::graphics::AttributedString KVAlarmClockCellModel::timeAttributedString() const {
  auto factory = KVAlarmClockCellModelFactory::sharedInstance();
  return KVMDStyleHelper::alarmClockTimeAttributedStringWithTimeNumberAttributesUnitAttributes(
      time, factory->numberAttributesDictionaryWithEnabled(conneted),
      factory->unitAttributesDictionaryWithEnabled(conneted));
}
