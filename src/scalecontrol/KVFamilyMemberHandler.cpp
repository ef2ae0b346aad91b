/*
 * Reads and writes family members in the local table, turning store errors into false, an empty
 * optional or an empty list. Inserts build a whole row and save it under its member id, which
 * replaces a row with the same id. Updates therefore look the member up first, since saving alone
 * would create a missing one. Dictionary input is checked by KVFamilyMember before anything is
 * written.
 */
#include "scalecontrol/KVFamilyMemberHandler.h"

#include <nlohmann/json.hpp>

#include "foundation/KVUserInfo.h"
#include "foundation/ModelDatabase.h"
#include "foundation/ProfileGender.h"
#include "platform/Clock.h"

namespace {

using Store = foundation::ModelStore<KVFamilyMember>;

foundation::SqlWhere byId(const std::string& memberId) { return {"memberid = ?", {memberId}}; }

bool save(KVFamilyMember& member) { return Store::saveToDB(member).ok(); }

}  // namespace

bool KVFamilyMemberHandler::insertFamilyMemberWithMember(const base::json& member) {
  base::Result<KVFamilyMember> row = KVFamilyMember::initWithMemberDictionary(member);
  // The order matters: row.value() may be read only after ok(), and a refused dictionary must not
  // reach the store.
  return row.ok() && save(row.value());
}

bool KVFamilyMemberHandler::updateFamilyMemberWithMember(const base::json& member) {
  if (!member.is_object()) return false;
  auto id = member.find("memberId");
  // Accepts the same id forms as KVFamilyMember does, so 42 and "42" find the same row. Null,
  // fractions and other kinds are turned away before the lookup.
  if (id == member.end() || !(id->is_string() || id->is_number_integer())) return false;
  std::optional<KVFamilyMember> stored =
      familyMemberWithMemberId(id->is_string() ? id->get<std::string>() : id->dump());
  if (!stored) return false;
  // The changes are made to a copy in memory; if the dictionary is refused, save is skipped and
  // the row stays as it was.
  return stored->updateWithMemberDictionary(member).ok() && save(*stored);
}

bool KVFamilyMemberHandler::updateFamilyMemberWithMemberIdPhotoUrl(const std::string& memberId,
                                                                   const std::string& photoUrl) {
  // Loads the full row because save writes a full row; a fresh member holding only the id and
  // photo would lose the other fields.
  std::optional<KVFamilyMember> stored = familyMemberWithMemberId(memberId);
  if (!stored) return false;
  stored->setPhotoUrl(photoUrl);
  return save(*stored);
}

bool KVFamilyMemberHandler::
    insertFamilyMemberWithUseridMemberIdNickNamePhotoUrlBirthdayCareerTypeStatusGenderHeightWeightGoalCreateTimeLastModifyTime(
        const std::string& userid, const std::string& memberId, const std::string& nickName,
        const std::string& photoUrl, const std::string& birthday, int64_t careerType, int64_t status, int64_t gender,
        double height, double weightGoal, double createTime, double lastModifyTime) {
  KVFamilyMember member;
  member.setUserid(userid);
  member.setMemberid(memberId);
  member.setNickname(nickName);
  member.setPhotoUrl(photoUrl);
  member.setBirthday(birthday);
  member.setCareerType(careerType);
  member.setStatus(status);
  member.setGender(gender);
  member.setHeight(height);
  member.setWeightGoal(weightGoal);
  member.setCreateTime(createTime);
  member.setLastModifyTime(lastModifyTime);
  return save(member);
}

bool KVFamilyMemberHandler::
    updateFamilyMemberWithMemberIdUserIdNickNamePhotoUrlBirthdayCareerTypeStatusGenderHeightWeightGoalCreateTimeLastModifyTime(
        const std::string& memberId, const std::string& userId, const std::string& nickName,
        const std::string& photoUrl, const std::string& birthday, int64_t careerType, int64_t status, int64_t gender,
        double height, double weightGoal, double createTime, double lastModifyTime) {
  // The call below is an insert-or-replace, so without this test an update for an unknown id would
  // add a member.
  if (!familyMemberWithMemberId(memberId)) return false;
  return insertFamilyMemberWithUseridMemberIdNickNamePhotoUrlBirthdayCareerTypeStatusGenderHeightWeightGoalCreateTimeLastModifyTime(
      userId, memberId, nickName, photoUrl, birthday, careerType, status, gender, height, weightGoal, createTime,
      lastModifyTime);
}

bool KVFamilyMemberHandler::deleteFamilyMemberWithMemberId(const std::string& memberId) {
  return Store::deleteWithWhere(byId(memberId)).ok();
}

std::optional<KVFamilyMember> KVFamilyMemberHandler::familyMemberWithMemberId(const std::string& memberId) {
  auto row = Store::searchSingleWithWhere(byId(memberId));
  // Callers get the same empty answer for a failed search as for a member that is not there.
  if (!row.ok()) return std::nullopt;
  return std::move(row.value());
}

std::vector<KVFamilyMember> KVFamilyMemberHandler::allFamilyMembers() {
  // The empty condition selects the whole table. Members with equal creation times fall back to
  // rowid, which keeps their order stable.
  auto rows = Store::searchWithWhere({}, {{"createTime"}, {"rowid"}});
  if (!rows.ok()) return {};
  return std::move(rows.value());
}

bool KVFamilyMemberHandler::insertFamilyMemberForUserSelf() {
  auto user = KVUserInfo::defaultUserInfo();
  const std::string userId = user->getUserId();
  // The user id doubles as the member id, and a member without an id would be refused anyway.
  if (userId.empty()) return false;
  // Read once, so that the creation and modification times are exactly equal.
  const double now = platform::Clock::current().now().timeIntervalSince1970();
  // "status" is left out and so stored as 0. Running this again for the same user resets career,
  // goal and creation time to the values here. The profile's gender goes through a conversion
  // first, as the member table has its own coding.
  base::json member = {{"userId", userId},
                       {"memberId", userId},
                       {"nickname", user->getUserNickName()},
                       {"photoUrl", user->getUserIconURL()},
                       {"birthday", user->getUserBrithday()},
                       {"gender", foundation::familyMemberGenderFromProfileGender(user->getUserGender())},
                       {"careerType", 0},
                       {"height", user->getUserHeight()},
                       {"weightGoal", 0},
                       {"createTime", now},
                       {"lastModifyTime", now}};
  return insertFamilyMemberWithMember(member);
}
