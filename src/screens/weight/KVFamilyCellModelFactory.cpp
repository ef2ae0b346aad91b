#include "screens/weight/KVFamilyCellModelFactory.h"

#include "base/SharedInstance.h"
#include "scalecontrol/KVFamilyMemberHandler.h"

std::shared_ptr<KVFamilyCellModelFactory> KVFamilyCellModelFactory::sharedInstance() {
  static auto* slot = new base::SharedInstance<KVFamilyCellModelFactory>();
  return slot->get();
}

KVFamilyCellModelFactory::Models KVFamilyCellModelFactory::familyCellModels() {
  Models rows;
  for (KVFamilyMember& member : KVFamilyMemberHandler::allFamilyMembers()) {
    rows.push_back(
        KVFamilyCellModel::initWithFamilyMemberInfoItemType(std::move(member), KVFamilyCellModel::kItemTypeMember));
  }
  rows.push_back(KVFamilyCellModel::initWithFamilyMemberInfoItemType(std::nullopt, KVFamilyCellModel::kItemTypeAdd));
  models_ = rows;
  return rows;
}
