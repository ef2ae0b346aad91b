/*
 * Creates the row models for the alarm's add and edit screen and groups them into sections. Both
 * list builders overwrite the one list held by the shared factory and return a reference to it, so
 * a caller that needs its list past the next build must copy it. Rows are new objects on each
 * build and hold the repeat text as it was then, so a changed alarm needs a rebuild.
 */
#include "screens/devices/KVAlarmClockDetailCellModel.h"

#include "base/Localization.h"
#include "base/SharedInstance.h"
#include "screens/devices/KVAlarmClockCellModel.h"

namespace {

base::SharedInstance<KVAlarmClockDetailCellModelFactory>& slot() {
  // Created on the first call and never deleted, so the holder still exists while other static
  // objects are destroyed at exit.
  static auto* instance = new base::SharedInstance<KVAlarmClockDetailCellModelFactory>();
  return *instance;
}

}  // namespace

std::shared_ptr<KVAlarmClockDetailCellModel> KVAlarmClockDetailCellModel::initWithAlarmClockCellModel(
    KVAlarmClockCellModel& alarm) {
  auto row = std::make_shared<KVAlarmClockDetailCellModel>();
  row->itemName = base::localized("clock_clockCircle");
  row->itemDetailName = alarm.cycleString();
  row->itemType = kItemTypeRepeat;
  return row;
}

std::shared_ptr<KVAlarmClockDetailCellModel> KVAlarmClockDetailCellModel::initWithIconNameItemNameItemTypeAccessoryType(
    std::string iconName, std::string itemName, int64_t itemType, int64_t accessoryType) {
  auto row = std::make_shared<KVAlarmClockDetailCellModel>();
  row->iconName = std::move(iconName);
  row->itemName = std::move(itemName);
  row->itemType = itemType;
  row->accessoryType = accessoryType;
  return row;
}

std::shared_ptr<KVAlarmClockDetailCellModelFactory> KVAlarmClockDetailCellModelFactory::sharedInstance() {
  return slot().get();
}

const KVAlarmClockDetailCellModelFactory::Sections&
KVAlarmClockDetailCellModelFactory::alarmClockDetailAddCellModelsWithAlarmClockCellModel(KVAlarmClockCellModel& alarm) {
  sections_ = {{KVAlarmClockDetailCellModel::initWithAlarmClockCellModel(alarm)}};
  return sections_;
}

const KVAlarmClockDetailCellModelFactory::Sections&
KVAlarmClockDetailCellModelFactory::alarmClockDetailCellModelsWithAlarmClockCellModel(KVAlarmClockCellModel& alarm) {
  // Two sections of one row each: repeat at section 0, row 0 and delete at section 1, row 0. The
  // detail screen reloads section 0, row 0 after a day change, so the repeat row has to stay
  // first.
  sections_ = {
      {KVAlarmClockDetailCellModel::initWithAlarmClockCellModel(alarm)},
      {KVAlarmClockDetailCellModel::initWithIconNameItemNameItemTypeAccessoryType(
          "me_icon_device", base::localized("clock_deleteClock"), KVAlarmClockDetailCellModel::kItemTypeDelete, 1)}};
  return sections_;
}
