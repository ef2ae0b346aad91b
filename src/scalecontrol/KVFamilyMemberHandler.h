#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "scalecontrol/KVFamilyMember.h"

// The local member table. Class-level and synchronous; any thread. Member ids
// reach the database as bound values only. Failures answer NO or nothing.
class KVFamilyMemberHandler {
 public:
  // Stores the member of a member dictionary (insert-or-replace); NO for a
  // refused dictionary (see KVFamilyMember) or a refused write.
  static bool insertFamilyMemberWithMember(const base::json& member);
  // Overwrites every field but the id of the stored member named by
  // "memberId"; NO, and nothing written, when it is not stored.
  static bool updateFamilyMemberWithMember(const base::json& member);
  static bool updateFamilyMemberWithMemberIdPhotoUrl(const std::string& memberId, const std::string& photoUrl);
  static bool
  insertFamilyMemberWithUseridMemberIdNickNamePhotoUrlBirthdayCareerTypeStatusGenderHeightWeightGoalCreateTimeLastModifyTime(
      const std::string& userid, const std::string& memberId, const std::string& nickName, const std::string& photoUrl,
      const std::string& birthday, int64_t careerType, int64_t status, int64_t gender, double height, double weightGoal,
      double createTime, double lastModifyTime);
  // NO when the member is not stored.
  static bool
  updateFamilyMemberWithMemberIdUserIdNickNamePhotoUrlBirthdayCareerTypeStatusGenderHeightWeightGoalCreateTimeLastModifyTime(
      const std::string& memberId, const std::string& userId, const std::string& nickName, const std::string& photoUrl,
      const std::string& birthday, int64_t careerType, int64_t status, int64_t gender, double height, double weightGoal,
      double createTime, double lastModifyTime);
  static bool deleteFamilyMemberWithMemberId(const std::string& memberId);
  static std::optional<KVFamilyMember> familyMemberWithMemberId(const std::string& memberId);
  // Oldest first by creation time.
  static std::vector<KVFamilyMember> allFamilyMembers();
  // The signed-in user as a member (member id = user id, career 0, no goal,
  // created and modified now), replacing an earlier owner member.
  static bool insertFamilyMemberForUserSelf();
};
