/*
 * Builds the row models that the profile forms show. Each public list method names its item types
 * in row order; rows() makes one text row per type through row(), which picks the localised title,
 * and the list is stored in the factory and returned. The returned vector is a copy, so adding or
 * removing rows leaves the stored list alone, but its pointers lead to the same models, so a
 * changed title shows in both until the next call for that list.
 */
#include "screens/common/KVProfileDetailCellModelFactory.h"

#include <initializer_list>
#include <utility>

#include "base/Localization.h"
#include "base/SharedInstance.h"
#include "scalecontrol/KVScaleInfo.h"

std::shared_ptr<KVProfileDetailCellModel> KVProfileDetailCellModel::initWithIconNameItemNameItemTypeAccessoryType(
    std::string iconName, std::string itemName, int64_t itemType, int64_t accessoryType) {
  // The disabled icon name and the detail name are not set here and stay empty.
  auto model = std::make_shared<KVProfileDetailCellModel>();
  model->iconName = std::move(iconName);
  model->itemName = std::move(itemName);
  model->itemType = itemType;
  model->accessoryType = accessoryType;
  return model;
}

std::shared_ptr<KVProfileDetailCellModel> KVProfileDetailCellModel::initWithIconNameItemNameItemType(
    std::string iconName, std::string itemName, int64_t itemType) {
  return initWithIconNameItemNameItemTypeAccessoryType(std::move(iconName), std::move(itemName), itemType,
                                                       KVProfileDetailAccessoryTypeText);
}

namespace {

using Rows = KVProfileDetailCellModelFactory::Rows;

// Each item type that a list uses needs a case here to find its title key.
KVProfileDetailCellModelPtr row(int64_t type) {
  const char* key = "";
  switch (type) {
    case KVProfileDetailItemTypeNickname:
      key = "nickName_title";
      break;
    case KVProfileDetailItemTypeSex:
      key = "profileDetail_sex";
      break;
    case KVProfileDetailItemTypeAccountId:
      key = "tarlinID_title";
      break;
    case KVProfileDetailItemTypeBirthday:
      key = "profileDetail_birthDay";
      break;
    case KVProfileDetailItemTypeHeight:
      key = "profileDetail_height";
      break;
    case KVProfileDetailItemTypeWeight:
      key = "profileDetail_weight";
      break;
    case KVProfileDetailItemTypeStepTarget:
      key = "profileDetail_stepsTarget";
      break;
    case KVProfileDetailItemTypeCareer:
      key = "familymember_career";
      break;
    case KVProfileDetailItemTypeTargetWeight:
      key = "familymember_target_weight";
      break;
    default:
      break;
  }
  return KVProfileDetailCellModel::initWithIconNameItemNameItemType("", base::localized(key), type);
}

Rows rows(std::initializer_list<int64_t> types) {
  Rows made;
  for (int64_t type : types) made.push_back(row(type));
  return made;
}

}  // namespace

std::shared_ptr<KVProfileDetailCellModelFactory> KVProfileDetailCellModelFactory::sharedInstance() {
  // The holder is allocated once and never deleted, so it is still there during static
  // destruction.
  static auto* slot = new base::SharedInstance<KVProfileDetailCellModelFactory>();
  return slot->get();
}

// The one list with a step target; it does not depend on a bound scale.
Rows KVProfileDetailCellModelFactory::guideTypeProfileModels() {
  guide_ = rows({KVProfileDetailItemTypeNickname, KVProfileDetailItemTypeSex, KVProfileDetailItemTypeBirthday,
                 KVProfileDetailItemTypeHeight, KVProfileDetailItemTypeWeight, KVProfileDetailItemTypeStepTarget});
  return guide_;
}

Rows KVProfileDetailCellModelFactory::editTypeProfileModels() {
  // The binding is read on every call, so a form has to ask again after it changes. A bound scale
  // adds the activity row after the birthday and the target weight between height and weight:
  // eight rows instead of six.
  if (KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool()) {
    edit_ = rows({KVProfileDetailItemTypeNickname, KVProfileDetailItemTypeSex, KVProfileDetailItemTypeAccountId,
                  KVProfileDetailItemTypeBirthday, KVProfileDetailItemTypeCareer, KVProfileDetailItemTypeHeight,
                  KVProfileDetailItemTypeTargetWeight, KVProfileDetailItemTypeWeight});
  } else {
    edit_ = rows({KVProfileDetailItemTypeNickname, KVProfileDetailItemTypeSex, KVProfileDetailItemTypeAccountId,
                  KVProfileDetailItemTypeBirthday, KVProfileDetailItemTypeHeight, KVProfileDetailItemTypeWeight});
  }
  return edit_;
}

Rows KVProfileDetailCellModelFactory::addMemberTypeProfileModels() {
  // A member has a target weight but no current weight, account id or step target here; the ruler
  // row stores a member's weight pick as the goal.
  addMember_ =
      rows({KVProfileDetailItemTypeNickname, KVProfileDetailItemTypeSex, KVProfileDetailItemTypeBirthday,
            KVProfileDetailItemTypeCareer, KVProfileDetailItemTypeHeight, KVProfileDetailItemTypeTargetWeight});
  return addMember_;
}
