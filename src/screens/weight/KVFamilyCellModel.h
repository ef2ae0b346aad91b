#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "scalecontrol/KVFamilyMember.h"

// One row of the family list and one entry of the weight screen's member
// bar: a member (item type 0), or the add entry without one (item type 1).
class KVFamilyCellModel {
 public:
  static constexpr int64_t kItemTypeMember = 0;
  static constexpr int64_t kItemTypeAdd = 1;

  static std::shared_ptr<const KVFamilyCellModel> initWithFamilyMemberInfoItemType(std::optional<KVFamilyMember> member,
                                                                                   int64_t itemType) {
    auto model = std::make_shared<KVFamilyCellModel>();
    model->memberInfo = std::move(member);
    model->itemType = itemType;
    return model;
  }

  std::optional<KVFamilyMember> memberInfo;
  int64_t itemType = kItemTypeMember;
};
