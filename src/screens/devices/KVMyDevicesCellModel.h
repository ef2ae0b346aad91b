#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One row of the my-devices page, also of the add-device and device
// introduction pages. The initialisers leave `enabled` NO.
class KVMyDevicesCellModel {
 public:
  enum ItemType : int64_t {
    kItemBand = 0,
    kItemScale = 1,
    kItemWatch = 2,
    kItemCallReminder = 3,
    kItemAlarms = 4,
  };
  enum AccessoryType : int64_t { kAccessoryArrow = 0, kAccessorySwitch = 1, kAccessoryShort = 2 };

  KVMyDevicesCellModel(std::string iconName, std::optional<std::string> batteryImageName, std::string itemName,
                       std::optional<std::string> itemDetailName, int64_t itemType, int64_t accessoryType);
  static std::shared_ptr<KVMyDevicesCellModel> initWithIconNameItemNameItemDetailNameItemTypeAccessoryType(
      std::string iconName, std::string itemName, std::optional<std::string> itemDetailName, int64_t itemType,
      int64_t accessoryType);
  static std::shared_ptr<KVMyDevicesCellModel>
  initWithIconNameBatteryImageNameItemNameItemDetailNameItemTypeAccessoryType(
      std::string iconName, std::optional<std::string> batteryImageName, std::string itemName,
      std::optional<std::string> itemDetailName, int64_t itemType, int64_t accessoryType);

  std::string iconName;
  std::optional<std::string> batteryImageName;
  std::string itemName;
  std::optional<std::string> itemDetailName;
  bool enabled = false;
  int64_t itemType;
  int64_t accessoryType;
};

// The my-devices rows, built afresh on every call: the band, scale and
// watch rows with their last-synchronisation texts and battery pictures, and
// the call reminder and alarm rows, in the sections the binding status
// gives. Main thread.
class KVMyDevicesCellModelFactory {
 public:
  using Row = std::shared_ptr<KVMyDevicesCellModel>;
  using Section = std::vector<Row>;
  using Sections = std::vector<Section>;

  static Sections myDevicesCellModels();
  // The sections of `status` (KVMyDevicesManager::BindStatus) over the five rows.
  static Sections sectionsForStatus(int64_t status, const Row& band, const Row& scale, const Row& watch,
                                    const Row& callReminder, const Row& alarms);
};
