/*
 * Builds the day rows by walking the week from the locale's first weekday, then ticks the rows of
 * the days in the alarm's cycle array. The lookup by weekday reads the list stored last, so the
 * new rows must be stored before they can be ticked. Rows are shared pointers: a caller that
 * copies the sections still shares the row objects with this factory.
 */
#include "screens/devices/KVAlarmClockSelectCellModel.h"

#include "base/Calendar.h"
#include "base/Format.h"
#include "base/SharedInstance.h"
#include "platform/Console.h"
#include "screens/devices/KVAlarmClockCellModel.h"

namespace {

constexpr int64_t kDays = 7;

// Allocated on first use and not deleted, so no destructor runs for it at exit.
base::SharedInstance<KVAlarmClockSelectCellModelFactory>& slot() {
  static auto* instance = new base::SharedInstance<KVAlarmClockSelectCellModelFactory>();
  return *instance;
}

}  // namespace

std::shared_ptr<KVAlarmClockSelectCellModelFactory> KVAlarmClockSelectCellModelFactory::sharedInstance() {
  return slot().get();
}

const KVAlarmClockSelectCellModelFactory::Sections&
KVAlarmClockSelectCellModelFactory::alarmClockSelectCellModelsWithAlarmClockCellModel(
    const KVAlarmClockCellModel& alarm) {
  const int64_t first = base::Calendar::firstWeekday();
  const std::vector<std::string> names = base::Calendar::weekdaySymbols();
  std::vector<Row> rows;
  for (int64_t k = 0; k < kDays; ++k) {
    // Shifts to a zero base for the remainder and back: with first = 2 (Monday), k = 6 gives (1 +
    // 6) % 7 + 1 = 1, so Sunday comes last.
    const int64_t day = (first - 1 + k) % kDays + 1;
    auto row = std::make_shared<KVAlarmClockSelectCellModel>();
    row->itemName = static_cast<size_t>(day - 1) < names.size() ? names[static_cast<size_t>(day - 1)] : std::string();
    row->itemType = day;
    rows.push_back(std::move(row));
  }
  sections_ = {std::move(rows)};
  // A day outside 1 to 7 yields null and is skipped; a repeated day just sets the same flag again.
  for (int64_t day : alarm.cycleArray) {
    if (Row row = alarmClockSelectCellModelWithFirstWeekdayCycleType(first, day)) row->selected = true;
  }
  return sections_;
}

KVAlarmClockSelectCellModelFactory::Row
KVAlarmClockSelectCellModelFactory::alarmClockSelectCellModelWithFirstWeekdayCycleType(int64_t firstWeekday,
                                                                                       int64_t cycleType) const {
  if (cycleType < 1 || cycleType > kDays || firstWeekday < 1 || firstWeekday > kDays || sections_.empty() ||
      sections_.front().size() != kDays) {
    platform::Console::write(base::stringWithFormat("repeat days: no row for weekday %ld (week from %ld)",
                                                    static_cast<long>(cycleType), static_cast<long>(firstWeekday)));
    return nullptr;
  }
  // Adding 7 keeps the remainder from going negative: weekday 1 in a week from 2 gives (1 - 2 + 7)
  // % 7 = 6.
  return sections_.front()[static_cast<size_t>((cycleType - firstWeekday + kDays) % kDays)];
}
