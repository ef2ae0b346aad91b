#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One row of the band settings list. `enabled` starts NO.
class KVBandCellModel {
 public:
  enum ItemType : int64_t {
    kItemFindBand = 0,
    kItemWearPosition = 1,
    kItemFirmwareVersion = 2,
    kItemBandId = 3,
    kItemMacAddress = 4,
  };
  // Which cell layout shows the row.
  enum AccessoryType : int64_t {
    kAccessoryArrow = 0,
    kAccessorySwitch = 1,
    kAccessoryTextOnly = 2,
    kAccessoryUnbind = 3,
  };
  // The cell layouts, each registered on the table under its own name.
  static constexpr const char* kArrowLayout = "KVBandCellArrow";
  static constexpr const char* kSwitchLayout = "KVBandCellSwitch";
  static constexpr const char* kTextOnlyLayout = "KVBandCellTextOnly";
  static constexpr const char* kUnbindLayout = "KVBandCellUnbind";

  KVBandCellModel(std::string iconName, std::string itemName, int64_t itemType, int64_t accessoryType);
  static std::shared_ptr<KVBandCellModel> initWithIconNameItemNameItemTypeAccessoryType(std::string iconName,
                                                                                        std::string itemName,
                                                                                        int64_t itemType,
                                                                                        int64_t accessoryType);
  bool isEnabled() const { return enabled; }
  // The layout of this row's accessory type; the arrow's for an unknown one.
  const char* layoutName() const;
  static const std::vector<const char*>& layoutNames();

  std::string iconName;
  std::string itemName;
  std::optional<std::string> itemDetailName;
  bool enabled = false;
  int64_t itemType;
  int64_t accessoryType;
};

// The band settings rows, one process-wide list that every screen instance
// shares: built on the first request, its titles localised then, and kept.
// Main thread only.
class KVBandCellModelFactory {
 public:
  using Row = std::shared_ptr<KVBandCellModel>;
  using Section = std::vector<Row>;
  using Sections = std::vector<Section>;

  static std::shared_ptr<KVBandCellModelFactory> sharedInstance();

  // The list (built on the first call) with every row's `enabled` set to
  // `connected`.
  const Sections& bandCellModelsWithConnectingState(bool connected);
  // The list as it is; empty before the first request.
  const Sections& bandCellModels() const { return bandCellModels_; }
  // The row of `itemType`, null when the list holds none.
  Row rowOfType(int64_t itemType) const;

 private:
  Sections bandCellModels_;
};
