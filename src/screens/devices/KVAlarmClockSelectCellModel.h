#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KVAlarmClockCellModel;

// A day row of the repeat-day picker: the day's full name, its weekday
// number (1 Sunday to 7 Saturday) as itemType, and whether it is checked.
struct KVAlarmClockSelectCellModel {
  std::string iconName;
  std::string itemName;
  std::string itemDetailName;
  int64_t itemType = 0;
  bool selected = false;
};

// The picker's seven day rows in the order of the current locale's week
// (a Gregorian calendar on the default locale): its first weekday f first,
// so weekday d sits at (d - f + 7) mod 7. Keeps the last list it built. Main
// thread only.
class KVAlarmClockSelectCellModelFactory {
 public:
  using Row = std::shared_ptr<KVAlarmClockSelectCellModel>;
  using Sections = std::vector<std::vector<Row>>;

  static std::shared_ptr<KVAlarmClockSelectCellModelFactory> sharedInstance();

  // One section; the alarm's days checked.
  const Sections& alarmClockSelectCellModelsWithAlarmClockCellModel(const KVAlarmClockCellModel& alarm);
  // The row of weekday `cycleType` in the last list; null, with a console
  // line, for a number outside 1 to 7.
  Row alarmClockSelectCellModelWithFirstWeekdayCycleType(int64_t firstWeekday, int64_t cycleType) const;
  const Sections& alarmClockSelectCellModels() const { return sections_; }

 private:
  Sections sections_;
};
