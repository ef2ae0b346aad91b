#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "base/Result.h"
#include "foundation/KVBaseModel.h"

// A family member of the signed-in account, who shares the scale: table
// "KVFamilyMember" of the user's "data.s3db", keyed by the member id (the
// account owner's member id is the user id). Writing a stored member id
// again replaces the row.
class KVFamilyMember : public KVBaseModel {
 public:
  static constexpr const char* kErrorDomain = "scale.member";

  static std::string getTableName() { return "KVFamilyMember"; }
  static std::string getPrimaryKey() { return "memberid"; }
  static const std::vector<foundation::ModelColumn>& columns();
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }

  // A member from the server's member dictionary ("userId", "memberId",
  // "nickname", "photoUrl", "birthday" texts; "careerType", "status",
  // "gender" integers; "height", "weightGoal", "createTime",
  // "lastModifyTime" numbers). Absent and null members read as empty or 0;
  // height and goal pass through single precision. Refused whole: a
  // dictionary that is not an object, a member of the wrong kind (an id may
  // be a whole number), and a missing or empty "memberId".
  static base::Result<KVFamilyMember> initWithMemberDictionary(const base::json& dictionary);
  // Sets every field but the member id from a dictionary, under the same
  // rules; nothing changes when it is refused.
  [[nodiscard]] base::Status updateWithMemberDictionary(const base::json& dictionary);
  // The member dictionary of this member.
  base::json toMemberDictionary() const;

  std::string userid() const { return userid_.value_or(""); }
  void setUserid(std::string v) { userid_ = std::move(v); }
  std::string memberid() const { return memberid_.value_or(""); }
  void setMemberid(std::string v) { memberid_ = std::move(v); }
  std::string nickname() const { return nickname_.value_or(""); }
  void setNickname(std::string v) { nickname_ = std::move(v); }
  std::string photoUrl() const { return photoUrl_.value_or(""); }
  void setPhotoUrl(std::string v) { photoUrl_ = std::move(v); }
  std::string birthday() const { return birthday_.value_or(""); }  // "yyyy-MM"
  void setBirthday(std::string v) { birthday_ = std::move(v); }
  // 0 manual labour, 1 mental labour, 2 athlete.
  int64_t careerType() const { return careerType_.value_or(0); }
  void setCareerType(int64_t v) { careerType_ = v; }
  int64_t status() const { return status_.value_or(0); }
  void setStatus(int64_t v) { status_ = v; }
  int64_t gender() const { return gender_.value_or(0); }  // 1 male, 0 female
  void setGender(int64_t v) { gender_ = v; }
  double height() const { return height_.value_or(0); }  // centimetres
  void setHeight(double v) { height_ = v; }
  double weightGoal() const { return weightGoal_.value_or(0); }  // kilograms, 0 when none
  void setWeightGoal(double v) { weightGoal_ = v; }
  double createTime() const { return createTime_.value_or(0); }  // seconds since 1970
  void setCreateTime(double v) { createTime_ = v; }
  double lastModifyTime() const { return lastModifyTime_.value_or(0); }
  void setLastModifyTime(double v) { lastModifyTime_ = v; }

 private:
  std::optional<std::string> userid_;
  std::optional<std::string> memberid_;
  std::optional<std::string> nickname_;
  std::optional<std::string> photoUrl_;
  std::optional<std::string> birthday_;
  std::optional<int64_t> careerType_;
  std::optional<int64_t> status_;
  std::optional<int64_t> gender_;
  std::optional<double> height_;
  std::optional<double> weightGoal_;
  std::optional<double> createTime_;
  std::optional<double> lastModifyTime_;
};
