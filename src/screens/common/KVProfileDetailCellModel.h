#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Row kinds of the profile forms.
enum KVProfileDetailItemType : int64_t {
  KVProfileDetailItemTypeSex = 0,
  KVProfileDetailItemTypeNickname = 1,
  KVProfileDetailItemTypeBirthday = 2,
  KVProfileDetailItemTypeHeight = 3,
  KVProfileDetailItemTypeWeight = 4,
  KVProfileDetailItemTypeStepTarget = 5,
  KVProfileDetailItemTypeCareer = 6,
  KVProfileDetailItemTypeTargetWeight = 7,
  KVProfileDetailItemTypeAccountId = 8,
};

// Row looks: a text row, or the ruler row opened under one.
enum KVProfileDetailAccessoryType : int64_t {
  KVProfileDetailAccessoryTypeText = 0,
  KVProfileDetailAccessoryTypeRuler = 1,
};

// One row of a profile form. `itemName` is the localised title; the icon
// names and the detail name are kept but not shown. A plain value.
class KVProfileDetailCellModel {
 public:
  static std::shared_ptr<KVProfileDetailCellModel> initWithIconNameItemNameItemTypeAccessoryType(std::string iconName,
                                                                                                 std::string itemName,
                                                                                                 int64_t itemType,
                                                                                                 int64_t accessoryType);
  static std::shared_ptr<KVProfileDetailCellModel> initWithIconNameItemNameItemType(std::string iconName,
                                                                                    std::string itemName,
                                                                                    int64_t itemType);

  std::string iconName;
  std::string disableIconName;
  std::string itemName;
  std::string itemDetailName;
  int64_t itemType = KVProfileDetailItemTypeSex;
  int64_t accessoryType = KVProfileDetailAccessoryTypeText;
};

using KVProfileDetailCellModelPtr = std::shared_ptr<KVProfileDetailCellModel>;
