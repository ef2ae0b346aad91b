#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KVAlarmClockCellModel;

// A row of the alarm's add and edit screen: the repeat row, which shows the
// alarm's repeat text and opens the day picker, or the delete row.
struct KVAlarmClockDetailCellModel {
  enum ItemType : int64_t { kItemTypeRepeat = 0, kItemTypeDelete = 1 };

  // The repeat row of the alarm (its cycleString, which also sets its rangType).
  static std::shared_ptr<KVAlarmClockDetailCellModel> initWithAlarmClockCellModel(KVAlarmClockCellModel& alarm);
  static std::shared_ptr<KVAlarmClockDetailCellModel> initWithIconNameItemNameItemTypeAccessoryType(
      std::string iconName, std::string itemName, int64_t itemType, int64_t accessoryType);

  std::string iconName;
  std::string itemName;
  std::string itemDetailName;
  int64_t itemType = kItemTypeRepeat;
  int64_t accessoryType = 0;
};

// The add and edit screen's sections: adding [repeat], editing [repeat] and
// [delete]. Keeps the last list it built. Main thread only.
class KVAlarmClockDetailCellModelFactory {
 public:
  using Row = std::shared_ptr<KVAlarmClockDetailCellModel>;
  using Sections = std::vector<std::vector<Row>>;

  static std::shared_ptr<KVAlarmClockDetailCellModelFactory> sharedInstance();

  const Sections& alarmClockDetailAddCellModelsWithAlarmClockCellModel(KVAlarmClockCellModel& alarm);
  const Sections& alarmClockDetailCellModelsWithAlarmClockCellModel(KVAlarmClockCellModel& alarm);
  const Sections& alarmClockDetailCellModels() const { return sections_; }

 private:
  Sections sections_;
};
