/*
 * Moves a family member's values through an edit: fillBuffer copies them into the shared buffer,
 * bufferChanged tells whether the buffer has since moved away from the member, and the two body
 * functions turn the buffer into the JSON to send. The functions keep nothing between calls, so
 * the buffer has to be filled before an edit is compared or sent.
 */
#include "screens/weight/detail/FamilyMemberEdit.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "foundation/KVUserInfo.h"
#include "foundation/ProfileGender.h"
#include "screens/common/KVFaimilyMemberToServerInfo.h"

namespace screens::weight::detail {

namespace {

// Heights and goals are stored in single precision: compare them so.
bool sameStored(double a, double b) { return static_cast<float>(a) == static_cast<float>(b); }

}  // namespace

// Leading zeros don't matter, so "007" matches "7". An empty id matches nothing, not even another
// empty one; without that test it would parse as 0 and equal "0".
bool sameIntegerId(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  return std::strtoll(a.c_str(), nullptr, 10) == std::strtoll(b.c_str(), nullptr, 10);
}

void fillBuffer(KVFaimilyMemberToServerInfo& buffer, const std::optional<KVFamilyMember>& member, bool owner) {
  if (!member) return;
  if (owner) {
    auto profile = KVUserInfo::defaultUserInfo();
    buffer.setToServer_nickName(profile->getUserNickName());
    buffer.setToServer_birthDay(profile->getUserBrithday());
    buffer.setToServer_photoUrlStr(profile->getUserIconURL());
    // The profile codes gender differently from a family member, so the value is converted before
    // it enters the buffer.
    buffer.setToServer_gender(foundation::familyMemberGenderFromProfileGender(profile->getUserGender()));
    buffer.setToServer_career(profile->getUserCareer());
    buffer.setToServer_height(profile->getUserHeight());
  } else {
    buffer.setToServer_nickName(member->nickname());
    buffer.setToServer_birthDay(member->birthday());
    buffer.setToServer_photoUrlStr(member->photoUrl());
    buffer.setToServer_gender(member->gender());
    buffer.setToServer_career(member->careerType());
    buffer.setToServer_height(member->height());
  }
  // The goal comes from the member record for the owner too, which is why an owner without a
  // member leaves the buffer untouched.
  buffer.setToServer_weightGoal(member->weightGoal());
}

// Texts not given compare as "". Heights and goals are narrowed to float on both sides, because
// 170.1 kept as a float and widened again no longer equals the double 170.1 and would pass for a
// change.
bool bufferChanged(const KVFaimilyMemberToServerInfo& buffer, const std::optional<KVFamilyMember>& member, bool edit) {
  if (!edit || !member) return buffer.isChanged();
  return buffer.toServer_nickName().value_or("") != member->nickname() ||
         buffer.toServer_birthDay().value_or("") != member->birthday() ||
         buffer.toServer_photoUrlStr().value_or("") != member->photoUrl() ||
         buffer.toServer_gender() != member->gender() || buffer.toServer_career() != member->careerType() ||
         !sameStored(buffer.toServer_height(), member->height()) ||
         !sameStored(buffer.toServer_weightGoal(), member->weightGoal());
}

base::json addMemberBody(const KVFaimilyMemberToServerInfo& buffer) {
  return {{"nickname", buffer.toServer_nickName().value_or("")},
          {"photoUrl", buffer.toServer_photoUrlStr().value_or("")},
          {"birthday", buffer.toServer_birthDay().value_or("")},
          {"gender", buffer.toServer_gender()},
          {"careerType", buffer.toServer_career()},
          {"height", buffer.toServer_height()},
          {"weightGoal", buffer.toServer_weightGoal()}};
}

// Starts from the add body, so a field added there is sent by updates as well.
base::json updateMemberBody(const KVFaimilyMemberToServerInfo& buffer, const std::string& memberId,
                            const std::optional<KVFamilyMember>& member) {
  base::json body = addMemberBody(buffer);
  body["memberId"] = memberId;
  body["createTime"] = member ? member->createTime() : 0.0;
  return body;
}

}  // namespace screens::weight::detail
