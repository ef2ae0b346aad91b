/*
 * Works out the text and look of an editor row without touching any view. memberRowValue picks one
 * source for the row, the buffer or the member, then formats it with careerText, sexText or the
 * cell's own text functions. Units come from the user's profile, while the stored values stay in
 * centimetres and kilograms.
 */
#include "screens/weight/detail/FamilyMemberRows.h"

#include "base/Localization.h"
#include "cloud/user/KVUserUnitManager.h"
#include "foundation/KVUserInfo.h"
#include "scalecontrol/KVWeightModel.h"
#include "screens/common/KVFaimilyMemberToServerInfo.h"
#include "screens/common/KVProfileDetailCell.h"
#include "screens/common/KVProfileDetailCellModel.h"

namespace screens::weight::detail {

namespace {

// The second argument of the conversion names the unit the value is in, not the one wanted. A jin
// is half a kilogram, so 60 kg gives 120; a unit other than pound or jin leaves the kilograms as
// they are.
double inUnit(double kilograms, int64_t unit) {
  if (unit == static_cast<int64_t>(KVWeightUnit::pound)) {
    return KVUserUnitManager::convertWeightWithValueByWeightUnit(kilograms, KVWeightUnit::kilogram);
  }
  if (unit == static_cast<int64_t>(KVWeightUnit::jin)) return kilograms * 2;
  return kilograms;
}

}  // namespace

std::string careerText(int64_t career) {
  switch (career) {
    case 0:
      return base::localized("familymember_career_type_manul");
    case 1:
      return base::localized("familymember_career_type_mental");
    case 2:
      return base::localized("familymember_career_type_athlete");
    default:
      return "";
  }
}

// Any value other than kMemberFemale reads as male, including one outside the two constants.
std::string sexText(int64_t memberGender) {
  return base::localized(memberGender == kMemberFemale ? "public_female" : "public_male");
}

RowValue memberRowValue(int64_t itemType, const KVFaimilyMemberToServerInfo& buffer,
                        const std::optional<KVFamilyMember>& member, bool given) {
  using Look = RowValue::Look;
  // At most one source applies: given values win even when a member exists. With neither, each
  // known row falls back to the select prompt, and past that check the member can be dereferenced.
  const bool fromMember = !given && member.has_value();
  const RowValue select{Look::select, base::localized("profileDetail_select")};
  auto profile = KVUserInfo::defaultUserInfo();
  switch (itemType) {
    case KVProfileDetailItemTypeNickname:
      // A given but missing nickname shows as an empty text, not as the prompt.
      if (given) return {Look::plain, buffer.toServer_nickName().value_or("")};
      if (fromMember) return {Look::plain, member->nickname()};
      return select;
    case KVProfileDetailItemTypeSex:
      if (!given && !fromMember) return select;
      return {Look::plain, sexText(given ? buffer.toServer_gender() : member->gender())};
    case KVProfileDetailItemTypeCareer:
      if (!given && !fromMember) return select;
      return {Look::plain, careerText(given ? buffer.toServer_career() : member->careerType())};
    case KVProfileDetailItemTypeBirthday:
      if (!given && !fromMember) return select;
      return {Look::styled,
              KVProfileDetailCell::birthdayText(given ? buffer.toServer_birthDay().value_or("") : member->birthday())};
    case KVProfileDetailItemTypeHeight: {
      if (!given && !fromMember) return select;
      const double cm = given ? buffer.toServer_height() : member->height();
      // Both measures are passed on, and heightText chooses by the profile's height unit.
      const double inches = KVUserUnitManager::convertHeightWithValueByHeightUnit(cm, KVHeightUnit::centimetre);
      return {Look::styled,
              KVProfileDetailCell::heightText(static_cast<int64_t>(profile->getUserHeightUnit()), cm, inches)};
    }
    case KVProfileDetailItemTypeTargetWeight: {
      if (!given && !fromMember) return select;
      // The unit is used twice, to convert the figure and to label it, so the two must stay the
      // same value. A goal of 60 kg in jin is passed on as 120.
      const int64_t unit = static_cast<int64_t>(profile->getUserWeightUnit());
      // The member's own goal as the weight screen shows it.
      const double kilograms = given ? buffer.toServer_weightGoal() : KVWeightModel::weightGoalOfMember(member);
      return {Look::styled, KVProfileDetailCell::weightText(unit, inUnit(kilograms, unit))};
    }
    // An unknown row type yields Look::none without text, which tells the editor to leave the
    // label alone.
    default:
      return {};
  }
}

}  // namespace screens::weight::detail
