/*
 * Turns the server's member dictionaries into rows of the member table and back. Reading has two
 * stages: readMember checks and converts a whole dictionary into a plain MemberFields, and only
 * then does apply copy it into a member. Both initWithMemberDictionary and
 * updateWithMemberDictionary take this path, so a refused dictionary never leaves a half-filled
 * member. The member id is handled apart from the other fields, because it is the table's key.
 */
#include "scalecontrol/KVFamilyMember.h"

#include <cmath>
#include <cstdlib>

#include "foundation/ModelColumns.h"

namespace {

// Refusals share code 1; only the message tells them apart.
base::Error refusal(const std::string& message) { return base::Error{KVFamilyMember::kErrorDomain, 1, message}; }

// Absent and null become the same nullptr, which the readers turn into a default. The pointer
// leads into `dict`, so it must not outlive it.
const base::json* entry(const base::json& dict, const char* key) {
  auto it = dict.find(key);
  if (it == dict.end() || it->is_null()) return nullptr;
  return &*it;
}

// Texts as given; ids the server sends as whole numbers become their digits.
std::optional<std::string> readText(const base::json& dict, const char* key, std::string* problem) {
  const base::json* value = entry(dict, key);
  if (value == nullptr) return std::string();
  if (value->is_string()) return value->get<std::string>();
  // The number 42 becomes "42", while 42.5 is refused.
  if (value->is_number_integer()) return value->dump();
  *problem = std::string("\"") + key + "\" is not a text: " + value->dump();
  return std::nullopt;
}

// Numbers, and texts that hold one whole.
std::optional<double> readNumber(const base::json& dict, const char* key, std::string* problem) {
  const base::json* value = entry(dict, key);
  if (value == nullptr) return 0.0;
  if (value->is_number()) return value->get<double>();
  if (value->is_string()) {
    const std::string& text = value->get_ref<const std::string&>();
    char* end = nullptr;
    double parsed = std::strtod(text.c_str(), &end);
    // The parse must end at the last character: "72.5" gives 72.5, but "72kg" stops at the k and
    // is refused. The empty text needs its own test, since there the end equals the start;
    // isfinite turns away "inf" and "nan".
    if (!text.empty() && end == text.c_str() + text.size() && std::isfinite(parsed)) return parsed;
  }
  *problem = std::string("\"") + key + "\" is not a number: " + value->dump();
  return std::nullopt;
}

// Holding place for converted values, so that nothing reaches a KVFamilyMember before the
// dictionary has passed.
struct MemberFields {
  std::string userId, memberId, nickname, photoUrl, birthday;
  int64_t careerType = 0, status = 0, gender = 0;
  double height = 0, weightGoal = 0, createTime = 0, lastModifyTime = 0;
};

base::Result<MemberFields> readMember(const base::json& dict) {
  if (!dict.is_object()) return refusal("a member dictionary is not an object: " + dict.dump());
  MemberFields f;
  // Shared by the four lambdas below. A failed read leaves its field at the default and sets this
  // text; a later failure overwrites an earlier one, so the error names the last bad member.
  std::string problem;
  auto text = [&](const char* key, std::string& out) {
    if (auto v = readText(dict, key, &problem)) out = *v;
  };
  auto integer = [&](const char* key, int64_t& out) {
    // Fractions are cut towards zero: 1.9 becomes 1 and -1.9 becomes -1.
    if (auto v = readNumber(dict, key, &problem)) out = static_cast<int64_t>(std::trunc(*v));
  };
  auto single = [&](const char* key, double& out) {
    // The detour through float changes the stored value slightly: 170.3 becomes about 170.300003,
    // so compare heights and goals with a tolerance.
    if (auto v = readNumber(dict, key, &problem)) out = static_cast<double>(static_cast<float>(*v));
  };
  auto number = [&](const char* key, double& out) {
    if (auto v = readNumber(dict, key, &problem)) out = *v;
  };
  text("userId", f.userId);
  text("memberId", f.memberId);
  text("nickname", f.nickname);
  text("photoUrl", f.photoUrl);
  text("birthday", f.birthday);
  integer("careerType", f.careerType);
  integer("status", f.status);
  integer("gender", f.gender);
  single("height", f.height);
  single("weightGoal", f.weightGoal);
  number("createTime", f.createTime);
  number("lastModifyTime", f.lastModifyTime);
  if (!problem.empty()) return refusal("member dictionary refused: " + problem);
  return f;
}

// Leaves the member id out, so an update cannot move a row to another key. The other fields are
// overwritten even when the dictionary lacked them: without "nickname", the name becomes empty.
void apply(KVFamilyMember& member, const MemberFields& f) {
  member.setUserid(f.userId);
  member.setNickname(f.nickname);
  member.setPhotoUrl(f.photoUrl);
  member.setBirthday(f.birthday);
  member.setCareerType(f.careerType);
  member.setStatus(f.status);
  member.setGender(f.gender);
  member.setHeight(f.height);
  member.setWeightGoal(f.weightGoal);
  member.setCreateTime(f.createTime);
  member.setLastModifyTime(f.lastModifyTime);
}

}  // namespace

const std::vector<foundation::ModelColumn>& KVFamilyMember::columns() {
  static const auto* c = new std::vector<foundation::ModelColumn>{
      foundation::column("userid", &KVFamilyMember::userid_),
      foundation::column("memberid", &KVFamilyMember::memberid_),
      foundation::column("nickname", &KVFamilyMember::nickname_),
      foundation::column("photoUrl", &KVFamilyMember::photoUrl_),
      foundation::column("birthday", &KVFamilyMember::birthday_),
      foundation::column("careerType", &KVFamilyMember::careerType_),
      foundation::column("status", &KVFamilyMember::status_),
      foundation::column("gender", &KVFamilyMember::gender_),
      foundation::column("height", &KVFamilyMember::height_),
      foundation::column("weightGoal", &KVFamilyMember::weightGoal_),
      foundation::column("createTime", &KVFamilyMember::createTime_),
      foundation::column("lastModifyTime", &KVFamilyMember::lastModifyTime_),
  };
  return *c;
}

base::Result<KVFamilyMember> KVFamilyMember::initWithMemberDictionary(const base::json& dictionary) {
  base::Result<MemberFields> fields = readMember(dictionary);
  if (!fields.ok()) return fields.error();
  // Tested here and not in readMember, because an update keeps the id it has and needs none in the
  // dictionary.
  if (fields.value().memberId.empty()) return refusal("a member dictionary without \"memberId\": " + dictionary.dump());
  KVFamilyMember member;
  member.setMemberid(fields.value().memberId);
  apply(member, fields.value());
  return member;
}

base::Status KVFamilyMember::updateWithMemberDictionary(const base::json& dictionary) {
  // Works on a separate copy, so returning early leaves this member untouched.
  base::Result<MemberFields> fields = readMember(dictionary);
  if (!fields.ok()) return fields.error();
  apply(*this, fields.value());
  return {};
}

base::json KVFamilyMember::toMemberDictionary() const {
  // Fields never set are written as "" or 0, not null. The keys are those readMember reads,
  // "userId" and "memberId" included, although the columns are spelled "userid" and "memberid".
  return base::json{{"userId", userid()},         {"memberId", memberid()},     {"nickname", nickname()},
                    {"photoUrl", photoUrl()},     {"birthday", birthday()},     {"careerType", careerType()},
                    {"status", status()},         {"gender", gender()},         {"height", height()},
                    {"weightGoal", weightGoal()}, {"createTime", createTime()}, {"lastModifyTime", lastModifyTime()}};
}
