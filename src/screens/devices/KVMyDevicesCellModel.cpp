/*
 * Builds the rows of the my-devices page and arranges them in sections. myDevicesCellModels makes
 * all five rows from localised texts, the reminder helper's delay and the device manager's
 * answers, then passes them with the binding status to sectionsForStatus, which picks the ones to
 * show. Nothing is cached, so a change made to a returned row is lost at the next call.
 */
#include "screens/devices/KVMyDevicesCellModel.h"

#include "base/Format.h"
#include "base/Localization.h"
#include "screens/devices/KVFunctionReminderHelper.h"
#include "screens/devices/KVMyDevicesManager.h"

// The parameters carry the members' names and are moved from in the initialisers. Code added to
// the body must read this->iconName and the like, since the plain names would mean the emptied
// parameters.
KVMyDevicesCellModel::KVMyDevicesCellModel(std::string iconName, std::optional<std::string> batteryImageName,
                                           std::string itemName, std::optional<std::string> itemDetailName,
                                           int64_t itemType, int64_t accessoryType)
    : iconName(std::move(iconName)),
      batteryImageName(std::move(batteryImageName)),
      itemName(std::move(itemName)),
      itemDetailName(std::move(itemDetailName)),
      itemType(itemType),
      accessoryType(accessoryType) {}

// For rows without a battery: the picture name stays unset, which makes the cell clear its battery
// image.
std::shared_ptr<KVMyDevicesCellModel> KVMyDevicesCellModel::initWithIconNameItemNameItemDetailNameItemTypeAccessoryType(
    std::string iconName, std::string itemName, std::optional<std::string> itemDetailName, int64_t itemType,
    int64_t accessoryType) {
  return std::make_shared<KVMyDevicesCellModel>(std::move(iconName), std::nullopt, std::move(itemName),
                                                std::move(itemDetailName), itemType, accessoryType);
}

std::shared_ptr<KVMyDevicesCellModel>
KVMyDevicesCellModel::initWithIconNameBatteryImageNameItemNameItemDetailNameItemTypeAccessoryType(
    std::string iconName, std::optional<std::string> batteryImageName, std::string itemName,
    std::optional<std::string> itemDetailName, int64_t itemType, int64_t accessoryType) {
  return std::make_shared<KVMyDevicesCellModel>(std::move(iconName), std::move(batteryImageName), std::move(itemName),
                                                std::move(itemDetailName), itemType, accessoryType);
}

// Devices come first, in the order band, scale, watch. The reminders form a second section and
// appear only with a band: kBandAndWatch gives {band, watch} and {callReminder, alarms}, while
// kScaleAndWatch gives the single section {scale, watch}. The sections share the row objects
// passed in.
KVMyDevicesCellModelFactory::Sections KVMyDevicesCellModelFactory::sectionsForStatus(int64_t status, const Row& band,
                                                                                     const Row& scale, const Row& watch,
                                                                                     const Row& callReminder,
                                                                                     const Row& alarms) {
  const Section reminders{callReminder, alarms};
  switch (status) {
    case KVMyDevicesManager::kBandOnly:
      return {{band}, reminders};
    case KVMyDevicesManager::kScaleOnly:
      return {{scale}};
    case KVMyDevicesManager::kWatchOnly:
      return {{watch}};
    case KVMyDevicesManager::kBandAndWatch:
      return {{band, watch}, reminders};
    case KVMyDevicesManager::kBandAndScale:
      return {{band, scale}, reminders};
    case KVMyDevicesManager::kScaleAndWatch:
      return {{scale, watch}};
    case KVMyDevicesManager::kAll:
      return {{band, scale, watch}, reminders};
    // Covers kNothing and unknown values alike: no sections, so an empty page.
    default:
      return {};
  }
}

KVMyDevicesCellModelFactory::Sections KVMyDevicesCellModelFactory::myDevicesCellModels() {
  using Model = KVMyDevicesCellModel;
  using Manager = KVMyDevicesManager;
  // Without a known synchronisation time the detail is unset, and the cell then shows an empty
  // text.
  auto band = Model::initWithIconNameBatteryImageNameItemNameItemDetailNameItemTypeAccessoryType(
      "homepage_list_icon_bracelet", Manager::deviceBatteryValueImageNameWithType(Manager::kDeviceBand),
      base::localized("mydevice_zentrix_band"), Manager::deviceLastSyncDateFromNowWithType(Manager::kDeviceBand),
      Model::kItemBand, Model::kAccessoryArrow);
  // Made whatever is bound, as the status is asked for only at the end. Reading the scale's
  // battery subscribes briefly to its signal.
  auto scale = Model::initWithIconNameBatteryImageNameItemNameItemDetailNameItemTypeAccessoryType(
      "icon_equipment_tizhicheng", Manager::deviceBatteryValueImageNameWithType(Manager::kDeviceScale),
      base::localized("mydevice_body_fat_scale"), Manager::deviceLastSyncDateFromNowWithType(Manager::kDeviceScale),
      Model::kItemScale, Model::kAccessoryArrow);
  // The watch has a fixed detail text, because the manager gives synchronisation times for the
  // band and the scale alone.
  auto watch = Model::initWithIconNameItemNameItemDetailNameItemTypeAccessoryType(
      "set_shoubiao_icon", base::localized("watch_zentrix_sport_watch"),
      base::localized("watch_need_watch_app_bind_synchronize"), Model::kItemWatch, Model::kAccessoryArrow);
  const int64_t delay = KVFunctionReminderHelper::shownCallDelay();
  // The localised text is itself the format, so each translation must keep one placeholder that
  // fits a long.
  auto call = Model::initWithIconNameItemNameItemDetailNameItemTypeAccessoryType(
      "remind_callreminder_icon_n", base::localized("functionRemind_callReminder"),
      base::stringWithFormat(base::localized("functionRemind_callReminderText"), static_cast<long>(delay)),
      Model::kItemCallReminder, Model::kAccessoryArrow);
  auto alarms = Model::initWithIconNameItemNameItemDetailNameItemTypeAccessoryType(
      "remind_clock_icon_n", base::localized("functionRemind_clock"), base::localized("functionRemind_clockText"),
      Model::kItemAlarms, Model::kAccessoryArrow);
  return sectionsForStatus(Manager::bindDeviceStatus(), band, scale, watch, call, alarms);
}
